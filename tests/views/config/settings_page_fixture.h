#pragma once

// A shown root view with the overlay over it, the toolkit's and the wall clock under the test's hand, a
// state container without stored data and the root view's message entry points recorded: the ground for
// the core settings and resources pages.

#include "controller/empty_storage.h"
#include "views/view_fixture.h"

#include "common/clock.h"
#include "common/completer.h"
#include "l10n/app_localizations.h"
#include "state/global_state.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "widgets/common_dialog.h"
#include "widgets/input_dialog.h"
#include "widgets/overlay_host.h"
#include "widgets/scaffold/controller_link.h"
#include "widgets/ui_clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velyn::test {

// The root view's messages: every in-app message and confirmation question is recorded; questions get
// `answer` (after `gate`, when one is set); dialogs show over the overlay.
class PageMessageHost final : public MessageHost {
public:
    struct Question {
        QString message;
        std::optional<QString> title;
    };

    void showNotifier(const QString& text, const std::optional<MessageAction>&) override { notices << text; }
    QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options) override {
        questions.push_back({message, options.title});
        if (gate) {
            const Completer<void> wait = *gate;
            co_await wait;
        }
        co_return answer;
    }
    QCoro::Task<std::optional<std::any>> showCommonDialog(DialogBuilder build) override {
        QWidget* dialog = build();
        QCoro::Task<std::optional<std::any>> shown = showDialog(*overlay, dialog);
        co_return co_await std::move(shown);
    }

    QPointer<OverlayHost> overlay;
    QStringList notices;
    std::vector<Question> questions;
    std::optional<bool> answer = true;
    std::optional<Completer<void>> gate;
};

class WideLink final : public ControllerLink {
public:
    void backBlock() override {}
    void unBackBlock() override {}
    bool isMobile(const QWidget&) const override { return false; }
};

class SettingsPageTest : public ViewTest {
protected:
    void SetUp() override {
        AppLocalizations::load(englishLocale());
        markScriptsLoaded(container);
        showRoot({.size = QSize(800, 640)});
        messages.overlay = overlay;
        globalState().setMessageHost(&messages);
        setControllerLink(&link);
    }

    void TearDown() override {
        closeRoot();
        globalState().setMessageHost(nullptr);
        setControllerLink(nullptr);
    }

    // Puts the page into the root view.
    template <typename Page> Page* show(Page* page) {
        layout->addWidget(page);
        flush();
        return page;
    }

    // Replaces the field's text as typing would (the field checks itself from the first change on).
    static void typeInto(OutlinedField* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->editor()->selectAll();
        if (text.isEmpty())
            field->editor()->textCursor().removeSelectedText();
        else
            QTest::keyClicks(field->editor(), text);
        flush();
    }
    static void pressEnter(OutlinedField* field) {
        QTest::keyClick(field->editor(), Qt::Key_Return);
        flush();
    }
    // The content of the dialog on top, when it is of that type.
    template <typename T> T* dialogContent() const {
        const QList<T*> found = overlay->findChildren<T*>();
        for (T* candidate : found)
            if (OverlayLayer* layer = OverlayLayer::of(candidate); layer && !layer->isClosing())
                return candidate;
        return nullptr;
    }
    // The button of that name in the dialog on top.
    QAbstractButton* dialogButton(const QString& name) const {
        for (QAbstractButton* button : overlay->findChildren<QAbstractButton*>(name))
            if (OverlayLayer* layer = OverlayLayer::of(button); layer && !layer->isClosing())
                return button;
        return nullptr;
    }
    bool anyDialogOpen() const {
        for (OverlayLayer* layer : overlay->findChildren<OverlayLayer*>())
            if (!layer->isClosing())
                return true;
        return false;
    }
    // A tap outside the dialog on top: dismissed.
    void dismissTop() {
        for (OverlayLayer* layer : overlay->findChildren<OverlayLayer*>())
            if (!layer->isClosing())
                layer->dismiss();
        settle();
    }

    ClashConfig patch() { return container.read(patchClashConfigProvider); }
    void setPatch(const std::function<ClashConfig(ClashConfig)>& change) {
        container.notifier(patchClashConfigProvider).update([&](const ClashConfig& config) {
            return change(config);
        });
    }

    ManualClock wallClock = ManualClock::atMillis(1735689600000); // 2025-01-01T00:00:00Z
    ScopedClock scopedWallClock{wallClock};
    ProviderContainer container{emptyStorageOverrides()};
    // The settings live while something follows them; in the program that is the saving of the document.
    Subscription keepSettings = container.listen(configProvider, [](const Config&, const Config&) {});
    PageMessageHost messages;
    WideLink link;
};

} // namespace velyn::test

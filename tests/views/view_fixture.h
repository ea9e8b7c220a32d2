#pragma once

// The ground the screen fixtures stand on: the toolkit's manual clock, a shown root view of a given size
// (a vertical layout without margins, an overlay host over it and, when asked, a localisation scope on it)
// and the helpers that move a test along: `flush`, `tick`, `settle`, `click`, `find`.
//
//     class MyScreenTest : public ViewTest {
//     protected:
//         void SetUp() override { showRoot({.size = QSize(800, 640)}); }
//     };
//
// `TearDown` takes the root down while the clock still drives what it leaves behind; a fixture that
// releases more (gates, message hosts) does so after calling `closeRoot()` itself.

#include "support/ui_flush.h"

#include "l10n/app_localization_delegate.h"
#include "l10n/app_localizations.h"
#include "l10n/message_locale.h"
#include "widgets/overlay_host.h"
#include "widgets/ui_clock.h"

#include <QApplication>
#include <QSize>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velyn::test {

// The locale the screens are tested in unless a test picks another.
inline MessageLocale englishLocale() { return MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt}; }

class ViewTest : public ::testing::Test {
protected:
    struct RootShape {
        QSize size{420, 760};
        // A localisation scope on the root, when set.
        std::optional<MessageLocale> scope;
        // Puts widgets into the root's layout before the overlay goes over them and the root is shown.
        std::function<void(QVBoxLayout&)> fill;
    };

    // Builds the root and shows it; what it queued runs.
    void showRoot(const RootShape& shape) {
        root = std::make_unique<QWidget>();
        root->resize(shape.size);
        if (shape.scope)
            new LocalizationScope(*shape.scope, root.get());
        layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        if (shape.fill)
            shape.fill(*layout);
        overlay = new OverlayHost(*root);
        root->show();
        flush();
    }

    // Everything the test left (layers closing, objects waiting for deletion) goes while the manual clock
    // still drives it; left to the next test, its animations would run on the real clock.
    void closeRoot() {
        overlay = nullptr;
        layout = nullptr;
        root.reset();
        flush();
    }

    void TearDown() override { closeRoot(); }

    static void flush() { flushQueued(); }
    // Moves the toolkit's time once what was just started is ticking; what that queued runs.
    void tick(std::chrono::milliseconds by) {
        flush();
        clock.advance(by);
        flush();
    }
    // Opening and closing transitions end, queued work runs (an ending may start another transition).
    void settle(std::chrono::milliseconds by = std::chrono::milliseconds(400)) {
        tick(by);
        tick(by);
    }
    // A left click on the widget (in its middle unless a point is given); then what it queued runs.
    static void click(QWidget* widget, std::optional<QPoint> at = std::nullopt) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.value_or(widget->rect().center()));
        flush();
    }
    // The widget of that object name under the root (overlay included), or none.
    template <typename T = QWidget> T* find(const QString& name) const {
        return root ? root->findChild<T*>(name) : nullptr;
    }

    // First: outlives every timer and animation started under it.
    ManualUiClock clock;
    std::unique_ptr<QWidget> root;
    QVBoxLayout* layout = nullptr;
    OverlayHost* overlay = nullptr;
};

} // namespace velyn::test

/*
 * Gives the settings tests a base class, a set of services that answer from plain fields, and a
 * host for dialogs. A page gets its SettingsServices from RecordingSettings, whose functions read
 * the test's fields when they are called and note each request in a list or counter. Settings
 * changes go into a real state container, so the views react to them as usual. Dialogs asked for
 * through the global state reach the test's overlay by way of SettingsMessageHost. SettingsTest
 * ties these together and takes them down in a fixed order.
 */
#pragma once

// A settings tab over recording stand-ins, shown in a narrow root (420 × 760) under an overlay, with the
// toolkit's and the wall clock's time under the test's control.

#include "controller/empty_storage.h"
#include "views/view_fixture.h"

#include "common/clock.h"
#include "common/completer.h"
#include "l10n/app_localization_delegate.h"
#include "l10n/app_localizations.h"
#include "settings/settings_services.h"
#include "settings/settings_view.h"
#include "state/global_state.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "widgets/common_dialog.h"
#include "widgets/overlay_host.h"
#include "widgets/ui_clock.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace velyn::test {

// Every answer the settings screens get, and a record of what they asked.
class RecordingSettings {
public:
    RecordingSettings() { markScriptsLoaded(container); }

    // The functions capture this object and point at its container, so it must outlive every page
    // built on the result. Each call builds a fresh set.
    std::shared_ptr<const SettingsServices> services() {
        SettingsServices s;
        s.ref = &container;
        s.version = [] { return QStringLiteral("1.4.2"); };
        s.userEmail = [this] { return email; };
        s.authState = &authState;
        s.clientInfo = [this] { return clientInfo; };
        s.updateAppSetting = [this](const std::function<AppSettingProps(AppSettingProps)>& change) {
            events << QStringLiteral("updateAppSetting");
            container.notifier(appSettingProvider).update([&change](const AppSettingProps& p) { return change(p); });
        };
        s.setThemeMode = [this](ThemeMode mode) {
            events << QStringLiteral("setThemeMode=") + enumQName(mode);
            container.notifier(themeSettingProvider).update([mode](ThemeProps props) {
                props.themeMode = mode;
                return props;
            });
        };
        s.logout = [this]() -> QCoro::Task<void> {
            // Only recorded: authState keeps its value, so a test that wants the signed-out state
            // must set it itself.
            events << QStringLiteral("logout");
            co_return;
        };
        s.fetchSubscription = [this]() -> QCoro::Task<std::optional<SubscriptionResponse>> {
            // Counted before the gate, so a test can see that a fetch has started while it is
            // still held.
            ++fetches;
            if (fetchGate) {
                // Waits on a copy, so the suspended call holds no reference into the fetchGate
                // member, which a test may replace meanwhile.
                const Completer<void> gate = *fetchGate;
                co_await gate;
            }
            // Looked at after the gate, so a test can still choose between failure and answer
            // while the fetch waits.
            if (fetchFailure)
                std::rethrow_exception(fetchFailure);
            // A copy: the stand-in answers the same on every call.
            const std::optional<SubscriptionResponse> answer = subscription;
            co_return answer;
        };
        s.saveSubscription = [this](SubscriptionResponse response) -> QCoro::Task<void> {
            // Counts attempts. A failing save raises the count too, but leaves savedContent alone
            // and does not run onSave.
            ++saves;
            if (saveFailure)
                std::rethrow_exception(saveFailure);
            savedContent = response.content;
            if (onSave)
                onSave();
            co_return;
        };
        s.readProfileText = [this](Profile profile) -> QCoro::Task<QString> {
            if (readFailure)
                std::rethrow_exception(readFailure);
            // An id without an entry reads as an empty text, not as a failure.
            co_return profileTexts.value(profile.id);
        };
        s.loadRouteRules = [this]() -> QCoro::Task<QStringList> {
            const QStringList answer = storedRules;
            co_return answer;
        };
        s.saveRouteRules = [this](QStringList rules) -> QCoro::Task<void> {
            // Failed attempts count as well, so a count of 0 means that no save was even asked
            // for. On failure storedRules keeps its old value.
            ++ruleSaves;
            if (rulesFailure)
                std::rethrow_exception(rulesFailure);
            storedRules = rules;
            co_return;
        };
        s.openUrl = [this](const QUrl& url) { opened << url.toString(); };
        s.showBottomMessage = [this](const QString& text, std::chrono::milliseconds) { messages << text; };
        for (auto [member, name] : {std::pair{&SettingsServices::resourcesPage, "resources"},
                                    std::pair{&SettingsServices::connectionsPage, "connections"},
                                    std::pair{&SettingsServices::requestsPage, "requests"},
                                    std::pair{&SettingsServices::configPage, "config"},
                                    std::pair{&SettingsServices::logsPage, "logs"}}) {
            // Leaves all five page functions unset. The flag is read here, while the services are
            // built, so changing it has no effect on a page that already exists.
            if (!withPages)
                break;
            const QString pageName = QString::fromLatin1(name);
            // The name is captured by value because the loop variable is gone by the time the page
            // is asked for. "logs" gives a label with the object name "logsPage", which tests use
            // to recognise it.
            s.*member = [this, pageName] {
                events << QStringLiteral("page=") + pageName;
                auto* page = new QLabel(pageName);
                page->setObjectName(pageName + QStringLiteral("Page"));
                return page;
            };
        }
        return std::make_shared<const SettingsServices>(std::move(s));
    }

    ProviderContainer container{emptyStorageOverrides()};
    Notifier<AuthStatus> authState{AuthStatus::authenticated};
    std::optional<QString> email = QStringLiteral("demo@velyn.example");
    std::optional<ClientInfo> clientInfo;
    bool withPages = true;

    std::optional<Completer<void>> fetchGate;
    std::optional<SubscriptionResponse> subscription = SubscriptionResponse{QStringLiteral("proxies: []\n"), 0};
    std::exception_ptr fetchFailure;
    std::exception_ptr saveFailure;
    std::function<void()> onSave;
    std::exception_ptr readFailure;
    QHash<qint64, QString> profileTexts;
    QStringList storedRules;
    std::exception_ptr rulesFailure;

    QStringList events;
    QStringList opened;
    QStringList messages;
    QString savedContent;
    int fetches = 0;
    int saves = 0;
    int ruleSaves = 0;
};

// The root view's dialogs, over the test's overlay.
class SettingsMessageHost final : public MessageHost {
public:
    explicit SettingsMessageHost(OverlayHost& host)
        : m_host(&host) {
        // There is one global slot, and the destructor empties it whichever host is in it. A
        // second host must therefore not be created before the first is gone.
        globalState().setMessageHost(this);
    }
    ~SettingsMessageHost() override { globalState().setMessageHost(nullptr); }
    SettingsMessageHost(const SettingsMessageHost&) = delete;
    SettingsMessageHost& operator=(const SettingsMessageHost&) = delete;

    void showNotifier(const QString& text, const std::optional<MessageAction>&) override { notices << text; }
    // Answers at once without a choice and shows nothing, so a test cannot confirm a message
    // through this host.
    QCoro::Task<std::optional<bool>> showMessage(QString, MessageOptions) override { co_return std::nullopt; }
    QCoro::Task<std::optional<std::any>> showCommonDialog(DialogBuilder build) override {
        QWidget* dialog = build();
        QCoro::Task<std::optional<std::any>> shown = showDialog(*m_host, dialog);
        co_return co_await std::move(shown);
    }

    QStringList notices;

private:
    QPointer<OverlayHost> m_host;
};

class SettingsTest : public ViewTest {
protected:
    void SetUp() override {
        // The catalogue is loaded before any widget exists, so that texts read during construction
        // are already the English ones. The message host comes last because it needs the overlay.
        AppLocalizations::load(locale);
        showRoot({.size = QSize(420, 760), .scope = locale});
        messageHost = std::make_unique<SettingsMessageHost>(*overlay);
    }

    void TearDown() override {
        // Everything left goes while the manual clocks still drive it, sheets and dialogs still open included.
        closeRoot();
        // The host stays registered while the root closes, so code that runs during closing still
        // finds one.
        messageHost.reset();
        flush();
    }

    // Builds a settings page over the recorded services into the root.
    template <typename Page> Page* addPage() {
        // The root owns the page through the parent link. A test may delete it earlier, which also
        // takes it out of the root.
        auto* page = new Page(fake.services(), root.get());
        layout->addWidget(page);
        flush();
        return page;
    }
    // Builds the settings view into the root.
    SettingsView* openView() { return view = addPage<SettingsView>(); }

    // The settings' sheets and dialogs take a little longer than the default step.
    void settle() { ViewTest::settle(std::chrono::milliseconds(500)); }
    // Only what the user can see can be clicked.
    void click(QWidget* widget) {
        // A failed check skips the click but does not stop the caller, which has to guard its own
        // later use of the widget.
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        ViewTest::click(widget);
    }
    AppSettingProps appSetting() { return fake.container.read(appSettingProvider); }

    MessageLocale locale = englishLocale();
    // Moves only when a test moves it, which makes the gaps between clicks exact. It is declared
    // before the scoped clock, which refers to it and so has to be destroyed first.
    ManualClock wallClock = ManualClock::atMillis(1735689600000);
    ScopedClock scopedWallClock{wallClock};
    RecordingSettings fake;
    std::unique_ptr<SettingsMessageHost> messageHost;
    // Not owned. A test that deletes the view must clear this or call openView() again before
    // using it.
    SettingsView* view = nullptr;
};

} // namespace velyn::test

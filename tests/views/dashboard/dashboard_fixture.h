/*
 * Lets a test put a dashboard widget on screen, feed it state and read back what the widget asked
 * for. The fixture's setters write straight into the container's notifiers, and the fake works on
 * that same container, so both sides of a test meet in one state. Operations leave short names in
 * one shared list, which makes their relative order checkable, while texts and messages go to
 * lists of their own. A gate has to be set before the operation it holds begins; the test or the
 * teardown completes it later.
 */
#pragma once

// The dashboard's screens over a recording stand-in of their operations, a state container of their own
// and the toolkit's manual clock, inside a shown root with an overlay for dialogs.

#include "controller/empty_storage.h"
#include "views/view_fixture.h"

#include "common/completer.h"
#include "common/error_text.h"
#include "dashboard/dashboard_actions.h"
#include "l10n/app_localization_delegate.h"
#include "l10n/app_localizations.h"
#include "models/profile.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/network_detection.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "widgets/overlay_host.h"
#include "widgets/ui_clock.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace velyn::test {

using namespace std::chrono_literals;

// The dashboard's operations, recorded in order in `events`; the pick and the start can be held open.
class FakeDashboardActions final : public DashboardActions {
public:
    // Keeps only a reference, so the container must outlive this object and any coroutine still
    // running in it.
    explicit FakeDashboardActions(ProviderContainer& container)
        : m_ref(container) {}

    ProviderContainer& ref() override { return m_ref; }
    Notifier<bool>& quickConnectAuto() override { return autoChoice; }
    Notifier<bool>& quickConnectPicking() override { return picking; }
    Notifier<bool>& quickConnectFailingOver() override { return failingOver; }

    // Keeps `picking` on while it runs; waits for `pickGate` when one is set.
    QCoro::Task<std::optional<QString>> pickAndApply() override {
        events << QStringLiteral("pick");
        picking.setState(true);
        if (pickGate) {
            // The copy lives in the coroutine's frame, so the wait does not depend on the optional
            // staying set. Completing the original releases it, since both share one state.
            const Completer<void> gate = *pickGate;
            co_await gate;
        }
        // The flag drops and "picked" is recorded before the failure is thrown, so a failed pick
        // leaves the same events as a successful one: "pick", "picked".
        picking.setState(false);
        events << QStringLiteral("picked");
        if (pickFailure)
            throw std::runtime_error("no node answered");
        co_return pickResult;
    }

    // Records the request and leaves the run time alone: the proxy counts as started only once a
    // test says so, through setStarted() or from the callback.
    QCoro::Task<void> updateStatus(bool isStart) override {
        events << (isStart ? QStringLiteral("start") : QStringLiteral("stop"));
        if (onUpdateStatus)
            onUpdateStatus(isStart);
        co_return;
    }
    void addCheckIp() override { events << QStringLiteral("checkIp"); }

    QCoro::Task<std::optional<SubscriptionResponse>> fetchSubscription() override {
        events << QStringLiteral("fetch");
        co_return subscription;
    }
    QCoro::Task<void> keepSubscription(SubscriptionResponse response) override {
        events << QStringLiteral("keep");
        kept << response.content;
        co_return;
    }
    // The loading flag on for the run; a failure becomes a dialog text, as the controller shows it.
    QCoro::Task<bool> loadingRun(std::function<QCoro::Task<void>()> action, LoadingTag tag) override {
        events << QStringLiteral("loading");
        // Raised before the gate, so a test can hold the gate and look at the loading state while
        // the action has not begun.
        m_ref.notifier(loadingProvider(tag)).setState(true);
        if (loadingGate) {
            const Completer<void> gate = *loadingGate;
            co_await gate;
        }
        bool ok = true;
        try {
            // The action is called inside the try block, so a std::exception thrown by the call
            // itself or during the await ends up in `dialogs`, and the flag is lowered in both
            // cases.
            QCoro::Task<void> running = action();
            co_await std::move(running);
        } catch (const std::exception& error) {
            ok = false;
            dialogs << zhError(error);
        }
        m_ref.notifier(loadingProvider(tag)).setState(false);
        co_return ok;
    }

    void showNotifier(const QString& text) override { notices << text; }
    QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options) override {
        // Answers true at once, without waiting for anyone; a test reads the text and options from
        // `messages` afterwards.
        messages << Message{message, options};
        co_return true;
    }
    QString version() const override { return versionText; }
    void hapticMediumImpact() override { events << QStringLiteral("haptic"); }

    struct Message {
        QString text;
        MessageOptions options;
    };

    Notifier<bool> autoChoice{true};
    Notifier<bool> picking{false};
    Notifier<bool> failingOver{false};
    // Empty means the pick runs through without waiting. Setting it while a pick is already past
    // the check does not hold that pick.
    std::optional<Completer<void>> pickGate;
    std::optional<Completer<void>> loadingGate;
    std::optional<QString> pickResult = QStringLiteral("node-a");
    bool pickFailure = false;
    // Called synchronously after the event is recorded, so a test can change state or throw before
    // the widget's await resumes.
    std::function<void(bool)> onUpdateStatus;
    std::optional<SubscriptionResponse> subscription;
    QString versionText = QStringLiteral("1.2.3");

    QStringList events;
    QStringList kept;
    QStringList dialogs;
    QStringList notices;
    QList<Message> messages;

private:
    ProviderContainer& m_ref;
};

inline std::vector<Override> dashboardOverrides() {
    std::vector<Override> overrides = emptyStorageOverrides();
    // The public-address check never runs on its own here: the tests set what it found.
    overrides.push_back(networkDetectionProvider.overrideWith([](ProviderContainer& owner) {
        NetworkDetectionPorts ports;
        // A check that is asked for anyway ends in an error result without touching the network,
        // and failover is reported as unavailable.
        ports.checkIp = [](CancelToken) -> QCoro::Task<Result<IpInfo>> {
            co_return Result<IpInfo>::error(QStringLiteral("no lookups in the dashboard tests"));
        };
        ports.canFailover = [] { return false; };
        ports.failover = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        ports.showNotifier = [](const QString&) {};
        return std::make_unique<NetworkDetection>(owner, ports);
    }));
    return overrides;
}

class DashboardTest : public ViewTest {
protected:
    void SetUp() override { useLanguage(QStringLiteral("en")); }

    void TearDown() override {
        // Whatever a test left waiting finishes, then the screens go while the manual clock still drives
        // them.
        if (actions->pickGate)
            actions->pickGate->complete();
        // A test may have completed its gate already and left it set, in which case it is
        // completed a second time here.
        if (actions->loadingGate)
            actions->loadingGate->complete();
        closeRoot();
        clock.advance(1000ms);
        flush();
    }

    // Loads the texts for the whole process, not for one widget. Chinese gets the country CN, so
    // "zh" loads as zh with CN, while "en" loads with no country.
    static void useLanguage(const QString& language) {
        const std::optional<QString> country =
            language == QLatin1String("zh") ? std::optional<QString>(QStringLiteral("CN")) : std::nullopt;
        AppLocalizations::load(MessageLocale{language, std::nullopt, country});
    }

    // Puts the widget into a shown root of that size, under an overlay for its dialogs.
    template <typename W> W* show(W* widget, QSize size = QSize(420, 760)) {
        // The layout makes the root the widget's parent, so the root deletes it and the returned
        // pointer is valid only while the root lives. The scope stays English even after
        // useLanguage() loaded another language.
        showRoot({.size = size,
                  .scope = englishLocale(),
                  .fill = [widget](QVBoxLayout& into) { into.addWidget(widget, 0, Qt::AlignTop); }});
        return widget;
    }

    // ---- State ----

    void setStarted(bool started) {
        // A run time being present is what stands for a started proxy; stopping clears it instead
        // of setting zero.
        container.notifier(runTimeProvider).setState(started ? std::optional<qint64>(1000) : std::nullopt);
    }
    void setCore(CoreStatus status) { container.notifier(coreStatusProvider).setState(status); }
    // Without an address, `loading` false describes a finished check that found nothing.
    void setDetection(bool loading, std::optional<IpInfo> ip = std::nullopt) {
        container.notifier(networkDetectionProvider).setState(NetworkDetectionState{loading, std::move(ip)});
    }
    static IpInfo ip(const QString& address = QStringLiteral("203.0.113.7"),
                     const QString& country = QStringLiteral("JP")) {
        IpInfo info;
        info.ip = address;
        info.countryCode = country;
        return info;
    }
    void setGroups(const QList<Group>& groups) { container.notifier(groupsProvider).setState(groups); }
    // Makes a profile with these selections the current one.
    void setProfile(OrderedMap<QString, QString> selections = {}) {
        Profile profile;
        profile.id = 77;
        profile.label = QStringLiteral("Velyn");
        profile.selectedMap = std::move(selections);
        // The list goes in before the id, so whoever reacts to the new id already finds profile
        // 77. It replaces the whole list, including a profile set earlier.
        container.notifier(profilesProvider).setState({profile});
        container.notifier(currentProfileIdProvider).setState(std::optional<qint64>(77));
    }
    static Group group(const QString& name, std::optional<QString> now = std::nullopt, bool hidden = false) {
        Group g;
        g.name = name;
        g.type = GroupType::Selector;
        g.now = std::move(now);
        // A visible group keeps the field's default rather than an explicit false.
        if (hidden)
            g.hidden = true;
        return g;
    }

    // Declared before `actions`, which is built from it and is released first on destruction.
    ProviderContainer container{dashboardOverrides()};
    std::shared_ptr<FakeDashboardActions> actions = std::make_shared<FakeDashboardActions>(container);
};

} // namespace velyn::test

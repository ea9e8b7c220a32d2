// Temporary definitions of operations that other branches implement; removed when they are merged.

#include "controller_pending_s2-ctl-app.h"

#include "common/error_text.h"
#include "controller.h"
#include "controller_common.h"
#include "controller_init.h"
#include "controller_profiles.h"
#include "controller_proxies.h"
#include "controller_setup.h"
#include "controller_state.h"
#include "providers/app_state_providers.h"
#include "providers/derived_providers.h"
#include "providers/settings_providers.h"
#include "providers/state_container.h"
#include "state.h"

namespace velyn {

// The lone co_return makes this body a coroutine: the caller gets a task that has already
// completed, and awaiting it goes straight on. The same holds for the other task-returning
// operations here whose body is just a co_return; without it they would end without handing back a
// task.
QCoro::Task<void> startQuickConnect() {
    co_return;
}
void startNetworkDetection(ProviderContainer&) {}

QCoro::Task<void> InitControllerExt::_forceFreshSubscriptionOnStartup() {
    co_return;
}
void InitControllerExt::_initAccountStatusCallbacks() {}
void InitControllerExt::_checkInitialAccountStatus() {}
QCoro::Task<void> InitControllerExt::autoCheckUpdate() {
    co_return;
}

QCoro::Task<void> ProfilesControllerExt::autoUpdateProfiles() {
    co_return;
}
QCoro::Task<void> ProfilesControllerExt::addProfileFormURL(QString) {
    co_return;
}

QCoro::Task<void> SetupControllerExt::updateStatus(bool isStart, bool isInit) {
    // Only the pair (true, true), which CoreControllerExt::restartCore passes when it starts,
    // clears the flag; with (true, false) or a stop it keeps its value.
    if (isStart && isInit)
        globalState().needInitStatus = false;
    co_return;
}
QCoro::Task<void> SetupControllerExt::applyProfile(bool, bool, PreloadInvoke) {
    co_return;
}
void SetupControllerExt::changeMode(Mode) {}
// Touches the counter in the container and runs no check itself, so an effect depends on something
// watching checkIpNumProvider.
void SetupControllerExt::addCheckIp() {
    m_app.ref().notifier(checkIpNumProvider).add();
}
void SetupControllerExt::tryCheckIp() {}
void SetupControllerExt::fullSetup() {}
QCoro::Task<void> SetupControllerExt::updateConfigDebounce() {
    co_return;
}

QCoro::Task<void> ProxiesControllerExt::updateGroups() {
    co_return;
}
void ProxiesControllerExt::updateGroupsDebounce() {}
void ProxiesControllerExt::updateCurrentSelectedMap(const QString&, const QString&) {}
QCoro::Task<void> ProxiesControllerExt::changeProxy(QString, QString) {
    co_return;
}
// The core's delay port ends here too, so delays from either side land in the same provider.
void ProxiesControllerExt::setDelay(const Delay& delay) {
    m_app.ref().notifier(delayDataSourceProvider).setDelay(delay);
}

void CommonControllerExt::updateStart() {}
void CommonControllerExt::updateMode() {}

void StoreControllerExt::savePreferencesDebounce() {}

// One object stands behind all six port interfaces. It keeps no state of its own besides the
// controller reference: values are read from and written to the provider container or the global
// state at each call.
struct ControllerCorePorts::Impl final : CoreSetupPort,
                                         CoreProxiesPort,
                                         CoreListsPort,
                                         CoreStatusPort,
                                         CoreMessagesPort,
                                         CoreWatchedStatePort {
    // Holds a reference, so the controller must outlive this object.
    explicit Impl(AppController& app)
        : m_app(app) {}

    void fullSetup() override { m_app.setup().fullSetup(); }
    // Does nothing, and does not pass the call on to the setup operation of the same name.
    void updateConfigDebounce() override {}
    void setDelay(const Delay& delay) override { m_app.proxies().setDelay(delay); }
    void updateGroupsDebounce() override { m_app.proxies().updateGroupsDebounce(); }
    void addLog(const Log& log) override { m_app.ref().notifier(logsProvider).addLog(log); }
    void addRequest(const TrackerInfo& request) override {
        m_app.ref().notifier(requestsProvider).addRequest(request);
    }
    void setProvider(const std::optional<ExternalProvider>& provider) override {
        m_app.ref().notifier(providersProvider).setProvider(provider);
    }
    CoreStatus coreStatus() const override { return m_app.ref().read(coreStatusProvider); }
    void setCoreStatus(CoreStatus status) override {
        m_app.ref().notifier(coreStatusProvider).setState(status);
    }
    // Takes a plain string, so it can store an error, even an empty one, but not reset the
    // provider to nullopt; _connectCore does that after a successful connection.
    void setCoreError(const QString& error) override {
        m_app.ref().notifier(coreErrorProvider).setState(error);
    }
    QString userText(const QString& error) const override { return zhError(error); }
    void showNotifier(const QString& text) override { globalState().showNotifier(text); }
    // Goes to the message host directly; while there is none, the text is dropped.
    void showMessage(const QString& text) override {
        if (MessageHost* host = globalState().messageHost())
            host->showNotifier(text, std::nullopt);
    }
    bool isForeground() const override { return true; }
    // The callback is discarded and an empty subscription returned, so a change of the profile id
    // is not reported through this port. The other two listen operations behave alike.
    Subscription listenSetupProfileId(
        std::function<void(const std::optional<qint64>&, const std::optional<qint64>&)>) override {
        return {};
    }
    Subscription listenUpdateParams(std::function<void(const UpdateParams&, const UpdateParams&)>) override {
        return {};
    }
    bool openLogs() const override { return false; }
    Subscription listenOpenLogs(std::function<void(bool, bool)>) override { return {}; }

    AppController& m_app;
};

ControllerCorePorts::ControllerCorePorts(AppController& app)
    : m_impl(std::make_unique<Impl>(app)) {}
// Defined here because the unique_ptr member needs the complete Impl to delete it, and the header
// only declares that type.
ControllerCorePorts::~ControllerCorePorts() = default;

// The six arguments are the same Impl, each seen through another base. This object owns it and has
// to outlive every user of the ports.
CoreManagerPorts ControllerCorePorts::ports() {
    return CoreManagerPorts{*m_impl, *m_impl, *m_impl, *m_impl, *m_impl, *m_impl};
}

} // namespace velyn

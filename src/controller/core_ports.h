#pragma once

#include "core/core_manager_ports.h"

namespace velyn {

class AppController;
class ProviderContainer;

// The core manager's view of the application: each port is served by the controller's operations or by
// the state container's notifiers. The root view makes one `ControllerCorePorts` next to the core manager
// and hands `ports()` to it; the ports must outlive the manager.

class ControllerSetupPort final : public CoreSetupPort {
public:
    explicit ControllerSetupPort(AppController& app)
        : m_app(app) {}
    void fullSetup() override;
    void updateConfigDebounce() override;
    void coreLost() override;

private:
    AppController& m_app;
};

class ControllerProxiesPort final : public CoreProxiesPort {
public:
    explicit ControllerProxiesPort(AppController& app)
        : m_app(app) {}
    void setDelays(const QList<Delay>& delays) override;
    void updateGroupsDebounce() override;

private:
    AppController& m_app;
};

class StateListsPort final : public CoreListsPort {
public:
    explicit StateListsPort(ProviderContainer& ref)
        : m_ref(ref) {}
    void addLog(const Log& log) override;
    void addRequest(const TrackerInfo& request) override;
    void setProvider(const std::optional<ExternalProvider>& provider) override;

private:
    ProviderContainer& m_ref;
};

class StateCoreStatusPort final : public CoreStatusPort {
public:
    explicit StateCoreStatusPort(ProviderContainer& ref)
        : m_ref(ref) {}
    CoreStatus coreStatus() const override;
    void setCoreStatus(CoreStatus status) override;
    void setCoreError(const QString& error) override;

private:
    ProviderContainer& m_ref;
};

// Messages through the global state: logged in-app messages, and unlogged ones straight to the root
// view's message host.
class GlobalMessagesPort final : public CoreMessagesPort {
public:
    QString userText(const QString& error) const override;
    void showNotifier(const QString& text) override;
    void showMessage(const QString& text) override;
    bool isForeground() const override;
};

class StateWatchedPort final : public CoreWatchedStatePort {
public:
    explicit StateWatchedPort(ProviderContainer& ref)
        : m_ref(ref) {}
    Subscription listenSetupProfileId(
        std::function<void(const std::optional<qint64>& previous, const std::optional<qint64>& next)>
            listener) override;
    Subscription listenUpdateParams(
        std::function<void(const UpdateParams& previous, const UpdateParams& next)> listener) override;
    bool openLogs() const override;
    Subscription listenOpenLogs(std::function<void(bool previous, bool next)> listener) override;

private:
    ProviderContainer& m_ref;
};

// All six ports over one controller and its container.
class ControllerCorePorts {
public:
    ControllerCorePorts(AppController& app, ProviderContainer& ref);
    ControllerCorePorts(const ControllerCorePorts&) = delete;
    ControllerCorePorts& operator=(const ControllerCorePorts&) = delete;

    CoreManagerPorts ports() { return {m_setup, m_proxies, m_lists, m_status, m_messages, m_state}; }

private:
    ControllerSetupPort m_setup;
    ControllerProxiesPort m_proxies;
    StateListsPort m_lists;
    StateCoreStatusPort m_status;
    GlobalMessagesPort m_messages;
    StateWatchedPort m_state;
};

} // namespace velyn

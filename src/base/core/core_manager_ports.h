#pragma once

#include "common/notifier.h"
#include "enum/enums.h"
#include "models/core_protocol.h"
#include "models/log.h"
#include "models/tracker_info.h"

#include <QString>

#include <functional>
#include <optional>

// What the core manager needs of the application's controller and state. The application layer
// implements these over its notifiers and operations; tests use fakes.

namespace velyn {

// Reconfiguring the core.
class CoreSetupPort {
public:
    virtual ~CoreSetupPort() = default;
    // After start-up only: clears the delays, applies the current profile by force and renews the log
    // and request lists.
    virtual void fullSetup() = 0;
    // Pushes the live core settings to the core, debounced.
    virtual void updateConfigDebounce() = 0;
    // The core's connection ended without the program asking and the core has been shut down: a running
    // proxy gets its core back, or is stopped.
    virtual void coreLost() = 0;
};

// Node delays and the group list.
class CoreProxiesPort {
public:
    virtual ~CoreProxiesPort() = default;
    // Stores results in order, as one change.
    virtual void setDelays(const QList<Delay>& delays) = 0;
    virtual void updateGroupsDebounce() = 0;
};

// The in-app log list, the request list and the provider list.
class CoreListsPort {
public:
    virtual ~CoreListsPort() = default;
    virtual void addLog(const Log& log) = 0;
    virtual void addRequest(const TrackerInfo& request) = 0;
    // None changes nothing; otherwise the provider of the same name is replaced, an unknown name is
    // not added.
    virtual void setProvider(const std::optional<ExternalProvider>& provider) = 0;
};

// The core's status and its last error.
class CoreStatusPort {
public:
    virtual ~CoreStatusPort() = default;
    virtual CoreStatus coreStatus() const = 0;
    virtual void setCoreStatus(CoreStatus status) = 0;
    virtual void setCoreError(const QString& error) = 0;
};

// Telling the user.
class CoreMessagesPort {
public:
    virtual ~CoreMessagesPort() = default;
    // The short user text for a failure (Chinese, as every user-facing failure).
    virtual QString userText(const QString& error) const = 0;
    // An in-app message that is also logged; an empty text is ignored.
    virtual void showNotifier(const QString& text) = 0;
    // An in-app message on the manager's place in the window, not logged.
    virtual void showMessage(const QString& text) = 0;
    // Whether the application is in the foreground.
    virtual bool isForeground() const = 0;
};

// The three pieces of state the manager watches. Each listener hears every later change with the
// previous and the new value; the subscription ends the listening.
class CoreWatchedStatePort {
public:
    virtual ~CoreWatchedStatePort() = default;
    // The profile identifier of the current setup state; none without a current profile.
    virtual Subscription listenSetupProfileId(
        std::function<void(const std::optional<qint64>& previous, const std::optional<qint64>& next)>
            listener) = 0;
    // The live core settings the settings give.
    virtual Subscription listenUpdateParams(
        std::function<void(const UpdateParams& previous, const UpdateParams& next)> listener) = 0;
    // The switch of the core's log.
    virtual bool openLogs() const = 0;
    virtual Subscription listenOpenLogs(std::function<void(bool previous, bool next)> listener) = 0;
};

struct CoreManagerPorts {
    CoreSetupPort& setup;
    CoreProxiesPort& proxies;
    CoreListsPort& lists;
    CoreStatusPort& status;
    CoreMessagesPort& messages;
    CoreWatchedStatePort& state;
};

} // namespace velyn

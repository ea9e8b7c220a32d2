#pragma once

#include "common/json.h"
#include "common/throttle.h"
#include "core/core_tasks.h"
#include "enum/enums.h"
#include "models/core_protocol.h"
#include "models/error_event.h"
#include "models/proxy_group.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace velyn {

class AppController;
class CoreController;

// Proxy groups, node selections, delays and providers.
class ProxiesControllerExt {
public:
    using ErrorEventSink = std::function<void(const ErrorEvent&)>;

    explicit ProxiesControllerExt(AppController& app)
        : m_app(app) {}

    // Loads the groups of the running configuration (asking again, at most three times in all, while the
    // core answers none) and keeps them in the state. Never fails: a failure clears the list and is shown.
    QCoro::Task<void> updateGroups();
    void updateGroupsDebounce();
    // Moves a group whose selection sits on one of its first two members (the notices that subscriptions
    // put at the head of a group) to its third member.
    void _autoCorrectPromoSelections(const QList<Group>& groups);
    void updateCurrentSelectedMap(const QString& groupName, const QString& proxyName);
    void updateCurrentGroupName(const QString& groupName);
    QCoro::Task<void> changeProxy(QString groupName, QString proxyName);
    void changeProxyDebounce(const QString& groupName, const QString& proxyName);
    void setDelay(const Delay& delay);
    // Stores results in order as one change of the delay map.
    void setDelays(const QList<Delay>& delays);
    QCoro::Task<void> updateProviders();
    void addSortNum();
    DelayMap delayMap() const;

    // The core these operations command: the controller's own (see CoreControllerExt).
    CoreController& core() const;

    // Where events for the crash-reporting client go. That client has no destination, so without a sink
    // the events go nowhere.
    void setErrorEventSink(ErrorEventSink sink) { m_errorEventSink = std::move(sink); }

    // How long the debounced group loads and node switches wait for the burst to end.
    void setDebounceDelay(std::chrono::milliseconds delay) { m_debounceDelay = delay; }

private:
    void reportEmptyNodeList(const QList<Group>& groups);
    void recordErrorEvent(const ErrorEvent& event) const;

    AppController& m_app;
    ErrorEventSink m_errorEventSink;
    std::chrono::milliseconds m_debounceDelay{600};
    // Its pending node changes and group loads end with this family.
    Debouncer m_debouncer;
};

} // namespace velyn

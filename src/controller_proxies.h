/*
 * Declares the proxy-side operations of the application, a mix of coroutines and plain calls that
 * share nothing but the controller reference given at construction.
 */
#pragma once

#include "models/core_protocol.h"
#include "models/proxy_group.h"

#include <QCoroTask>
#include <QString>

namespace velyn {

class AppController;

// Proxy groups, node selections, delays and providers.
class ProxiesControllerExt {
public:
    explicit ProxiesControllerExt(AppController& app) : m_app(app) {}

    QCoro::Task<void> updateGroups();
    void updateGroupsDebounce();
    void _autoCorrectPromoSelections(const QList<Group>& groups);
    void updateCurrentSelectedMap(const QString& groupName, const QString& proxyName);
    void updateCurrentGroupName(const QString& groupName);
    // The names are taken by value because the coroutine may still need them after the caller's
    // strings are gone.
    QCoro::Task<void> changeProxy(QString groupName, QString proxyName);
    void changeProxyDebounce(const QString& groupName, const QString& proxyName);
    void setDelay(const Delay& delay);
    QCoro::Task<void> updateProviders();
    void addSortNum();

private:
    // Not owned; must outlive this object.
    AppController& m_app;
};

} // namespace velyn

#pragma once

#include "common/notifier.h"
#include "models/proxy_group.h"

#include <QList>
#include <QString>

#include <QCoroTask>

namespace velyn {

class AppController;
class ProviderContainer;
class QuickConnect;

// What the node selector reaches of the program: the state it reads and the operations it calls. The
// program's implementation (`AppNodeSelectorServices`) goes through the application controller and quick
// connect; tests put a recording one in its place. It must outlive every selector opened with it.
class NodeSelectorServices {
public:
    virtual ~NodeSelectorServices() = default;

    // The state container: groups, selections, latencies and the settings.
    virtual ProviderContainer& ref() = 0;

    // Quick connect's automatic choice (`QuickConnect.auto`): observed, and switched (and stored).
    virtual Notifier<bool>& quickConnectAuto() = 0;
    virtual void setQuickConnectAuto(bool value) = 0;
    // Selects the node in every selector group that leads to it, in the profile and in the core.
    virtual QCoro::Task<void> applyLeaf(QString name, QList<Group> groups) = 0;
    // Lets quick connect test (when its results are old) and select the fastest usable node.
    virtual QCoro::Task<void> pickAndApply() = 0;
    // Fetches the subscription again, at most once every 30 s; reports its own failures, never throws.
    virtual QCoro::Task<void> refreshSubscriptionManually() = 0;
    // Tests the nodes through the core; the results land in the latencies as they arrive.
    virtual QCoro::Task<void> delayTest(QList<Proxy> nodes) = 0;
};

// The selector's services in the program.
class AppNodeSelectorServices final : public NodeSelectorServices {
public:
    AppNodeSelectorServices(AppController& app, QuickConnect& quickConnect);

    ProviderContainer& ref() override;
    Notifier<bool>& quickConnectAuto() override;
    void setQuickConnectAuto(bool value) override;
    QCoro::Task<void> applyLeaf(QString name, QList<Group> groups) override;
    QCoro::Task<void> pickAndApply() override;
    QCoro::Task<void> refreshSubscriptionManually() override;
    QCoro::Task<void> delayTest(QList<Proxy> nodes) override;

private:
    AppController& m_app;
    QuickConnect& m_quickConnect;
};

// The process-wide services over `appController()` and `quickConnect()`, made on first use.
NodeSelectorServices& appNodeSelectorServices();

} // namespace velyn

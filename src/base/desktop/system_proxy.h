#pragma once

#include "common/latest_wins_queue.h"
#include "common/lifetime.h"
#include "desktop/mac_tools.h"
#include "desktop/undo_record.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

// The program's own package for the operating system's proxy settings. Its class shares the name `Proxy`
// with the node record, so it lives in a namespace of its own.
namespace velyn::proxy {

// The system-proxy switch as the rest of the program sees it; the proxy manager and the exit sequence
// talk to this, tests to a fake.
class ProxyPlatform {
public:
    virtual ~ProxyPlatform() = default;
    // Points the web, secure-web and SOCKS proxies of every enabled network service at 127.0.0.1:port,
    // with the bypass domains. True once every command has run cleanly for every service.
    virtual QCoro::Task<bool> startProxy(int port, QStringList bypassDomains) = 0;
    // Switches the automatic, web, secure-web and SOCKS proxies of every service off and clears the
    // bypass domains.
    virtual QCoro::Task<bool> stopProxy() = 0;
};

// The enabled network services in the tool's order: the heading line and disabled services (both marked
// with an asterisk) and empty lines are dropped; names are kept exactly, blanks and quotes included.
QStringList parseNetworkServices(const QString& listOutput);

// The `networksetup` arguments for one service.
QList<QStringList> proxyOnCommands(const QString& service, int port, const QStringList& bypassDomains);
QList<QStringList> proxyOffCommands(const QString& service);

// The macOS implementation through `networksetup`. Services are handled one after the other, the
// commands of one service at once. Overlapping calls never interleave: they run one after the other, and
// a call still waiting when a newer one comes is dropped in its favour, so the settings left on every
// service are those of the last call. That the proxies were switched on is kept in an undo record from
// before the first command until they have been switched off again, so that a process started after a
// crash switches them off.
class Proxy final : public ProxyPlatform {
public:
    // `undoRecordPath` names the file of the undo record; empty keeps it in memory only.
    explicit Proxy(MacTools tools = {}, QString undoRecordPath = {});

    QCoro::Task<bool> startProxy(int port, QStringList bypassDomains) override;
    QCoro::Task<bool> stopProxy() override;
    // Switches the proxies off when an earlier process left them on; true when nothing is left to undo.
    QCoro::Task<bool> undoLeftover();
    // A switch is running or waiting.
    bool isBusy() const { return m_queue.isBusy(); }

private:
    enum class OnLaunchFailure { stopWalk, goOn };

    QCoro::Task<bool> switchOn(int port, QStringList bypassDomains);
    QCoro::Task<bool> switchOff();
    QCoro::Task<bool> walk(std::function<QList<QStringList>(const QString&)> commandsFor,
                           OnLaunchFailure policy);

    MacTools m_tools;
    UndoRecord m_undo;
    LatestWinsQueue m_queue;
    // A switch still running when the proxy goes ends at its next step without touching it.
    OwnerLifetime m_lifetime;
};

} // namespace velyn::proxy

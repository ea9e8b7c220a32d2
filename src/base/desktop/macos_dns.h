#pragma once

#include "common/lifetime.h"
#include "desktop/mac_tools.h"
#include "desktop/undo_record.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace velyn {

// The interface name from `route -n get default`, or nothing.
std::optional<QString> parseDefaultInterface(const QString& routeOutput);
// The name of the service on that interface from `networksetup -listnetworkserviceorder`, or nothing.
std::optional<QString> parseServiceForInterface(const QString& orderOutput, const QString& interfaceName);

// A tool answered something that cannot be a DNS server list.
class UnexpectedToolOutput : public std::runtime_error {
public:
    explicit UnexpectedToolOutput(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// The DNS servers of `networksetup -getdnsservers`: empty when none are set. Throws
// UnexpectedToolOutput for anything that is not one address per line.
QStringList parseDnsServers(const QString& getDnsOutput);

// Finds the network service that carries the default route and reads, extends and restores its DNS
// servers. Tool failures are not caught here; they reach the caller.
//
// What an added server needs to be undone (the service, its servers before, the server added) is kept in an
// undo record from before the change until the restore, so a process started after a crash puts back what
// the crashed one left, and a restore only ever takes away the server this program added.
class MacOS {
public:
    static constexpr const char* defaultPublicResolver = "1.1.1.1";

    // `undoRecordPath` names the file of the undo record; empty keeps it in memory only.
    explicit MacOS(MacTools tools = {}, QString publicResolver = QString::fromLatin1(defaultPublicResolver),
                   QString undoRecordPath = {});

    QCoro::Task<std::optional<QString>> defaultServiceName();
    // The default service's servers (empty when none are set), which become the saved list; nothing when
    // there is no default service.
    QCoro::Task<std::optional<QStringList>> systemDns();
    // restore: put back the servers of the service the resolver was added to, as they were before, when it
    // still lists the resolver; otherwise add the public resolver to the default service's servers.
    QCoro::Task<void> updateDns(bool restore);

    const std::optional<QStringList>& savedServers() const { return m_saved; }
    // A change or a restore is under way.
    bool isChanging() const { return *m_changesUnderWay > 0; }

private:
    struct Change {
        QString service;
        QStringList original;
        QString added;
    };

    QCoro::Task<QStringList> readServers(const QString& service);
    QCoro::Task<void> setServers(const QString& service, const QStringList& servers);
    QCoro::Task<std::optional<Change>> recordedChange();
    QCoro::Task<void> undo(Change change);
    QCoro::Task<void> addResolver();

    MacTools m_tools;
    QString m_publicResolver;
    std::optional<QStringList> m_saved;
    UndoRecord m_undo;
    // Shared with the changes under way, which may end after this service.
    std::shared_ptr<int> m_changesUnderWay = std::make_shared<int>(0);
    // A change still running when the service goes ends at its next step without touching it.
    OwnerLifetime m_lifetime;
};

} // namespace velyn

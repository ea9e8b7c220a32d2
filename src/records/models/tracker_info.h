#pragma once

#include "enum/enums.h"
#include "models/record.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velyn {

// The facts of one connection as the core reports them. Ports are texts, as the core sends them.
struct Metadata {
    qint64 uid = 0;
    QString network;
    QString sourceIP;
    QString sourcePort;
    QString destinationIP;
    QString destinationPort;
    QString host;
    std::optional<DnsMode> dnsMode;
    QString process;
    QString processPath;
    QString remoteDestination;
    QList<QString> sourceGeoIP;
    QList<QString> destinationGeoIP;
    QString destinationIPASN;
    QString sourceIPASN;
    QString specialRules;
    QString specialProxy;

    VELYN_RECORD(Metadata, VELYN_FIELD_CODEC(uid, "uid", codec::Truncating<qint64>), VELYN_FIELD(network),
                 VELYN_FIELD(sourceIP), VELYN_FIELD(sourcePort), VELYN_FIELD(destinationIP),
                 VELYN_FIELD(destinationPort), VELYN_FIELD(host), VELYN_FIELD(dnsMode), VELYN_FIELD(process),
                 VELYN_FIELD(processPath), VELYN_FIELD(remoteDestination), VELYN_FIELD(sourceGeoIP),
                 VELYN_FIELD(destinationGeoIP), VELYN_FIELD(destinationIPASN), VELYN_FIELD(sourceIPASN),
                 VELYN_FIELD(specialRules), VELYN_FIELD(specialProxy))
};
VELYN_EXTERN_RECORD(Metadata)

// One connection or finished request as the core reports it.
struct TrackerInfo {
    QString id;
    qint64 upload = 0;
    qint64 download = 0;
    QDateTime start;
    Metadata metadata;
    QList<QString> chains;
    QString rule;
    QString rulePayload;
    std::optional<qint64> downloadSpeed;
    std::optional<qint64> uploadSpeed;

    // The owning process, with its user id in brackets when that is not 0: "curl(501)".
    QString progressText() const;
    // The destination: "tcp://example.com/1.2.3.4:443", empty host or address left out.
    QString desc() const;

    VELYN_LARGE_RECORD(TrackerInfo, VELYN_FIELD_REQUIRED(id),
                 VELYN_FIELD_CODEC(upload, "upload", codec::Truncating<qint64>),
                 VELYN_FIELD_CODEC(download, "download", codec::Truncating<qint64>),
                 VELYN_FIELD_REQUIRED(start), VELYN_FIELD_REQUIRED(metadata), VELYN_FIELD_REQUIRED(chains),
                 VELYN_FIELD_REQUIRED(rule), VELYN_FIELD_REQUIRED(rulePayload),
                 VELYN_FIELD_CODEC(downloadSpeed, "downloadSpeed", codec::Truncating<std::optional<qint64>>),
                 VELYN_FIELD_CODEC(uploadSpeed, "uploadSpeed", codec::Truncating<std::optional<qint64>>))
};
VELYN_EXTERN_RECORD(TrackerInfo)

// The state of the connection and request screens: the entries, the chain or process names picked as
// filters, the search text.
struct TrackerInfosState {
    QList<TrackerInfo> trackerInfos;
    QList<QString> keywords;
    QString query;
    bool autoScrollToEnd = true;

    // The entries to show: every keyword is one of the entry's chain names or its process name, and the
    // query matches its network, host, process or chains (trimmed) or its destination address (untrimmed).
    QList<TrackerInfo> list() const;

    VELYN_RECORD(TrackerInfosState, VELYN_FIELD(trackerInfos), VELYN_FIELD(keywords), VELYN_FIELD(query),
                 VELYN_FIELD(autoScrollToEnd))
};
VELYN_EXTERN_RECORD(TrackerInfosState)

} // namespace velyn

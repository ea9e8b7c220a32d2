#include "models/tracker_info.h"

#include <QStringList>

#include <algorithm>

namespace velyn {

QString TrackerInfo::progressText() const {
    QString text = metadata.process;
    if (metadata.uid != 0)
        text += QLatin1Char('(') + QString::number(metadata.uid) + QLatin1Char(')');
    return text.trimmed();
}

QString TrackerInfo::desc() const {
    QStringList address;
    if (!metadata.host.isEmpty())
        address << metadata.host;
    if (!metadata.destinationIP.isEmpty())
        address << metadata.destinationIP;
    return metadata.network + QStringLiteral("://") + address.join(QLatin1Char('/')) + QLatin1Char(':') +
           metadata.destinationPort;
}

QList<TrackerInfo> TrackerInfosState::list() const {
    const QString plainQuery = query.toLower();
    const QString trimmedQuery = plainQuery.trimmed();
    // Nothing asked: every connection shows, and the list is shared rather than copied one by one (the page
    // asks for it at every refresh).
    if (keywords.isEmpty() && trimmedQuery.isEmpty())
        return trackerInfos;
    QList<TrackerInfo> shown;
    for (const auto& info : trackerInfos) {
        const bool keywordsMatch =
            std::all_of(keywords.cbegin(), keywords.cend(), [&](const QString& keyword) {
                return info.chains.contains(keyword) || info.metadata.process == keyword;
            });
        if (!keywordsMatch)
            continue;
        const bool queryMatches = info.metadata.network.toLower().contains(trimmedQuery) ||
                                  info.metadata.host.toLower().contains(trimmedQuery) ||
                                  info.metadata.destinationIP.toLower().contains(plainQuery) ||
                                  info.metadata.process.toLower().contains(trimmedQuery) ||
                                  info.chains.join(QString()).toLower().contains(trimmedQuery);
        if (queryMatches)
            shown.append(info);
    }
    return shown;
}

// The codecs and text forms of the records declared in tracker_info.h, compiled once here.
VELYN_INSTANTIATE_RECORD(Metadata)
VELYN_INSTANTIATE_RECORD(TrackerInfo)
VELYN_DEFINE_LARGE_RECORD(TrackerInfo)
VELYN_INSTANTIATE_RECORD(TrackerInfosState)

} // namespace velyn

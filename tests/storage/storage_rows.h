/*
 * Builds storage rows from the few fields a test cares about, reduces query results to their ids
 * in order, and lets pending database work finish before a test looks at its effects.
 */
#pragma once

#include "models/profile.h"
#include "models/rule.h"
#include "models/values.h"
#include "storage/database.h"

#include <QCoreApplication>

#include "support/async.h"

namespace velyn::test {

inline QCoro::Task<QString> readyPath(QString path) {
    co_return path;
}

inline Profile profileWith(qint64 id, std::optional<qint64> order = std::nullopt, QString label = {}) {
    Profile profile;
    profile.id = id;
    // An empty label falls back to one made from the id, so id 7 gives "p7".
    profile.label = label.isEmpty() ? QStringLiteral("p%1").arg(id) : label;
    profile.url = QStringLiteral("https://sub.example/%1").arg(id);
    profile.autoUpdateDuration = std::chrono::hours(24);
    profile.order = order;
    return profile;
}

inline ProfileRuleLink linkOf(std::optional<qint64> profileId, qint64 ruleId,
                              std::optional<RuleScene> scene) {
    return ProfileRuleLink{profileId, ruleId, scene, std::nullopt};
}

// Waits until every job sent so far, and every re-run that it caused, has been handed over.
inline void settle(Database& db) {
    // Delivering posted events can send further jobs, so one round of query and delivery is not
    // enough.
    for (int i = 0; i < 3; ++i) {
        await(db.connection().select({QStringLiteral("SELECT 1"), {}}));
        QCoreApplication::sendPostedEvents();
    }
}

template <typename T> QList<qint64> idsOf(const QList<T>& items) {
    QList<qint64> ids;
    for (const T& item : items)
        ids << item.id;
    return ids;
}

} // namespace velyn::test

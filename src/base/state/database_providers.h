#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"
#include "models/profile.h"
#include "models/rule.h"
#include "models/values.h"
#include "state/async_value.h"
#include "storage/database.h"

#include <QHash>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velyn {

// The one profile list of the program ("profilesProvider"). It follows the stored profiles (the watched
// `ProfilesDao.all`, "profilesStreamProvider"), and its changing operations set the new list at once and
// start the write without waiting for it; once the write has committed, the list becomes the stored one
// again, in stored order. Listeners are told only when the list changes element by element. A write that
// fails puts the last stored list back.
class Profiles : public Notifier<QList<Profile>> {
public:
    // Called with the operation's name ("Profiles.put") after the list has gone back to the stored one.
    using WriteFailed = std::function<void(const QString& operation)>;

    explicit Profiles(Database& database);

    // Without a handler a failed write goes to the handler of unhandled errors.
    void onWriteFailed(WriteFailed handler);

    static QString name() { return QStringLiteral("profilesProvider"); }

    // Puts the profile in place of the one with its identifier, or appends it, under a label that no other
    // profile carries, and stores it with its own order.
    void put(const Profile& profile);
    // Removes every profile with the identifier and deletes its row; its rule links stay stored.
    void del(qint64 id);
    // Takes the list as it is and stores exactly these profiles, numbered in list order.
    void setAndReorder(const QList<Profile>& profiles);

    bool updateShouldNotify(const QList<Profile>& previous, const QList<Profile>& next) const override;

    // The profile as it is kept: its update time cut to whole seconds, as the database keeps it, so that the
    // list and the stored list compare equal.
    static Profile forStoring(Profile profile);

private:
    QCoro::Task<void> startWrite(QCoro::Task<void> write, QString what);

    Database& m_database;
    QueryStream<Profile> m_stored;
    WriteFailed m_writeFailed;
    OwnerLifetime m_lifetime; // last: ends first
};

// The stored override scripts ("scriptsProvider"), as a value that loads, holds data or an error.
class Scripts : public Notifier<AsyncValue<QList<Script>>> {
public:
    explicit Scripts(Database& database);

    static QString name() { return QStringLiteral("scriptsProvider"); }

    // The current list, waiting for the first one when none has come yet.
    QCoro::Task<QList<Script>> current();

    // Tells listeners only when the list that the values hold changes; no list differs from an empty one.
    bool updateShouldNotify(const AsyncValue<QList<Script>>& previous,
                            const AsyncValue<QList<Script>>& next) const override;

private:
    QueryStream<Script> m_stored;
};

// The rules that apply to one profile, following the database: one member of the family
// "addedRuleStreamProvider". Every new result reaches every listener.
class AddedRuleStream {
public:
    using Listener = std::function<void(const QueryResult<Rule>&)>;

    AddedRuleStream(Database& database, qint64 profileId);

    qint64 profileId() const { return m_profileId; }
    QString name() const { return QStringLiteral("addedRuleStreamProvider(%1)").arg(m_profileId); }

    [[nodiscard]] Subscription listen(Listener listener);
    const std::optional<QueryResult<Rule>>& latest() const { return m_stream.latest(); }
    // The first result's rules.
    QCoro::Task<QList<Rule>> first() const { return m_stream.first(); }

private:
    qint64 m_profileId;
    // In the order in which they started listening.
    std::shared_ptr<std::vector<std::pair<quint64, Listener>>> m_listeners;
    quint64 m_nextKey = 0;
    QueryStream<Rule> m_stream;
};

// The family: watchers of the same profile share one member and its query, which ends when the last of
// them lets go.
class AddedRuleStreams {
public:
    explicit AddedRuleStreams(Database& database)
        : m_database(database) {}

    static QString name() { return QStringLiteral("addedRuleStreamProvider"); }

    std::shared_ptr<AddedRuleStream> watch(qint64 profileId);

private:
    Database& m_database;
    QHash<qint64, std::weak_ptr<AddedRuleStream>> m_members;
};

} // namespace velyn

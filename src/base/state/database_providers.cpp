/*
 * Mirrors database tables into observable state through watched queries. For profiles, a change
 * goes into the list first and then to the database, and the query's later delivery confirms it; a
 * failed write goes through one shared routine that can restore the last stored list. Scripts are
 * only read here, with load failures kept beside the last value. Added rules are shared per
 * profile: callers asking for the same profile get the same stream, which fans each query result
 * out to its listeners.
 */
#include "state/database_providers.h"

#include "common/error_text.h"
#include "common/print.h"
#include "storage/tables.h"

#include <algorithm>

namespace velyn {

namespace {

// Lets writes that yield a count share `startWrite` with those that yield nothing. The task is
// taken by value so that it lives in this coroutine until the write ends; its exception passes
// through.
QCoro::Task<void> ignoringCount(QCoro::Task<qint64> write) {
    co_await std::move(write);
}

} // namespace

// ---- Profiles -------------------------------------------------------------------------------------------

Profiles::Profiles(Database& database)
    : Notifier<QList<Profile>>(QList<Profile>{})
    , m_database(database)
    , m_stored(database.connection(), database.profilesDao().all(),
               [this](const QueryResult<Profile>& result) {
                   // A failed read leaves the list as it is.
                   if (result.values)
                       setState(*result.values);
               }) {}

// Drops the fraction of a second before the profile enters the list, so 12:00:05.700 becomes
// 12:00:05. Otherwise the list would differ from the row read back, and listeners would be told of
// a change that is none.
Profile Profiles::forStoring(Profile profile) {
    if (profile.lastUpdateDate)
        profile.lastUpdateDate = StoredForm::truncatedToSeconds(*profile.lastUpdateDate);
    return profile;
}

void Profiles::onWriteFailed(WriteFailed handler) {
    m_writeFailed = std::move(handler);
}

// The list was set ahead of the write; a write that fails leaves the stored list as it was, which the
// watched query therefore does not deliver again, so the list takes the last stored one back here.
QCoro::Task<void> Profiles::startWrite(QCoro::Task<void> write, QString what) {
    // Taken before the first suspension, because the notifier may be destroyed while the write
    // runs.
    const LifetimeWatch alive = m_lifetime.watch();
    std::exception_ptr failure;
    try {
        co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // The lifetime test must come first: `m_writeFailed` is a member and may be gone. This branch
    // then uses only the coroutine's own `what` and `failure`.
    if (!alive.alive() || !m_writeFailed) {
        reportUnhandledError(what, failure);
        co_return;
    }
    commonPrint().log(what + QStringLiteral(" failed: ") + errorText(failure), LogLevel::error);
    if (const std::optional<QueryResult<Profile>>& stored = m_stored.latest(); stored && stored->values)
        setState(*stored->values);
    // Called after the list has been taken back, so a handler that reads the state sees the stored
    // profiles.
    m_writeFailed(what);
}

void Profiles::put(const Profile& profile) {
    // Both results are needed: the list for the screens and the profile as it was placed in that
    // list, which is the one written, so that row and list agree.
    const auto [list, stored] = copyAndAddProfile(state(), forStoring(profile));
    setState(list);
    startWrite(ignoringCount(m_database.put(Schema::profiles(), Conversions::toCompanion(stored).columns())),
               QStringLiteral("Profiles.put"));
}

void Profiles::del(qint64 id) {
    // An unknown id leaves an equal list, which notifies nobody, but the delete is still issued.
    QList<Profile> remaining = state();
    remaining.removeIf([id](const Profile& profile) { return profile.id == id; });
    setState(remaining);
    startWrite(
        ignoringCount(m_database.remove(Schema::profiles(), Condition::equals(QStringLiteral("id"), id))),
        QStringLiteral("Profiles.del"));
}

void Profiles::setAndReorder(const QList<Profile>& profiles) {
    QList<Profile> kept;
    kept.reserve(profiles.size());
    for (const Profile& profile : profiles)
        kept.append(forStoring(profile));
    setState(kept);
    startWrite(m_database.profilesDao().setAll(kept), QStringLiteral("Profiles.setAndReorder"));
}

bool Profiles::updateShouldNotify(const QList<Profile>& previous, const QList<Profile>& next) const {
    // Compares contents, so the query delivering what a write already put in the list stays
    // silent.
    return previous != next;
}

// ---- Scripts --------------------------------------------------------------------------------------------

Scripts::Scripts(Database& database)
    : m_stored(database.connection(), database.scriptsDao().all(), [this](const QueryResult<Script>& result) {
        if (result.error) {
            // Carries the previous list along, so a failed reload does not empty what is shown.
            setState(AsyncValue<QList<Script>>::failed(result.error, state().value));
        } else {
            setState(AsyncValue<QList<Script>>::data(*result.values));
        }
    }) {}

QCoro::Task<QList<Script>> Scripts::current() {
    // A list kept from before a failure also counts here; only without any list does this wait for
    // the query's first result.
    if (state().value)
        co_return *state().value;
    co_return co_await m_stored.first();
}

bool Scripts::updateShouldNotify(const AsyncValue<QList<Script>>& previous,
                                 const AsyncValue<QList<Script>>& next) const {
    // Only the list counts: from loading to an empty list is news, while a failure that keeps the
    // same list is not.
    return previous.value != next.value;
}

// ---- Added rules ----------------------------------------------------------------------------------------

AddedRuleStream::AddedRuleStream(Database& database, qint64 profileId)
    : m_profileId(profileId)
    , m_listeners(std::make_shared<std::vector<std::pair<quint64, Listener>>>())
    , m_stream(database.connection(), database.rulesDao().allAddedRules(profileId),
               [listeners = m_listeners](const QueryResult<Rule>& result) {
                   // A copy, so that a listener may stop or start listening meanwhile.
                   const auto current = *listeners;
                   // If the first listener cancels the second, the copy still has the second, so
                   // the live list is asked before each call. One added meanwhile waits for the
                   // next result.
                   for (const auto& [key, listener] : current) {
                       const bool stillListening =
                           std::any_of(listeners->cbegin(), listeners->cend(),
                                       [key = key](const auto& entry) { return entry.first == key; });
                       if (stillListening)
                           listener(result);
                   }
               }) {}

Subscription AddedRuleStream::listen(Listener listener) {
    const quint64 key = ++m_nextKey;
    m_listeners->emplace_back(key, std::move(listener));
    // Weak, so a subscription may outlive the stream and its cancellation then does nothing.
    // Removal goes by key because positions shift as others leave.
    std::weak_ptr<std::vector<std::pair<quint64, Listener>>> weak = m_listeners;
    return Subscription([weak, key] {
        if (const auto listeners = weak.lock())
            std::erase_if(*listeners, [key](const auto& entry) { return entry.first == key; });
    });
}

std::shared_ptr<AddedRuleStream> AddedRuleStreams::watch(qint64 profileId) {
    // The map holds weak references: callers own the stream, and it ends with the last of them. A
    // missing or expired entry locks to null, and a new stream takes its place.
    if (auto member = m_members.value(profileId).lock())
        return member;
    auto member = std::make_shared<AddedRuleStream>(m_database, profileId);
    m_members.insert(profileId, member);
    return member;
}

} // namespace velyn

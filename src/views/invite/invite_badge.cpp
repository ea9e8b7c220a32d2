/*
 * Remembers which invitation badge the user has dismissed and decides whether a badge shows. The
 * state starts as nullopt, load fills it from the preferences store, and markSeen changes it
 * before writing the store, so listeners of seen() react without waiting for storage.
 * inviteBadgeTexts takes the texts out of the client information, and inviteBadgeShows compares
 * them with that state.
 */
#include "invite/invite_badge.h"

#include "account/account_wiring.h"
#include "storage/preferences.h"

namespace velyn {

InviteBadgeMemory::InviteBadgeMemory(StringPreferencesOpener preferences)
    : m_preferences(std::move(preferences)) {}

QCoro::Task<void> InviteBadgeMemory::load() {
    if (m_loadStarted)
        co_return;
    // Set before the first wait, so a second entry that calls load meanwhile returns at once.
    m_loadStarted = true;
    const LifetimeWatch alive = m_lifetime.watch();
    QString stored;
    try {
        StringPreferences* store = co_await m_preferences();
        alive.check();
        if (store)
            stored =
                store->getString(QString::fromLatin1(PreferenceKeys::inviteBadgeSeen)).value_or(QString());
    } catch (const std::exception&) {
        // Unreadable: nothing seen, so a badge with an id shows.
        stored.clear();
    }
    if (!alive.alive())
        co_return;
    m_seen.setState(stored);
}

QCoro::Task<void> InviteBadgeMemory::markSeen(QString id) {
    // Before the store has been read the state is nullopt, which equals no id, so a tap is still
    // recorded.
    if (id.isEmpty() || m_seen.state() == std::optional<QString>(id))
        co_return;
    m_seen.setState(id);
    const LifetimeWatch alive = m_lifetime.watch();
    try {
        StringPreferences* store = co_await m_preferences();
        alive.check();
        if (store)
            store->setString(QString::fromLatin1(PreferenceKeys::inviteBadgeSeen), id);
    } catch (const std::exception&) {
        // The memory keeps it for this run.
    }
}

InviteBadgeMemory& inviteBadgeMemory() {
    static InviteBadgeMemory memory(accountPreferences());
    return memory;
}

InviteBadgeTexts inviteBadgeTexts(const std::optional<ClientInfo>& info) {
    InviteBadgeTexts texts;
    if (!info)
        return texts;
    // Each getter has its own guard: one value that throws leaves only its own text empty.
    const auto read = [](auto getter) {
        try {
            return getter();
        } catch (const std::exception&) {
            return QString();
        }
    };
    texts.badge = read([&] { return info->inviteBadge(); });
    texts.badgeId = read([&] { return info->inviteBadgeId(); });
    texts.tooltip = read([&] { return info->inviteTooltip(); });
    return texts;
}

// Unread counts as hidden, so no badge flashes up before the store answers. With the stored id
// "a", a badge with id "b" shows and one with id "a" doesn't.
bool inviteBadgeShows(const InviteBadgeTexts& texts, const std::optional<QString>& seen) {
    return !texts.badge.isEmpty() && seen.has_value() && *seen != texts.badgeId;
}

} // namespace velyn

#pragma once

#include "account/account_models.h"
#include "common/lifetime.h"
#include "common/notifier.h"
#include "storage/string_preferences.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace velyn {

// The id of the invitation badge the user has seen last, kept in the preferences under
// "velyn_invite_badge_seen" so that a badge shows again only under a new id, across restarts. One memory
// lives for the whole process and is shared by every invitation entry; it is read from the store once.
class InviteBadgeMemory {
public:
    explicit InviteBadgeMemory(StringPreferencesOpener preferences);

    // None until read; then the stored id, or the empty text when there is none or it can't be read.
    Notifier<std::optional<QString>>& seen() { return m_seen; }

    // Reads the store on the first call only; later calls do nothing.
    QCoro::Task<void> load();
    // A tap on an entry: a non-empty id that differs from the seen one becomes the seen one at once (every
    // entry hides its badge), then is written to the store; a failed write is ignored, so the badge stays
    // hidden for this run and shows again after a restart.
    QCoro::Task<void> markSeen(QString id);

private:
    StringPreferencesOpener m_preferences;
    Notifier<std::optional<QString>> m_seen{std::nullopt};
    bool m_loadStarted = false;
    OwnerLifetime m_lifetime; // last: ends first
};

// The program's memory, over the account side's preferences store.
InviteBadgeMemory& inviteBadgeMemory();

// What an entry shows of the client information.
struct InviteBadgeTexts {
    QString badge;
    QString badgeId;
    QString tooltip;
};
// The badge, its id and the tooltip of the client information; each empty without one (or when the
// backend sent a value of the wrong kind).
InviteBadgeTexts inviteBadgeTexts(const std::optional<ClientInfo>& info);
// The badge shows when its text is not empty, the seen id has been read and differs from the badge's id.
bool inviteBadgeShows(const InviteBadgeTexts& texts, const std::optional<QString>& seen);

} // namespace velyn

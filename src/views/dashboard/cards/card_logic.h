#pragma once

#include "account/account_models.h"
#include "enum/enums.h"
#include "models/profile.h"
#include "models/view_state.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace velyn {

class AppLocalizations;

// What the dashboard's cards show for a state, decided without widgets.

// The colours that signal a state, the same in both themes.
enum class CardTone { grey, amber, blue, red, green };
QColor toneColor(CardTone tone);

// The notices of the client information's "tips": each element's text form, trimmed, blanks dropped.
// Texts and numbers count; a "tips" that is not a list, and elements that are null, lists or objects,
// give nothing (they are no text for the user).
QStringList noticeTexts(const std::optional<ClientInfo>& info);

// The network-detection card.
struct NetworkCardState {
    enum class Leading { flag, globe, spinner };

    QString status;
    CardTone tone = CardTone::grey;
    Leading leading = Leading::globe;
    QString flag;  // with Leading::flag
    QString value; // the address, "..." while checking, "--" otherwise

    bool operator==(const NetworkCardState&) const = default;
};
NetworkCardState networkCardState(bool started, CoreStatus coreStatus, const NetworkDetectionState& detection,
                                  const AppLocalizations& texts);

// The subscription card's value for an expiry in seconds since the epoch (0: none) at a moment.
struct ExpiryState {
    QString text;
    CardTone tone = CardTone::grey;

    bool operator==(const ExpiryState&) const = default;
};
ExpiryState expiryState(qint64 expire, const QDateTime& now, const AppLocalizations& texts);
// The whole days from now to the expiry, truncated toward zero (5 hours ago is 0, 30 hours ago is -1).
qint64 daysUntil(qint64 expireSeconds, qint64 nowMillis);

// The node-list age bar.
struct UpdateBarState {
    enum class Mark { spinner, refresh, clock };

    bool shown = false;
    bool stale = false;
    bool tappable = false;
    Mark mark = Mark::clock;
    QString text;

    bool operator==(const UpdateBarState&) const = default;
};
UpdateBarState updateBarState(const std::optional<Profile>& profile, bool updating, const QDateTime& now,
                              const AppLocalizations& texts);

} // namespace velyn

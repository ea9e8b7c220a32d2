/*
 * Turns plain state into what the dashboard's cards show: colours, texts, marks and flags. The
 * deciding functions keep nothing between calls; the moment and the texts are passed in, so a card
 * has to call again when the clock or the state moves on. They pick a `CardTone`, which becomes a
 * colour only in toneColor. The expiry and the update bar measure time with the same day length in
 * milliseconds.
 */
#include "dashboard/cards/card_logic.h"

#include "common/country_flag.h"
#include "common/json.h"
#include "l10n/age_description.h"
#include "l10n/app_localizations.h"

namespace velyn {

namespace {

constexpr qint64 kDayMillis = 86'400'000;

// The text form of one notice element, or none for an element that is no text for the user.
// A tip's text form: a text as it is, anything else (numbers, truth values, null, objects, lists) as its
// JSON text.
QString noticeText(const Json& element) {
    // Strings skip dump(), which would keep the JSON quotes and escapes around the words.
    if (element.is_string())
        return QString::fromStdString(element.get<std::string>());
    return QString::fromStdString(element.dump());
}

} // namespace

QColor toneColor(CardTone tone) {
    switch (tone) {
    case CardTone::grey:
        return QColor::fromRgba(0xFF667085);
    case CardTone::amber:
        return QColor::fromRgba(0xFFD18B2A);
    case CardTone::blue:
        return QColor::fromRgba(0xFF1677FF);
    case CardTone::red:
        return QColor::fromRgba(0xFFB54B3E);
    case CardTone::green:
        return QColor::fromRgba(0xFF34C759);
    }
    // The switch has no default, so a compiler that checks enums can point out a tone added
    // without a colour. This grey serves a value outside the enumerators.
    return QColor::fromRgba(0xFF667085);
}

QStringList noticeTexts(const std::optional<ClientInfo>& info) {
    QStringList notices;
    if (!info)
        return notices;
    const Json& document = info->document();
    const auto tips = document.find("tips");
    // The end test has to come first: the iterator may be dereferenced only when the key was
    // found.
    if (tips == document.end() || !tips->is_array())
        return notices;
    for (const Json& element : *tips) {
        const QString trimmed = noticeText(element).trimmed();
        if (!trimmed.isEmpty())
            notices << trimmed;
    }
    return notices;
}

NetworkCardState networkCardState(bool started, CoreStatus coreStatus, const NetworkDetectionState& detection,
                                  const AppLocalizations& texts) {
    NetworkCardState state;
    // The order of the tests is their priority. A stopped proxy reads as disconnected even while a
    // check is loading or an address is held, and a missing address means a timeout only because
    // loading was ruled out just before.
    if (!started) {
        state.status = texts.disconnected();
        state.tone = CardTone::grey;
    } else if (coreStatus == CoreStatus::connecting) {
        state.status = texts.connecting();
        state.tone = CardTone::amber;
    } else if (detection.isLoading) {
        state.status = texts.detecting();
        state.tone = CardTone::blue;
    } else if (!detection.ipInfo) {
        state.status = texts.timeout();
        state.tone = CardTone::red;
    } else {
        state.status = texts.connected();
        state.tone = CardTone::green;
    }

    // A result held from before stays on show, whatever the status.
    if (detection.ipInfo) {
        state.leading = NetworkCardState::Leading::flag;
        state.flag = countryCodeToEmoji(detection.ipInfo->countryCode);
        state.value = detection.ipInfo->ip;
    } else {
        // Connecting turns the spinner even when no check is loading, so the mark and the value
        // are decided apart: connecting without loading gives the spinner with "--", loading gives
        // it with "...".
        const bool waiting = detection.isLoading || coreStatus == CoreStatus::connecting;
        state.leading = waiting ? NetworkCardState::Leading::spinner : NetworkCardState::Leading::globe;
        state.value = detection.isLoading ? QStringLiteral("...") : QStringLiteral("--");
    }
    return state;
}

qint64 daysUntil(qint64 expireSeconds, qint64 nowMillis) {
    // Integer division truncates toward zero, as the whole days of a duration do.
    return (expireSeconds * 1000 - nowMillis) / kDayMillis;
}

ExpiryState expiryState(qint64 expire, const QDateTime& now, const AppLocalizations& texts) {
    if (expire == 0)
        return {QStringLiteral("--"), CardTone::grey};
    const qint64 days = daysUntil(expire, now.toMSecsSinceEpoch());
    // Because of the truncation, 0 covers less than a day on either side of now, so the expired
    // text starts one full day after the expiry.
    if (days < 0)
        return {texts.expired(), CardTone::red};
    // Part days are dropped before the limits apply: 7 days and 23 hours count as 7 and stay red,
    // 8 full days turn amber, and from 31 the date is shown in green.
    if (days <= 7)
        return {texts.daysLeft(days), CardTone::red};
    if (days <= 30)
        return {texts.daysLeft(days), CardTone::amber};
    const QDate date = QDateTime::fromSecsSinceEpoch(expire).toLocalTime().date();
    const QString text = QStringLiteral("%1-%2-%3")
                             .arg(date.year())
                             .arg(date.month(), 2, 10, QLatin1Char('0'))
                             .arg(date.day(), 2, 10, QLatin1Char('0'));
    return {text, CardTone::green};
}

UpdateBarState updateBarState(const std::optional<Profile>& profile, bool updating, const QDateTime& now,
                              const AppLocalizations& texts) {
    UpdateBarState state;
    if (!profile)
        return state;
    state.shown = true;
    const bool fromLink = !profile->url.isEmpty();
    const std::optional<QDateTime>& last = profile->lastUpdateDate;
    // Strictly more than 24 hours: an age of exactly 86,400,000 ms is not stale yet. A last update
    // later than `now` gives a negative span and is not stale either.
    state.stale = !updating && last && last->msecsTo(now) > kDayMillis;
    state.tappable = fromLink && !updating;
    // A running update wins over the link, and tapping is off meanwhile, so the refresh mark shows
    // exactly when the bar can be tapped.
    state.mark = updating   ? UpdateBarState::Mark::spinner
                 : fromLink ? UpdateBarState::Mark::refresh
                            : UpdateBarState::Mark::clock;
    if (updating)
        state.text = texts.updatingNodes();
    else if (!last)
        state.text = texts.lastNodeUpdateNever();
    else
        state.text = texts.lastNodeUpdatePrefix() + QLatin1Char(' ') + lastUpdateTimeDesc(*last, now, texts);
    return state;
}

} // namespace velyn

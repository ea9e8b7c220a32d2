/*
 * Turns loosely typed JSON replies about plans, payment methods and invitations into texts,
 * numbers and amounts in cents, picks the default choices, and builds the request bodies. Text and
 * number fields go through textForm, so a value reads the same whether it was sent as a number or
 * as a string. Plain readers answer a missing or mistyped field with empty text, zero or an empty
 * container, while an optional result marks the cases a caller must handle. The functions share no
 * state.
 */
#include "shop/shop_values.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace velyn::shop {

QString textForm(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string:
        return fromStd(value.get_ref<const std::string&>());
    // Signed and unsigned integers are kept apart so that values above the signed range don't wrap
    // to negative ones.
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float: {
        const double number = value.get<double>();
        if (!std::isfinite(number))
            return {};
        // The shortest text that reads back as the same number: 19.9, not 19.899999999999999.
        return QString::number(number, 'f', QLocale::FloatingPointShortest);
    }
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    default:
        return dumpJson(value);
    }
}

// A missing key, a null and a non-object all give empty text, so callers can't tell them apart.
QString textAt(const Json& object, const char* key) {
    if (!object.is_object())
        return {};
    const auto found = object.find(key);
    return found == object.end() ? QString() : textForm(*found);
}

// Parses the text form, so 19.9 and " 19.9 " both read as 19.9. Booleans, nulls and blank text
// fail to parse.
std::optional<double> readNumber(const Json& value) {
    bool ok = false;
    const double number = textForm(value).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// An unreadable value becomes 0. Where that must differ from a real zero, as in centsOf, use
// readNumber.
double numberOf(const Json& value) {
    return readNumber(value).value_or(0.0);
}

double numberAt(const Json& object, const char* key) {
    if (!object.is_object())
        return 0.0;
    const auto found = object.find(key);
    return found == object.end() ? 0.0 : numberOf(*found);
}

// The result is a copy and always an object, so further lookups can be chained on it without a
// type check.
Json objectAt(const Json& object, const char* key) {
    if (!object.is_object())
        return Json::object();
    const auto found = object.find(key);
    return found != object.end() && found->is_object() ? *found : Json::object();
}

// Entries that aren't objects are dropped, so an index into the result can differ from the
// position in the reply's array.
std::vector<Json> objectsAt(const Json& object, const char* key) {
    std::vector<Json> out;
    if (!object.is_object())
        return out;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return out;
    for (const Json& entry : *found)
        if (entry.is_object())
            out.push_back(entry);
    return out;
}

// Strict on purpose of type: only a JSON true counts, while 1 and "true" give false.
bool isTrueAt(const Json& object, const char* key) {
    if (!object.is_object())
        return false;
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// ---- Money -----------------------------------------------------------------------------------------------

std::optional<qint64> centsOf(const Json& amount) {
    const std::optional<double> number = readNumber(amount);
    if (!number)
        return std::nullopt;
    // 19.9 * 100 may land just beside 1990 in binary, so the product is rounded; plain truncation
    // could lose a cent.
    const double product = *number * 100.0;
    // std::round takes halves away from zero; the bound is checked on the double, before any conversion.
    const double rounded = std::round(product);
    // An overflow to infinity fails the upper bound too. An amount such as -0.001 rounds to zero
    // and passes.
    if (rounded < 0 || rounded > double(kMaxCents))
        return std::nullopt;
    return static_cast<qint64>(rounded);
}

std::optional<qint64> feeCents(qint64 cents, double feePercent) {
    // Written as a negated comparison so that NaN also lands here and means no fee.
    if (!(feePercent > 0) || !std::isfinite(feePercent))
        return 0;
    // 1990 cents at 2.5 % is 49.75, rounded to 50.
    const double rounded = std::round(double(cents) * feePercent / 100.0);
    if (rounded < 0 || rounded > double(kMaxCents))
        return std::nullopt;
    return static_cast<qint64>(rounded);
}

QString yuan(qint64 cents) {
    // The sign is handled apart because integer division would lose it: -5 / 100 is 0, yet the
    // text has to be -0.05. The remainder is padded to two digits, so 1205 gives 12.05.
    const qint64 whole = std::abs(cents);
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(whole / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(whole % 100, 2, 10, QLatin1Char('0'));
}

QString feeTag(double feePercent) {
    if (!(feePercent > 0))
        return QStringLiteral("免手续费");
    // Whole percentages drop their decimals and others show two: 2 gives 2%, 2.5 gives 2.50%.
    const bool whole = std::floor(feePercent) == feePercent;
    return QStringLiteral("手续费 ") + QString::number(feePercent, 'f', whole ? 0 : 2) + QLatin1Char('%');
}

// A method without a readable fee counts as free, which also makes it a strong candidate in
// defaultMethod.
double feeOf(const Json& method) {
    return numberAt(method, "fee");
}

// ---- Plans -----------------------------------------------------------------------------------------------

PlansReply readPlans(const Json& reply) {
    PlansReply out;
    out.plans = objectsAt(reply, "plans");
    out.methods = objectsAt(reply, "methods");
    if (reply.is_object()) {
        // The id stays raw JSON because defaultPlan compares it by JSON value: the number 3
        // doesn't match the string "3".
        const auto current = reply.find("current_plan_id");
        if (current != reply.end())
            out.currentPlanId = *current;
    }
    return out;
}

bool isAvailable(const Json& plan) {
    return isTrueAt(plan, "available");
}

std::vector<Json> periodsOf(const Json& plan) {
    return objectsAt(plan, "periods");
}

// Prefers the yearly period wherever it stands in the list, else takes the first. Only an empty
// list gives nothing; a first period without a key gives empty text.
std::optional<QString> defaultPeriod(const Json& plan) {
    const std::vector<Json> periods = periodsOf(plan);
    if (periods.empty())
        return std::nullopt;
    for (const Json& period : periods)
        if (textAt(period, "key") == QLatin1String("year"))
            return QStringLiteral("year");
    return textAt(periods.front(), "key");
}

// Tries the current plan if it is available, then the first available one, then simply the first.
// The last step can return an unavailable plan, so a result doesn't mean it can be bought. The
// index refers to reply.plans.
std::optional<std::size_t> defaultPlan(const PlansReply& reply) {
    const auto idOf = [](const Json& plan) {
        const auto found = plan.find("id");
        return found == plan.end() ? Json() : *found;
    };
    if (reply.currentPlanId) {
        for (std::size_t i = 0; i < reply.plans.size(); ++i)
            if (idOf(reply.plans[i]) == *reply.currentPlanId && isAvailable(reply.plans[i]))
                return i;
    }
    for (std::size_t i = 0; i < reply.plans.size(); ++i)
        if (isAvailable(reply.plans[i]))
            return i;
    if (!reply.plans.empty())
        return 0;
    return std::nullopt;
}

std::optional<std::size_t> defaultMethod(const std::vector<Json>& methods) {
    if (methods.empty())
        return std::nullopt;
    std::size_t kept = 0;
    // The strict comparison keeps the earliest of equal fees: 1, 0.5, 0.5 picks index 1.
    for (std::size_t i = 1; i < methods.size(); ++i)
        if (feeOf(methods[i]) < feeOf(methods[kept]))
            kept = i;
    return kept;
}

Json orderBody(const Json& planId, const QString& period, const QString& method) {
    Json body = Json::object();
    // Passed on as JSON, so the id goes back with the type it came in.
    body["plan_id"] = planId;
    body["period"] = toStd(period);
    body["method"] = toStd(method);
    return body;
}

// ---- Invitation ------------------------------------------------------------------------------------------

QString monthDay(const Json& entry, const QTimeZone& zone) {
    const double seconds = numberAt(entry, "created_at");
    // Far outside any real date: show the epoch's day rather than a date the calendar can't hold.
    const qint64 whole = std::abs(seconds) < 1e13 ? static_cast<qint64>(seconds) : 0;
    // The zone decides the day. A missing created_at reads as 0, which is 1-01 in UTC but 12-31 in
    // zones west of it.
    const QDate date = QDateTime::fromSecsSinceEpoch(whole, zone).date();
    return QString::number(date.month()) + QLatin1Char('-') +
           QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
}

namespace {
// The integer part, kept within what a count can be.
qint64 wholeOf(double number) {
    // Clamping comes first because converting an out-of-range double to an integer is undefined.
    // The callers pass numberAt results, which are always finite.
    return static_cast<qint64>(std::trunc(std::clamp(number, -1e15, 1e15)));
}
} // namespace

// The base rate comes first with a count of 0, then the tiers in the document's order, unsorted.
// Rates are compared as text, so 10 and "10" match, but "10.0" doesn't match 10.
std::vector<TierCell> tierCells(const Json& document) {
    const QString current = textAt(document, "rate");
    std::vector<TierCell> cells;
    const auto add = [&](const QString& rate, qint64 count) {
        TierCell cell;
        cell.rate = rate + QLatin1Char('%');
        cell.caption = count == 0 ? QStringLiteral("起步") : QStringLiteral("满 %1 人").arg(count);
        cell.current = rate == current;
        cells.push_back(cell);
    };
    add(textAt(document, "base_rate"), 0);
    for (const Json& tier : objectsAt(document, "tiers"))
        add(textAt(tier, "rate"), wholeOf(numberAt(tier, "count")));
    return cells;
}

QString tierProgressLine(const Json& document) {
    // The type check has to precede the comparison with end(), and that one the dereference.
    // Without a next tier the line says the highest rate is reached.
    const auto next = document.is_object() ? document.find("next") : document.end();
    if (!document.is_object() || next == document.end() || !next->is_object())
        return QStringLiteral("已经是最高比例 ") + textAt(document, "rate") +
               QStringLiteral("%，继续邀请继续赚");
    // The return above has ruled out a non-object document, on which at() would throw. Stats of
    // another type simply read as 0 paid.
    const Json stats = document.contains("stats") ? document.at("stats") : Json::object();
    const qint64 paid = wholeOf(numberAt(stats, "paid"));
    return QStringLiteral("已有 ") + QString::number(paid) + QStringLiteral(" 位付费好友，再邀请 ") +
           textAt(*next, "need") + QStringLiteral(" 位付费好友，比例升到 ") + textAt(*next, "rate") +
           QStringLiteral("%（之后的好友都按新比例算）");
}

// The amount is sent as the typed text without surrounding spaces; nothing here checks that it is
// a number or converts it to cents.
Json withdrawBody(const QString& amount, const QString& method, const QString& account) {
    Json body = Json::object();
    body["amount"] = toStd(amount.trimmed());
    body["method"] = toStd(method);
    body["account"] = toStd(account.trimmed());
    return body;
}

} // namespace velyn::shop

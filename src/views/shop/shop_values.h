#pragma once

#include "common/json.h"

#include <QString>
#include <QTimeZone>

#include <optional>
#include <vector>

// Reading the backend's plan, order and invitation documents, and the money sums built on them. Pure
// functions, no widgets: the purchase page and the invitation page show what these compute.

namespace velyn::shop {

// The text form of a value as the pages print it: a text unchanged, a number in its shortest decimal form
// (19.9, 25, 0.6), true/false, and the empty text for null or absence.
QString textForm(const Json& value);
// `textForm` of `object[key]`, the empty text when the object lacks the key (or is no object).
QString textAt(const Json& object, const char* key);

// A value read as a number: its text form parsed as a decimal number; anything that does not read as a
// finite number (absence included) counts as 0.
double numberOf(const Json& value);
double numberAt(const Json& object, const char* key);
// The same, but none when the value does not read as a finite number.
std::optional<double> readNumber(const Json& value);

// `object[key]` when that is an object, else an empty object (also when `object` is none).
Json objectAt(const Json& object, const char* key);
// The objects of `object[key]` when that is an array, in order; entries that are not objects are skipped.
std::vector<Json> objectsAt(const Json& object, const char* key);
// True only when `object[key]` is the boolean true.
bool isTrueAt(const Json& object, const char* key);

// ---- Money: integer cents (fen) ------------------------------------------------------------------------

// Amounts above this (a million yuan) are no price the program will show or charge: a reply that says so
// is broken, and a sum built on it would be wrong.
inline constexpr qint64 kMaxCents = 100'000'000;

// The nearest whole number of cents to number(x) × 100, halves away from zero; none for an amount that does
// not read as a number, a negative one or one above kMaxCents (no price to show or charge).
std::optional<qint64> centsOf(const Json& amount);
// The fee in cents of a price at a fee rate in percent: the nearest integer to cents × fee ÷ 100, the
// multiplication first, halves away from zero. A rate below 0 counts as 0; none when the fee would pass
// kMaxCents.
std::optional<qint64> feeCents(qint64 cents, double feePercent);
// Cents as yuan with exactly two decimals: 2002 gives "20.02", 5 gives "0.05".
QString yuan(qint64 cents);
// A method card's fee tag: "手续费 0.60%", "手续费 2%", or "免手续费" for a fee of 0 or less.
QString feeTag(double feePercent);
// A method's fee rate in percent ("fee"; absent or unreadable: 0).
double feeOf(const Json& method);

// ---- The plans reply -----------------------------------------------------------------------------------

struct PlansReply {
    std::vector<Json> plans;
    std::vector<Json> methods;
    std::optional<Json> currentPlanId;
};

PlansReply readPlans(const Json& reply);
bool isAvailable(const Json& plan);
std::vector<Json> periodsOf(const Json& plan);
// "year" when one of the plan's periods has that key, wherever it stands; else the first period's key;
// none without periods.
std::optional<QString> defaultPeriod(const Json& plan);
// The current plan when it is on sale, else the first plan on sale, else the first plan; none without plans.
std::optional<std::size_t> defaultPlan(const PlansReply& reply);
// The method with the lowest fee; a tie goes to the earlier one. None without methods.
std::optional<std::size_t> defaultMethod(const std::vector<Json>& methods);

// The body of POST "/order": "plan_id", "period", "method", in this order.
Json orderBody(const Json& planId, const QString& period, const QString& method);

// ---- The invitation document ----------------------------------------------------------------------------

// "created_at" (seconds since the epoch; absent: 0) as a calendar date in `zone`, written month-day with the
// month bare and the day in two digits: 1 March is "3-01".
QString monthDay(const Json& entry, const QTimeZone& zone);

// One cell of the tiers row: the rate over "起步" or "满 N 人".
struct TierCell {
    QString rate;    // "15%"
    QString caption; // "起步", "满 3 人"
    bool current = false;
};
// The starting tier (count 0 at "base_rate") and then "tiers"; the cell whose rate reads as the document's
// "rate" is the current one.
std::vector<TierCell> tierCells(const Json& document);
// The line under the tiers.
QString tierProgressLine(const Json& document);

// The withdrawal request's body: "amount" (trimmed text), "method" ("" when none), "account" (trimmed).
Json withdrawBody(const QString& amount, const QString& method, const QString& account);

} // namespace velyn::shop

#pragma once

#include "enum/enums.h"
#include "models/ordered_map.h"
#include "models/ordered_set.h"
#include "models/profile.h"
#include "models/record.h"
#include "storage/schema.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

// The typed side of the four tables: one row record per table as it is stored, one companion per table
// whose fields are present or absent (an insert or upsert writes exactly the present ones), the stored
// forms of values and the readers of result rows.

namespace velyn {

// A stored row that cannot be read (NULL in a NOT NULL column, an unknown enumeration name, malformed JSON).
// It fails the whole query that read it.
class RowReadError : public std::runtime_error {
public:
    explicit RowReadError(const QString& message);
};

// ---- Stored forms ---------------------------------------------------------------------------------------

namespace StoredForm {

// Whole seconds since 1970 (the fraction of a second is dropped toward zero); read back as local time.
qint64 dateTimeToSql(const QDateTime& value);
QDateTime dateTimeFromSql(qint64 seconds);

// A date-time as the database gives it back: cut to whole seconds, in local time.
QDateTime truncatedToSeconds(const QDateTime& value);

// 1 or 0; any value but 0 reads as true.
inline qint64 boolToSql(bool value) {
    return value ? 1 : 0;
}
inline bool boolFromSql(qint64 value) {
    return value != 0;
}

template <VelynEnum E> QString enumToSql(E value) {
    return enumQName(value);
}
template <VelynEnum E> E enumFromSql(const QString& name) {
    if (const auto value = enumFromName<E>(name))
        return *value;
    throw RowReadError(
        QStringLiteral("\"%1\" is not a stored %2").arg(name, fromStd(enumInfo<E>().typeName)));
}

// The converters of the JSON columns; compact text, non-ASCII characters written as they are.
QString subscriptionInfoToSql(const SubscriptionInfo& value);
SubscriptionInfo subscriptionInfoFromSql(const QString& text);
QString stringMapToSql(const OrderedMap<QString, QString>& value);
OrderedMap<QString, QString> stringMapFromSql(const QString& text);
QString stringSetToSql(const OrderedSet<QString>& value);
OrderedSet<QString> stringSetFromSql(const QString& text);

} // namespace StoredForm

// ---- Companions -----------------------------------------------------------------------------------------

// A companion field: absent, or present with a value (which may be none for a nullable column).
template <typename T> class Value {
public:
    Value() = default;
    Value(T value)
        : m_present(true)
        , m_value(std::move(value)) {}
    static Value absent() { return Value(); }

    bool present() const { return m_present; }
    const T& value() const { return m_value; }

    friend bool operator==(const Value&, const Value&) = default;

private:
    bool m_present = false;
    T m_value{};
};

template <typename T> struct TextForm<Value<T>> {
    static QString of(const Value<T>& value) {
        return value.present() ? QStringLiteral("Value(") + toText(value.value()) + QLatin1Char(')')
                               : QStringLiteral("Value.absent()");
    }
};

// ---- Row records ----------------------------------------------------------------------------------------

struct RawProfile {
    qint64 id = 0;
    QString label;
    std::optional<QString> currentGroupName;
    QString url;
    std::optional<QDateTime> lastUpdateDate;
    OverwriteType overwriteType = OverwriteType::standard;
    std::optional<qint64> scriptId;
    qint64 autoUpdateDurationMillis = 0;
    std::optional<SubscriptionInfo> subscriptionInfo;
    bool autoUpdate = false;
    OrderedMap<QString, QString> selectedMap;
    OrderedSet<QString> unfoldSet;
    std::optional<qint64> order;

    VELYN_RECORD(RawProfile, VELYN_FIELD(id), VELYN_FIELD(label), VELYN_FIELD(currentGroupName),
                 VELYN_FIELD(url), VELYN_FIELD(lastUpdateDate), VELYN_FIELD(overwriteType),
                 VELYN_FIELD(scriptId), VELYN_FIELD(autoUpdateDurationMillis), VELYN_FIELD(subscriptionInfo),
                 VELYN_FIELD(autoUpdate), VELYN_FIELD(selectedMap), VELYN_FIELD(unfoldSet),
                 VELYN_FIELD(order))
};
VELYN_EXTERN_RECORD(RawProfile)

struct RawScript {
    qint64 id = 0;
    QString label;
    QDateTime lastUpdateTime;

    VELYN_RECORD(RawScript, VELYN_FIELD(id), VELYN_FIELD(label), VELYN_FIELD(lastUpdateTime))
};
VELYN_EXTERN_RECORD(RawScript)

struct RawRule {
    qint64 id = 0;
    QString value;

    VELYN_RECORD(RawRule, VELYN_FIELD(id), VELYN_FIELD(value))
};
VELYN_EXTERN_RECORD(RawRule)

struct RawProfileRuleLink {
    QString id;
    std::optional<qint64> profileId;
    qint64 ruleId = 0;
    std::optional<RuleScene> scene;
    std::optional<QString> order;

    VELYN_RECORD(RawProfileRuleLink, VELYN_FIELD(id), VELYN_FIELD(profileId), VELYN_FIELD(ruleId),
                 VELYN_FIELD(scene), VELYN_FIELD(order))
};
VELYN_EXTERN_RECORD(RawProfileRuleLink)

struct ProfilesCompanion {
    Value<qint64> id;
    Value<QString> label;
    Value<std::optional<QString>> currentGroupName;
    Value<QString> url;
    Value<std::optional<QDateTime>> lastUpdateDate;
    Value<OverwriteType> overwriteType;
    Value<std::optional<qint64>> scriptId;
    Value<qint64> autoUpdateDurationMillis;
    Value<std::optional<SubscriptionInfo>> subscriptionInfo;
    Value<bool> autoUpdate;
    Value<OrderedMap<QString, QString>> selectedMap;
    Value<OrderedSet<QString>> unfoldSet;
    Value<std::optional<qint64>> order;

    // The present columns, each in its stored form, in the table's column order.
    ColumnValues columns() const;

    VELYN_RECORD(ProfilesCompanion, VELYN_FIELD(id), VELYN_FIELD(label), VELYN_FIELD(currentGroupName),
                 VELYN_FIELD(url), VELYN_FIELD(lastUpdateDate), VELYN_FIELD(overwriteType),
                 VELYN_FIELD(scriptId), VELYN_FIELD(autoUpdateDurationMillis), VELYN_FIELD(subscriptionInfo),
                 VELYN_FIELD(autoUpdate), VELYN_FIELD(selectedMap), VELYN_FIELD(unfoldSet),
                 VELYN_FIELD(order))
};
VELYN_EXTERN_RECORD_TEXT(ProfilesCompanion)

struct ScriptsCompanion {
    Value<qint64> id;
    Value<QString> label;
    Value<QDateTime> lastUpdateTime;

    ColumnValues columns() const;

    VELYN_RECORD(ScriptsCompanion, VELYN_FIELD(id), VELYN_FIELD(label), VELYN_FIELD(lastUpdateTime))
};
VELYN_EXTERN_RECORD_TEXT(ScriptsCompanion)

struct RulesCompanion {
    Value<qint64> id;
    Value<QString> value;

    ColumnValues columns() const;

    VELYN_RECORD(RulesCompanion, VELYN_FIELD(id), VELYN_FIELD(value))
};
VELYN_EXTERN_RECORD_TEXT(RulesCompanion)

struct ProfileRuleLinksCompanion {
    Value<QString> id;
    Value<std::optional<qint64>> profileId;
    Value<qint64> ruleId;
    Value<std::optional<RuleScene>> scene;
    Value<std::optional<QString>> order;
    Value<qint64> rowid; // SQLite's implicit row number beside the text key; always absent

    ColumnValues columns() const;

    VELYN_RECORD(ProfileRuleLinksCompanion, VELYN_FIELD(id), VELYN_FIELD(profileId), VELYN_FIELD(ruleId),
                 VELYN_FIELD(scene), VELYN_FIELD(order), VELYN_FIELD(rowid))
};
VELYN_EXTERN_RECORD_TEXT(ProfileRuleLinksCompanion)

// ---- Row readers ----------------------------------------------------------------------------------------

// Each reads one result row; `prefix` is the table name and a point when the row comes from a join whose
// columns were named so ("rules.id"), empty otherwise.
namespace RowReader {
RawProfile profile(const SqlRow& row, const QString& prefix = {});
RawScript script(const SqlRow& row, const QString& prefix = {});
RawRule rule(const SqlRow& row, const QString& prefix = {});
RawProfileRuleLink profileRuleLink(const SqlRow& row, const QString& prefix = {});
} // namespace RowReader

} // namespace velyn

/*
 * Translates between typed records and the values SQLite stores. For writing, a companion passes
 * its present fields through overloads that choose the stored form by C++ type, giving the column
 * list that an upsert takes. For reading, a checked view of one row fetches each column by name
 * and the matching conversion rebuilds the field. Both directions rely on the same column names
 * and stored forms, so a change to one needs the same change in the other.
 */
#include "storage/tables.h"

namespace velyn {

RowReadError::RowReadError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

// ---- Stored forms ---------------------------------------------------------------------------------------

namespace StoredForm {

// For example, 1999 ms gives 1 and -1500 ms gives -1, where rounding down would give -2.
qint64 dateTimeToSql(const QDateTime& value) {
    // Division in C++ truncates toward zero, as the stored form asks, also before 1970.
    return value.toMSecsSinceEpoch() / 1000;
}

// Only the instant is stored, so a value saved in UTC or another zone comes back in local time.
QDateTime dateTimeFromSql(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
}

// Gives the value as it would be after being saved and read again: 1234567 ms becomes 1234 s in
// local time. It lets a value in memory be compared with its stored copy.
QDateTime truncatedToSeconds(const QDateTime& value) {
    return dateTimeFromSql(dateTimeToSql(value));
}

namespace {

// Turns a JSON error, from parsing or from building the value, into the error type for rows and
// adds what was being read. Other exceptions pass through unchanged.
template <typename T> T readJsonColumn(const QString& text, const char* what) {
    try {
        return fromJson<T>(parseJson(text));
    } catch (const JsonReadError& error) {
        throw RowReadError(QStringLiteral("The stored %1 cannot be read: %2")
                               .arg(QLatin1String(what), QString::fromUtf8(error.what())));
    }
}

} // namespace

QString subscriptionInfoToSql(const SubscriptionInfo& value) {
    return dumpJson(toJson(value));
}

SubscriptionInfo subscriptionInfoFromSql(const QString& text) {
    return readJsonColumn<SubscriptionInfo>(text, "subscription information");
}

QString stringMapToSql(const OrderedMap<QString, QString>& value) {
    return dumpJson(toJson(value));
}

OrderedMap<QString, QString> stringMapFromSql(const QString& text) {
    return readJsonColumn<OrderedMap<QString, QString>>(text, "map of texts");
}

QString stringSetToSql(const OrderedSet<QString>& value) {
    return dumpJson(toJson(value));
}

OrderedSet<QString> stringSetFromSql(const QString& text) {
    return readJsonColumn<OrderedSet<QString>>(text, "set of texts");
}

} // namespace StoredForm

// ---- Companions -----------------------------------------------------------------------------------------

namespace {

// The sqlOf overloads let ColumnWriter choose the stored form from the field's type alone. A field
// of a new type needs its own overload here.
SqlValue sqlOf(qint64 value) {
    return value;
}
SqlValue sqlOf(bool value) {
    return StoredForm::boolToSql(value);
}
SqlValue sqlOf(const QString& value) {
    return value;
}
SqlValue sqlOf(const QDateTime& value) {
    return StoredForm::dateTimeToSql(value);
}
SqlValue sqlOf(OverwriteType value) {
    return StoredForm::enumToSql(value);
}
SqlValue sqlOf(RuleScene value) {
    return StoredForm::enumToSql(value);
}
SqlValue sqlOf(const SubscriptionInfo& value) {
    return StoredForm::subscriptionInfoToSql(value);
}
SqlValue sqlOf(const OrderedMap<QString, QString>& value) {
    return StoredForm::stringMapToSql(value);
}
SqlValue sqlOf(const OrderedSet<QString>& value) {
    return StoredForm::stringSetToSql(value);
}
// An empty optional is stored as NULL. Overloads for plain types and Qt types must stand above
// this template, since the call inside it would not find later ones.
template <typename T> SqlValue sqlOf(const std::optional<T>& value) {
    return value ? sqlOf(*value) : SqlValue(nullptr);
}

// Adds the field's column when it is present.
struct ColumnWriter {
    ColumnValues values;
    // Separates two cases: an absent field adds no column, so an upsert keeps the stored value,
    // while a present field holding an empty optional adds the column with NULL and clears it.
    template <typename T> ColumnWriter& add(const char* column, const Value<T>& field) {
        if (field.present())
            values.append({QLatin1String(column), sqlOf(field.value())});
        return *this;
    }
};

} // namespace

// The names must match those in Schema::profiles(), as an upsert rejects unknown ones, and the
// calls follow its column order. With just id and label present, the result is two pairs.
ColumnValues ProfilesCompanion::columns() const {
    return ColumnWriter()
        .add("id", id)
        .add("label", label)
        .add("current_group_name", currentGroupName)
        .add("url", url)
        .add("last_update_date", lastUpdateDate)
        .add("overwrite_type", overwriteType)
        .add("script_id", scriptId)
        .add("auto_update_duration_millis", autoUpdateDurationMillis)
        .add("subscription_info", subscriptionInfo)
        .add("auto_update", autoUpdate)
        .add("selected_map", selectedMap)
        .add("unfold_set", unfoldSet)
        .add("order", order)
        .values;
}

ColumnValues ScriptsCompanion::columns() const {
    return ColumnWriter().add("id", id).add("label", label).add("last_update_time", lastUpdateTime).values;
}

ColumnValues RulesCompanion::columns() const {
    return ColumnWriter().add("id", id).add("value", value).values;
}

ColumnValues ProfileRuleLinksCompanion::columns() const {
    return ColumnWriter()
        .add("id", id)
        .add("profile_id", profileId)
        .add("rule_id", ruleId)
        .add("scene", scene)
        .add("order", order)
        .add("rowid", rowid)
        .values;
}

// ---- Row readers ----------------------------------------------------------------------------------------

namespace {

// Reads the columns of one row under an optional table prefix, failing on a NULL where none is allowed.
class ColumnReader {
public:
    // Keeps a reference to the row, which must outlive the reader. The prefix is put before each
    // column name, so "p." and "id" look up "p.id"; the table name serves the error messages only.
    ColumnReader(const SqlRow& row, const QString& table, const QString& prefix)
        : m_row(row)
        , m_table(table)
        , m_prefix(prefix) {}

    // A real number is accepted and loses its fraction, so 2.9 reads as 2. Text and blobs are
    // refused.
    std::optional<qint64> optionalInt(const char* column) const {
        const SqlValue& value = at(column);
        if (std::holds_alternative<std::nullptr_t>(value))
            return std::nullopt;
        if (const auto* integer = std::get_if<qint64>(&value))
            return *integer;
        if (const auto* real = std::get_if<double>(&value))
            return static_cast<qint64>(*real);
        throw RowReadError(
            QStringLiteral("\"%1\".\"%2\" holds no integer").arg(m_table, QLatin1String(column)));
    }
    qint64 integer(const char* column) const { return required(optionalInt(column), column); }

    // Unlike the integer reader, this refuses no type: a stored integer 12 reads as "12", and a
    // blob reads as its size description.
    std::optional<QString> optionalText(const char* column) const {
        const SqlValue& value = at(column);
        if (std::holds_alternative<std::nullptr_t>(value))
            return std::nullopt;
        if (const auto* text = std::get_if<QString>(&value))
            return *text;
        return sqlValueText(value);
    }
    QString text(const char* column) const { return required(optionalText(column), column); }

private:
    // A column missing from the result raises SqliteError from the row itself, not RowReadError.
    // The returned reference points into the row, so the temporary name may go.
    const SqlValue& at(const char* column) const { return m_row[m_prefix + QLatin1String(column)]; }

    template <typename T> T required(std::optional<T> value, const char* column) const {
        if (!value)
            throw RowReadError(
                QStringLiteral("\"%1\".\"%2\" is NULL but may not be").arg(m_table, QLatin1String(column)));
        return std::move(*value);
    }

    const SqlRow& m_row;
    QString m_table;
    QString m_prefix;
};

// T cannot be deduced and must be named by the caller. The conversion runs only on a present text,
// so a NULL column never reaches the JSON or enum readers.
template <typename T, typename F> std::optional<T> mapped(const std::optional<QString>& text, F convert) {
    return text ? std::optional<T>(convert(*text)) : std::nullopt;
}

} // namespace

namespace RowReader {

// The values are matched to the record's members by position, so their order matters: swapping
// label and url would still compile. The prefix lets one joined row supply several records,
// provided the query names its columns to match.
RawProfile profile(const SqlRow& row, const QString& prefix) {
    const ColumnReader r(row, Schema::profiles().name, prefix);
    // Held in a variable because it is both tested and converted; a NULL stays an empty optional
    // and does not become 1970.
    const auto lastUpdate = r.optionalInt("last_update_date");
    return RawProfile{
        r.integer("id"),
        r.text("label"),
        r.optionalText("current_group_name"),
        r.text("url"),
        lastUpdate ? std::optional<QDateTime>(StoredForm::dateTimeFromSql(*lastUpdate)) : std::nullopt,
        StoredForm::enumFromSql<OverwriteType>(r.text("overwrite_type")),
        r.optionalInt("script_id"),
        r.integer("auto_update_duration_millis"),
        mapped<SubscriptionInfo>(r.optionalText("subscription_info"), StoredForm::subscriptionInfoFromSql),
        StoredForm::boolFromSql(r.integer("auto_update")),
        StoredForm::stringMapFromSql(r.text("selected_map")),
        StoredForm::stringSetFromSql(r.text("unfold_set")),
        r.optionalInt("order"),
    };
}

// Here the time may not be NULL, unlike a profile's last_update_date, so a NULL fails the read.
RawScript script(const SqlRow& row, const QString& prefix) {
    const ColumnReader r(row, Schema::scripts().name, prefix);
    return RawScript{r.integer("id"), r.text("label"),
                     StoredForm::dateTimeFromSql(r.integer("last_update_time"))};
}

RawRule rule(const SqlRow& row, const QString& prefix) {
    const ColumnReader r(row, Schema::rules().name, prefix);
    return RawRule{r.integer("id"), r.text("value")};
}

// The id and order are texts here, although profiles keep both as integers. A NULL profile_id or
// scene is valid and comes back as an empty optional, but a NULL rule_id fails.
RawProfileRuleLink profileRuleLink(const SqlRow& row, const QString& prefix) {
    const ColumnReader r(row, Schema::profileRuleLinks().name, prefix);
    return RawProfileRuleLink{
        r.text("id"),
        r.optionalInt("profile_id"),
        r.integer("rule_id"),
        mapped<RuleScene>(r.optionalText("scene"), StoredForm::enumFromSql<RuleScene>),
        r.optionalText("order"),
    };
}

} // namespace RowReader

// The codecs and text forms of the records declared in tables.h (the companions have no JSON form),
// compiled once here.
VELYN_INSTANTIATE_RECORD(RawProfile)
VELYN_INSTANTIATE_RECORD(RawScript)
VELYN_INSTANTIATE_RECORD(RawRule)
VELYN_INSTANTIATE_RECORD(RawProfileRuleLink)
VELYN_INSTANTIATE_RECORD_TEXT(ProfilesCompanion)
VELYN_INSTANTIATE_RECORD_TEXT(ScriptsCompanion)
VELYN_INSTANTIATE_RECORD_TEXT(RulesCompanion)
VELYN_INSTANTIATE_RECORD_TEXT(ProfileRuleLinksCompanion)

} // namespace velyn

/*
 * Turns generated rows into entries keyed by message key and produces the final text of a message.
 * A table converts its rows once; `find` returns an entry, and `evaluate` picks the form and fills
 * in the argument according to the entry's kind. Plural messages use the argument twice: as a
 * double to choose the form, and as text to fill it.
 */
#include "l10n/message_table.h"

#include <QStringBuilder>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace velyn::l10n {
namespace {

// A null pointer means that the form is missing, so `other` can stand in for it; an empty string
// counts as a form that is present.
std::optional<QString> optionalText(const char16_t* text) {
    if (!text)
        return std::nullopt;
    return QString::fromUtf16(text);
}

bool isIntegerType(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloatingType(const QVariant& value) {
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

} // namespace

// Only the first placeholder is replaced, and the inserted text is not searched again, so a label
// containing "{0}" stays intact. For "{0} rows" and "5", the part before is empty and the part
// after is " rows", giving "5 rows".
QString fillTemplate(QStringView messageTemplate, const QString& argument) {
    static constexpr QStringView placeholder = u"{0}";
    const qsizetype at = messageTemplate.indexOf(placeholder);
    if (at < 0)
        return messageTemplate.toString();
    return messageTemplate.left(at) % argument % messageTemplate.mid(at + placeholder.size());
}

QString countText(const QVariant& count) {
    if (isIntegerType(count))
        return count.toString();
    if (isFloatingType(count)) {
        const double value = count.toDouble();
        // These tests must precede the cast, since converting a double outside the range of qint64
        // is undefined. The cast also avoids exponent notation: 1000000.0 gives "1000000", where
        // `QString::number` on the double would give "1e+06". 2.5 fails the test and stays "2.5".
        if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15)
            return QString::number(static_cast<qint64>(value));
        return QString::number(value);
    }
    return count.toString();
}

MessageEntry::MessageEntry(const MessageSpec& row)
    : m_kind(row.kind)
    , m_forms{optionalText(row.one), optionalText(row.few), optionalText(row.many),
              QString::fromUtf16(row.text)} {}

QString MessageEntry::evaluate(const QVariant& argument, const QString& languageName) const {
    switch (m_kind) {
    case MessageKind::text:
        return m_forms.other;
    case MessageKind::label:
        return fillTemplate(m_forms.other, argument.toString());
    case MessageKind::count:
        return fillTemplate(m_forms.other, countText(argument));
    case MessageKind::plural:
        if (!isIntegerType(argument) && !isFloatingType(argument))
            throw std::invalid_argument("a counting message needs a number");
        return fillTemplate(choosePluralForm(m_forms, argument.toDouble(), languageName),
                            countText(argument));
    }
    return m_forms.other;
}

MessageTable::MessageTable(std::span<const MessageSpec> rows) {
    m_entries.reserve(static_cast<qsizetype>(rows.size()));
    // If two rows share a key, the later one replaces the earlier.
    for (const MessageSpec& row : rows)
        m_entries.insert(QString::fromUtf16(row.key), MessageEntry(row));
}

// The pointer refers into the table's own hash and lasts only as long as the table; null means
// that the key is absent.
const MessageEntry* MessageTable::find(QStringView key) const {
    const auto it = m_entries.constFind(key.toString());
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

} // namespace velyn::l10n

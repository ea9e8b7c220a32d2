/*
 * Small helpers for numbering duplicate labels, finding a download's file name, comparing
 * versions, choosing a local address and formatting times, sizes and the user agent. A file name
 * goes from getFileNameForDisposition through headerParameters, which splits leniently, to
 * percentDecode for the extended form, which is strict and throws FormatError. compareVersions
 * also throws on a piece that is not a whole number, so callers of either must expect an
 * exception.
 */
#include "common/utils.h"

#include "buildconfig.h"
#include "common/clock.h"
#include "common/extensions.h"
#include "common/network_interfaces.h"

#include <QCoroFuture>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <cmath>

namespace velyn {

// ---- Labels ---------------------------------------------------------------------------------------------

namespace {
// The decimal number one higher, however many digits it has (leading zeros dropped, as a number reads).
QString incrementDecimal(const QString& digits) {
    QString result = digits;
    // Works on the text, so a long number cannot overflow. Trailing nines turn to zeros and the
    // carry goes to the digit before them, or to a new leading 1: 199 becomes 200 and 99 becomes
    // 100.
    qsizetype i = result.size() - 1;
    while (i >= 0 && result[i] == QLatin1Char('9'))
        result[i--] = QLatin1Char('0');
    if (i < 0)
        result.prepend(QLatin1Char('1'));
    else
        result[i] = QChar(result[i].unicode() + 1);
    // Zeros are dropped after the increment: 007 is 008 at this point and is returned as 8.
    qsizetype firstNonZero = 0;
    while (firstNonZero < result.size() - 1 && result[firstNonZero] == QLatin1Char('0'))
        ++firstNonZero;
    return result.mid(firstNonZero);
}
} // namespace

QString getOverwriteLabel(const QString& label) {
    // \z and not $: a label ending in a line feed does not end in a number.
    static const QRegularExpression trailingNumber(QStringLiteral("\\((\\d+)\\)\\z"));
    const QRegularExpressionMatch match = trailingNumber.match(label);
    if (!match.hasMatch())
        return label + QStringLiteral("(1)");
    // Only the number at the very end is replaced, so a(1)(9) becomes a(1)(10).
    return label.left(match.capturedStart()) + QLatin1Char('(') + incrementDecimal(match.captured(1)) +
           QLatin1Char(')');
}

// ---- Content-disposition --------------------------------------------------------------------------------

namespace {
// The parameters after the header's value, by lower-cased name. Quoted values are unquoted; an unquoted
// value runs to the next ";". The reader is lenient: servers write these headers loosely, and a download
// must not fail over its suggested name.
QHash<QString, QString> headerParameters(const QString& header) {
    QHash<QString, QString> parameters;
    const qsizetype size = header.size();
    // What precedes the first semicolon is the header's own value and is skipped; without a
    // semicolon there are no parameters.
    qsizetype i = header.indexOf(QLatin1Char(';'));
    if (i < 0)
        return parameters;
    ++i;
    while (i < size) {
        while (i < size && header[i].isSpace())
            ++i;
        if (i >= size)
            break;
        if (header[i] == QLatin1Char(';')) {
            ++i;
            continue;
        }
        const qsizetype nameStart = i;
        while (i < size && header[i] != QLatin1Char('=') && header[i] != QLatin1Char(';'))
            ++i;
        const QString name = header.mid(nameStart, i - nameStart).trimmed().toLower();
        // The position stays on the semicolon, which the next round steps over.
        if (i >= size || header[i] == QLatin1Char(';'))
            continue; // a parameter without a value
        ++i;          // '='
        while (i < size && header[i].isSpace())
            ++i;
        QString value;
        if (i < size && header[i] == QLatin1Char('"')) {
            // Starts past the opening quote. A semicolon inside the quotes belongs to the value,
            // and a backslash makes the next character literal, so an escaped quote does not end
            // it. Without a closing quote the rest of the header is the value.
            for (++i; i < size && header[i] != QLatin1Char('"'); ++i) {
                if (header[i] == QLatin1Char('\\') && i + 1 < size)
                    ++i;
                value += header[i];
            }
            while (i < size && header[i] != QLatin1Char(';'))
                ++i; // past the closing quote
        } else {
            const qsizetype valueStart = i;
            while (i < size && header[i] != QLatin1Char(';'))
                ++i;
            value = header.mid(valueStart, i - valueStart).trimmed();
        }
        // A repeated name keeps its last value.
        parameters.insert(name, value);
    }
    return parameters;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Percent escapes decoded as UTF-8 bytes; other characters stand for themselves.
QString percentDecode(const QString& text) {
    QByteArray bytes;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('%'))
            continue;
        // Plain text between escapes joins the same byte buffer, and decoding waits until the end,
        // because one character may span several escapes: %C3%A9 is the single letter é.
        bytes += QStringView(text).mid(runStart, i - runStart).toUtf8();
        // Two characters must follow the percent sign. In a%4 only one does, so both digits become
        // -1 and the escape is rejected.
        const int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            throw FormatError("malformed percent escape at position " + std::to_string(i) + " of \"" +
                              text.toStdString() + "\"");
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        runStart = i + 1;
    }
    bytes += QStringView(text).mid(runStart).toUtf8();
    // Stateless makes the decoder report a character cut off at the end as an error, so a lone %C3
    // throws below.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString decoded = decoder(bytes);
    if (decoder.hasError())
        throw FormatError("percent escapes of \"" + text.toStdString() + "\" are not UTF-8");
    return decoded;
}
} // namespace

std::optional<QString> getFileNameForDisposition(const std::optional<QString>& header) {
    if (!header)
        return std::nullopt;
    const QHash<QString, QString> parameters = headerParameters(*header);
    // The extended form is looked up first and wins when both are present.
    if (const auto extended = parameters.constFind(QStringLiteral("filename*"));
        extended != parameters.cend()) {
        // charset''name: a language tag between the apostrophes ("UTF-8'en'name") does not split here.
        const QStringList pieces = extended->split(QStringLiteral("''"));
        // UTF-8''a%20b.txt gives "a b.txt". The charset is not consulted, as percentDecode reads
        // the bytes as UTF-8. A value without two adjoining apostrophes falls through to the plain
        // name.
        if (pieces.size() >= 2)
            return percentDecode(pieces[1]);
    }
    if (const auto plain = parameters.constFind(QStringLiteral("filename")); plain != parameters.cend())
        return *plain;
    return std::nullopt;
}

// ---- Versions -------------------------------------------------------------------------------------------

namespace {
using VersionParts = std::array<qint64, 4>; // major, minor, patch, build

qint64 versionNumber(const QString& piece, const QString& version) {
    bool ok = false;
    const qint64 number = piece.toLongLong(&ok, 10);
    if (!ok)
        throw FormatError("invalid version \"" + version.toStdString() + "\": \"" + piece.toStdString() +
                          "\" is not a whole number");
    return number;
}

VersionParts versionParts(const QString& version) {
    // split returns at least one piece even for an empty string, so index 0 exists; the empty
    // piece then throws in versionNumber.
    const QStringList plusPieces = version.split(QLatin1Char('+'));
    const QStringList pieces = plusPieces[0].split(QLatin1Char('.'));
    const auto pieceOrZero = [&](const QStringList& list, qsizetype index) {
        // A missing piece counts as zero, while an empty one throws: 1.2 equals 1.2.0+0, but 1..2
        // is an error.
        return index < list.size() ? versionNumber(list[index], version) : 0;
    };
    return {pieceOrZero(pieces, 0), pieceOrZero(pieces, 1), pieceOrZero(pieces, 2),
            pieceOrZero(plusPieces, 1)};
}
} // namespace

int compareVersions(const QString& a, const QString& b) {
    const VersionParts left = versionParts(a);
    const VersionParts right = versionParts(b);
    // Arrays compare element by element from the front, as numbers: 1.10.0 is above 1.9.0, and the
    // build number decides only when major, minor and patch are equal.
    if (left < right)
        return -1;
    if (right < left)
        return 1;
    return 0;
}

// ---- Machine and shortcuts ------------------------------------------------------------------------------

QCoro::Task<QString> getLocalIpAddress() {
    // Listing the interfaces asks the kernel; it stays off the main thread.
    const QList<NetworkInterfaceInfo> interfaces = co_await QtConcurrent::run(&listNetworkInterfaces);
    co_return pickLocalIpAddress(interfaces);
}

QKeySequence controlSingleActivator() {
    // By default Qt takes ControlModifier as the Command key on macOS, so this is Command+W there
    // and Ctrl+W on other systems.
    return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_W));
}

// ---- Time texts -----------------------------------------------------------------------------------------

QString logFile() {
    return QStringLiteral("Velyn_") + Clock::instance().nowLocal().toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".log");
}

QString getDateStringLast2(qint64 number) {
    // Pads one digit and cuts longer numbers to their last two: 7 gives 07, but 123 gives 23.
    return (QLatin1Char('0') + QString::number(number)).right(2);
}

QString getTimeText(std::optional<qint64> milliseconds) {
    if (!milliseconds)
        return QStringLiteral("00:00:00");
    const double seconds = static_cast<double>(*milliseconds) / 1000;
    const auto hours = static_cast<qint64>(std::trunc(seconds / 3600));
    // Three-digit hours would lose their first digit in getDateStringLast2, so the text stays at
    // this cap from 360000000 ms (100 hours) on.
    if (hours > 99)
        return QStringLiteral("99:59:59");
    // A modulo that stays non-negative, so that a negative duration still reads as clock digits.
    const auto modulo = [](double value, double divisor) {
        const double rest = std::fmod(value, divisor);
        return rest < 0 ? rest + divisor : rest;
    };
    // 3725000 ms is 3725 seconds: 1 hour, 62.08 modulo 60 gives 2 minutes, and 5 seconds remain,
    // so the text is 01:02:05. The casts drop fractions, so 999 ms still reads 00:00:00.
    const auto minutes = static_cast<qint64>(modulo(seconds / 60, 60));
    const auto secs = static_cast<qint64>(modulo(seconds, 60));
    return getDateStringLast2(hours) + QLatin1Char(':') + getDateStringLast2(minutes) + QLatin1Char(':') +
           getDateStringLast2(secs);
}

// ---- Sizes and identity ---------------------------------------------------------------------------------

double getWidgetHeight(double rows, double textScale) {
    const double gap = mAp(14, textScale);
    // A gap lies between rows but not after the last, so one is taken off. Zero rows would then
    // come out as minus one gap, which the lower bound turns into 0.
    return std::max(0.0, rows * (ap(80, textScale) + gap) - gap);
}

QString packageInfoUa(const QString& version) {
    // Only the version varies; the platform part is fixed text, the same on every system.
    return QStringLiteral("Velyn/v") + version + QStringLiteral(" clash-verge Platform/macos");
}

QString packageInfoUa() {
    return packageInfoUa(QString::fromUtf8(build::version));
}

} // namespace velyn

#include "common/print.h"

#include "common/clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>
#include <QStringView>
#include <QThread>

namespace velyn {

namespace {

using namespace Qt::StringLiterals;

// The core's log floods pass through here, so every pattern is compiled once and each is only tried on
// lines that hold the literal text it cannot match without. The checks are deliberately loose (never
// miss a line the pattern would match); the patterns decide.

QRegularExpression compiled(const QString& pattern, QRegularExpression::PatternOptions options = {}) {
    QRegularExpression expression(pattern, options);
    expression.optimize();
    return expression;
}

struct Patterns {
    QRegularExpression jwt = compiled(uR"(eyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+)"_s);
    // Unicode white space ends a value, as it does for a browser's address bar.
    QRegularExpression querySecret =
        compiled(uR"((apikey|access_token|refresh_token|sub_token|tellun_sub_token|token|key)=[^&\s"<>]+)"_s,
                 QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QRegularExpression hostingOrigin = compiled(
        uR"(https?://[a-z0-9]{20}\.)"_s +
        QRegularExpression::escape(QString::fromUtf16(kHostingProjectDomain)) + uR"((?::[0-9]+)?)"_s);
    QRegularExpression shareLink = compiled(uR"(/api/s/[A-Za-z0-9_\-]+)"_s);
    // A subscription address carries the account's subscription token as the segment after "/sub/".
    QRegularExpression subscriptionPath = compiled(uR"(/sub/[A-Za-z0-9_\-]+)"_s);
    // An address as people write it, or URL-encoded ("%40") inside another address. ASCII alone: a
    // letter of another script next to it ends it, so the words around an address stay readable.
    QRegularExpression email =
        compiled(uR"([A-Za-z0-9._+\-]+(?:@|%40)[A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)*\.[A-Za-z]{2,})"_s);
    QRegularExpression bearer =
        compiled(uR"((Bearer\s+)[A-Za-z0-9._\-]+)"_s,
                 QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
};

const Patterns& patterns() {
    static const Patterns instance;
    return instance;
}

// Compares one character against a lower-case ASCII letter as a case-blind pattern would. Characters
// outside ASCII count as a possible match, since Unicode case folding can map them onto ASCII letters.
bool mayFoldTo(QChar c, char16_t lower) {
    const char16_t u = c.unicode();
    return u > 0x7f || u == lower || u + 0x20 == lower;
}

bool mayEndWith(QStringView text, qsizetype end, std::u16string_view name) {
    const auto length = static_cast<qsizetype>(name.size());
    if (end < length)
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        if (!mayFoldTo(text[end - length + i], name[static_cast<std::size_t>(i)]))
            return false;
    }
    return true;
}

// Every secret parameter name ends in "key" or "token", so an "=" after neither cannot start a match.
bool mayHoldQuerySecret(QStringView line) {
    for (qsizetype at = line.indexOf(u'='); at >= 0; at = line.indexOf(u'=', at + 1)) {
        if (mayEndWith(line, at, u"key") || mayEndWith(line, at, u"token"))
            return true;
    }
    return false;
}

} // namespace

QString CommonPrint::redact(const QString& input) {
    const Patterns& p = patterns();
    QString line = input;
    if (line.contains(u"eyJ"))
        line.replace(p.jwt, u"<jwt>"_s);
    if (mayHoldQuerySecret(line))
        line.replace(p.querySecret, uR"(\1=<redacted>)"_s);
    if (line.contains(QStringView(kHostingProjectDomain)))
        line.replace(p.hostingOrigin, u"<sb>"_s);
    if (line.contains(u"/functions/v1/"))
        line.replace(u"/functions/v1/"_s, u"/<edge>/"_s);
    if (line.contains(u"/api/s/"))
        line.replace(p.shareLink, u"/api/s/<token>"_s);
    if (line.contains(u"/sub/"))
        line.replace(p.subscriptionPath, u"/sub/<token>"_s);
    if (line.contains(u'@') || line.contains(u"%40"))
        line.replace(p.email, u"<email>"_s);
    if (line.contains(u"bearer", Qt::CaseInsensitive))
        line.replace(p.bearer, uR"(\1<redacted>)"_s);
    return line;
}

void CommonPrint::log(const QString& text, LogLevel level) const {
    const QString line = redact(u"[APP] "_s + text);
    qDebug().noquote() << line;

    const QCoreApplication* app = QCoreApplication::instance();
    const bool onWorker = app && QThread::currentThread() != app->thread();
    if (!onWorker && !isAttached())
        return;

    const QString dateTime = Clock::instance().nowLocal().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    if (onWorker) {
        // The in-app list belongs to the main thread; a line from a worker joins it there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, level, line, dateTime] { deliverInApp(level, line, dateTime); }, Qt::QueuedConnection);
        return;
    }
    deliverInApp(level, line, dateTime);
}

void CommonPrint::deliverInApp(LogLevel level, const QString& payload, const QString& dateTime) const {
    if (m_inAppSink)
        m_inAppSink(level, payload, dateTime);
}

void CommonPrint::setInAppSink(InAppSink sink) {
    m_inAppSink = std::move(sink);
}

CommonPrint& commonPrint() {
    static CommonPrint instance;
    return instance;
}

void reportUnhandledError(const QString& context, std::exception_ptr error) {
    QString what = QStringLiteral("unknown error");
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
    }
    commonPrint().log(context + QStringLiteral(" ===> ") + what, LogLevel::warning);
}

} // namespace velyn

/*
 * Writes prefixed log lines to Qt's debug output through one shared logger, and turns a caught
 * exception into such a line.
 */
#include "common/print.h"

#include <QDebug>

namespace velyn {

// Minimal first version: console only, no redaction yet.
void CommonPrint::log(const QString& text, LogLevel) const {
    qDebug().noquote() << redact(QStringLiteral("[APP] ") + text);
}

QString CommonPrint::redact(const QString& line) { return line; }

void CommonPrint::setInAppSink(InAppSink sink) { m_inAppSink = std::move(sink); }

CommonPrint& commonPrint() {
    static CommonPrint instance;
    return instance;
}

void reportUnhandledError(const QString& context, std::exception_ptr error) {
    QString what = QStringLiteral("unknown error");
    try {
        // Rethrowing is the way to reach the message; a null pointer or a type outside
        // `std::exception` leaves "unknown error".
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
    }
    commonPrint().log(context + QStringLiteral(" ===> ") + what, LogLevel::warning);
}

} // namespace velyn

/*
 * Takes over Qt's message handler for as long as an object lives and gathers the text of each
 * message, so that a test can read the lines or count those with a given part.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace velyn::test {

// Collects the lines that the program logs while this object lives.
class LogCapture {
public:
    LogCapture()
        : m_previous(qInstallMessageHandler(&LogCapture::handle)) {
        current() = this;
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    qsizetype count(const QString& part) const {
        return std::count_if(m_lines.cbegin(), m_lines.cend(),
                             [&](const QString& line) { return line.contains(part); });
    }

private:
    // A Qt handler is a plain function without an object, so this static pointer tells handle()
    // where to append.
    static LogCapture*& current() {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (current())
            current()->m_lines << message;
    }

    QtMessageHandler m_previous;
    QStringList m_lines;
};

} // namespace velyn::test

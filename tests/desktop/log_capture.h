/*
 * Swaps in a Qt message handler for the lifetime of an object and stores each message under a
 * mutex. The handler is a plain function, so it finds the object through one static pointer;
 * captures must therefore not overlap. Messages are not passed on to the previous handler.
 */
#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace velyn::test {

// Collects the program's log lines while it exists, so that tests can check that a failure was logged.
class QtMessageCapture {
public:
    QtMessageCapture() {
        // The pointer is set before the handler is installed, so the first message already finds
        // its capture. The destructor undoes the two in reverse order.
        instance() = this;
        m_previous = qInstallMessageHandler(&QtMessageCapture::handle);
    }
    ~QtMessageCapture() {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    QtMessageCapture(const QtMessageCapture&) = delete;
    QtMessageCapture& operator=(const QtMessageCapture&) = delete;

    // Returns a copy made under the lock, which lets contains() search it while other threads go
    // on logging.
    QStringList lines() const {
        QMutexLocker locker(&m_mutex);
        return m_lines;
    }
    bool contains(const QString& text) const {
        for (const QString& line : lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static QtMessageCapture*& instance() {
        static QtMessageCapture* current = nullptr;
        return current;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (QtMessageCapture* capture = instance()) {
            QMutexLocker locker(&capture->m_mutex);
            capture->m_lines << message;
        }
    }

    mutable QMutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace velyn::test

#pragma once

#include "storage/app_path.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace velyn::test {

// A home, temporary and downloads folder of the test's own, installed as the program's paths.
class TempHome {
public:
    TempHome()
        : m_paths(AppDirectories{m_root.filePath(QStringLiteral("home")),
                                 m_root.filePath(QStringLiteral("tmp")),
                                 m_root.filePath(QStringLiteral("downloads"))}) {}

    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString file(const QString& relative) const { return home() + QLatin1Char('/') + relative; }
    QString root() const { return m_root.path(); }

private:
    QTemporaryDir m_root;
    ScopedAppPath m_paths;
};

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline QFileDevice::Permissions ownerOnlyFile() {
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

// The permission bits of a file as the system keeps them (the user's bits mirror the owner's in Qt).
inline QFileDevice::Permissions permissionsOf(const QString& path) {
    return QFileInfo(path).permissions() &
           ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// Limits the size of any file that the process writes, as a full disk would, for the lifetime of this object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace velyn::test

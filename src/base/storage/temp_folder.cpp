/*
 * Guards one private folder with direct POSIX calls, so that each check looks at the directory
 * entry itself. Preparing creates the folder first and inspects it afterwards; clearing inspects
 * it before anything is deleted. A folder that fails a check is reported as FileError through one
 * helper that adds the reason. The asynchronous functions run this blocking work in a worker job
 * with their own copies of the arguments.
 */
#include "storage/temp_folder.h"

#include "common/worker_job.h"
#include "storage/file_ext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velyn::TempFolder {

namespace {

constexpr mode_t ownerOnly = S_IRWXU;

[[noreturn]] void refuse(const QString& folder, const QString& reason) {
    throw FileError(QStringLiteral("Could not use the temporary folder %1: %2").arg(folder, reason));
}

// Reads errno, so it has to be called straight after the failed system call, before another call
// can overwrite it.
QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The entry itself, not what a link points to.
bool entryStatus(const QByteArray& path, struct stat& status) {
    return ::lstat(path.constData(), &status) == 0;
}

} // namespace

void prepareNow(const QString& folder) {
    // cleanPath drops a trailing slash. With "name/" lstat would follow a link and report on its
    // target.
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    FileExt::makeOwnerOnlyPath(QFileInfo(folder).absolutePath());
    // Made owner-only in one step; an entry already there is checked below, whoever made it.
    if (::mkdir(path.constData(), ownerOnly) != 0 && errno != EEXIST)
        refuse(folder, systemReason());
    struct stat status {};
    if (!entryStatus(path, status))
        refuse(folder, systemReason());
    if (!S_ISDIR(status.st_mode))
        refuse(folder, QStringLiteral("something other than a folder is in its place"));
    if (status.st_uid != ::geteuid())
        refuse(folder, QStringLiteral("it belongs to another user"));
    // chmod follows links, so it comes after the type and owner checks. It narrows an existing
    // 0755 folder to 0700.
    if ((status.st_mode & 0777) != ownerOnly && ::chmod(path.constData(), ownerOnly) != 0)
        refuse(folder, systemReason());
}

void clearNow(const QString& folder) {
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    struct stat status {};
    if (!entryStatus(path, status))
        return;
    if (!S_ISDIR(status.st_mode)) {
        // A link counts as a non-folder here because lstat describes the link, so unlink removes
        // it and leaves its target alone. A plain file goes the same way.
        if (::unlink(path.constData()) != 0)
            refuse(folder, systemReason());
        return;
    }
    if (status.st_uid != ::geteuid())
        refuse(folder, QStringLiteral("it belongs to another user"));
    // Links inside are removed as entries, never followed.
    if (!QDir(folder).removeRecursively())
        refuse(folder, QStringLiteral("not everything in it could be removed"));
}

QCoro::Task<void> clear(const QString& folder) {
    return runWorkerJob([folder] { clearNow(folder); });
}

QCoro::Task<void> write(const QString& path, const QByteArray& bytes) {
    return runWorkerJob([path, bytes] {
        prepareNow(QFileInfo(path).absolutePath());
        FileExt::writeBytesNow(path, bytes);
    });
}

} // namespace velyn::TempFolder

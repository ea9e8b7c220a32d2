#include "storage/file_ext.h"

#include "common/worker_job.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velyn {

FileError::FileError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

namespace {

constexpr auto ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto ownerOnlyDirectory = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr qint64 copyChunk = 1 << 20;

[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason) {
    throw FileError(QStringLiteral("Could not %1 %2: %3").arg(what, path, reason));
}

// Opens a sibling of `path` that becomes `path` on commit. The sibling is made owner-only before any byte
// is written, so the content is never readable by others, not even for a moment.
void openReplacement(QSaveFile& file) {
    const QString path = file.fileName();
    FileExt::makeOwnerOnlyPath(QFileInfo(path).absolutePath());
    if (QFileInfo(path).isDir())
        fail(QStringLiteral("write"), path, QStringLiteral("a folder is in the way"));
    // Unbuffered, so that a short write (a full disk) shows in the count that write() returns; a buffered
    // flush can lose it and let the commit put a truncated file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(QStringLiteral("write"), path, file.errorString());
    if (!file.setPermissions(ownerOnlyFile))
        fail(QStringLiteral("protect"), path, file.errorString());
}

void commit(QSaveFile& file) {
    if (!file.commit())
        fail(QStringLiteral("write"), file.fileName(), file.errorString());
}

} // namespace

namespace FileExt {

void makeOwnerOnlyPath(const QString& directory) {
    const QString absolute = QDir::cleanPath(QDir(directory).absolutePath());
    if (QFileInfo(absolute).isDir())
        return;
    makeOwnerOnlyPath(QFileInfo(absolute).absolutePath());
    // Another writer may have made it in the meantime; only a missing folder is a failure.
    if (!QDir().mkdir(absolute, ownerOnlyDirectory) && !QFileInfo(absolute).isDir())
        fail(QStringLiteral("create the folder"), absolute,
             QFileInfo::exists(absolute) ? QStringLiteral("a file is in the way")
                                         : QStringLiteral("refused"));
}

void writeBytesNow(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    openReplacement(file);
    if (file.write(bytes) != bytes.size())
        fail(QStringLiteral("write"), path, QStringLiteral("the disk may be full"));
    commit(file);
}

void writeRegeneratedBytesNow(const QString& path, QByteArrayView bytes) {
    makeOwnerOnlyPath(QFileInfo(path).absolutePath());
    if (QFileInfo(path).isDir())
        fail(QStringLiteral("write"), path, QStringLiteral("a folder is in the way"));
    // A temporary file is readable by its owner only from the start.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        fail(QStringLiteral("write"), path, file.errorString());
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush())
        fail(QStringLiteral("write"), path, QStringLiteral("the disk may be full"));
    file.close();
    // Renamed over the old file in one step, which QFile's own rename refuses to do.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        fail(QStringLiteral("write"), path, QString::fromLocal8Bit(std::strerror(errno)));
    file.setAutoRemove(false);
}

bool copyNow(const QString& path, const QString& targetPath) {
    QFile source(path);
    if (!source.exists())
        return false;
    if (!source.open(QIODevice::ReadOnly))
        fail(QStringLiteral("read"), path, source.errorString());
    QSaveFile target(targetPath);
    openReplacement(target);
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(copyChunk);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            fail(QStringLiteral("read"), path, source.errorString());
        if (target.write(chunk) != chunk.size())
            fail(QStringLiteral("write"), targetPath, QStringLiteral("the disk may be full"));
    }
    commit(target);
    return true;
}

QCoro::Task<QString> safeWriteAsString(const QString& path, const QString& text) {
    return safeWriteAsBytes(path, text.toUtf8());
}

QCoro::Task<QString> safeWriteAsBytes(const QString& path, const QByteArray& bytes) {
    return runWorkerJob([path, bytes] {
        writeBytesNow(path, bytes);
        return path;
    });
}

QCoro::Task<void> safeCopy(const QString& path, const QString& targetPath) {
    return runWorkerJob([path, targetPath] { copyNow(path, targetPath); });
}

} // namespace FileExt

namespace FileSystemEntityExt {

void deleteNow(const QString& path, bool recursive) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isDir() && !info.isSymLink()) {
        QDir directory(path);
        const bool removed = recursive ? directory.removeRecursively() : QDir().rmdir(path);
        if (!removed)
            fail(QStringLiteral("delete the folder"), path,
                 recursive ? QStringLiteral("refused") : QStringLiteral("not empty or refused"));
        return;
    }
    QFile file(path);
    if (!file.remove())
        fail(QStringLiteral("delete"), path, file.errorString());
}

QCoro::Task<void> safeDelete(const QString& path, bool recursive) {
    return runWorkerJob([path, recursive] { deleteNow(path, recursive); });
}

} // namespace FileSystemEntityExt

} // namespace velyn

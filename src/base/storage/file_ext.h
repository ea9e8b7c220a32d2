#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <stdexcept>

namespace velyn {

// A file-system step that did not work: what was tried, on which path, and what the system said.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message);
};

// Guarded file operations. The files that they write hold node credentials (profiles, scripts, the core's
// configuration, temporary downloads), so every file is created readable by its owner only and every
// folder they create is private to the owner. A write replaces the file in one step (a sibling file is
// written and renamed over it), so a crash or a full disk leaves the old content or the new one, never a
// half-written file. Errors are not caught: they reach the caller as FileError.
namespace FileExt {

// Creates the file and every missing folder above it, then replaces its content with the text as UTF-8.
// Yields the file's path.
QCoro::Task<QString> safeWriteAsString(const QString& path, const QString& text);
QCoro::Task<QString> safeWriteAsBytes(const QString& path, const QByteArray& bytes);

// Copies an existing source over the target (created with its folders when missing); a missing source
// copies nothing and is no error.
QCoro::Task<void> safeCopy(const QString& path, const QString& targetPath);

// The same work done on the calling thread, for code that already runs on a worker.
void writeBytesNow(const QString& path, const QByteArray& bytes);
// The same, for a file that is made again from other data whenever it is needed: replaced in one step
// all the same, but not forced to the disk before it returns (a power loss may cost it, never half of it),
// which for a file of megabytes on a busy disk is most of the time a write takes.
void writeRegeneratedBytesNow(const QString& path, QByteArrayView bytes);
// Returns whether the source existed and was copied.
bool copyNow(const QString& path, const QString& targetPath);

// Creates the folder and every missing one above it, each readable by the owner only; existing folders
// keep their permissions.
void makeOwnerOnlyPath(const QString& directory);

} // namespace FileExt

namespace FileSystemEntityExt {

// Deletes the file or folder when it exists; a folder's content only with `recursive`. A missing entry is
// no error.
QCoro::Task<void> safeDelete(const QString& path, bool recursive = false);
void deleteNow(const QString& path, bool recursive = false);

} // namespace FileSystemEntityExt

} // namespace velyn

#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

namespace velyn {

// The program's own folder for files that live only while one job runs: a downloaded profile until it is
// checked and copied into place, a log export until the user has saved it. Such files hold node
// credentials, so the folder belongs to this user alone (0700) and every file in it is 0600; and since a
// killed process removes nothing, the start of the next run empties the folder (see GlobalState::init).
namespace TempFolder {

// Makes the folder when it is missing and checks that it is a real folder of this user's that nobody else
// can enter; throws FileError when it is not (a link, another user's folder, a file in the way), so that
// nothing is ever written through a name that someone else prepared in a shared temporary folder.
void prepareNow(const QString& folder);

// Removes the folder with everything in it. A link in its place is removed, never followed. A missing
// folder is no error.
void clearNow(const QString& folder);
QCoro::Task<void> clear(const QString& folder);

// Writes `bytes` to `path`, a file in the folder, on a worker: the folder is prepared first.
QCoro::Task<void> write(const QString& path, const QByteArray& bytes);

} // namespace TempFolder

} // namespace velyn

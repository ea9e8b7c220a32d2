// A second start of the client, reduced to the single-instance step: it takes the lock the way the
// client's start-up does and, finding it held, leaves a show request and ends with code 0. Exit code 3
// means it got the lock, which a test with a running first client treats as a failure.
//
// Usage: velyn-second-start <lock file> <show-request file>

#include "desktop/single_instance.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3)
        return 2;
    velyn::SingleInstanceLock lock(arguments[1]);
    return velyn::claimSingleInstance(lock, arguments[2]) ? 3 : 0;
}

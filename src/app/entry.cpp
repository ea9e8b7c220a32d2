/*
 * Sets the application's name and version on a console-only application object, prints one line to
 * standard output and returns 0 without entering an event loop.
 */
#include "app/entry.h"

#include "buildconfig.h"

#include <QCoreApplication>
#include <QTextStream>

namespace velyn {

int runApplication(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velyn"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build::version));
    QTextStream(stdout) << "Velyn " << build::version << ": the program library is loaded; "
                        << "the start sequence and screens are not built yet.\n";
    return 0;
}

} // namespace velyn

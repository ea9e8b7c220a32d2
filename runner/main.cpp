#include "main.h"
#include "runner.h"

#include <QApplication>

// The application executable: the application object and its main loop, the runner's channel, plug-ins and
// quit forwarding, then the program library's entry for the rest of the process's life.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const velyn::runner::Runner runner;
    return velyn::runProgram();
}

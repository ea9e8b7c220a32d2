#pragma once

#include <functional>
#include <memory>

class QString;
class QWidget;

namespace velyn {

// What a caller of the entry may watch of the run (the start-up benchmark, the tests); the runner watches
// nothing.
struct StartObserver {
    // Called as each step of the start routine begins, with its name; a throw fails the start as a
    // failure of the step itself would.
    std::function<void(const QString& step)> stepStarted;
    // Called once, right after the root view has been made (it holds the splash page then).
    std::function<void(QWidget& root)> rootCreated;
    // Called once when a step failed, with the start-up error page the window shows instead.
    std::function<void(QWidget& errorPage)> startFailed;
};

// The program's entry, called by the runner once the application object exists: starts the program, runs
// the main loop until the program exits and returns the exit code.
int runProgram(StartObserver observer = {});
// The same with an application object of its own (the start-up benchmark): nobody forwards the operating
// system's quit requests then.
int runApplication(int argc, char** argv, StartObserver observer = {});

} // namespace velyn

#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace velyn {

// What a caller of the entry may watch of the run (the start-up benchmark); the runner watches nothing.
struct StartObserver {
    // Called once, right after the root view has been made (it holds the splash page then).
    std::function<void(QWidget& root)> rootCreated;
};

// The program's entry, called by the runner once the application object exists: starts the program, runs
// the main loop until the program exits and returns the exit code.
int runProgram(StartObserver observer = {});
// The same with an application object of its own (the start-up benchmark): nobody forwards the operating
// system's quit requests then.
int runApplication(int argc, char** argv, StartObserver observer = {});

} // namespace velyn

#pragma once

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

class QWidget;

namespace velyn {

// What a caller of the entry may watch of the run (the start-up benchmark); the runner watches nothing.
struct StartObserver {
    // Called once, right after the root view has been made (it holds the splash page then).
    std::function<void(QWidget& root)> rootCreated;
};

// The program's entry, called by the runner with the process arguments: starts the program, runs it until
// it exits and returns the exit code.
int runApplication(int argc, char** argv, StartObserver observer = {});

// The operating system's request to end the program (SIGTERM, or SIGINT from a terminal), carried from the
// signal handler to the event loop, where `onRequest` starts the exit sequence like any other exit request.
// One at a time per process; the previous handlers come back when it goes.
class TerminationRequests {
public:
    explicit TerminationRequests(std::function<void()> onRequest);
    ~TerminationRequests();
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previousTerm {};
    struct sigaction m_previousInt {};
};

} // namespace velyn

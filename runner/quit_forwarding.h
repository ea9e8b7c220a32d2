#pragma once

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

namespace velyn::runner {

// The operating system's requests to end the application (SIGTERM, SIGINT from a terminal, SIGHUP when the
// session ends), carried from the signal handler to the event loop through a self-pipe, where each becomes
// one quit request. One at a time per process; the previous handlers come back when it goes.
class QuitSignals {
public:
    explicit QuitSignals(std::function<void()> onQuitRequest);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    static constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[std::size(handled)] {};
};

// A quit request as the application gets it: passed on to the program through the window extension when
// it is registered; when it is not, or nobody listens there, the application ends in the normal way with
// `normalExit`.
void forwardQuitRequest(const std::function<void()>& normalExit);

} // namespace velyn::runner

/*
 * Moves quit signals out of the signal handler: it writes a byte to one end of a socket pair, and
 * a notifier on the other end drains it and runs the callback in the event loop. The pair is
 * process-wide state, which limits QuitSignals to one at a time. A quit request then goes to the
 * window extension or, without one, straight to the normal exit.
 */
#include "quit_forwarding.h"

#include "window_ext_plugin.h"

#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace velyn::runner {

namespace {

int signalPipe[2] = {-1, -1};

void onQuitSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here: the event loop reads the byte.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> onQuitRequest) {
    if (signalPipe[0] != -1)
        throw std::logic_error("quit signals are already taken by another owner");
    // Non-blocking at both ends: the handler cannot hang on a full buffer, and the drain loop ends
    // once nothing is left.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        throw std::runtime_error("cannot make the pipe for quit signals");
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [onQuitRequest = std::move(onQuitRequest)] {
        // Signals that came close together are one request: the exit sequence runs once anyway.
        char bytes[16];
        while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
        }
        onQuitRequest();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(handled); ++i)
        ::sigaction(handled[i], &action, &m_previous[i]);
}

QuitSignals::~QuitSignals() {
    // The earlier handlers go back first, so that a later signal does not write to a closed
    // descriptor.
    for (std::size_t i = 0; i < std::size(handled); ++i)
        ::sigaction(handled[i], &m_previous[i], nullptr);
    m_notifier.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void forwardQuitRequest(const std::function<void()>& normalExit) {
    if (WindowExtPlugin* plugin = WindowExtPlugin::sharedInstance()) {
        plugin->forwardQuit(normalExit);
    } else if (normalExit) {
        normalExit();
    }
}

} // namespace velyn::runner

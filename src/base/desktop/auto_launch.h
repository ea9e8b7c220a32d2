#pragma once

#include "plugins/method_channel.h"

#include <QCoroTask>

namespace velyn {

// Launch at login, which the operating system keeps; the runner answers on the channel
// "launch_at_startup".
class AutoLaunch {
public:
    static constexpr const char* channelName = "launch_at_startup";

    explicit AutoLaunch(ChannelMessenger& messenger = ChannelMessenger::instance());

    // Fails when the runner does not answer with a truth value.
    QCoro::Task<bool> isEnable();
    // Switch launch at login on or off when it is not so already, then ask again: true when the system
    // now has it so (a refused change is logged).
    QCoro::Task<bool> enable();
    QCoro::Task<bool> disable();
    // Brings launch at login in line with the wish; the switch itself is started, not waited for.
    QCoro::Task<void> updateStatus(bool wish);

private:
    QCoro::Task<bool> switchTo(bool enabled);

    MethodChannel m_channel;
};

} // namespace velyn

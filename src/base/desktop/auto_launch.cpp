/*
 * Reads and changes the login setting by asking the runner over a method channel, and keeps no
 * copy of the state. Turning it on or off goes through switchTo, which asks, sets only on a
 * difference and asks again. updateStatus starts that same switch without awaiting it, so its
 * completion does not mean the change is done.
 */
#include "desktop/auto_launch.h"

#include "common/print.h"

namespace velyn {

AutoLaunch::AutoLaunch(ChannelMessenger& messenger)
    : m_channel(QString::fromLatin1(channelName), messenger) {}

QCoro::Task<bool> AutoLaunch::isEnable() {
    const QString method = QStringLiteral("launchAtStartupIsEnabled");
    const Json answer = co_await m_channel.invokeMethod(method);
    if (!answer.is_boolean()) {
        throw MethodChannelError(QStringLiteral("malformed-answer"),
                                 QStringLiteral("launch at login: expected a truth value, got ") +
                                     QString::fromStdString(answer.dump()));
    }
    co_return answer.get<bool>();
}

QCoro::Task<bool> AutoLaunch::switchTo(bool enabled) {
    const bool before = co_await isEnable();
    if (before == enabled)
        co_return true;
    const QString method = QStringLiteral("launchAtStartupSetEnabled");
    const Json arguments = {{"setEnabledValue", enabled}};
    co_await m_channel.invokeMethod(method, arguments);
    // The runner answers the same whether the system took the change or not: only asking again tells.
    const bool after = co_await isEnable();
    if (after != enabled) {
        commonPrint().log(QStringLiteral("launch at login: the system kept it ") +
                              (after ? QStringLiteral("on") : QStringLiteral("off")),
                          LogLevel::warning);
    }
    co_return after == enabled;
}

QCoro::Task<bool> AutoLaunch::enable() {
    return switchTo(true);
}

QCoro::Task<bool> AutoLaunch::disable() {
    return switchTo(false);
}

QCoro::Task<void> AutoLaunch::updateStatus(bool wish) {
    if (co_await isEnable() == wish)
        co_return;
    // Pointer and wish are parameters, so the coroutine's frame holds them; captures would die
    // with this temporary lambda while the switch is suspended. The object must outlive the
    // switch.
    [](AutoLaunch* self, bool enabled) -> QCoro::Task<void> {
        try {
            co_await self->switchTo(enabled);
        } catch (...) {
            // Nobody awaits this task, so an error that left it would reach no caller.
            reportUnhandledError(QStringLiteral("launch at login"), std::current_exception());
        }
    }(this, wish);
}

} // namespace velyn

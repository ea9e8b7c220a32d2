#pragma once

#include "plugins/method_channel.h"

#include <QList>

namespace velyn {

// Told when the operating system asks the application to quit (the runner refuses the quit and passes it
// on), and when the task bar is created.
class WindowExtListener {
public:
    virtual ~WindowExtListener() = default;
    virtual void onShouldTerminate() {}
    virtual void onTaskbarCreated() {}
};

// The program's end of the channel "window_ext".
class WindowExtManager {
public:
    static constexpr const char* channelName = "window_ext";

    explicit WindowExtManager(ChannelMessenger& messenger = ChannelMessenger::instance());
    ~WindowExtManager();
    WindowExtManager(const WindowExtManager&) = delete;
    WindowExtManager& operator=(const WindowExtManager&) = delete;

    static WindowExtManager& instance();

    void addListener(WindowExtListener* listener);
    void removeListener(WindowExtListener* listener);

private:
    QCoro::Task<MethodResult> handle(const MethodCall& call);

    MethodChannel m_channel;
    QList<WindowExtListener*> m_listeners;
};

} // namespace velyn

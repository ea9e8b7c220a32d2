#pragma once

#include "plugins/method_channel.h"

#include <QString>

#include <optional>

namespace velyn::runner {

// The system's record of applications that open at login.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    virtual bool isEnabled() const = 0;
    // Registers or removes the application. A failure is logged here; callers learn the real state by
    // asking `isEnabled` again.
    virtual void setEnabled(bool enabled) = 0;
};

// Login items of a freedesktop session: an autostart entry named after the application in the user's
// autostart folder, whose Exec line starts this executable.
class XdgAutostartLoginItem final : public LoginItemService {
public:
    // `autostartFolder`: usually $XDG_CONFIG_HOME/autostart (see `defaultFolder`).
    XdgAutostartLoginItem(QString autostartFolder, QString executable, QString applicationName);

    static QString defaultFolder();

    bool isEnabled() const override;
    void setEnabled(bool enabled) override;

    QString entryPath() const;
    // The entry's text for the executable; none when the path cannot be written on an Exec line at all
    // (a line break or another control character in it).
    static std::optional<QString> entryText(const QString& executable, const QString& applicationName);
    // One argument of an Exec line, quoted by the desktop entry rules and then escaped as a string value.
    static QString execArgument(const QString& argument);

private:
    QString m_folder;
    QString m_executable;
    QString m_name;
};

// Login items kept in memory, for tests. `refuseWrites`
// makes every change fail the way the system's service fails (logged, nothing changed).
class MemoryLoginItems final : public LoginItemService {
public:
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool value) override {
        if (!refuseWrites)
            enabled = value;
    }

    bool enabled = false;
    bool refuseWrites = false;
};

// The runner's end of the channel "launch_at_startup": answers whether the application opens at login and
// switches it. Serves the channel while it lives.
class LaunchAtStartupChannel {
public:
    static constexpr const char* channelName = "launch_at_startup";

    LaunchAtStartupChannel(LoginItemService& loginItems, ChannelMessenger& messenger);
    ~LaunchAtStartupChannel();
    LaunchAtStartupChannel(const LaunchAtStartupChannel&) = delete;
    LaunchAtStartupChannel& operator=(const LaunchAtStartupChannel&) = delete;

    // One call, answered at once.
    static MethodResult handle(const MethodCall& call, LoginItemService& loginItems);

private:
    MethodChannel m_channel;
};

} // namespace velyn::runner

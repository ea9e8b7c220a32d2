/*
 * Answers whether the application opens at login and switches it, with an autostart desktop entry
 * as the record. A channel call reaches handle, which checks the method and its argument before it
 * turns to the login item service. The file-backed service reads the entry afresh for each
 * question and caches nothing, so a change made outside shows at the next call. A failed write or
 * removal is only logged, and the caller still gets success.
 */
#include "launch_at_startup.h"

#include "common/print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace velyn::runner {

namespace {

const QString enabledMethod = QStringLiteral("launchAtStartupIsEnabled");
const QString setEnabledMethod = QStringLiteral("launchAtStartupSetEnabled");
const std::string valueKey = "setEnabledValue";

void logFailure(const QString& text) {
    commonPrint().log(QStringLiteral("launch at login: ") + text, LogLevel::error);
}

// Covers the Unicode category Cc, tabs and line breaks included. A line break would end the value
// early and make the rest a line of its own.
bool hasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

// ---- XdgAutostartLoginItem --------------------------------------------------------------------------------

XdgAutostartLoginItem::XdgAutostartLoginItem(QString autostartFolder, QString executable, QString applicationName)
    : m_folder(std::move(autostartFolder))
    , m_executable(std::move(executable))
    , m_name(std::move(applicationName)) {}

QString XdgAutostartLoginItem::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString XdgAutostartLoginItem::entryPath() const {
    return m_folder + QLatin1Char('/') + m_name + QStringLiteral(".desktop");
}

// For example, /opt/a b$c is quoted for its space and becomes "/opt/a b\$c", then leaves as
// "/opt/a b\\$c". An empty argument becomes "", so that it still counts as one.
QString XdgAutostartLoginItem::execArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool quote = argument.isEmpty() ||
                       std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); });
    QString quoted;
    if (quote) {
        quoted += QLatin1Char('"');
        for (const QChar c : argument) {
            // These four keep a special meaning inside double quotes. A backslash in the argument
            // leaves as four: doubled here and again at the end.
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted += QLatin1Char('"');
    } else {
        quoted = argument;
    }
    // A literal percent sign would start a field code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The value is a string first: its backslashes are escaped before the quoting above is read.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

std::optional<QString> XdgAutostartLoginItem::entryText(const QString& executable, const QString& applicationName) {
    if (hasControlCharacter(executable) || hasControlCharacter(applicationName))
        return std::nullopt;
    // Both values go in through one arg call, so a %1 or %2 inside the name is not taken for a
    // placeholder.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(applicationName, execArgument(executable));
}

// A missing or unreadable entry counts as disabled. The Exec line is not compared with this
// executable.
bool XdgAutostartLoginItem::isEnabled() const {
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // A hidden entry is one the user switched off in the session's own settings.
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

// Enabling rewrites the whole entry, so an earlier Hidden=true goes away. Disabling when there is
// no entry is not a failure.
void XdgAutostartLoginItem::setEnabled(bool enabled) {
    const QString path = entryPath();
    if (!enabled) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            logFailure(QStringLiteral("cannot remove ") + path);
        return;
    }
    const std::optional<QString> text = entryText(m_executable, m_name);
    if (!text) {
        logFailure(QStringLiteral("the program's path cannot be written in an autostart entry: ") + m_executable);
        return;
    }
    if (!QDir().mkpath(m_folder)) {
        logFailure(QStringLiteral("cannot make the folder ") + m_folder);
        return;
    }
    // QSaveFile replaces the entry only at commit, so a failed write leaves the earlier one as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text->toUtf8()) < 0 || !file.commit())
        logFailure(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString());
}

// ---- LaunchAtStartupChannel ------------------------------------------------------------------------------

LaunchAtStartupChannel::LaunchAtStartupChannel(LoginItemService& loginItems, ChannelMessenger& messenger)
    : m_channel(QString::fromLatin1(channelName), messenger) {
    // The handler keeps a reference to loginItems, so the service must outlive this channel.
    m_channel.setMethodCallHandler([&loginItems](const MethodCall& call) -> QCoro::Task<MethodResult> {
        co_return handle(call, loginItems);
    });
}

LaunchAtStartupChannel::~LaunchAtStartupChannel() {
    m_channel.setMethodCallHandler({});
}

MethodResult LaunchAtStartupChannel::handle(const MethodCall& call, LoginItemService& loginItems) {
    if (call.method == enabledMethod)
        return MethodResult::success(loginItems.isEnabled());
    if (call.method != setEnabledMethod)
        return MethodResult::notImplemented();
    // Arguments that are not an object change nothing and still answer success, while an object
    // without the key, or with a number such as 1 under it, is an error.
    if (!call.arguments.is_object())
        return MethodResult::success();
    const auto value = call.arguments.find(valueKey);
    if (value == call.arguments.end() || !value->is_boolean()) {
        return MethodResult::error(QStringLiteral("invalid-argument"),
                                   QStringLiteral("\"setEnabledValue\" must be a truth value"));
    }
    loginItems.setEnabled(value->get<bool>());
    return MethodResult::success();
}

} // namespace velyn::runner

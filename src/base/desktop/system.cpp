/*
 * Checks and grants the root rights of the core through stat and osascript, and passes the
 * version, identifier and window requests on to other objects. The methods are coroutines, so the
 * owner may go while one waits; checkIsAdmin and deviceIdentifier take a lifetime watch before
 * their wait and check it right after.
 */
#include "desktop/system.h"

#include "common/print.h"
#include "desktop/shell_quote.h"
#include "desktop/window.h"

namespace velyn {

System::System(QString corePath, DeviceInfo& deviceInfo, MacTools tools)
    : m_corePath(std::move(corePath))
    , m_deviceInfo(deviceInfo)
    , m_tools(std::move(tools)) {}

bool System::isRootAdminSetUid(const QString& statOutput) {
    const QString text = statOutput.trimmed();
    // A core with mode 4750 gives "root:admin -rwsr-x---". A capital S, the set-user-ID bit
    // without execute permission for the owner, does not match.
    return text.startsWith(QLatin1String("root:admin")) && text.contains(QLatin1String("rws"));
}

QCoro::Task<bool> System::checkIsAdmin() {
    const QStringList arguments{QStringLiteral("-f"), QStringLiteral("%Su:%Sg %Sp"), m_corePath};
    const LifetimeWatch alive = m_lifetime.watch();
    const ToolOutput output = co_await m_tools.runner.run(m_tools.paths.stat, arguments);
    alive.check();
    co_return isRootAdminSetUid(output.standardOutput);
}

QCoro::Task<AuthorizeCode> System::authorizeCore() {
    if (co_await checkIsAdmin())
        co_return AuthorizeCode::none;
    const QStringList arguments{QStringLiteral("-e"), authorizeCoreScript(m_corePath)};
    const ToolOutput output =
        co_await m_tools.runner.run(m_tools.paths.osascript, arguments, m_tools.promptTimeLimit);
    // A tool that ran but reported failure ends as an error code below; a ToolError is not caught
    // and reaches the caller.
    if (output.succeeded())
        co_return AuthorizeCode::success;
    commonPrint().log(QStringLiteral("authorize core failed: ") + output.combined(), LogLevel::warning);
    co_return AuthorizeCode::error;
}

QCoro::Task<int> System::version() {
    co_return co_await m_deviceInfo.majorVersion();
}

QCoro::Task<std::optional<QString>> System::deviceIdentifier() {
    // Copies: QCoro moves from a non-const lvalue given to co_return, which would empty the cache.
    if (m_identifier)
        co_return std::optional<QString>(m_identifier);
    const LifetimeWatch alive = m_lifetime.watch();
    std::optional<QString> identifier;
    try {
        identifier = co_await m_deviceInfo.systemGuid();
    } catch (...) {
    }
    // Stands outside the try block, where an exception from the check would be swallowed and the
    // assignment below would still run.
    alive.check();
    m_identifier = std::move(identifier);
    co_return std::optional<QString>(m_identifier);
}

QCoro::Task<void> System::exit() {
    // Without a window set, this does nothing.
    if (m_window)
        co_await m_window->close();
}

QCoro::Task<void> System::back() {
    if (m_window)
        co_await m_window->hide();
}

} // namespace velyn

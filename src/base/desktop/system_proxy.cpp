#include "desktop/system_proxy.h"

#include "common/print.h"
#include "storage/file_ext.h"

#include <vector>

namespace velyn::proxy {

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

void logProblem(const QString& text) {
    commonPrint().log(QStringLiteral("system proxy: ") + text, LogLevel::error);
}

} // namespace

QStringList parseNetworkServices(const QString& listOutput) {
    QStringList services;
    for (const QString& line : listOutput.split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.contains(QLatin1Char('*')))
            continue;
        services << line;
    }
    return services;
}

QList<QStringList> proxyOnCommands(const QString& service, int port, const QStringList& bypassDomains) {
    const QString portText = QString::number(port);
    return {
        {QStringLiteral("-setwebproxystate"), service, QStringLiteral("on")},
        {QStringLiteral("-setwebproxy"), service, kLoopback, portText},
        {QStringLiteral("-setsecurewebproxystate"), service, QStringLiteral("on")},
        {QStringLiteral("-setsecurewebproxy"), service, kLoopback, portText},
        {QStringLiteral("-setsocksfirewallproxystate"), service, QStringLiteral("on")},
        {QStringLiteral("-setsocksfirewallproxy"), service, kLoopback, portText},
        {QStringLiteral("-setproxybypassdomains"), service, bypassDomains.join(QLatin1Char(','))},
    };
}

QList<QStringList> proxyOffCommands(const QString& service) {
    return {
        {QStringLiteral("-setautoproxystate"), service, QStringLiteral("off")},
        {QStringLiteral("-setwebproxystate"), service, QStringLiteral("off")},
        {QStringLiteral("-setsecurewebproxystate"), service, QStringLiteral("off")},
        {QStringLiteral("-setsocksfirewallproxystate"), service, QStringLiteral("off")},
        {QStringLiteral("-setproxybypassdomains"), service, QString()},
    };
}

Proxy::Proxy(MacTools tools, QString undoRecordPath)
    : m_tools(std::move(tools))
    , m_undo(std::move(undoRecordPath)) {}

// Plain functions, not coroutines: GCC 12 destroys a lambda's captures twice when the lambda is a
// temporary inside a co_await expression.
QCoro::Task<bool> Proxy::startProxy(int port, QStringList bypassDomains) {
    return m_queue.run([this, port, bypassDomains] { return switchOn(port, bypassDomains); });
}

QCoro::Task<bool> Proxy::stopProxy() {
    return m_queue.run([this] { return switchOff(); });
}

QCoro::Task<bool> Proxy::undoLeftover() {
    const std::optional<Json> record = co_await m_undo.read();
    if (!record)
        co_return true;
    commonPrint().log(QStringLiteral("system proxy: switching off what an earlier run left on"));
    co_return co_await stopProxy();
}

QCoro::Task<bool> Proxy::switchOn(int port, QStringList bypassDomains) {
    try {
        Json record{{"port", port}};
        co_await m_undo.write(std::move(record));
    } catch (const FileError& error) {
        // Switched on all the same: the proxy manager switches every service off at the next start anyway,
        // so a crash now leaves the proxies on only until then.
        logProblem(QStringLiteral("the undo record cannot be written: ") + QString::fromUtf8(error.what()));
    }
    // Named: GCC 12 destroys a lambda's captures twice when it is a temporary inside a co_await expression.
    std::function<QList<QStringList>(const QString&)> commands = [port, bypassDomains](const QString& service) {
        return proxyOnCommands(service, port, bypassDomains);
    };
    co_return co_await walk(std::move(commands), OnLaunchFailure::stopWalk);
}

QCoro::Task<bool> Proxy::switchOff() {
    // Switching off goes on past a broken service: every other service should still lose a proxy that
    // points at a core that may be gone.
    std::function<QList<QStringList>(const QString&)> commands = &proxyOffCommands;
    const bool clean = co_await walk(std::move(commands), OnLaunchFailure::goOn);
    if (clean) {
        try {
            co_await m_undo.clear();
        } catch (const FileError& error) {
            logProblem(QString::fromUtf8(error.what())); // the next start switches off once more
        }
    }
    co_return clean;
}

QCoro::Task<bool> Proxy::walk(std::function<QList<QStringList>(const QString&)> commandsFor,
                              OnLaunchFailure policy) {
    const LifetimeWatch alive = m_lifetime.watch();
    const QString& tool = m_tools.paths.networksetup;
    QStringList services;
    try {
        const QStringList arguments{QStringLiteral("-listallnetworkservices")};
        const ToolOutput listing = co_await m_tools.runner.run(tool, arguments);
        alive.check();
        if (!listing.succeeded()) {
            logProblem(QStringLiteral("%1 failed (exit code %2): %3")
                           .arg(ToolRunner::describe(tool, arguments))
                           .arg(listing.exitCode)
                           .arg(listing.combined()));
            co_return false;
        }
        services = parseNetworkServices(listing.standardOutput);
    } catch (const ToolError&) {
        co_return false; // the runner has logged it
    }

    bool clean = true;
    for (const QString& service : services) {
        const QList<QStringList> commands = commandsFor(service);
        std::vector<QCoro::Task<ToolOutput>> runs;
        runs.reserve(commands.size());
        for (const QStringList& arguments : commands)
            runs.push_back(m_tools.runner.run(tool, arguments));

        bool launchFailed = false;
        for (qsizetype i = 0; i < commands.size(); ++i) {
            try {
                const ToolOutput output = co_await std::move(runs[i]);
                alive.check();
                // These commands print nothing when they work; any output is the tool complaining, even
                // when it exits with 0.
                if (!output.succeeded() || !output.combined().isEmpty()) {
                    logProblem(QStringLiteral("%1 failed (exit code %2): %3")
                                   .arg(ToolRunner::describe(tool, commands[i]))
                                   .arg(output.exitCode)
                                   .arg(output.combined()));
                    clean = false;
                }
            } catch (const ToolError&) {
                launchFailed = true;
                clean = false;
            }
        }
        if (launchFailed && policy == OnLaunchFailure::stopWalk)
            co_return false;
    }
    co_return clean;
}

} // namespace velyn::proxy

/*
 * Switches the macOS system proxy on or off by running networksetup for the network services it
 * lists. `startProxy` and `stopProxy` both hand `walk` to `m_queue` and differ in the command
 * builder and in what a failed launch leads to. `walk` fetches the service list, then starts the
 * commands of one service and awaits them before it turns to the next. Its result is true only if
 * the listing succeeded and no command failed or printed anything.
 */
#include "common/system_proxy.h"

#include "common/print.h"

#include <vector>

namespace velyn::proxy {

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

void logProblem(const QString& text) {
    commonPrint().log(QStringLiteral("system proxy: ") + text, LogLevel::error);
}

} // namespace

// Drops the tool's heading, which explains the asterisk and contains one, and the disabled
// services marked with it. A heading followed by "Wi-Fi" and "*Thunderbolt Bridge" gives just
// "Wi-Fi".
QStringList parseNetworkServices(const QString& listOutput) {
    QStringList services;
    for (const QString& line : listOutput.split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.contains(QLatin1Char('*')))
            continue;
        services << line;
    }
    return services;
}

// Each inner list holds the arguments of one networksetup call. Web, secure web and SOCKS traffic
// all go to the same port on the loopback address.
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

// Also switches off automatic proxy configuration, which `proxyOnCommands` leaves alone.
QList<QStringList> proxyOffCommands(const QString& service) {
    return {
        {QStringLiteral("-setautoproxystate"), service, QStringLiteral("off")},
        {QStringLiteral("-setwebproxystate"), service, QStringLiteral("off")},
        {QStringLiteral("-setsecurewebproxystate"), service, QStringLiteral("off")},
        {QStringLiteral("-setsocksfirewallproxystate"), service, QStringLiteral("off")},
        {QStringLiteral("-setproxybypassdomains"), service, QString()},
    };
}

Proxy::Proxy(MacTools tools)
    : m_tools(std::move(tools)) {}

// Plain functions, not coroutines: GCC 12 destroys a lambda's captures twice when the lambda is a
// temporary inside a co_await expression.
QCoro::Task<bool> Proxy::startProxy(int port, QStringList bypassDomains) {
    // The lambdas capture the port and the domains by value, because the work may run after this
    // function has returned.
    return m_queue.run([this, port, bypassDomains] {
        return walk([port, bypassDomains](
                        const QString& service) { return proxyOnCommands(service, port, bypassDomains); },
                    OnLaunchFailure::stopWalk);
    });
}

QCoro::Task<bool> Proxy::stopProxy() {
    // Switching off goes on past a broken service: every other service should still lose a proxy that
    // points at a core that may be gone.
    return m_queue.run([this] { return walk(&proxyOffCommands, OnLaunchFailure::goOn); });
}

// `commandsFor` is taken by value so that it lives in the coroutine's frame across suspensions.
// `tool` refers into `m_tools`, so the `Proxy` must outlive the walk.
QCoro::Task<bool> Proxy::walk(std::function<QList<QStringList>(const QString&)> commandsFor,
                              OnLaunchFailure policy) {
    const QString& tool = m_tools.paths.networksetup;
    QStringList services;
    try {
        const QStringList arguments{QStringLiteral("-listallnetworkservices")};
        const ToolOutput listing = co_await m_tools.runner.run(tool, arguments);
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
        // QCoro tasks start when they are created, so the runs of one service are under way
        // together and the loop below collects them in command order. `commands` stays alive until
        // that loop is done.
        std::vector<QCoro::Task<ToolOutput>> runs;
        runs.reserve(commands.size());
        for (const QStringList& arguments : commands)
            runs.push_back(m_tools.runner.run(tool, arguments));

        bool launchFailed = false;
        for (qsizetype i = 0; i < commands.size(); ++i) {
            // Catching inside the loop lets the remaining runs of this service be awaited even
            // after one could not be launched.
            try {
                const ToolOutput output = co_await std::move(runs[i]);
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
        // Checked after the service's runs have been collected. Services handled earlier keep
        // their new settings; with `goOn` the failure survives in `clean` and the walk continues.
        if (launchFailed && policy == OnLaunchFailure::stopWalk)
            co_return false;
    }
    co_return clean;
}

} // namespace velyn::proxy

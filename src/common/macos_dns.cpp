/*
 * Reads and changes the DNS servers of the network service behind the default route, by running
 * the system's route and networksetup tools and parsing their text. The route gives an interface
 * such as en0, the service order list turns it into a service name, and that name addresses the
 * DNS commands. The parsers need no process and can be called on plain text. Reading the servers
 * also saves them in the object, and a later restore writes that saved list back, so a restore
 * without an earlier read does nothing.
 */
#include "common/macos_dns.h"

#include "common/print.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace velyn {

namespace {

const QLatin1String kNoServers("There aren't any DNS Servers set on");

// "Device: en1" must not be taken for "Device: en10".
bool namesDevice(const QString& block, const QString& interfaceName) {
    const QString needle = QStringLiteral("Device: ") + interfaceName;
    // The search goes on after a rejected hit, since the exact device may still follow in the same
    // block. The end of the text or a character such as ")" ends a name.
    for (qsizetype at = block.indexOf(needle); at >= 0; at = block.indexOf(needle, at + 1)) {
        const qsizetype end = at + needle.size();
        if (end == block.size() || !block.at(end).isLetterOrNumber())
            return true;
    }
    return false;
}

QString failureText(const QString& command, const ToolOutput& output) {
    return QStringLiteral("%1 failed (exit code %2): %3")
        .arg(command)
        .arg(output.exitCode)
        .arg(output.combined());
}

} // namespace

std::optional<QString> parseDefaultInterface(const QString& routeOutput) {
    for (const QString& line : routeOutput.split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("interface:")))
            continue;
        // "  interface: en0" trims to exactly two pieces, of which the second is the name. Any
        // other count gives none rather than a guess.
        const QStringList pieces = line.trimmed().split(QLatin1Char(' '));
        if (pieces.size() != 2)
            return std::nullopt;
        return pieces[1];
    }
    return std::nullopt;
}

// Blocks are separated by blank lines. In the block "(1) Wi-Fi" followed by "(Hardware Port:
// Wi-Fi, Device: en0)", the second line selects the block for en0 and the first supplies the name.
// Only the first block naming the device is considered.
std::optional<QString> parseServiceForInterface(const QString& orderOutput, const QString& interfaceName) {
    static const QRegularExpression numbered(QStringLiteral("^\\(\\d+\\).*"));
    static const QRegularExpression number(QStringLiteral("^\\(\\d+\\) "));
    for (const QString& block : orderOutput.split(QStringLiteral("\n\n"))) {
        if (!namesDevice(block, interfaceName))
            continue;
        for (const QString& line : block.split(QLatin1Char('\n'))) {
            // The digits tell the name line from the "(Hardware Port: ...)" line, which also opens
            // with a parenthesis.
            if (!numbered.match(line).hasMatch())
                continue;
            const QString trimmed = line.trimmed();
            const QRegularExpressionMatch prefix = number.match(trimmed);
            if (!prefix.hasMatch())
                return std::nullopt;
            // Only the "(1) " prefix is cut, so a service name with spaces stays whole, as
            // networksetup expects it.
            const QString name = trimmed.mid(prefix.capturedLength());
            if (name.isEmpty())
                return std::nullopt;
            return name;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// An empty list means that the tool said no servers are set; blank output is an error instead, so
// the two cannot be confused when the list is saved.
QStringList parseDnsServers(const QString& getDnsOutput) {
    const QString text = getDnsOutput.trimmed();
    if (text.startsWith(kNoServers))
        return {};
    if (text.isEmpty())
        throw UnexpectedToolOutput(QStringLiteral("networksetup gave no DNS servers at all"));
    const QStringList servers = text.split(QLatin1Char('\n'));
    for (const QString& server : servers) {
        // A list that is saved here is written back later, so it must hold addresses only.
        if (QHostAddress(server.trimmed()).isNull() || server.trimmed() != server) {
            throw UnexpectedToolOutput(QStringLiteral("networksetup gave an unexpected DNS server list: ") +
                                       text);
        }
    }
    return servers;
}

MacOS::MacOS(MacTools tools, QString publicResolver)
    : m_tools(std::move(tools))
    , m_publicResolver(std::move(publicResolver)) {}

// Exit codes are not examined here: output without the expected lines makes the parsers return
// none, which callers take as "no service".
QCoro::Task<std::optional<QString>> MacOS::defaultServiceName() {
    // A brace list straight inside a co_await expression trips the compiler, hence the named lists.
    const QStringList routeArguments{QStringLiteral("-n"), QStringLiteral("get"), QStringLiteral("default")};
    const ToolOutput route = co_await m_tools.runner.run(m_tools.paths.route, routeArguments);
    const std::optional<QString> interfaceName = parseDefaultInterface(route.standardOutput);
    if (!interfaceName)
        co_return std::nullopt;
    const QStringList orderArguments{QStringLiteral("-listnetworkserviceorder")};
    const ToolOutput order = co_await m_tools.runner.run(m_tools.paths.networksetup, orderArguments);
    co_return parseServiceForInterface(order.standardOutput, *interfaceName);
}

QCoro::Task<QStringList> MacOS::readServers(const QString& service) {
    const QStringList arguments{QStringLiteral("-getdnsservers"), service};
    const ToolOutput output = co_await m_tools.runner.run(m_tools.paths.networksetup, arguments);
    // Checked before parsing, so that the error carries the command, its exit code and its output.
    if (!output.succeeded()) {
        throw UnexpectedToolOutput(
            failureText(ToolRunner::describe(m_tools.paths.networksetup, arguments), output));
    }
    co_return parseDnsServers(output.standardOutput);
}

QCoro::Task<std::optional<QStringList>> MacOS::systemDns() {
    const std::optional<QString> service = co_await defaultServiceName();
    if (!service)
        co_return std::nullopt;
    // If the read throws, the assignment does not happen and the earlier saved list stays. A saved
    // empty list differs from nothing saved: it restores the state without set servers.
    m_saved = co_await readServers(*service);
    // QCoro moves from a non-const lvalue given to co_return, so hand it a copy of the member.
    co_return std::optional<QStringList>(m_saved);
}

QCoro::Task<void> MacOS::setServers(const QString& service, const QStringList& servers) {
    QStringList arguments{QStringLiteral("-setdnsservers"), service};
    // networksetup takes the word "Empty" to clear the list, which is how an empty saved list is
    // written back.
    arguments << (servers.isEmpty() ? QStringList{QStringLiteral("Empty")} : servers);
    const ToolOutput output = co_await m_tools.runner.run(m_tools.paths.networksetup, arguments);
    // Any output counts as failure, even with exit code 0, because the command is expected to be
    // silent when it succeeds.
    if (!output.succeeded() || !output.combined().isEmpty()) {
        throw UnexpectedToolOutput(
            failureText(ToolRunner::describe(m_tools.paths.networksetup, arguments), output));
    }
}

// Adds the public resolver, or with restore set writes the saved list back. It ends without a
// change when there is no default service.
QCoro::Task<void> MacOS::updateDns(bool restore) {
    const std::optional<QString> service = co_await defaultServiceName();
    if (!service)
        co_return;
    QStringList servers;
    if (restore) {
        if (!m_saved)
            co_return;
        servers = *m_saved;
    } else {
        const std::optional<QStringList> current = co_await systemDns();
        // A resolver already in the list is not added twice, and the tool is not run to write an
        // unchanged list.
        if (!current || current->contains(m_publicResolver))
            co_return;
        servers = *current;
        // Appended last, so the servers already set keep their order ahead of it; with none set,
        // it becomes the only one.
        servers << m_publicResolver;
    }
    co_await setServers(*service, servers);
}

} // namespace velyn

/*
 * Adds a public resolver to the DNS servers of the network service behind the default route, and
 * takes it out again. Two tool outputs are parsed in turn, from route to interface and from
 * interface to service name, and networksetup then reads or sets that service's list. updateDns()
 * is the entry point: adding writes an undo record before it changes the system, and restoring
 * works from that record alone. Command runs are followed by a lifetime check, because the object
 * may go away while a tool is running.
 */
#include "desktop/macos_dns.h"

#include "common/print.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QScopeGuard>

namespace velyn {

namespace {

const QLatin1String kNoServers("There aren't any DNS Servers set on");

// "Device: en1" must not be taken for "Device: en10".
bool namesDevice(const QString& block, const QString& interfaceName) {
    const QString needle = QStringLiteral("Device: ") + interfaceName;
    // The search goes on after a longer name: for en1, "Device: en10" is passed over because a
    // digit follows, while "Device: en1)" matches.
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
        // "  interface: en0" trims and splits into two pieces, the second being the name. A second
        // space between them would make an empty third piece, and the answer is then nothing.
        const QStringList pieces = line.trimmed().split(QLatin1Char(' '));
        if (pieces.size() != 2)
            return std::nullopt;
        return pieces[1];
    }
    return std::nullopt;
}

std::optional<QString> parseServiceForInterface(const QString& orderOutput, const QString& interfaceName) {
    static const QRegularExpression numbered(QStringLiteral("^\\(\\d+\\).*"));
    static const QRegularExpression number(QStringLiteral("^\\(\\d+\\) "));
    // Services are separated by blank lines, so a device and its service name are found in the
    // same block. The first block naming the device decides; later ones are not tried.
    for (const QString& block : orderOutput.split(QStringLiteral("\n\n"))) {
        if (!namesDevice(block, interfaceName))
            continue;
        for (const QString& line : block.split(QLatin1Char('\n'))) {
            // In a block of "(1) Wi-Fi" and "(Hardware Port: Wi-Fi, Device: en0)" only the first
            // line has a number in brackets. Cutting its four-character prefix leaves "Wi-Fi". A
            // service marked "(*)" has no number and gives nothing.
            if (!numbered.match(line).hasMatch())
                continue;
            const QString trimmed = line.trimmed();
            const QRegularExpressionMatch prefix = number.match(trimmed);
            if (!prefix.hasMatch())
                return std::nullopt;
            const QString name = trimmed.mid(prefix.capturedLength());
            if (name.isEmpty())
                return std::nullopt;
            return name;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

QStringList parseDnsServers(const QString& getDnsOutput) {
    const QString text = getDnsOutput.trimmed();
    if (text.startsWith(kNoServers))
        return {};
    // Silence is not read as an empty list, since a later restore would then clear the user's
    // servers.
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

MacOS::MacOS(MacTools tools, QString publicResolver, QString undoRecordPath)
    : m_tools(std::move(tools))
    , m_publicResolver(std::move(publicResolver))
    , m_undo(std::move(undoRecordPath)) {}

QCoro::Task<std::optional<QString>> MacOS::defaultServiceName() {
    // A brace list straight inside a co_await expression trips the compiler, hence the named lists.
    const QStringList routeArguments{QStringLiteral("-n"), QStringLiteral("get"), QStringLiteral("default")};
    // The watch lives in the coroutine's frame, so it can still be asked after the await when this
    // object is gone. The check has to come before the next use of a member.
    const LifetimeWatch alive = m_lifetime.watch();
    const ToolOutput route = co_await m_tools.runner.run(m_tools.paths.route, routeArguments);
    alive.check();
    const std::optional<QString> interfaceName = parseDefaultInterface(route.standardOutput);
    // A route answer without an interface line means no default service, whatever the exit code
    // was.
    if (!interfaceName)
        co_return std::nullopt;
    const QStringList orderArguments{QStringLiteral("-listnetworkserviceorder")};
    const ToolOutput order = co_await m_tools.runner.run(m_tools.paths.networksetup, orderArguments);
    alive.check();
    co_return parseServiceForInterface(order.standardOutput, *interfaceName);
}

QCoro::Task<QStringList> MacOS::readServers(const QString& service) {
    const QStringList arguments{QStringLiteral("-getdnsservers"), service};
    const LifetimeWatch alive = m_lifetime.watch();
    const ToolOutput output = co_await m_tools.runner.run(m_tools.paths.networksetup, arguments);
    alive.check();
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
    // Assigned after a successful read, so a failure or a missing service leaves the earlier saved
    // list in place.
    m_saved = co_await readServers(*service);
    // QCoro moves from a non-const lvalue given to co_return, so hand it a copy of the member.
    co_return std::optional<QStringList>(m_saved);
}

QCoro::Task<void> MacOS::setServers(const QString& service, const QStringList& servers) {
    QStringList arguments{QStringLiteral("-setdnsservers"), service};
    // networksetup clears a service's servers when given the word Empty in place of addresses.
    arguments << (servers.isEmpty() ? QStringList{QStringLiteral("Empty")} : servers);
    const LifetimeWatch alive = m_lifetime.watch();
    const ToolOutput output = co_await m_tools.runner.run(m_tools.paths.networksetup, arguments);
    alive.check();
    // A successful change prints nothing, so any text counts as a failure even with exit code 0.
    if (!output.succeeded() || !output.combined().isEmpty()) {
        throw UnexpectedToolOutput(
            failureText(ToolRunner::describe(m_tools.paths.networksetup, arguments), output));
    }
}

namespace {

std::optional<QString> textIn(const Json& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_string())
        return std::nullopt;
    return fromStd(found->get_ref<const std::string&>());
}

std::optional<QStringList> textsIn(const Json& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_array())
        return std::nullopt;
    QStringList texts;
    for (const Json& item : *found) {
        // One item that is not a string voids the whole list; skipping it would restore fewer
        // servers than there were.
        if (!item.is_string())
            return std::nullopt;
        texts << fromStd(item.get_ref<const std::string&>());
    }
    return texts;
}

} // namespace

QCoro::Task<std::optional<MacOS::Change>> MacOS::recordedChange() {
    const std::optional<Json> record = co_await m_undo.read();
    if (!record)
        co_return std::nullopt;
    const std::optional<QString> service = textIn(*record, "service");
    const std::optional<QStringList> original = textsIn(*record, "original");
    const std::optional<QString> added = textIn(*record, "added");
    // All three parts are needed to undo a change, so a partial record is dropped below and
    // treated as no record.
    if (service && original && added)
        co_return Change{*service, *original, *added};
    commonPrint().log(QStringLiteral("the DNS undo record is not usable"), LogLevel::warning);
    co_await m_undo.clear();
    co_return std::nullopt;
}

QCoro::Task<void> MacOS::undo(Change change) {
    // Servers the user set since then are theirs: only a list that still holds the added server goes back.
    const QStringList current = co_await readServers(change.service);
    // With original [B] and added A, a current [B, A] goes back to [B], while [C] is left alone.
    if (current.contains(change.added))
        co_await setServers(change.service, change.original);
    // Reached also when the list was left alone, as there is nothing more to undo. If reading or
    // setting throws, the record stays for a later restore.
    co_await m_undo.clear();
}

QCoro::Task<void> MacOS::addResolver() {
    const std::optional<QString> service = co_await defaultServiceName();
    if (!service)
        co_return;
    // Reading through systemDns() also makes savedServers() the list from before the resolver is
    // added.
    const std::optional<QStringList> current = co_await systemDns();
    // Already listed: added earlier (the record says what to put back) or set by the user (nothing to undo).
    if (!current || current->contains(m_publicResolver))
        co_return;
    // Awaited into a variable: GCC 12 corrupts the frame of a coroutine that co_awaits inside a condition.
    std::optional<Change> earlier = co_await recordedChange();
    // The default route moved to another service: the first one gets its own servers back.
    if (earlier && earlier->service != *service)
        co_await undo(std::move(*earlier));
    // An earlier record for this same service is replaced: the resolver is no longer listed, so
    // the list just read is the new original.
    Change change{*service, *current, m_publicResolver};
    Json original = Json::array();
    for (const QString& server : change.original)
        original.push_back(toStd(server));
    Json record{{"service", toStd(change.service)}, {"original", std::move(original)},
                {"added", toStd(change.added)}};
    // The record must be written before the servers change. If the process ends in between, a
    // later undo finds the resolver absent and just clears the record; in the other order the
    // resolver would stay with nothing to undo it.
    co_await m_undo.write(std::move(record));
    QStringList servers = *current;
    // The resolver goes last, behind the existing servers: [B] becomes [B, resolver]. From an
    // empty list it stands alone, and the undo then sets Empty.
    servers << m_publicResolver;
    co_await setServers(*service, servers);
}

QCoro::Task<void> MacOS::updateDns(bool restore) {
    const std::shared_ptr<int> underWay = m_changesUnderWay;
    ++*underWay;
    // The guard counts down on an early return and on an exception too. With two overlapping calls
    // the count is 2, and isChanging() stays true until both have ended.
    const auto done = qScopeGuard([underWay] { --*underWay; });
    if (!restore) {
        co_await addResolver();
        co_return;
    }
    // The service comes from the record, not from the present default route, so a restore still
    // finds it after the route has moved. Without a record nothing is changed, which makes a
    // repeated restore do nothing.
    std::optional<Change> change = co_await recordedChange();
    if (change)
        co_await undo(std::move(*change));
}

} // namespace velyn

#include "desktop/macos_dns.h"

#include "fake_mac.h"
#include "qt_print.h"
#include "support/async.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using velyn::Json;
using velyn::MacOS;
using velyn::test::await;
using velyn::test::FakeMac;
using velyn::test::kHangLimit;

namespace {

// The entry for en10 stands before the one for en1, so a match on the start of a device name would
// pick the wrong service. The last two entries have no number and no name.
const char* kOrder = "An asterisk (*) denotes that a network service is disabled.\n"
                     "(1) Thunderbolt Ethernet\n(Hardware Port: Thunderbolt Ethernet, Device: en10)\n\n"
                     "(2) USB 10/100/1000 LAN\n(Hardware Port: USB 10/100/1000 LAN, Device: en1)\n\n"
                     "(*) Bluetooth PAN\n(Hardware Port: Bluetooth PAN, Device: en6)\n\n"
                     "(3) \n(Hardware Port: Nameless, Device: en8)\n";

// A machine with two services whose default route uses en0, so Wi-Fi is the one to change. The
// argument is the list of servers Wi-Fi starts with.
Json machine(Json dns = Json::array()) {
    return {
        {"services",
         {{{"name", "Wi-Fi"}, {"device", "en0"}, {"enabled", true}},
          {{"name", "USB 10/100/1000 LAN"}, {"device", "en5"}, {"enabled", true}}}},
        {"defaultInterface", "en0"},
        {"dns", {{"Wi-Fi", dns}}},
    };
}

QList<QStringList> setDnsCalls(const FakeMac& mac) {
    QList<QStringList> calls;
    for (const QStringList& call :
         mac.callsOf(QStringLiteral("networksetup"), QStringLiteral("-setdnsservers"))) {
        // Drops the tool's name, so each entry starts with the -setdnsservers flag.
        calls << call.mid(1);
    }
    return calls;
}

} // namespace

TEST(DefaultServiceParsing, RouteAndServiceOrder) {
    using velyn::parseDefaultInterface;
    EXPECT_EQ(
        parseDefaultInterface(QStringLiteral("   route to: default\n  interface: en0\n  flags: <UP>\n")),
        std::optional<QString>(QStringLiteral("en0")));
    EXPECT_EQ(parseDefaultInterface(QStringLiteral("   route to: default\ngateway: 10.0.0.1\n")),
              std::nullopt);
    // With two spaces after the colon the line is not recognised, and no name with a leading space
    // comes back.
    EXPECT_EQ(parseDefaultInterface(QStringLiteral("  interface:  en0\n")), std::nullopt);
    EXPECT_EQ(parseDefaultInterface(QString()), std::nullopt);

    using velyn::parseServiceForInterface;
    const QString order = QString::fromLatin1(kOrder);
    EXPECT_EQ(parseServiceForInterface(order, QStringLiteral("en1")),
              std::optional<QString>(QStringLiteral("USB 10/100/1000 LAN")));
    EXPECT_EQ(parseServiceForInterface(order, QStringLiteral("en10")),
              std::optional<QString>(QStringLiteral("Thunderbolt Ethernet")));
    EXPECT_EQ(parseServiceForInterface(order, QStringLiteral("en6")), std::nullopt); // "(*)" has no number
    EXPECT_EQ(parseServiceForInterface(order, QStringLiteral("en8")),
              std::nullopt); // nothing after the number
    EXPECT_EQ(parseServiceForInterface(order, QStringLiteral("en9")), std::nullopt);
}

TEST(DnsServerParsing, ListsNoneAndGarbage) {
    // This sentence is the tool's way of saying that the list is empty, which is a valid answer.
    // Other text that is not a list of addresses throws, and so does no output at all, so a failed
    // read is not mistaken for having no servers.
    EXPECT_EQ(velyn::parseDnsServers(QStringLiteral("There aren't any DNS Servers set on Wi-Fi.\n")),
              QStringList());
    EXPECT_EQ(velyn::parseDnsServers(QStringLiteral("192.168.1.1\n2001:4860:4860::8888\n")),
              (QStringList{QStringLiteral("192.168.1.1"), QStringLiteral("2001:4860:4860::8888")}));
    for (const char* garbage : {"", "** Error: The parameters were not valid.", "\x01 %%% garbled"}) {
        EXPECT_THROW(velyn::parseDnsServers(QString::fromLatin1(garbage)), velyn::UnexpectedToolOutput)
            << garbage;
    }
}

TEST(MacOSDns, AddingToNoServersAndRestoringGivesEmpty) {
    FakeMac mac(machine());
    MacOS macOS(mac.tools(), QStringLiteral("9.9.9.9"));

    EXPECT_EQ(await(macOS.defaultServiceName()), std::optional<QString>(QStringLiteral("Wi-Fi")));
    await(macOS.updateDns(false));
    await(macOS.updateDns(true));

    // An empty list cannot be written as no arguments; networksetup takes the word Empty to clear
    // the servers.
    EXPECT_EQ(setDnsCalls(mac), (QList<QStringList>{{"-setdnsservers", "Wi-Fi", "9.9.9.9"},
                                                    {"-setdnsservers", "Wi-Fi", "Empty"}}));
    EXPECT_TRUE(mac.state()["dns"]["Wi-Fi"].empty());
}

TEST(MacOSDns, AddingKeepsTheOrderAndASecondAddChangesNothing) {
    FakeMac mac(machine({"192.168.1.1", "8.8.4.4"}));
    MacOS macOS(mac.tools(), QStringLiteral("9.9.9.9"));

    await(macOS.updateDns(false));
    EXPECT_EQ(setDnsCalls(mac),
              (QList<QStringList>{{"-setdnsservers", "Wi-Fi", "192.168.1.1", "8.8.4.4", "9.9.9.9"}}));

    await(macOS.updateDns(false));
    // The server is already in the list, so the second add reads it and writes nothing.
    EXPECT_EQ(setDnsCalls(mac).size(), 1);
    // The list read before the first add is what goes back, however often the add is asked for.
    await(macOS.updateDns(true));
    EXPECT_EQ(setDnsCalls(mac).last(), (QStringList{"-setdnsservers", "Wi-Fi", "192.168.1.1", "8.8.4.4"}));
    // Once put back there is nothing left to undo: a second restore changes nothing.
    await(macOS.updateDns(true));
    EXPECT_EQ(setDnsCalls(mac).size(), 2);
}

TEST(MacOSDns, NothingHappensWithoutADefaultServiceOrBeforeAnyRead) {
    FakeMac mac(machine({"192.168.1.1"}));
    MacOS macOS(mac.tools());

    await(macOS.updateDns(true));                                      // nothing saved yet
    mac.changeState([](Json& s) { s["defaultInterface"] = nullptr; }); // `route` fails
    await(macOS.updateDns(false));
    // With no default service there is no list to report, which is told apart from an empty one by
    // nullopt.
    EXPECT_EQ(await(macOS.systemDns()), std::nullopt);
    mac.changeState([](Json& s) { s["defaultInterface"] = "en9"; }); // no service on that interface
    await(macOS.updateDns(false));

    EXPECT_TRUE(setDnsCalls(mac).isEmpty());
    EXPECT_EQ(macOS.savedServers(), std::nullopt);
}

TEST(MacOSDns, ToolFailuresReachTheCallerAndChangeNothing) {
    FakeMac mac(machine({"192.168.1.1"}));
    // Uses the shorter time limit because one of the faults below makes a tool hang until it is
    // stopped.
    MacOS macOS(mac.tools(kHangLimit));

    mac.changeState([](Json& s) {
        s["faults"] = Json::array(
            {{{"command", {"networksetup", "-getdnsservers"}}, {"effect", "garble"}, {"times", 1}}});
    });
    EXPECT_THROW(await(macOS.updateDns(false)), velyn::UnexpectedToolOutput);
    // A list that could not be read is not kept as something to restore.
    EXPECT_EQ(macOS.savedServers(), std::nullopt);

    mac.changeState([](Json& s) {
        s["faults"] = Json::array(
            {{{"command", {"networksetup", "-setdnsservers"}}, {"effect", "admin"}, {"times", 1}}});
    });
    // The read works this time and the write is refused, so the caller sees the failure and the
    // machine keeps its old list.
    EXPECT_THROW(await(macOS.updateDns(false)), velyn::UnexpectedToolOutput);
    EXPECT_EQ(mac.state()["dns"]["Wi-Fi"], Json::array({"192.168.1.1"}));

    mac.changeState([](Json& s) {
        s["faults"] = Json::array(
            {{{"command", {"networksetup", "-getdnsservers"}}, {"effect", "hang"}, {"times", 1}}});
    });
    // A restore reads the current list before it writes, so a hanging read ends it with an error.
    EXPECT_THROW(await(macOS.updateDns(true)), velyn::ToolError);

    // With the tools behaving again, a restore finds the failed write left the list as it was: nothing to
    // put back, and nothing left to undo afterwards.
    const qsizetype writes = setDnsCalls(mac).size();
    await(macOS.updateDns(true));
    EXPECT_EQ(setDnsCalls(mac).size(), writes);
    EXPECT_EQ(mac.state()["dns"]["Wi-Fi"], Json::array({"192.168.1.1"}));
    // The list now differs from the one saved earlier. The restore above already dropped that one,
    // so this change has to survive the next restore.
    mac.changeState([](Json& s) { s["dns"]["Wi-Fi"] = Json::array({"192.168.1.1", "1.1.1.1"}); });
    await(macOS.updateDns(true));
    EXPECT_EQ(mac.state()["dns"]["Wi-Fi"], Json::array({"192.168.1.1", "1.1.1.1"}));
}

namespace {

// Qt also reports the current user's own rights, which for the owner repeat the owner bits. For a
// file with mode 0600 the mask removes ReadUser and WriteUser and leaves ReadOwner and WriteOwner
// to compare.
QFileDevice::Permissions permissionBits(const QString& path) {
    return QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

} // namespace

TEST(MacOSDns, ARunThatEndsWithoutRestoringHasItsServersPutBackByTheNextOne) {
    FakeMac mac(machine({"192.168.1.1", "8.8.4.4"}));
    QTemporaryDir home;
    const QString record = home.filePath(QStringLiteral("dns-undo.json"));
    {
        MacOS killed(mac.tools(), QStringLiteral("9.9.9.9"), record);
        await(killed.updateDns(false));
        // Written before the change, readable by the owner only.
        ASSERT_TRUE(QFile::exists(record));
        EXPECT_EQ(permissionBits(record), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Ends without its restore, as a killed process does.
    }
    ASSERT_EQ(mac.state()["dns"]["Wi-Fi"], Json::array({"192.168.1.1", "8.8.4.4", "9.9.9.9"}));

    // The next run's add finds the server in place and keeps the first run's list to put back.
    MacOS next(mac.tools(), QStringLiteral("9.9.9.9"), record);
    await(next.updateDns(false));
    await(next.updateDns(true));
    EXPECT_EQ(mac.state()["dns"]["Wi-Fi"], Json::array({"192.168.1.1", "8.8.4.4"}));
    EXPECT_FALSE(QFile::exists(record));

    // A start after a kill restores at once; later restores never bring the added server back.
    {
        MacOS killed(mac.tools(), QStringLiteral("9.9.9.9"), record);
        await(killed.updateDns(false));
    }
    MacOS restarted(mac.tools(), QStringLiteral("9.9.9.9"), record);
    // No add comes first here, so the list to put back can come from nowhere but the record.
    await(restarted.updateDns(true));
    EXPECT_EQ(mac.state()["dns"]["Wi-Fi"], Json::array({"192.168.1.1", "8.8.4.4"}));
    await(restarted.updateDns(true));
    EXPECT_EQ(mac.state()["dns"]["Wi-Fi"], Json::array({"192.168.1.1", "8.8.4.4"}));
}

TEST(MacOSDns, ARestoreLeavesServersTheUserSetSinceAndAnUnreadableRecord) {
    FakeMac mac(machine({"192.168.1.1"}));
    QTemporaryDir home;
    const QString record = home.filePath(QStringLiteral("dns-undo.json"));
    MacOS macOS(mac.tools(), QStringLiteral("9.9.9.9"), record);
    await(macOS.updateDns(false));
    mac.changeState([](Json& s) { s["dns"]["Wi-Fi"] = Json::array({"10.0.0.53"}); });
    await(macOS.updateDns(true));
    EXPECT_EQ(mac.state()["dns"]["Wi-Fi"], Json::array({"10.0.0.53"}));
    EXPECT_FALSE(QFile::exists(record));

    QFile garbage(record);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("{ not json");
    garbage.close();
    MacOS later(mac.tools(), QStringLiteral("9.9.9.9"), record);
    // A record that cannot be parsed counts as nothing to undo: the call neither throws nor
    // writes.
    await(later.updateDns(true));
    // The one write is the add at the start of the test, so neither restore set any servers.
    EXPECT_TRUE(setDnsCalls(mac).size() == 1) << "only the first add set servers";
}

/*
 * Tests how System checks and grants the rights of the core program and how it remembers the
 * device identifier. checkIsAdmin judges the output of stat; authorizeCore runs a script through
 * osascript if the rights are missing and does nothing if they are there. The fake machine keeps
 * owner, group and mode for a path, so a grant made by the script is seen by the next check. The
 * device is a stub that counts how often it is asked.
 */
#include "desktop/shell_quote.h"
#include "desktop/system.h"

#include "fake_mac.h"
#include "qt_print.h"
#include "support/async.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using velyn::AuthorizeCode;
using velyn::Json;
using velyn::System;
using velyn::test::await;
using velyn::test::FakeMac;
using velyn::test::kHangLimit;

namespace {

// Can fail in two ways, by throwing or by giving no GUID, and the count tells a cached answer from
// a fresh one.
class CountingDeviceInfo final : public velyn::DeviceInfo {
public:
    QCoro::Task<int> majorVersion() override { co_return 14; }
    QCoro::Task<std::optional<QString>> systemGuid() override {
        // Counted before the throw, so a failed request counts too.
        ++asked;
        if (fail)
            throw std::runtime_error("no device information");
        co_return std::optional<QString>(guid); // a copy: QCoro moves from a member given to co_return
    }
    int asked = 0;
    bool fail = false;
    std::optional<QString> guid;
};

// The mode is the text form that stat prints, such as -rwsr-x---, not an octal number.
Json machineWithCore(const QString& corePath, const char* owner, const char* group, const char* mode) {
    return {{"files", {{corePath.toStdString(), {{"owner", owner}, {"group", group}, {"mode", mode}}}}}};
}

} // namespace

TEST(CoreRights, StatOutputCheck) {
    struct Case {
        const char* output;
        bool admin;
    };
    // Owner root, group admin and the s in the owner's execute place are all needed, and dropping
    // one of them fails the check. The rights of others play no part, so -rwsr-x--- passes as well
    // as -rwsr-xr-x, and a line end does no harm.
    for (const Case& c : {Case{"root:admin -rwsr-xr-x\n", true}, Case{"root:admin -rwsr-x---", true},
                          Case{"root:wheel -rwsr-xr-x", false}, Case{"root:admin -rwxr-xr-x", false},
                          Case{"me:staff -rwsr-xr-x", false}, Case{"", false}}) {
        EXPECT_EQ(System::isRootAdminSetUid(QString::fromLatin1(c.output)), c.admin) << c.output;
    }
}

TEST(CoreRights, QuotingForShellAndScript) {
    // Nothing can be escaped inside single quotes, so an apostrophe closes them, adds \' and opens
    // them again: it's becomes 'it'\''s'.
    EXPECT_EQ(velyn::quoteShellWord(QStringLiteral("/a b/it's")), QStringLiteral("'/a b/it'\\''s'"));
    EXPECT_EQ(velyn::appleScriptStringLiteral(QStringLiteral("say \"hi\" \\ there")),
              QStringLiteral("\"say \\\"hi\\\" \\\\ there\""));
    // Quoted twice: the path for the shell, then the whole command for AppleScript. The owner is
    // changed first because chown can clear the set-uid bit that chmod 4750 sets.
    EXPECT_EQ(velyn::authorizeCoreScript(QStringLiteral("/Apps/Velyn/VelynCore")),
              QStringLiteral("do shell script \"chown root:admin '/Apps/Velyn/VelynCore'; chmod 4750 "
                             "'/Apps/Velyn/VelynCore'\" with administrator privileges"));
}

class CoreRightsWithTools : public ::testing::TestWithParam<const char*> {};

// The path reaches `stat` unchanged and the administrator's shell as one word: a real shell runs the
// command, and a path that escaped its quotes would run the marker command.
TEST_P(CoreRightsWithTools, CheckAndGrantForAwkwardPaths) {
    QTemporaryDir markerDir;
    const QString marker = markerDir.filePath(QStringLiteral("escaped"));
    // The parameters are fixed before the temporary folder exists, so the marker's path is filled
    // in here.
    const QString corePath = QString::fromUtf8(GetParam()).replace(QStringLiteral("MARKER"), marker);
    FakeMac mac(machineWithCore(corePath, "me", "staff", "-rwxr-xr-x"));
    CountingDeviceInfo device;
    System system(corePath, device, mac.tools());

    EXPECT_FALSE(await(system.checkIsAdmin()));
    EXPECT_EQ(await(system.authorizeCore()), AuthorizeCode::success);

    EXPECT_EQ(mac.callsOf(QStringLiteral("stat")).first(),
              (QStringList{"stat", "-f", "%Su:%Sg %Sp", corePath}));
    EXPECT_EQ(mac.callsOf(QStringLiteral("osascript")).first(),
              (QStringList{"osascript", "-e", velyn::authorizeCoreScript(corePath)}));
    EXPECT_EQ(mac.callsOf(QStringLiteral("chown")), (QList<QStringList>{{"chown", "root:admin", corePath}}));
    EXPECT_EQ(mac.callsOf(QStringLiteral("chmod")), (QList<QStringList>{{"chmod", "4750", corePath}}));
    EXPECT_FALSE(QFile::exists(marker));

    // The script changed the file's entry on the fake machine, so the same check now passes, and a
    // second request gives none without a prompt.
    EXPECT_TRUE(await(system.checkIsAdmin()));
    mac.clearCalls();
    EXPECT_EQ(await(system.authorizeCore()), AuthorizeCode::none);
    EXPECT_TRUE(mac.callsOf(QStringLiteral("osascript")).isEmpty());
}

// From plain to awkward: spaces, both kinds of quotes, a command in $( ), then backticks with a
// variable. The last path ends in real backslashes, before an n and before a double quote; it
// holds no line break.
INSTANTIATE_TEST_SUITE_P(Paths, CoreRightsWithTools,
                         ::testing::Values("/Applications/Velyn.app/Contents/MacOS/VelynCore",
                                           "/Users/Ann Lee/My Apps/Velyn Core",
                                           "/tmp/it's \"quoted\"/Velyn'Core",
                                           "/tmp/$(touch MARKER)/VelynCore",
                                           "/tmp/`touch MARKER`/$HOME/Core\\n\\\"x"));

TEST(CoreRights, RefusedPromptIsAnError) {
    const QString corePath = QStringLiteral("/opt/Velyn/VelynCore");
    FakeMac mac(machineWithCore(corePath, "me", "staff", "-rwxr-xr-x"));
    mac.changeState([](Json& s) { s["prompt"] = "cancel"; });
    CountingDeviceInfo device;
    System system(corePath, device, mac.tools());

    EXPECT_EQ(await(system.authorizeCore()), AuthorizeCode::error);
    // A refused prompt leaves the mode as it was: neither command of the script took effect.
    EXPECT_EQ(mac.state()["files"][corePath.toStdString()]["mode"], "-rwxr-xr-x");
}

TEST(CoreRights, HangingStatFailsTheCheck) {
    const QString corePath = QStringLiteral("/opt/Velyn/VelynCore");
    // The rights are in order here, so only the hang can spoil the check. It throws, because false
    // would read as missing rights and lead to a needless prompt.
    FakeMac mac(machineWithCore(corePath, "root", "admin", "-rwsr-x---"));
    mac.changeState([](Json& s) {
        s["faults"] = Json::array({{{"command", {"stat"}}, {"effect", "hang"}}});
    });
    CountingDeviceInfo device;
    System system(corePath, device, mac.tools(kHangLimit));
    EXPECT_THROW(await(system.checkIsAdmin()), velyn::ToolError);
}

TEST(DeviceIdentifier, CachedAfterSuccessAskedAgainAfterFailure) {
    CountingDeviceInfo device;
    System system(QString(), device);

    device.fail = true;
    // The device's exception does not get through; it becomes an empty result that is not
    // remembered.
    EXPECT_EQ(await(system.deviceIdentifier()), std::nullopt);
    device.fail = false;
    EXPECT_EQ(await(system.deviceIdentifier()), std::nullopt); // no GUID given: asked again next time
    device.guid = QStringLiteral("A1B2-C3");
    EXPECT_EQ(await(system.deviceIdentifier()), device.guid);
    EXPECT_EQ(await(system.deviceIdentifier()), device.guid);
    // Four calls above but three requests: the throw, the empty answer and the first GUID. The
    // fourth call was answered from the cache.
    EXPECT_EQ(device.asked, 3);
    EXPECT_EQ(await(system.version()), 14);
}

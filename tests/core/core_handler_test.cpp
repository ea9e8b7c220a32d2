/*
 * Checks the commands of CoreHandlerInterface without a running core: RecordingHandler stands in
 * for the transport, notes what is sent and answers with what the test has set. A table of
 * CommandCase rows drives four parameterised tests: a proper reply, no reply, no connection and a
 * reply of the wrong kind. Separate tests cover the text path of latency tests, getConfig, the
 * commands without an answer and the wording of the errors. The handler's fields must be set
 * before a command runs, since they are read during the call.
 */
#include "core_test_support.h"

#include "core/core_handler_interface.h"

#include <functional>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

// A transport that records what the operations send and answers from a table.
class RecordingHandler : public CoreHandlerInterface {
public:
    // The arguments of one invoke, kept so that a test can compare them with its table row.
    struct Sent {
        ActionMethod method;
        Json data;
        std::optional<std::chrono::milliseconds> timeout;
        CoreReplyKind expected;
    };

    // The second duration, 15s, is what the command test expects as the timeout of a latency test
    // that is given none of its own.
    RecordingHandler()
        : CoreHandlerInterface(Timings{20ms, 15s}) {}

    // Records first and then picks the outcome, so a call that fails still counts as sent. A
    // wrongReply wins over reply, and with neither set the call ends without a result. As this is
    // a coroutine, the throw surfaces where the task is awaited, not at the call.
    QCoro::Task<std::optional<ActionResult>> invoke(ActionMethod method, Json data,
                                                    std::optional<std::chrono::milliseconds> timeout,
                                                    CoreReplyKind expected) override {
        sent.append({method, data, timeout, expected});
        if (wrongReply)
            throw CoreWrongReplyError(method, expected, *wrongReply);
        if (!reply)
            co_return std::nullopt;
        co_return ActionResult{method, *reply, QStringLiteral("x"), code};
    }
    // Not a coroutine, so written is filled at the call itself. The text must be copied before it
    // is moved on to the base class, whose implementation ends in invoke above; one latency test
    // therefore leaves an entry in both written and sent.
    QCoro::Task<std::optional<ActionResult>> invokeWritten(ActionMethod method, std::string dataText,
                                                           std::optional<std::chrono::milliseconds> timeout,
                                                           CoreReplyKind expected) override {
        written.push_back(dataText);
        return CoreHandlerInterface::invokeWritten(method, std::move(dataText), timeout, expected);
    }
    // Ignores its time limit and answers at once, so the tests without a connection have nothing
    // to wait for.
    QCoro::Task<bool> waitForConnection(std::chrono::milliseconds) override { co_return connected; }
    bool isConnectedNow() const override { return connectedNow; }

    QList<Sent> sent;
    // An empty optional means that no reply came, which differs from a reply whose value is JSON
    // null.
    std::optional<Json> reply;
    // The data of a reply of the wrong kind: the transport fails the call with it.
    std::optional<Json> wrongReply;
    ResultType code = ResultType::success;
    bool connected = true;
    // Independent of connected: false keeps latency tests off the path that hands data over as
    // text, while commands can still go out.
    bool connectedNow = false;
    std::vector<std::string> written; // data handed over as text
};

Json text(const QString& value) {
    return value.toStdString();
}

// One operation, its result turned into JSON so that the table can hold them all.
struct CommandCase {
    // Also the suffix of the GoogleTest name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // The returned task may still use the handler, which therefore has to outlive it; the tests
    // await it while their local handler exists.
    std::function<QCoro::Task<Json>(CoreHandlerInterface&)> run;
    ActionMethod method;
    Json data;          // the "data" it sends
    CoreReplyKind kind; // what it accepts as a reply
    Json reply;         // a reply of that kind
    Json answered;      // its result with that reply
    // The wrong-reply test reads this too: a value equal to the method's noReplyText marks a
    // command that reports failures in its text.
    Json unanswered;    // its result without a reply
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

using Handler = CoreHandlerInterface;

// The adapters take their task by value so that the coroutine frame owns it; a reference would
// dangle if the wait outlasted the temporary passed in.
QCoro::Task<Json> flagOf(QCoro::Task<bool> task) {
    const bool value = co_await std::move(task);
    co_return Json(value);
}
QCoro::Task<Json> textOf(QCoro::Task<QString> task) {
    const QString value = co_await std::move(task);
    co_return text(value);
}
QCoro::Task<Json> utf8Of(QCoro::Task<std::string> task) {
    std::string value = co_await std::move(task);
    co_return Json(std::move(value));
}
// Records are compared through toJson, so a row can spell the expected record as JSON.
QCoro::Task<Json> delayOf(QCoro::Task<Delay> task) {
    const Delay value = co_await std::move(task);
    co_return toJson(value);
}
QCoro::Task<Json> proxiesOf(QCoro::Task<ProxiesData> task) {
    const ProxiesData value = co_await std::move(task);
    co_return toJson(value);
}

// Turns the text into a JSON value, while a bare literal in the table stays a JSON string. The
// getProxies reply is an object made this way; the getTraffic reply is a string that happens to
// contain JSON.
Json J(const char* text) {
    return Json::parse(text);
}

// Without a reply the boolean commands yield false. Five text commands yield their noReplyText,
// the latency tests a record with value 0, getProxies an empty set, and the remaining text
// commands an empty string.
std::vector<CommandCase> commandCases() {
    const QString noConfig = noReplyText(ActionMethod::validateConfig);
    return {
        {"init",
         [](Handler& h) {
             // The record is expected as a string, so key order and the absence of spaces are part
             // of the comparison.
             return flagOf(h.init(InitParams{"/home/v", 14}));
         },
         ActionMethod::initClash, R"({"home-dir":"/home/v","version":14})", CoreReplyKind::boolean, true,
         true, false},
        {"isInit", [](Handler& h) { return flagOf(h.isInit()); }, ActionMethod::getIsInit, nullptr,
         CoreReplyKind::boolean, true, true, false},
        {"forceGc", [](Handler& h) { return flagOf(h.forceGc()); }, ActionMethod::forceGc, nullptr,
         CoreReplyKind::boolean, true, true, false},
        {"validateConfig", [](Handler& h) { return textOf(h.validateConfig("/tmp/p.yaml")); },
         ActionMethod::validateConfig, "/tmp/p.yaml", CoreReplyKind::text, "bad", "bad", text(noConfig)},
        {"updateConfig", [](Handler& h) { return textOf(h.updateConfig(UpdateParams{})); },
         ActionMethod::updateConfig, dumpJson(toJson(UpdateParams{})).toStdString(), CoreReplyKind::text, "",
         "", text(noReplyText(ActionMethod::updateConfig))},
        {"getProxies", [](Handler& h) { return proxiesOf(h.getProxies()); }, ActionMethod::getProxies,
         nullptr, CoreReplyKind::object, J(R"({"proxies":{"a":{}},"all":["a"]})"),
         J(R"({"proxies":{"a":{}},"all":["a"]})"), J(R"({"proxies":{},"all":[]})")},
        {"changeProxy",
         [](Handler& h) {
             return textOf(h.changeProxy(ChangeProxyParams{"G", "N"}));
         },
         ActionMethod::changeProxy, R"({"group-name":"G","proxy-name":"N"})", CoreReplyKind::text, "", "",
         text(noReplyText(ActionMethod::changeProxy))},
        {"getTraffic", [](Handler& h) { return textOf(h.getTraffic(true)); }, ActionMethod::getTraffic, true,
         CoreReplyKind::text, R"({"up":1,"down":2})", R"({"up":1,"down":2})", ""},
        {"getTotalTraffic", [](Handler& h) { return textOf(h.getTotalTraffic(false)); },
         ActionMethod::getTotalTraffic, false, CoreReplyKind::text, "{}", "{}", ""},
        {"asyncTestDelay", [](Handler& h) { return textOf(h.asyncTestDelay("http://t/204", "HK 01")); },
         ActionMethod::asyncTestDelay, R"({"proxy-name":"HK 01","timeout":5000,"test-url":"http://t/204"})",
         CoreReplyKind::text, R"({"name":"HK 01","url":"http://t/204","value":80})",
         R"({"name":"HK 01","url":"http://t/204","value":80})",
         R"({"name":"HK 01","url":"http://t/204","value":0})"},
        {"testDelay", [](Handler& h) { return delayOf(h.testDelay("http://t/204", "HK 01")); },
         ActionMethod::asyncTestDelay, R"({"proxy-name":"HK 01","timeout":5000,"test-url":"http://t/204"})",
         CoreReplyKind::text, R"({"name":"HK 01","url":"http://t/204","value":80})",
         J(R"({"name":"HK 01","url":"http://t/204","value":80})"),
         J(R"({"name":"HK 01","url":"http://t/204","value":0})")},
        {"getConnections", [](Handler& h) { return utf8Of(h.getConnections()); },
         ActionMethod::getConnections, nullptr, CoreReplyKind::text, R"({"connections":[]})",
         R"({"connections":[]})", ""},
        {"closeConnections", [](Handler& h) { return flagOf(h.closeConnections()); },
         ActionMethod::closeConnections, nullptr, CoreReplyKind::boolean, true, true, false},
        {"resetConnections", [](Handler& h) { return flagOf(h.resetConnections()); },
         ActionMethod::resetConnections, nullptr, CoreReplyKind::boolean, true, true, false},
        {"closeConnection", [](Handler& h) { return flagOf(h.closeConnection("c1")); },
         ActionMethod::closeConnection, "c1", CoreReplyKind::boolean, true, true, false},
        {"getExternalProviders", [](Handler& h) { return textOf(h.getExternalProviders()); },
         ActionMethod::getExternalProviders, nullptr, CoreReplyKind::text, "[]", "[]", ""},
        {"getExternalProvider", [](Handler& h) { return textOf(h.getExternalProvider("p")); },
         ActionMethod::getExternalProvider, "p", CoreReplyKind::text, "{}", "{}", ""},
        {"updateGeoData",
         [](Handler& h) {
             // The expected text has geo-type before geo-name, so writing the keys in alphabetical
             // order would fail here.
             return textOf(h.updateGeoData(UpdateGeoDataParams{"GeoIp", "GEOIP.dat"}));
         },
         ActionMethod::updateGeoData, R"({"geo-type":"GeoIp","geo-name":"GEOIP.dat"})", CoreReplyKind::text,
         "", "", text(noReplyText(ActionMethod::updateGeoData))},
        {"startListener", [](Handler& h) { return flagOf(h.startListener()); }, ActionMethod::startListener,
         nullptr, CoreReplyKind::boolean, true, true, false},
        {"stopListener", [](Handler& h) { return flagOf(h.stopListener()); }, ActionMethod::stopListener,
         nullptr, CoreReplyKind::boolean, true, true, false},
        {"getMemory", [](Handler& h) { return textOf(h.getMemory()); }, ActionMethod::getMemory, nullptr,
         CoreReplyKind::text, "1024", "1024", ""},
        {"setupConfig",
         [](Handler& h) {
             // A single map entry keeps the expected text independent of the order in which a map
             // would be written.
             SetupParams params;
             params.selectedMap.insert("Proxy", "HK 01");
             params.testUrl = "http://t/204";
             return textOf(h.setupConfig(params));
         },
         ActionMethod::setupConfig, R"({"selected-map":{"Proxy":"HK 01"},"test-url":"http://t/204"})",
         CoreReplyKind::text, "boom", "boom", text(noReplyText(ActionMethod::setupConfig))},
        {"deleteFile", [](Handler& h) { return textOf(h.deleteFile("/tmp/x")); }, ActionMethod::deleteFile,
         "/tmp/x", CoreReplyKind::text, "", "", ""},
    };
}

class CoreHandlerCommandTest : public ::testing::TestWithParam<CommandCase> {};

// The plain round trip: the row's reply is set first, then the command runs and both its result
// and the one recorded request are compared.
TEST_P(CoreHandlerCommandTest, SendsItsDataAndReadsItsReply) {
    const CommandCase& c = GetParam();
    RecordingHandler handler;
    handler.reply = c.reply;
    EXPECT_EQ(await(c.run(handler)), c.answered);
    // Stops the test before sent[0] is read from an empty list, and also rules out a command that
    // sends twice.
    ASSERT_EQ(handler.sent.size(), 1);
    EXPECT_EQ(handler.sent[0].method, c.method);
    // Parameter records travel encoded twice: their compact JSON text is the value of "data".
    EXPECT_EQ(handler.sent[0].data, c.data);
    EXPECT_EQ(handler.sent[0].expected, c.kind);
    // Only the two latency rows, which share asyncTestDelay, carry a timeout: the 15s from the
    // constructor of RecordingHandler. The others pass none.
    EXPECT_EQ(handler.sent[0].timeout, c.method == ActionMethod::asyncTestDelay
                                           ? std::optional(std::chrono::milliseconds(15s))
                                           : std::nullopt);
}

// A latency test sent on an open connection hands its data over as text, written at once; it is, to the
// byte, what writing its value would give, whatever the names hold.
TEST(CoreHandlerDelayTest, WritesItsDataAsItsValueWouldBeWritten) {
    // Quotes and backslashes are escaped twice on the way: a quote is \" in the record's text and
    // \\\" once that text is itself written as a JSON string.
    const QString url = QStringLiteral("http://t/204?q=\"a\"&b=\\");
    // A plain name, one with quotes, a backslash and control characters, and one beyond ASCII,
    // whose U+1F680 is a surrogate pair in a QString.
    for (const QString& name : {QStringLiteral("HK 01"), QStringLiteral("a \"quoted\" \\ name\n\t\x01\x1f\x7f"),
                                QString::fromUtf8("\u00fc \u65e5\u672c \U0001F680 /")}) {
        RecordingHandler handler;
        handler.connectedNow = true;
        handler.reply = R"({"name":"x","url":"u","value":80})";
        EXPECT_EQ(await(handler.testDelay(url, name, 2s)).value, 80);
        Json test = Json::object();
        test["proxy-name"] = name.toStdString();
        // The timeout inside the data is this constant, 5000 in the table's rows, and does not
        // follow the 2s given to testDelay.
        test["timeout"] = CoreHandlerInterface::delayTestCoreTimeoutMillis;
        test["test-url"] = url.toStdString();
        // The first encoding: the record becomes text held as a JSON string. Dumping data again
        // below gives the second, which written must match byte for byte, while sent holds the
        // value decoded once.
        const Json data = dumpJsonUtf8(test);
        ASSERT_EQ(handler.written.size(), 1u);
        EXPECT_EQ(handler.written[0], dumpJsonUtf8(data)) << name.toStdString();
        ASSERT_EQ(handler.sent.size(), 1);
        EXPECT_EQ(handler.sent[0].data, data);
        // A timeout given by the caller takes the place of the 15s default.
        EXPECT_EQ(handler.sent[0].timeout, std::optional(std::chrono::milliseconds(2s)));
    }
}

// No reply is set, so the request goes out and invoke ends with an empty optional; the command has
// to turn that into its neutral value.
TEST_P(CoreHandlerCommandTest, YieldsItsNeutralValueWithoutAReply) {
    const CommandCase& c = GetParam();
    RecordingHandler handler;
    EXPECT_EQ(await(c.run(handler)), c.unanswered);
}

TEST_P(CoreHandlerCommandTest, SendsNothingWithoutAConnection) {
    const CommandCase& c = GetParam();
    RecordingHandler handler;
    handler.connected = false;
    // Set although it should go unused: a request that slipped through would yield the row's
    // answered value. Where that equals the unanswered one, as for deleteFile, the check that sent
    // is empty decides.
    handler.reply = c.reply;
    // Has to exist before the command runs, or the error it logs would be missed.
    LogCapture log;
    EXPECT_EQ(await(c.run(handler)), c.unanswered);
    EXPECT_TRUE(handler.sent.isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("Invoke pre %1 timeout").arg(enumQName(c.method)), LogLevel::error), 1)
        << log.dump().toStdString();
}

TEST_P(CoreHandlerCommandTest, AWrongReplyFailsItWithTheErrorThatNamesTheCommand) {
    const CommandCase& c = GetParam();
    RecordingHandler handler;
    // The rows expect a boolean, a text or an object, so an array is the wrong kind for each of
    // them.
    handler.wrongReply = Json::array();
    const std::string expected = CoreWrongReplyError(c.method, c.kind, Json::array()).what();
    // A command that reports its outcome as text reports this failure in it; the others fail with the error.
    const bool reportsAsText = c.unanswered == text(noReplyText(c.method));
    // For example, validateConfig returns the error's message as its result, whereas getMemory,
    // whose neutral value is an empty string, throws.
    if (reportsAsText) {
        EXPECT_EQ(await(c.run(handler)), Json(expected));
        return;
    }
    try {
        const Json result = await(c.run(handler));
        // Reached only when nothing was thrown; an exception of another type passes the handler
        // below and GoogleTest reports it as a failure.
        ADD_FAILURE() << "yielded " << result.dump();
    } catch (const CoreWrongReplyError& error) {
        EXPECT_EQ(error.what(), expected);
        EXPECT_EQ(error.method(), c.method);
    }
}

// The lambda names each instance after its row, such as "init", instead of numbering it. The table
// is built before the tests run, so it cannot depend on anything they set up.
INSTANTIATE_TEST_SUITE_P(Commands, CoreHandlerCommandTest, ::testing::ValuesIn(commandCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CoreHandlerTest, GetConfigTellsSuccessAndErrorAndThrowsWithoutAReply) {
    RecordingHandler handler;
    handler.reply = J(R"({"proxies":[]})");
    const Result<Json> ok = await(handler.getConfig("/p/1.yaml"));
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.data, J(R"({"proxies":[]})"));
    EXPECT_EQ(handler.sent[0].data, Json("/p/1.yaml"));
    // Any kind is accepted because this command answers with an object on success and a text on
    // failure, as the next step shows.
    EXPECT_EQ(handler.sent[0].expected, CoreReplyKind::any);

    handler.reply = "yaml: line 3: bad indentation";
    // The result code, not the kind of the data, makes this a failure; the text then moves into
    // message.
    handler.code = ResultType::error;
    const Result<Json> failed = await(handler.getConfig("/p/1.yaml"));
    EXPECT_FALSE(failed.isSuccess());
    EXPECT_EQ(failed.message, "yaml: line 3: bad indentation");

    // With the reply gone there is no neutral value to fall back on, so getConfig throws, unlike
    // the commands in the table.
    handler.reply.reset();
    EXPECT_THROW(await(handler.getConfig("/p/1.yaml")), CoreNoReplyError);
}

// Nothing is awaited here. The three requests are in sent straight away because RecordingHandler
// completes without suspending.
TEST(CoreHandlerTest, CommandsWithoutAnAnswerReturnAtOnce) {
    RecordingHandler handler;
    handler.reply = true;
    handler.resetTraffic();
    handler.startLog();
    handler.stopLog();
    ASSERT_EQ(handler.sent.size(), 3);
    EXPECT_EQ(handler.sent[0].method, ActionMethod::resetTraffic);
    EXPECT_EQ(handler.sent[1].method, ActionMethod::startLog);
    EXPECT_EQ(handler.sent[2].method, ActionMethod::stopLog);
    for (const auto& sent : handler.sent)
        EXPECT_EQ(sent.data, Json());
}

TEST(CoreHandlerTest, AWrongReplyErrorNamesTheCommandWhatCameAndWhatWasExpected) {
    struct Case {
        ActionMethod method;
        CoreReplyKind expected;
        Json received;
        const char* text;
    };
    // Covers each received type with its article: 42 and 0.5 are both "a number", and null stands
    // without one.
    const std::vector<Case> cases{
        {ActionMethod::initClash, CoreReplyKind::boolean, Json::object(),
         "the core answered initClash with an object where a boolean was expected"},
        {ActionMethod::getMemory, CoreReplyKind::text, 42,
         "the core answered getMemory with a number where a string was expected"},
        {ActionMethod::getTraffic, CoreReplyKind::text, 0.5,
         "the core answered getTraffic with a number where a string was expected"},
        {ActionMethod::getProxies, CoreReplyKind::object, Json::array(),
         "the core answered getProxies with an array where an object was expected"},
        {ActionMethod::getIsInit, CoreReplyKind::boolean, nullptr,
         "the core answered getIsInit with null where a boolean was expected"},
        {ActionMethod::setupConfig, CoreReplyKind::text, true,
         "the core answered setupConfig with a boolean where a string was expected"},
    };
    for (const Case& c : cases) {
        const CoreWrongReplyError error(c.method, c.expected, c.received);
        EXPECT_STREQ(error.what(), c.text);
        EXPECT_EQ(error.method(), c.method);
    }
}

TEST(CoreHandlerTest, ANoReplyTextNamesTheCommand) {
    EXPECT_TRUE(noReplyText(ActionMethod::setupConfig).contains("setupConfig"));
    // Both temporaries live until the comparison is done, so the character pointers taken from
    // them stay valid.
    EXPECT_STREQ(CoreNoReplyError(ActionMethod::getConfig).what(),
                 noReplyText(ActionMethod::getConfig).toStdString().c_str());
}

} // namespace
} // namespace velyn::test

/*
 * Checks the value types behind logs, traffic, connections, proxy groups, address lookups, scripts
 * and form fields. Values are built by hand or from JSON, then the record, its JSON or its display
 * text is compared with a literal. Helpers such as tracker and group fill in the fields a case
 * does not care about, and filtered lists are reduced to one joined string so that content and
 * order are checked together. Time is pinned with a ManualClock where logs stamp themselves, and
 * coroutine results are fetched with test::await.
 */
#include "common/extensions.h"
#include "common/clock.h"
#include "models/log.h"
#include "models/proxy_group.h"
#include "models/tracker_info.h"
#include "models/traffic.h"
#include "models/values.h"
#include "record_checks.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/async.h"

namespace velyn {
namespace {

using test::ReadFailure;
using Kind = JsonReadError::Kind;

// 2024-03-05 09:07:02 local time.
ManualClock localClock() {
    // Multiplying by 1000 turns milliseconds into microseconds. The 250 ms part does not show in
    // the log times, which stop at seconds.
    return ManualClock(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2, 250)).toMSecsSinceEpoch() * 1000);
}

TEST(Logs, CoreLinesAreStampedWhenReceived) {
    const ManualClock clock = localClock();
    const ScopedClock scoped(clock);
    // The dateTime in the input is ignored: the reader stamps the line with the current clock, so
    // a log read back later takes a new time.
    const Log warning =
        fromJson<Log>(Json::parse(R"({"LogLevel":"warning","Payload":"x","dateTime":"2001-01-01"})"));
    EXPECT_EQ(warning, (Log{LogLevel::warning, QStringLiteral("x"), QStringLiteral("2024-03-05 09:07:02")}));
    // An empty object still gives a full log: level info, empty payload and the stamped time. A
    // null level also reads as info, while an unknown one is an error.
    EXPECT_EQ(fromJson<Log>(Json::object()),
              (Log{LogLevel::info, QString(), QStringLiteral("2024-03-05 09:07:02")}));
    EXPECT_EQ(fromJson<Log>(Json::parse(R"({"LogLevel":null,"Payload":null})")).logLevel, LogLevel::info);
    EXPECT_EQ(Log::app(QStringLiteral("hello")),
              (Log{LogLevel::info, QStringLiteral("hello"), QStringLiteral("2024-03-05 09:07:02")}));

    EXPECT_EQ(test::readFailureOf<Log>(R"({"LogLevel":"fatal"})"),
              (ReadFailure{Kind::UnknownName, "LogLevel"}));
    EXPECT_EQ(test::readFailureOf<Log>(R"({"Payload":3})"), (ReadFailure{Kind::WrongType, "Payload"}));
    EXPECT_EQ(test::readFailureOf<Log>(R"("line")"), (ReadFailure{Kind::WrongType, ""}));
    EXPECT_EQ(toJsonText(warning),
              QStringLiteral(R"({"LogLevel":"warning","Payload":"x","dateTime":"2024-03-05 09:07:02"})"));
}

// toText leaves a line break in the payload as it is, so one log can fill several lines of the
// joined text.
TEST(Logs, TextFormIsTheExportLineFormat) {
    const QList<Log> logs{
        {LogLevel::info, QStringLiteral("first"), QStringLiteral("2024-03-05 09:07:02")},
        {LogLevel::error, QStringLiteral("two\nlines"), QStringLiteral("2024-03-05 09:07:03")}};
    QStringList lines;
    for (const auto& log : logs)
        lines << toText(log);
    EXPECT_EQ(
        lines.join(QLatin1Char('\n')),
        QStringLiteral("Log(logLevel: LogLevel.info, payload: first, dateTime: 2024-03-05 09:07:02)\n"
                       "Log(logLevel: LogLevel.error, payload: two\nlines, dateTime: 2024-03-05 09:07:03)"));
}

TEST(Logs, Filter) {
    const auto log = [](LogLevel level, const char* payload) {
        return Log{level, QString::fromUtf8(payload), {}};
    };
    const QList<Log> logs{log(LogLevel::info, "started"), log(LogLevel::error, "Info missing"),
                          log(LogLevel::warning, "slow"), log(LogLevel::debug, "information")};
    // Runs the filter through LogsState::list() and joins the payloads, so one string shows which
    // logs passed and in what order; an empty string means none did.
    const auto payloads = [&](QList<QString> keywords, const char* query) {
        QStringList shown;
        for (const auto& line : LogsState{logs, keywords, QString::fromUtf8(query), true}.list())
            shown << line.payload;
        return shown.join(QLatin1Char('|'));
    };
    EXPECT_EQ(payloads({}, ""), QStringLiteral("started|Info missing|slow|information"));
    // All keywords must match at once, and a log has a single level, so info and error together
    // select nothing.
    EXPECT_EQ(payloads({QStringLiteral("info"), QStringLiteral("error")}, ""), QString());
    EXPECT_EQ(payloads({QStringLiteral("error")}, ""), QStringLiteral("Info missing"));
    // The query ignores case and looks at both level and payload: started passes through its level
    // info, the other two through their payloads. Part of a level name is enough, as warn finds
    // the warning log.
    EXPECT_EQ(payloads({}, "INFO"), QStringLiteral("started|Info missing|information"));
    EXPECT_EQ(payloads({}, "warn"), QStringLiteral("slow"));
    EXPECT_EQ(payloads({}, "slow "), QString()); // the query is not trimmed
}

TEST(Traffic, Texts) {
    // Speed and desc keep at most one decimal and drop a zero one, while the tray rounds the raw
    // value to a whole number: 1048051 / 1024 is about 1023.49, shown as 1023.5KB but as 1023 KB
    // in the tray. TB is the largest unit reached, so 2^50 bytes read 1024TB.
    const struct {
        qint64 up, down;
        const char* speed;
        const char* tray;
        const char* desc;
    } cases[] = {
        {1843, 1048576, "↑ 1.8KB/s   ↓ 1MB/s", "2 KB/s \n 1 MB/s", "1.8KB ↑ 1MB ↓"},
        {0, 1023, "↑ 0B/s   ↓ 1023B/s", "0 B/s \n 1023 B/s", "0B ↑ 1023B ↓"},
        {1536, 1125899906842624, "↑ 1.5KB/s   ↓ 1024TB/s", "2 KB/s \n 1024 TB/s", "1.5KB ↑ 1024TB ↓"},
        {1048051, 10 * 1024, "↑ 1023.5KB/s   ↓ 10KB/s", "1023 KB/s \n 10 KB/s", "1023.5KB ↑ 10KB ↓"},
    };
    for (const auto& c : cases) {
        const Traffic traffic{c.up, c.down};
        EXPECT_EQ(traffic.speedText(), QString::fromUtf8(c.speed));
        EXPECT_EQ(traffic.trayTitle(), QString::fromUtf8(c.tray));
        EXPECT_EQ(traffic.desc(), QString::fromUtf8(c.desc));
        EXPECT_EQ(traffic.speed(), c.up + c.down);
    }
    // The unit is chosen before rounding: 1023.96 KB is below 1 MB, so it stays in KB and rounds
    // to 1024.
    EXPECT_EQ(show(traffic(1023.96 * 1024)), QStringLiteral("1024KB"));
}

TEST(Traffic, Json) {
    test::expectEmptyObjectReadsDefault<Traffic>();
    // Fractions are cut, 12.5 to 12. The other number is 2^53 + 1, which a double cannot hold, so
    // integers must not pass through one.
    EXPECT_EQ(fromJson<Traffic>(Json::parse(R"({"up":12.5,"down":9007199254740993})")),
              (Traffic{12, 9007199254740993}));
    EXPECT_EQ(toJsonText(Traffic{1, 2}), QStringLiteral(R"({"up":1,"down":2})"));
    test::expectRoundTrip(Traffic{9007199254740993, 0});
}

TrackerInfo tracker(const char* network, const char* host, const char* ip, const char* process,
                    QList<QString> chains, qint64 uid = 0) {
    TrackerInfo info;
    info.id = QStringLiteral("c1");
    info.metadata.network = QString::fromUtf8(network);
    info.metadata.host = QString::fromUtf8(host);
    info.metadata.destinationIP = QString::fromUtf8(ip);
    info.metadata.destinationPort = QStringLiteral("443");
    info.metadata.process = QString::fromUtf8(process);
    info.metadata.uid = uid;
    info.chains = std::move(chains);
    return info;
}

TEST(TrackerInfos, ReadAndWrite) {
    test::expectEmptyObjectReadsDefault<Metadata>();
    // The start time has microseconds and the counters have fractions, so this input shows what
    // reading and writing give up: upload 10.9 becomes 10 and the time keeps its milliseconds.
    const auto info = fromJson<TrackerInfo>(Json::parse(
        R"({"id":"c1","upload":10.9,"download":9007199254740993,"start":"2024-03-05T01:07:02.123456Z",)"
        R"("metadata":{"network":"tcp","dnsMode":"fake-ip","destinationGeoIP":["US"],"uid":501},)"
        R"("chains":["DIRECT"],"rule":"MATCH","rulePayload":"","downloadSpeed":3.5})"));
    EXPECT_EQ(info.upload, 10);
    EXPECT_EQ(info.download, 9007199254740993);
    EXPECT_EQ(info.start.timeSpec(), Qt::UTC);
    EXPECT_EQ(info.metadata.dnsMode, DnsMode::fakeIp);
    EXPECT_EQ(info.downloadSpeed, 3);
    EXPECT_EQ(info.uploadSpeed, std::nullopt);
    test::expectRoundTrip(info);
    EXPECT_EQ(test::keysOf(toJson(info)),
              QStringLiteral("id,upload,download,start,metadata,chains,rule,rulePayload,"
                             "downloadSpeed,uploadSpeed"));
    EXPECT_EQ(toJson(info)["start"], "2024-03-05T01:07:02.123Z");
    // upload and download are absent here too, yet the error names rulePayload: the counters may
    // be left out.
    EXPECT_EQ(test::readFailureOf<TrackerInfo>(
                  R"({"id":"c1","start":"2024-03-05T01:07:02Z","metadata":{},"chains":[],"rule":"r"})"),
              (ReadFailure{Kind::MissingRequired, "rulePayload"}));
    EXPECT_EQ(test::readFailureOf<Metadata>(R"({"dnsMode":"fakeIp"})"),
              (ReadFailure{Kind::UnknownName, "dnsMode"}));
}

TEST(TrackerInfos, Texts) {
    EXPECT_EQ(tracker("tcp", "", "1.2.3.4", "", {}).desc(), QStringLiteral("tcp://1.2.3.4:443"));
    EXPECT_EQ(tracker("udp", "a.com", "1.2.3.4", "", {}).desc(), QStringLiteral("udp://a.com/1.2.3.4:443"));
    // The process name is trimmed and the uid follows in brackets, where uid 0 adds nothing. With
    // neither, the text is empty.
    EXPECT_EQ(tracker("tcp", "", "", "", {}, 501).progressText(), QStringLiteral("(501)"));
    EXPECT_EQ(tracker("tcp", "", "", "", {}, 0).progressText(), QString());
    EXPECT_EQ(tracker("tcp", "", "", " curl ", {}, 0).progressText(), QStringLiteral("curl"));
    EXPECT_EQ(tracker("tcp", "", "", "curl", {}, 501).progressText(), QStringLiteral("curl(501)"));
}

TEST(TrackerInfos, Filter) {
    const QList<TrackerInfo> infos{
        tracker("tcp", "api.example.com", "1.2.3.4", "Safari",
                {QStringLiteral("Proxy"), QStringLiteral("HK 01")}),
        tracker("udp", "", "10.0.0.8", "curl", {QStringLiteral("DIRECT")}),
        tracker("tcp", "cdn.other.net", "5.6.7.8", "Safari",
                {QStringLiteral("Proxy"), QStringLiteral("JP 02")}),
    };
    // Names the surviving trackers by destination address, because tracker() gives all of them the
    // same id.
    const auto ids = [&](QList<QString> keywords, const char* query) {
        QStringList shown;
        for (const auto& info : TrackerInfosState{infos, keywords, QString::fromUtf8(query), true}.list())
            shown << info.metadata.destinationIP;
        return shown.join(QLatin1Char('|'));
    };
    EXPECT_EQ(ids({}, ""), QStringLiteral("1.2.3.4|10.0.0.8|5.6.7.8"));
    EXPECT_EQ(ids({}, "  "), QStringLiteral("1.2.3.4|10.0.0.8|5.6.7.8")); // a blank query asks nothing
    // Keywords match the process or an entry of the chain, with case, and all of them must match:
    // Safari leaves two trackers and JP 02 narrows them to one.
    EXPECT_EQ(ids({QStringLiteral("Safari")}, ""), QStringLiteral("1.2.3.4|5.6.7.8"));
    EXPECT_EQ(ids({QStringLiteral("Safari"), QStringLiteral("JP 02")}, ""), QStringLiteral("5.6.7.8"));
    EXPECT_EQ(ids({QStringLiteral("safari")}, ""), QString());
    // The query ignores case and is tried on network, host, address, process and chains. The chain
    // Proxy, HK 01 becomes ProxyHK 01, which is why proxyhk finds it although neither entry
    // contains that text.
    EXPECT_EQ(ids({}, "UDP"), QStringLiteral("10.0.0.8"));
    EXPECT_EQ(ids({}, "EXAMPLE "), QStringLiteral("1.2.3.4")); // trimmed for hosts
    EXPECT_EQ(ids({}, "proxyhk"), QStringLiteral("1.2.3.4"));  // chains joined without separator
    EXPECT_EQ(ids({}, "curl "), QStringLiteral("10.0.0.8"));   // trimmed for processes
    EXPECT_EQ(ids({}, "10.0.0"), QStringLiteral("10.0.0.8"));
    EXPECT_EQ(ids({}, "10.0.0.8 "), QString()); // never by address with a blank
}

// Builds a group named G whose members are ss proxies without a selection of their own; now stays
// unset unless passed.
Group group(GroupType type, QList<const char*> members, std::optional<QString> now = {}) {
    Group g;
    g.type = type;
    g.name = QStringLiteral("G");
    for (const char* member : members)
        g.all.append(Proxy{QString::fromUtf8(member), QStringLiteral("ss"), {}});
    g.now = std::move(now);
    return g;
}

TEST(Groups, CurrentSelectedName) {
    // given comes first for Selector and LoadBalance, now comes first for URLTest and Fallback,
    // and an empty first choice falls back to the other. In the groups of three or more, a result
    // that is empty or among the first two members gives way to the third: Fallback with now ad1
    // and given n4 yields n3, not n4. The groups of two keep their result.
    const struct {
        Group group;
        const char* given;
        const char* expected;
    } cases[] = {
        {group(GroupType::Selector, {"ad1", "ad2", "n3", "n4"}, QStringLiteral("ad1")), "", "n3"},
        {group(GroupType::Selector, {"ad1", "ad2", "n3", "n4"}, QStringLiteral("n3")), "n4", "n4"},
        {group(GroupType::Selector, {"ad1", "ad2", "n3", "n4"}), "ad2", "n3"},
        {group(GroupType::Selector, {"ad1", "ad2", "n3"}), "", "n3"},
        {group(GroupType::Selector, {"a", "b"}), "", ""},
        {group(GroupType::Selector, {"a", "b"}, QStringLiteral("a")), "", "a"},
        {group(GroupType::URLTest, {"a", "b"}, QStringLiteral("")), "b", "b"},
        {group(GroupType::URLTest, {"ad1", "ad2", "n3", "n4"}, QStringLiteral("n4")), "n3", "n4"},
        {group(GroupType::Fallback, {"ad1", "ad2", "n3", "n4"}, QStringLiteral("ad1")), "n4", "n3"},
        {group(GroupType::LoadBalance, {"ad1", "ad2", "n3", "n4"}, QStringLiteral("n4")), "n3", "n3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.group.getCurrentSelectedName(QString::fromUtf8(c.given)), QString::fromUtf8(c.expected))
            << toText(c.group).toStdString() << " given " << c.given;
}

TEST(Groups, ReadAndWrite) {
    // type and name are enough. hidden stays unset rather than false, so a caller can tell that it
    // was not given.
    const auto read = fromJson<Group>(Json::parse(R"({"type":"URLTest","name":"Auto"})"));
    EXPECT_TRUE(read.all.isEmpty());
    EXPECT_EQ(read.icon, QString());
    EXPECT_EQ(read.hidden, std::nullopt);
    Group full = group(GroupType::Relay, {"a", "b"}, QStringLiteral("a"));
    full.hidden = false;
    full.testUrl = QStringLiteral("https://t");
    EXPECT_EQ(
        toJsonText(full),
        QStringLiteral(
            R"({"type":"Relay","all":[{"name":"a","type":"ss","now":null},{"name":"b","type":"ss","now":null}],)"
            R"("now":"a","hidden":false,"testUrl":"https://t","icon":"","name":"G"})"));
    test::expectRoundTrip(full);
    EXPECT_EQ(test::readFailureOf<Group>(R"({"name":"x"})"), (ReadFailure{Kind::MissingRequired, "type"}));
    EXPECT_EQ(test::readFailureOf<Group>(R"({"type":"Selector"})"),
              (ReadFailure{Kind::MissingRequired, "name"}));
    EXPECT_EQ(test::readFailureOf<Group>(R"({"type":"select","name":"x"})"),
              (ReadFailure{Kind::UnknownName, "type"}));
    EXPECT_EQ(test::readFailureOf<Group>(R"({"type":"Selector","name":"x","all":[{"name":"a"}]})"),
              (ReadFailure{Kind::MissingRequired, "all[0].type"}));

    const QList<Group> groups{group(GroupType::Selector, {}),
                              with(group(GroupType::Relay, {}), &Group::name, QStringLiteral("R"))};
    // The two groups differ in name and type, so the type found shows that the lookup went by
    // name. An unknown name gives an unset result.
    EXPECT_EQ(getGroup(groups, QStringLiteral("R"))->type, GroupType::Relay);
    EXPECT_EQ(getGroup(groups, QStringLiteral("X")), std::nullopt);
}

TEST(IpInfos, LookupReplies) {
    using Factory = IpInfo (*)(const Json&);
    // The factories differ in the keys they read: the country is under country_code, cc,
    // countryCode or country, and fromLookup5Json takes the address from query instead of ip.
    const struct {
        Factory factory;
        const char* reply;
    } cases[] = {
        {&IpInfo::fromLookup1Json, R"({"ip":"1.2.3.4","country_code":"US"})"},
        {&IpInfo::fromLookup2Json, R"({"ip":"1.2.3.4","cc":"US"})"},
        {&IpInfo::fromLookup3Json, R"({"ip":"1.2.3.4","country_code":"US"})"},
        {&IpInfo::fromLookup4Json, R"({"ip":"1.2.3.4","cc":"US"})"},
        {&IpInfo::fromLookup5Json, R"({"query":"1.2.3.4","countryCode":"US"})"},
        {&IpInfo::fromLookup6Json, R"({"ip":"1.2.3.4","country_code":"US"})"},
        {&IpInfo::fromLookup7Json, R"({"ip":"1.2.3.4","country":"US"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.factory(Json::parse(c.reply)), (IpInfo{QStringLiteral("1.2.3.4"), QStringLiteral("US")}))
            << c.reply;
        // The bad replies lack the country, hold a number as address, or are no object at all.
        // Both address keys carry the number so that the same reply suits the fifth factory too.
        for (const char* bad : {R"({"ip":"1.2.3.4"})", R"({"ip":1234,"query":1234})", "[]", "null"}) {
            try {
                c.factory(Json::parse(bad));
                ADD_FAILURE() << "no failure for " << bad;
            } catch (const IpInfoFormatError& error) {
                EXPECT_STREQ(error.what(), "invalid json");
            }
        }
    }
}

TEST(Results, FactoriesAndTextForm) {
    const auto ok = Result<IpInfo>::success(IpInfo{QStringLiteral("1.2.3.4"), QStringLiteral("US")});
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.message, QString());
    EXPECT_EQ(toText(ok), QStringLiteral("Result<IpInfo>(data: IpInfo(ip: 1.2.3.4, countryCode: US), "
                                         "type: ResultType.success, message: )"));
    const auto failed = Result<QString>::error(QStringLiteral("boom"));
    EXPECT_EQ(failed.data, std::nullopt);
    EXPECT_EQ(failed.type, ResultType::error);
    // The text names the type parameter, and QString appears there as String.
    EXPECT_EQ(toText(failed),
              QStringLiteral("Result<String>(data: null, type: ResultType.error, message: boom)"));
    EXPECT_NE(failed, Result<QString>::error(QStringLiteral("other")));
}

TEST(Scripts, JsonLookupAndContent) {
    const Script script{7421806616956936193, QStringLiteral("mine"),
                        QDateTime(QDate(2024, 3, 5), QTime(1, 7, 2), Qt::UTC)};
    EXPECT_EQ(
        toJsonText(script),
        QStringLiteral(
            R"({"id":7421806616956936193,"label":"mine","lastUpdateTime":"2024-03-05T01:07:02.000Z"})"));
    const QList<Script> scripts{script, with(script, &Script::id, qint64(2))};
    EXPECT_EQ(getScript(scripts, 2)->id, 2);
    EXPECT_EQ(getScript(scripts, std::nullopt), std::nullopt);
    EXPECT_EQ(getScript(scripts, 3), std::nullopt);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("1.js"));
    // This must run before the file is created: a missing file gives an unset result, not an
    // exception.
    EXPECT_EQ(test::await(scriptContent(path)), std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("const main = (config) => config; // 配置\n");
    // Closing flushes the written bytes, so the read below sees all of them.
    file.close();
    EXPECT_EQ(test::await(scriptContent(path)), QStringLiteral("const main = (config) => config; // 配置\n"));
    // A folder is there but cannot be read as a script. (The failure is caught inside a coroutine: the
    // blocking wait of the test support does not hand exceptions over.)
    const auto failureOf = [](QString path) -> QCoro::Task<QString> {
        // path is taken by value, so the coroutine keeps its own copy while it waits.
        try {
            co_await scriptContent(path);
        } catch (const std::runtime_error& error) {
            co_return QString::fromUtf8(error.what());
        }
        co_return QString();
    };
    EXPECT_TRUE(test::await(failureOf(dir.path())).startsWith(QStringLiteral("Cannot read the script")));
}

TEST(FileInfos, Desc) {
    const FileInfo info{1536 * 1024, QDateTime(QDate(2024, 3, 5), QTime(9, 0))};
    // The formatter for the age is passed in, so the expected text does not depend on the current
    // time.
    EXPECT_EQ(info.desc([](const QDateTime&) { return QStringLiteral("3 days ago"); }),
              QStringLiteral("1.5MB  ·  3 days ago"));
}

TEST(Fields, CompareTheirValidator) {
    const Operation<std::optional<QString>(const QString&)> notEmpty(
        [](const QString& text) -> std::optional<QString> {
            if (text.isEmpty())
                return QStringLiteral("required");
            return std::nullopt;
        });
    // The validator takes part in equality: a field with a copy of notEmpty is equal to this one,
    // and a field with an empty Operation is not.
    const Field field{QStringLiteral("Host"), QString(), notEmpty};
    EXPECT_EQ(field, (Field{QStringLiteral("Host"), QString(), notEmpty}));
    EXPECT_NE(field, (Field{QStringLiteral("Host"), QString(), {}}));
    EXPECT_EQ(field.validator(QString()), QStringLiteral("required"));
}

} // namespace
} // namespace velyn

/*
 * Holds the ways of reading a connection list reply to one reference: parse the whole text, then
 * read its connections member with fromJson. decodeConnections is awaited and has to match that
 * reference in records and in errors, for short and long texts alike. Beneath it,
 * readConnectionListDirectly may decline a text by returning no value, and
 * readConnectionListReusing also takes the memo of an earlier reading and counts the entries it
 * had to read. Results are compared as an Outcome, which carries a list or an error, and lists are
 * compared both by equality and by their text form.
 */
#include "common/json_decode.h"
#include "core/connection_list_reader.h"
#include "core/core_controller.h"

#include "support/async.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velyn::test {
namespace {

// A connection list text of `count` entries, each with a distinct id, host, traffic and chain.
QString connectionsText(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        const Json metadata = {{"network", "tcp"},
                               {"host", "host-" + std::to_string(i) + ".example.com"},
                               {"destinationIP", "93.184.216.34"},
                               {"destinationPort", "443"},
                               {"uid", 501},
                               {"process", "Browser"},
                               {"dnsMode", "normal"},
                               {"destinationGeoIP", Json::array({"US"})}};
        // Odd entries get a download with a fraction (entry 1 has 20.5), so the lists also
        // exercise the conversion to whole bytes. The first chain repeats every seven entries,
        // from "HK 0" to "HK 6".
        list.push_back({{"id", "c-" + std::to_string(i)},
                        {"metadata", metadata},
                        {"upload", 10 * i},
                        {"download", 20.5 * i},
                        {"start", "2024-03-05T09:07:02.123+08:00"},
                        {"chains", Json::array({"HK " + std::to_string(i % 7), "Proxy"})},
                        {"rule", "DomainSuffix"},
                        {"rulePayload", "example.com"}});
    }
    return dumpJson(Json{{"connections", list}});
}

// Short lists are read in place and long ones on a worker; both give what the record reader gives.
TEST(DecodeConnections, LongAndShortListsGiveTheSameRecords) {
    for (const int count : {3, 600}) {
        const QString text = connectionsText(count);
        SCOPED_TRACE(count);
        // Makes sure that the two counts really fall on different sides of the threshold; if it
        // moved past either text, one of the two paths would go untested without notice.
        EXPECT_EQ(count < 100, text.size() < kJsonWorkerThreshold);
        const QList<TrackerInfo> expected =
            fromJson<QList<TrackerInfo>>(decodeJsonAs(text, JsonShape::object)["connections"]);
        const QList<TrackerInfo> connections = await(decodeConnections(text));
        ASSERT_EQ(connections.size(), count);
        EXPECT_EQ(connections, expected);
        EXPECT_EQ(connections.last().metadata.host, QStringLiteral("host-%1.example.com").arg(count - 1));
        // The fraction is dropped, not rounded: for 600 entries the last download is 20.5 * 599 =
        // 12279.5 and must read as 12279. For 3 entries it is 20.5 * 2 = 41 exactly.
        EXPECT_EQ(connections.last().download, static_cast<qint64>(20.5 * (count - 1)));
    }
}

TEST(DecodeConnections, FailuresKeepTheirKindOnEitherPath) {
    const QString longList = connectionsText(600);
    // White space after a reply is valid JSON, so this lifts a short text to the threshold without
    // changing what it says. The same content can then be tried on both paths.
    const QString padding(kJsonWorkerThreshold, QLatin1Char(' '));
    // A case without a failure must give an empty list, whether connections is null or absent. Of
    // the two long texts, one loses its closing brace and is malformed, while the other stays
    // valid JSON but has no start in its entries.
    const struct {
        QString text;
        std::optional<JsonReadError::Kind> failure;
    } cases[] = {
        {R"({"connections":null})", std::nullopt},
        {R"({"connections":null})" + padding, std::nullopt},
        {R"({})" + padding, std::nullopt},
        {R"({"connections":{}})", JsonReadError::Kind::WrongType},
        {R"({"connections":{}})" + padding, JsonReadError::Kind::WrongType},
        {longList.chopped(1), JsonReadError::Kind::Malformed},
        {QString(longList).replace(QStringLiteral("\"start\""), QStringLiteral("\"begun\"")),
         JsonReadError::Kind::MissingRequired},
    };
    for (const auto& c : cases) {
        // Only the beginning goes into the trace, as the padded and long texts would bury the
        // message.
        SCOPED_TRACE(c.text.left(40).toStdString());
        try {
            const QList<TrackerInfo> connections = await(decodeConnections(c.text));
            // Reached only when nothing was thrown, so a case that should have failed is reported
            // here instead of passing.
            EXPECT_FALSE(c.failure.has_value());
            EXPECT_TRUE(connections.isEmpty());
        } catch (const JsonReadError& error) {
            // Has to stop the test when no failure was expected, because the next line
            // dereferences the optional.
            ASSERT_TRUE(c.failure.has_value()) << error.what();
            EXPECT_EQ(error.kind(), *c.failure);
        }
    }
}

// What the record reader makes of a reply text: the list, or its error's kind and text.
struct Outcome {
    // Stays empty on failure, since it is assigned only once the whole list has been read.
    QList<TrackerInfo> connections;
    // No value means success, so comparing this field of two outcomes also checks that both
    // succeeded or both failed.
    std::optional<JsonReadError::Kind> failure;
    std::string message;
};

// The reference the other readers are measured against. The top level has to be an object; a
// missing or null connections leaves the list empty without a failure, and anything else goes to
// fromJson, which throws if it is no readable list. Only JsonReadError is turned into an outcome;
// another exception type would leave the function and fail the test.
Outcome throughTheDocument(const QString& text) {
    Outcome outcome;
    try {
        const Json reply = decodeJsonAs(text, JsonShape::object);
        const auto list = reply.find("connections");
        if (list != reply.end() && !list->is_null())
            outcome.connections = fromJson<QList<TrackerInfo>>(*list);
    } catch (const JsonReadError& error) {
        outcome.failure = error.kind();
        outcome.message = error.what();
    }
    return outcome;
}

// Takes the path the program's callers take. The await stands inside the try, so an error raised
// on a worker is caught just like one raised in place.
Outcome decoded(const QString& text) {
    Outcome outcome;
    try {
        outcome.connections = await(decodeConnections(text));
    } catch (const JsonReadError& error) {
        outcome.failure = error.kind();
        outcome.message = error.what();
    }
    return outcome;
}

// The text form shows every field, a start time's zone or offset included (equality only compares the
// instants).
void expectSameRecords(const QList<TrackerInfo>& actual, const QList<TrackerInfo>& expected) {
    EXPECT_EQ(actual, expected);
    // As instants, 2024-03-05T09:07:02+08:00 and 2024-03-05T01:07:02Z are equal, so only this line
    // notices a reader that loses the offset.
    EXPECT_EQ(toText(actual), toText(expected));
}

// The direct reader reads the core's replies as the record reader reads the parsed text, or leaves them to
// it; the decoding's result or error is the record reader's either way.
TEST(DecodeConnections, DirectReadingMatchesTheRecordReader) {
    // The raw strings pass their backslashes on to the JSON reader, which has to decode them:
    // single escapes, escaped quotes and a surrogate pair that makes up one character. The null
    // uploadSpeed stands next to a downloadSpeed with a value.
    const std::string full =
        R"({"id":"c-1","metadata":{"network":"tcp","type":"HTTP","sourceIP":"127.0.0.1",)"
        R"("sourcePort":"50000","destinationIP":"93.184.216.34","destinationPort":"443",)"
        R"("host":"caf\u00e9.example.com \"q\" \ud83d\ude00","dnsMode":"fake-ip","uid":501,)"
        R"("process":"Br\u00f6wser","processPath":"/A/B","specialProxy":"","specialRules":"",)"
        R"("remoteDestination":"93.184.216.34","sourceGeoIP":[],"destinationGeoIP":["US","DE"],)"
        R"("destinationIPASN":"AS15133","sourceIPASN":""},"upload":1024,"download":4096,)"
        R"("start":"2024-03-05T09:07:02.123+08:00","chains":["HK 01","Proxy"],"rule":"DomainSuffix",)"
        R"("rulePayload":"example.com","downloadSpeed":12,"uploadSpeed":null})";
    // Leaves out upload and download and has an empty metadata, so the direct reader must fill in
    // the same defaults as the record reader.
    const std::string minimal =
        R"({"id":"c-2","metadata":{},"start":"2024-03-05T01:07:02Z","chains":[],"rule":"","rulePayload":""})";
    const struct {
        const char* name;
        std::string text;
        // Whether the direct reader must give a list itself. False does not mean that the reply is
        // bad: with "id":null followed by "id":"a" the later member counts for the record reader,
        // yet the direct reader leaves the text to it. The flag is checked both ways, so a reader
        // that declined everything would fail too.
        bool readDirectly;
    } cases[] = {
        {"every field, escapes and an unknown member", R"({"connections":[)" + full + "," + minimal + "]}",
         true},
        {"white space everywhere",
         " {\n \"connections\" : [ " + minimal + " ] ,\t\"more\" : {\"a\":[1,2.5,null]} } ", true},
        {"no list", R"({})", true},
        {"a null list", R"({"connections":null})", true},
        {"an empty list", R"({"connections":[]})", true},
        {"the last of repeated members",
         R"({"connections":[{"id":"a","id":"b","upload":5,"upload":null,"metadata":{"host":"x"},)"
         R"("metadata":{"uid":7},)"
         R"("start":"2024-03-05T01:07:02Z","chains":["x"],"chains":["y"],"rule":"r","rulePayload":"p"}]})",
         true},
        {"null texts and lists",
         R"({"connections":[{"id":"a","metadata":{"host":null,"sourceGeoIP":null,"dnsMode":null,"uid":null},)"
         R"("start":"2024-03-05T01:07:02","chains":["x"],"rule":"r","rulePayload":"p"}]})",
         true},
        {"a fraction of a byte",
         R"({"connections":[{"id":"a","metadata":{},"upload":20.7,"download":-3.5e2,)"
         R"("start":"2024-03-05T01:07:02Z","chains":[],"rule":"r","rulePayload":"p"}]})",
         true},
        {"a required member null before its value",
         R"({"connections":[{"id":null,"id":"a","metadata":{},"start":"2024-03-05T01:07:02Z","chains":[],)"
         R"("rule":"r","rulePayload":"p"}]})",
         false},
        {"a missing required member",
         R"({"connections":[{"id":"a","metadata":{},"chains":[],"rule":"r","rulePayload":"p"}]})", false},
        {"a required member null",
         R"({"connections":[{"id":"a","metadata":null,"start":"2024-03-05T01:07:02Z",)"
         R"("chains":[],"rule":"r","rulePayload":"p"}]})",
         false},
        {"a number as text",
         R"({"connections":[{"id":"a","metadata":{"uid":"501"},"start":"2024-03-05T01:07:02Z",)"
         R"("chains":[],"rule":"r","rulePayload":"p"}]})",
         false},
        {"a text as number",
         R"({"connections":[{"id":7,"metadata":{},"start":"2024-03-05T01:07:02Z",)"
         R"("chains":[],"rule":"r","rulePayload":"p"}]})",
         false},
        {"a null among the chains",
         R"({"connections":[{"id":"a","metadata":{},"start":"2024-03-05T01:07:02Z",)"
         R"("chains":[null],"rule":"r","rulePayload":"p"}]})",
         false},
        {"a time that is none",
         R"({"connections":[{"id":"a","metadata":{},"start":"yesterday",)"
         R"("chains":[],"rule":"r","rulePayload":"p"}]})",
         false},
        {"an unknown DNS mode",
         R"({"connections":[{"id":"a","metadata":{"dnsMode":"odd"},"start":"2024-03-05T01:07:02Z",)"
         R"("chains":[],"rule":"r","rulePayload":"p"}]})",
         false},
        {"traffic beyond 64 bits",
         R"({"connections":[{"id":"a","metadata":{},"upload":1e30,"start":"2024-03-05T01:07:02Z",)"
         R"("chains":[],"rule":"r","rulePayload":"p"}]})",
         false},
        {"a list that is an object", R"({"connections":{}})", false},
        {"a list of numbers", R"({"connections":[1]})", false},
        {"a reply that is a list", R"([])", false},
        {"cut short", R"({"connections":[)" + minimal, false},
        {"something after the reply", R"({"connections":[]} x)", false},
        {"nesting beyond the limit",
         R"({"connections":[],"deep":)" + std::string(300, '[') + std::string(300, ']') + "}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromStdString(c.text);
        const Outcome expected = throughTheDocument(text);
        const std::optional<QList<TrackerInfo>> direct = readConnectionListDirectly(c.text);
        EXPECT_EQ(direct.has_value(), c.readDirectly);
        if (direct) {
            // A direct list for a text that the reference refuses would swallow an error, so the
            // comparison of records makes sense only after this.
            ASSERT_FALSE(expected.failure.has_value()) << expected.message;
            expectSameRecords(*direct, expected.connections);
        }
        // Runs for declined texts as well. There the decoding has to fall back to the record
        // reader, which is why even the message must be the same and not just the kind.
        const Outcome outcome = decoded(text);
        EXPECT_EQ(outcome.failure, expected.failure);
        EXPECT_EQ(outcome.message, expected.message);
        expectSameRecords(outcome.connections, expected.connections);
    }
}

// A long list, read on a worker, is read directly and gives the record reader's records.
TEST(DecodeConnections, LongListIsReadDirectly) {
    const QString text = connectionsText(600);
    // A string_view owns nothing, so the bytes are kept in a named array that outlives the call
    // and supplies both the pointer and the size.
    const QByteArray utf8 = text.toUtf8();
    const std::optional<QList<TrackerInfo>> direct =
        readConnectionListDirectly(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    ASSERT_TRUE(direct.has_value());
    expectSameRecords(*direct, throughTheDocument(text).connections);
}

// The entries of a connection list whose text is unchanged since the reading before are taken over, not
// read again; the records are the record reader's either way.
TEST(DecodeConnections, UnchangedEntriesAreNotReadAgain) {
    // The text depends on the two arguments alone, so equal arguments give identical entries that
    // a memo can recognise, and entry("b", 20) differs from entry("b", 2) in its upload only. The
    // host ends in an escaped backslash: the quote after it does close the text, although a
    // backslash stands right before it.
    const auto entry = [](const std::string& id, int upload) {
        // Brackets and an escaped quote within a text do not end the entry.
        return R"({"id":")" + id + R"(","metadata":{"host":"h-)" + id + R"(\"}]{[.example.com\\","uid":501},)"
               R"("upload":)" + std::to_string(upload) +
               R"(,"start":"2024-03-05T01:07:02Z","chains":["HK 01","Proxy"],"rule":"r","rulePayload":"p"})";
    };
    const auto list = [](const std::vector<std::string>& entries) {
        std::string text = R"({"connections":[)";
        for (std::size_t i = 0; i < entries.size(); ++i)
            text += (i ? ", " : "") + entries[i];
        return text + "]}";
    };
    const std::string first = list({entry("a", 1), entry("b", 2), entry("c", 3), entry("d", 4)});
    const struct {
        const char* name;
        std::string next;
        // How many entries must be read afresh against the memo of the first list. Entries are
        // recognised by their text and not by their place: reversing the list costs 0, and closing
        // b while opening e costs 1, for e alone. White space around the entries does not count
        // either, as the case laid out otherwise shows.
        qsizetype entriesRead;
    } cases[] = {
        {"the same list", first, 0},
        {"one entry's traffic moved", list({entry("a", 1), entry("b", 20), entry("c", 3), entry("d", 4)}), 1},
        {"one closed, one opened", list({entry("a", 1), entry("c", 3), entry("d", 4), entry("e", 5)}), 1},
        {"in another order", list({entry("d", 4), entry("c", 3), entry("b", 2), entry("a", 1)}), 0},
        {"laid out otherwise", R"({ "connections" : [)" + entry("a", 1) + "," + entry("b", 2) + "]}", 0},
        {"every entry moved", list({entry("a", 9), entry("b", 9), entry("c", 9), entry("d", 9)}), 4},
        {"an empty list", list({}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The readings are given this string, which is filled anew before each of them, so nothing
        // here rests on what a reading leaves in it.
        std::string text = first;
        // Without a memo there is nothing to take over, so all four entries count as read.
        std::optional<ConnectionListReading> before = readConnectionListReusing(text, nullptr);
        ASSERT_TRUE(before.has_value());
        EXPECT_EQ(before->entriesRead, 4);
        text = c.next;
        // The memo carries what is known of the first list into this reading; the count then shows
        // how much of it was used.
        const std::optional<ConnectionListReading> after = readConnectionListReusing(text, before->memo);
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(after->entriesRead, c.entriesRead);
        // Taken over or read afresh, the records must be those of the new text in its own order.
        // The reference is made from c.next, not from text.
        expectSameRecords(after->connections, throughTheDocument(QString::fromStdString(c.next)).connections);
        // And the list after it reads against this one.
        text = first;
        // The count is not checked here, only the records: they must be those of the first list
        // whatever the case in between left in the memo.
        const std::optional<ConnectionListReading> again = readConnectionListReusing(text, after->memo);
        ASSERT_TRUE(again.has_value());
        expectSameRecords(again->connections, before->connections);
    }
}

// A text the direct reader leaves to the record reader is given back whole, whatever the reading before
// knew of its entries.
TEST(DecodeConnections, TextLeftToTheRecordReaderIsGivenBack) {
    std::string text = connectionsText(3).toStdString();
    const std::optional<ConnectionListReading> before = readConnectionListReusing(text, nullptr);
    ASSERT_TRUE(before.has_value());
    // One text lacks its closing brace, the other has something after the reply. In both, the
    // entries are exactly those the memo knows, so recognising them must not be enough to accept
    // the text.
    for (const std::string& broken : {text.substr(0, text.size() - 1), text + " x"}) {
        std::string given = broken;
        EXPECT_FALSE(readConnectionListReusing(given, before->memo).has_value());
        // A caller still needs the whole text for the record reader after a refusal, so given must
        // equal the untouched copy to the last character.
        EXPECT_EQ(given, broken);
    }
}

} // namespace
} // namespace velyn::test

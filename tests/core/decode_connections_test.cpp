#include "common/json_decode.h"
#include "core/core_controller.h"

#include "support/async.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(count < 100, text.size() < kJsonWorkerThreshold);
        const QList<TrackerInfo> expected =
            fromJson<QList<TrackerInfo>>(decodeJsonAs(text, JsonShape::object)["connections"]);
        const QList<TrackerInfo> connections = await(decodeConnections(text));
        ASSERT_EQ(connections.size(), count);
        EXPECT_EQ(connections, expected);
        EXPECT_EQ(connections.last().metadata.host, QStringLiteral("host-%1.example.com").arg(count - 1));
        EXPECT_EQ(connections.last().download, static_cast<qint64>(20.5 * (count - 1)));
    }
}

TEST(DecodeConnections, FailuresKeepTheirKindOnEitherPath) {
    const QString longList = connectionsText(600);
    const QString padding(kJsonWorkerThreshold, QLatin1Char(' '));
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
        SCOPED_TRACE(c.text.left(40).toStdString());
        try {
            const QList<TrackerInfo> connections = await(decodeConnections(c.text));
            EXPECT_FALSE(c.failure.has_value());
            EXPECT_TRUE(connections.isEmpty());
        } catch (const JsonReadError& error) {
            ASSERT_TRUE(c.failure.has_value()) << error.what();
            EXPECT_EQ(error.kind(), *c.failure);
        }
    }
}

} // namespace
} // namespace velyn::test

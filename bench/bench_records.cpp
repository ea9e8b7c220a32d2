#include "models/config.h"
#include "models/core_protocol.h"
#include "models/proxy_group.h"

#include "bench_suite.h"

namespace bench_records {

using namespace velyn;

constexpr int kGroups = 100;
constexpr int kNodesPerGroup = 50;

// A reply to the query of all nodes and groups: 5,000 nodes in 100 groups, as the core lays it out.
QString proxiesReply() {
    Json proxies = Json::object();
    Json all = Json::array();
    for (int g = 0; g < kGroups; ++g) {
        for (int n = 0; n < kNodesPerGroup; ++n) {
            const std::string name = "HK " + std::to_string(g) + "-" + std::to_string(n) + " | 香港 IEPL";
            proxies[name] = {
                {"name", name},
                {"type", "Shadowsocks"},
                {"udp", true},
                {"alive", true},
                {"history", Json::array({{{"time", "2024-03-05T09:07:02.123456789+08:00"}, {"delay", 87}}})},
                {"extra", Json::object()}};
            all.push_back(name);
        }
    }
    for (int g = 0; g < kGroups; ++g) {
        const std::string name = "Group " + std::to_string(g);
        Json members = Json::array();
        for (int n = 0; n < kNodesPerGroup; ++n)
            members.push_back("HK " + std::to_string(g) + "-" + std::to_string(n) + " | 香港 IEPL");
        proxies[name] = {{"name", name},    {"type", "Selector"},
                         {"all", members},  {"now", members[2]},
                         {"hidden", false}, {"testUrl", "https://www.gstatic.com/generate_204"}};
        all.push_back(name);
    }
    return dumpJson(Json{{"proxies", proxies}, {"all", all}});
}

// The same 5,000 nodes as group records with their member objects.
QString groupList() {
    Json groups = Json::array();
    for (int g = 0; g < kGroups; ++g) {
        Json members = Json::array();
        for (int n = 0; n < kNodesPerGroup; ++n)
            members.push_back({{"name", "HK " + std::to_string(g) + "-" + std::to_string(n) + " | 香港 IEPL"},
                               {"type", "Shadowsocks"},
                               {"now", nullptr}});
        groups.push_back({{"type", "Selector"},
                          {"all", members},
                          {"now", members[2]["name"]},
                          {"hidden", false},
                          {"testUrl", "https://www.gstatic.com/generate_204"},
                          {"icon", ""},
                          {"name", "Group " + std::to_string(g)}});
    }
    return dumpJson(groups);
}

void BM_DefaultConfigRoundTrip(benchmark::State& state) {
    const Config config;
    for (auto _ : state) {
        const QString text = toJsonText(config);
        Config read = Config::realFromJson(parseJson(text));
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_DefaultConfigRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_ProxiesReplyToRecord(benchmark::State& state) {
    const QString reply = proxiesReply();
    state.counters["bytes"] = double(reply.toUtf8().size());
    for (auto _ : state) {
        ProxiesData data = fromJsonText<ProxiesData>(reply);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_ProxiesReplyToRecord)->Unit(benchmark::kMillisecond);

void BM_GroupsToRecords(benchmark::State& state) {
    const QString text = groupList();
    for (auto _ : state) {
        QList<Group> groups = fromJsonText<QList<Group>>(text);
        benchmark::DoNotOptimize(groups);
    }
}
BENCHMARK(BM_GroupsToRecords)->Unit(benchmark::kMillisecond);

// The two halves of BM_ProxiesReplyToRecord: decoding the text, and reading the decoded value.
void BM_ProxiesReplyDecodeOnly(benchmark::State& state) {
    const QString reply = proxiesReply();
    for (auto _ : state) {
        Json json = parseJson(reply);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ProxiesReplyDecodeOnly)->Unit(benchmark::kMillisecond);

void BM_ProxiesRecordFromDecoded(benchmark::State& state) {
    const Json json = parseJson(proxiesReply());
    for (auto _ : state) {
        ProxiesData data = fromJson<ProxiesData>(json);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_ProxiesRecordFromDecoded)->Unit(benchmark::kMillisecond);

VELYN_BENCH_MAIN(int argc, char** argv) {
    return velyn::bench::runBenchmarks(argc, argv);
}

} // namespace bench_records

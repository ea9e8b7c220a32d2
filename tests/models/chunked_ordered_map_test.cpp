#include "models/chunked_ordered_map.h"
#include "models/record.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using Map = ChunkedOrderedMap<QString, std::optional<qint64>>;

QString key(int i) {
    return QStringLiteral("Node %1").arg(i);
}

// Keys 0..count-1 in order, each with its own number as value.
Map numbered(int count) {
    Map map;
    for (int i = 0; i < count; ++i) map.insert(key(i), i);
    return map;
}

// Enough entries for many chunks and several growths of the index.
constexpr int kMany = int(Map::kChunkSize) * 20 + 7;

TEST(ChunkedOrderedMap, KeepsInsertionOrderAndFindsEveryKeyAcrossChunks) {
    Map map = numbered(kMany);
    map.insert(key(3), -3); // an existing key keeps its place
    map.insert(key(kMany - 1), std::nullopt);

    ASSERT_EQ(map.size(), kMany);
    QList<QString> expectedKeys;
    int at = 0;
    for (const auto& [name, value] : map) {
        expectedKeys.append(key(at));
        EXPECT_EQ(name, key(at));
        const std::optional<qint64> expected = at == 3 ? -3 : at == kMany - 1 ? std::nullopt : std::optional<qint64>(at);
        EXPECT_EQ(value, expected) << at;
        ++at;
    }
    EXPECT_EQ(at, kMany);
    EXPECT_EQ(map.keys(), expectedKeys);
    for (int i = 0; i < kMany; ++i) ASSERT_TRUE(map.contains(key(i))) << i;
    EXPECT_EQ(map.value(key(kMany / 2)), std::optional<std::optional<qint64>>(kMany / 2));
    EXPECT_EQ(map.find(key(kMany)), nullptr);
    EXPECT_EQ(map.valueOr(key(kMany), 5), std::optional<qint64>(5));

    EXPECT_EQ(Map{}, Map{});
    EXPECT_NE(numbered(kMany), map);
    Map same = numbered(kMany);
    same.insert(key(3), -3);
    same.insert(key(kMany - 1), std::nullopt);
    EXPECT_EQ(same, map);
}

// A copy taken before a change is what readers of the previous state hold: changes in the first, a middle
// and the last chunk, and new keys that open chunks and grow the index, must leave it as it was.
TEST(ChunkedOrderedMap, ACopyKeepsItsEntriesWhenTheOriginalChanges) {
    Map map = numbered(kMany);
    const Map before = map;

    map.insert(key(0), -1);
    map.insert(key(kMany / 2), -2);
    map.insert(key(kMany - 1), std::nullopt);
    for (int i = kMany; i < kMany * 2; ++i) map.insert(key(i), i);

    EXPECT_EQ(before, numbered(kMany));
    EXPECT_EQ(before.find(key(kMany)), nullptr);
    EXPECT_EQ(map.size(), kMany * 2);
    EXPECT_EQ(*map.find(key(0)), std::optional<qint64>(-1));
    EXPECT_EQ(*map.find(key(kMany / 2)), std::optional<qint64>(-2));
    EXPECT_EQ(*map.find(key(kMany - 1)), std::nullopt);
    EXPECT_EQ(*map.find(key(kMany * 2 - 1)), std::optional<qint64>(kMany * 2 - 1));

    Map copyOfCopy = before;
    copyOfCopy.insert(key(1), 100);
    EXPECT_EQ(*before.find(key(1)), std::optional<qint64>(1)) << "a copy of a copy changes alone";
    copyOfCopy.clear();
    EXPECT_TRUE(copyOfCopy.isEmpty());
    EXPECT_EQ(before.size(), kMany);
}

TEST(ChunkedOrderedMap, JsonAndTextKeepTheOrder) {
    const Map map{{QStringLiteral("b"), 2}, {QStringLiteral("a"), std::nullopt}};
    const Json json = JsonCodec<Map>::write(map);
    EXPECT_EQ(json.dump(), R"({"b":2,"a":null})");
    EXPECT_EQ(JsonCodec<Map>::read(json), map);
    EXPECT_EQ(toText(map), QStringLiteral("{b: 2, a: null}"));
}

} // namespace
} // namespace velyn

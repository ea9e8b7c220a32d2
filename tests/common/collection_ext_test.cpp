/*
 * Tests small helpers that take the last element of a list, cut and separate lists, toggle set
 * members and fill gaps in a cache. The cache helper runs on QHash, QMap and OrderedMap, since the
 * same call has to serve all three, and counting the computations proves that a value already held
 * is not worked out again.
 */
#include "common/collection_ext.h"
#include "models/ordered_map.h"
#include "qt_printers.h"

#include <QHash>
#include <QMap>

#include <gtest/gtest.h>

#include <numeric>

namespace velyn {
namespace {

// Each element equals its own position, so one that is lost, repeated or moved shows up when the
// pieces are joined again. A count of 0 gives an empty list.
QList<int> range(int count) {
    QList<int> list(count);
    std::iota(list.begin(), list.end(), 0);
    return list;
}

TEST(SafeLast, GivesTheLastElementOrTheFallback) {
    EXPECT_EQ(safeLast(QList<int>{1, 2, 3}, 9), 3);
    EXPECT_EQ(safeLast(QList<int>{}, 9), 9);
}

TEST(Batch, CutsIntoPiecesOf100) {
    // The sizes sit around the limit: 100 makes one full piece with no empty one after it, 101
    // leaves a single element over, and 250 ends in a piece of 50. An empty list makes no pieces
    // at all.
    const struct {
        int size;
        QList<qsizetype> pieces;
    } cases[] = {{0, {}}, {1, {1}}, {100, {100}}, {101, {100, 1}}, {250, {100, 100, 50}}};
    for (const auto& c : cases) {
        const QList<int> list = range(c.size);
        const QList<QList<int>> pieces = batch(list);
        QList<qsizetype> sizes;
        QList<int> joined;
        for (const auto& piece : pieces) {
            sizes.append(piece.size());
            joined += piece;
        }
        EXPECT_EQ(sizes, c.pieces) << c.size;
        EXPECT_EQ(joined, list) << c.size;
    }
}

TEST(Separated, PutsTheSeparatorBetweenEachTwoElements) {
    EXPECT_EQ(separated(QList<int>{}, 0), QList<int>{});
    EXPECT_EQ(separated(QList<int>{1}, 0), QList<int>{1});
    // Three elements take two separators, with none at either end.
    EXPECT_EQ(separated(QList<int>{1, 2, 3}, 0), (QList<int>{1, 0, 2, 0, 3}));
}

TEST(AddOrRemove, TogglesMembership) {
    QSet<QString> set{QStringLiteral("a")};
    addOrRemove(set, QStringLiteral("a"));
    EXPECT_TRUE(set.isEmpty());
    addOrRemove(set, QStringLiteral("b"));
    EXPECT_EQ(set, QSet<QString>{QStringLiteral("b")});
}

TEST(UpdateCacheValue, ComputesOnlyWhenTheKeyHoldsNoValue) {
    int computed = 0;
    // Each run gives the next multiple of ten, so a result tells which run made it.
    const auto compute = [&computed] { return ++computed * 10; };

    QHash<QString, int> hash;
    EXPECT_EQ(updateCacheValue(hash, QStringLiteral("k"), compute), 10);
    EXPECT_EQ(updateCacheValue(hash, QStringLiteral("k"), compute), 10);
    EXPECT_EQ(hash.value(QStringLiteral("k")), 10);
    EXPECT_EQ(computed, 1);

    // A key that is present but holds nullopt counts as missing: key 1 gets the second run's 20,
    // while key 2 keeps its 7 and the count stays at 2.
    QMap<int, std::optional<int>> optionals{{1, std::nullopt}, {2, 7}};
    EXPECT_EQ(updateCacheValue(optionals, 1, compute), 20);
    EXPECT_EQ(optionals.value(1), std::optional<int>(20));
    EXPECT_EQ(updateCacheValue(optionals, 2, compute), 7);
    EXPECT_EQ(computed, 2);

    OrderedMap<QString, QString> ordered{{QStringLiteral("x"), QStringLiteral("1")}};
    EXPECT_EQ(updateCacheValue(ordered, QStringLiteral("y"), [] { return QStringLiteral("2"); }),
              QStringLiteral("2"));
    EXPECT_EQ(ordered.keys(), (QList<QString>{QStringLiteral("x"), QStringLiteral("y")}));
}

TEST(UpdateCacheValue, FailsWhenTheComputationYieldsNoValue) {
    QHash<QString, int> hash;
    EXPECT_THROW(updateCacheValue(hash, QStringLiteral("k"), [] { return std::optional<int>(); }),
                 std::logic_error);
    // The failed computation leaves no entry behind, so the next call finds the key free and
    // stores 3.
    EXPECT_TRUE(hash.isEmpty());
    EXPECT_EQ(updateCacheValue(hash, QStringLiteral("k"), [] { return std::optional<int>(3); }), 3);
}

} // namespace
} // namespace velyn

#include "logs/newest_first.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velyn::test {
namespace {

class IntModel final : public NewestFirstModel<int> {
public:
    QVariant data(const QModelIndex& index, int) const override { return at(index.row()); }
};

TEST(ListMove, ReadsHowABoundedListMovedOn) {
    using L = QList<int>;
    const struct {
        L before;
        L after;
        std::optional<ListMove> expected;
    } cases[] = {
        {{}, {1, 2}, ListMove{0, 2}},
        {{1, 2, 3}, {1, 2, 3}, ListMove{0, 0}},
        {{1, 2, 3}, {1, 2, 3, 4}, ListMove{0, 1}},
        {{1, 2, 3}, {3, 4, 5}, ListMove{2, 2}},
        {{1, 2, 3}, {3}, ListMove{2, 0}},
        // Repeated items: any reading that continues the list will do, the rows show the same.
        {{7, 7, 7}, {7, 7, 7, 7}, ListMove{0, 1}},
        // Not a continuation: the shown rows start over.
        {{1, 2, 3}, {2, 9, 3}, std::nullopt},
        {{1, 2, 3}, {1, 3}, std::nullopt},
        // Nothing kept: the store was emptied or replaced, or more came than it holds.
        {{1, 2, 3}, {4, 5}, std::nullopt},
        {{1, 2, 3}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<ListMove> move = listMove(c.before, c.after);
        EXPECT_EQ(move, c.expected);
        if (move) {
            // Applying the reading gives the new list.
            L applied = c.before.mid(move->dropped);
            applied += c.after.mid(c.after.size() - move->appended);
            EXPECT_EQ(applied, c.after);
        }
    }
}

TEST(NewestFirstModel, NewItemsComeInAtTheTopAndDroppedOnesLeaveAtTheBottom) {
    IntModel model;
    model.setItems({1, 2, 3});
    EXPECT_EQ(model.at(0), 3);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    EXPECT_EQ(model.setItems({2, 3, 4, 5}), 2);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 2); // the oldest, at the bottom
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 1);
    EXPECT_EQ(model.at(0), 5);
    EXPECT_EQ(model.at(3), 2);
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(model.setItems({9}), std::nullopt);
    EXPECT_EQ(resets.size(), 1);
}

} // namespace
} // namespace velyn::test

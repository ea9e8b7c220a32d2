/*
 * Checks a bounded list that drops its oldest items once full, and the difference between sharing
 * that list and taking a snapshot of it. A C++ copy and copyWith both lead to the same items,
 * while list() returns a value that later additions leave alone. The last test covers truncate,
 * which applies the same keep-the-newest rule to a plain QList in place, with 0 again meaning no
 * limit.
 */
#include "common/fixed_list.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

TEST(FixedList, DropsOldestBeyondCapacity) {
    FixedList<int> list(3);
    for (int i = 1; i <= 4; ++i)
        list.add(i);
    EXPECT_EQ(list.list(), (QList<int>{2, 3, 4}));
    EXPECT_EQ(list[0], 2);
    list.clear();
    EXPECT_TRUE(list.list().isEmpty());
}

TEST(FixedList, CapacityZeroIsUnbounded) {
    FixedList<int> list;
    for (int i = 0; i < 2000; ++i)
        list.add(i);
    EXPECT_EQ(list.size(), 2000);
    EXPECT_EQ(list[1999], 1999);
}

TEST(FixedList, MadeOverItemsKeepsTheNewest) {
    const FixedList<int> list(3, {1, 2, 3, 4, 5});
    EXPECT_EQ(list.list(), (QList<int>{3, 4, 5}));
    EXPECT_EQ(list.maxLength(), 3);
}

TEST(FixedList, CopyWithSharesItemsButIsAnotherObject) {
    FixedList<int> first(2, {1});
    FixedList<int> copy = first.copyWith();
    // The capacity is 2 and 1 is already held, so adding 2 fills the list and adding 3 pushes out
    // 1; first then reads {2, 3} although the additions went through copy.
    copy.add(2);
    copy.add(3);
    EXPECT_EQ(first.list(), (QList<int>{2, 3}));
    EXPECT_EQ(copy.maxLength(), 2);
    EXPECT_FALSE(first == copy);
}

TEST(FixedList, EqualityIsIdentity) {
    const FixedList<int> a(3, {1, 2});
    const FixedList<int> sameObject = a; // a C++ copy is another reference to the same list
    EXPECT_TRUE(a == sameObject);
    EXPECT_FALSE(a == FixedList<int>(3, {1, 2}));
}

TEST(FixedList, ListIsASnapshot) {
    FixedList<QString> list(5, {QStringLiteral("a")});
    QList<QString> snapshot = list.list();
    list.add(QStringLiteral("b"));
    snapshot.append(QStringLiteral("x"));
    EXPECT_EQ(snapshot, (QList<QString>{QStringLiteral("a"), QStringLiteral("x")}));
    EXPECT_EQ(list.list(), (QList<QString>{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(Truncate, KeepsTheLastNUnlessZero) {
    struct Case {
        QList<int> items;
        qsizetype n;
        QList<int> expected;
    };
    for (const Case& c :
         {Case{{1, 2, 3, 4}, 2, {3, 4}}, Case{{1, 2}, 5, {1, 2}}, Case{{1, 2}, 0, {1, 2}}, Case{{}, 1, {}}}) {
        QList<int> list = c.items;
        truncate(list, c.n);
        EXPECT_EQ(list, c.expected) << "n = " << c.n;
    }
}

} // namespace
} // namespace velyn

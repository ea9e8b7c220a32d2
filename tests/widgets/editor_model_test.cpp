/*
 * Drives the list and map editor models without a page or any widget. Each test builds a model
 * from a starting collection, makes the calls a user's actions would lead to, and compares the
 * items, selection or dialog fields that come out. Steps meant for both kinds go through
 * EditorCore, so one sequence can run against either model. A selection store may be passed to a
 * model as its last argument, and the final test uses this to tie selections to a state container.
 */
#include "editor_selection.h"
#include "l10n/app_localizations.h"
#include "state/state_container.h"
#include "support/async.h"
#include "widgets/editors/editor_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

QStringList texts(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// The result type keeps the order of insertion, so a, b and c are rows 0, 1 and 2. The tests read
// keys() to check that order.
MapEditorKind::Result hostsMap() {
    MapEditorKind::Result map;
    map.insert(QStringLiteral("a"), QStringLiteral("1"));
    map.insert(QStringLiteral("b"), QStringLiteral("2"));
    map.insert(QStringLiteral("c"), QStringLiteral("3"));
    return map;
}

QSet<QString> setOf(std::initializer_list<const char*> items) {
    QSet<QString> set;
    for (const char* item : items)
        set.insert(QString::fromUtf8(item));
    return set;
}

class EditorModelTest : public ::testing::Test {
protected:
    // The tests compare titles and messages as literal English strings, so the locale has to be
    // fixed before each one.
    void SetUp() override {
        AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    }
};

// The target is a gap counted while the moved row is still in place, so four rows have gaps 0 to
// 4. For 0 -> 3, taking out "a" slides the gap before "d" down to index 2, which gives b, c, a, d.
// Moving up needs no such shift: 2 -> 1 puts "c" at index 1.
TEST_F(EditorModelTest, ReorderCountsTheNewIndexBeforeTheRemoval) {
    const struct {
        int from;
        int to;
        QStringList expected;
    } cases[] = {
        {0, 3, texts({"b", "c", "a", "d"})}, // the first row dropped below the third
        {0, 4, texts({"b", "c", "d", "a"})},
        {3, 0, texts({"d", "a", "b", "c"})},
        {2, 1, texts({"a", "c", "b", "d"})},
        {1, 2, texts({"a", "b", "c", "d"})}, // the gap right below itself: no move
        {1, 1, texts({"a", "b", "c", "d"})},
        {4, 0, texts({"a", "b", "c", "d"})}, // out of range
        {0, 5, texts({"a", "b", "c", "d"})},
    };
    for (const auto& c : cases) {
        ListEditorModel model({}, texts({"a", "b", "c", "d"}));
        model.reorder(c.from, c.to);
        EXPECT_EQ(model.items(), c.expected) << c.from << " -> " << c.to;
        // The flag must follow the order alone: a move into the row's own place or out of range
        // leaves the model unchanged.
        EXPECT_EQ(model.isChanged(), c.expected != texts({"a", "b", "c", "d"})) << c.from << " -> " << c.to;
    }

    MapEditorModel map({}, hostsMap());
    map.reorder(0, 3);
    EXPECT_EQ(map.typedResult().keys(), texts({"b", "c", "a"})) << "the map is rebuilt in list order";
}

// What counts as a change differs: the list compares texts, the map compares stored entries.
TEST_F(EditorModelTest, TheChangedTestOfEachKind) {
    // The same act runs on a list and a map of three rows each, so it may use nothing but what
    // EditorCore offers to both.
    struct Case {
        const char* name;
        std::function<void(EditorCore&)> act;
        bool listChanged;
        bool mapChanged;
    };
    const Case cases[] = {
        {"nothing", [](EditorCore&) {}, false, false},
        {"edit keeping key and value",
         [](EditorCore& core) {
             // Submits the dialog's starting values untouched. The list's dialog has no key field,
             // so its key is passed as nullopt, while the map passes "b" and "2".
             const EditorDialogFields dialog = core.dialogFor(1);
             core.apply(dialog.editing,
                        {dialog.keyField ? std::optional(dialog.keyField->value) : std::nullopt,
                         dialog.valueField.value});
         },
         false, true},
        {"move and move back",
         [](EditorCore& core) {
             // The first move gives b, a, c, and moving row 1 to gap 0 brings back a, b, c. The
             // map still holds the entries it began with, so it reports no change either.
             core.reorder(0, 2);
             core.reorder(1, 0);
         },
         false, false},
        {"delete",
         [](EditorCore& core) {
             core.toggleSelected(0);
             core.deleteSelected();
         },
         true, true},
        {"edit, then reset",
         [](EditorCore& core) {
             // Equal text would not be enough for the map here: after the reset it must hold
             // entries that it counts as the starting ones.
             core.apply(core.identity(0), {QStringLiteral("z"), QStringLiteral("z")});
             core.reset();
         },
         false, false},
    };
    for (const Case& c : cases) {
        // New models for each case keep one act's changes out of the next comparison.
        ListEditorModel list({}, texts({"a", "b", "c"}));
        MapEditorModel map({}, hostsMap());
        c.act(list);
        c.act(map);
        EXPECT_EQ(list.isChanged(), c.listChanged) << c.name;
        EXPECT_EQ(map.isChanged(), c.mapChanged) << c.name;
    }
}

// The first argument of apply picks the operation: nullopt appends, and an identity replaces the
// first element that has it. With "a" at rows 0 and 2, the edit changes row 0 and leaves row 2
// alone.
TEST_F(EditorModelTest, AddAppendsAndEditReplacesTheFirstElementWithThatIdentity) {
    ListEditorModel list({}, texts({"a", "b", "a"}));
    list.apply(std::nullopt, {std::nullopt, QStringLiteral("c")});
    EXPECT_EQ(list.items(), texts({"a", "b", "a", "c"}));
    list.apply(QStringLiteral("a"), {std::nullopt, QStringLiteral("x")});
    EXPECT_EQ(list.items(), texts({"x", "b", "a", "c"}));
    list.apply(QStringLiteral("gone"), {std::nullopt, QStringLiteral("y")});
    EXPECT_EQ(list.items(), texts({"x", "b", "a", "c"})) << "an edit of a vanished element changes nothing";

    MapEditorModel map({}, hostsMap());
    // The key is the identity and may itself be edited. The entry keeps its place, so "bb" stays
    // second.
    map.apply(QStringLiteral("b"), {QStringLiteral("bb"), QStringLiteral("22")});
    map.apply(std::nullopt, {QStringLiteral("d"), QStringLiteral("4")});
    const MapEditorKind::Result result = map.typedResult();
    EXPECT_EQ(result.keys(), texts({"a", "bb", "c", "d"}));
    EXPECT_EQ(result.value(QStringLiteral("bb")), std::optional<QString>(QStringLiteral("22")));
}

TEST_F(EditorModelTest, TheDialogRefusesATakenIdentityExceptTheOneBeingEdited) {
    ListEditorModel list({}, texts({"a", "b"}));
    const EditorDialogFields add = list.dialogFor(std::nullopt);
    EXPECT_EQ(add.title, QStringLiteral("Add"));
    EXPECT_FALSE(add.keyField);
    EXPECT_EQ(add.valueField.label, QStringLiteral("Value"));
    EXPECT_EQ(add.valueField.value, QString());
    // A validator returns the message to show, or nullopt when the input is acceptable.
    EXPECT_EQ(add.valueField.validator(QStringLiteral("a")),
              std::optional<QString>(QStringLiteral("Current Value already exists")));
    EXPECT_EQ(add.valueField.validator(QStringLiteral("c")), std::nullopt);

    const EditorDialogFields edit = list.dialogFor(0);
    EXPECT_EQ(edit.title, QStringLiteral("Edit"));
    EXPECT_EQ(edit.editing, std::optional<QString>(QStringLiteral("a")));
    EXPECT_EQ(edit.valueField.value, QStringLiteral("a"));
    EXPECT_EQ(edit.valueField.validator(QStringLiteral("a")), std::nullopt) << "submitting unchanged is fine";
    EXPECT_TRUE(edit.valueField.validator(QStringLiteral("b")).has_value());

    MapEditorModel map({}, hostsMap());
    const EditorDialogFields mapEdit = map.dialogFor(1);
    // This must stop the test on failure, because the lines below dereference the optional field.
    ASSERT_TRUE(mapEdit.keyField);
    EXPECT_EQ(mapEdit.keyField->label, QStringLiteral("Key"));
    EXPECT_EQ(mapEdit.keyField->value, QStringLiteral("b"));
    EXPECT_EQ(mapEdit.valueField.value, QStringLiteral("2"));
    // This checks the callable itself, which is empty for a map's value, and not the outcome of
    // calling it.
    EXPECT_FALSE(mapEdit.valueField.validator) << "values may repeat";
    EXPECT_EQ(mapEdit.keyField->validator(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(mapEdit.keyField->validator(QStringLiteral("c")),
              std::optional<QString>(QStringLiteral("Current Key already exists")));
    EXPECT_FALSE(map.dialogFor(std::nullopt).keyField->validator(QStringLiteral("d")).has_value());
}

TEST_F(EditorModelTest, SelectionTogglesAndSelectAllAlternates) {
    MapEditorModel map({}, hostsMap());
    // The spy is attached before the first toggle, so its final count of 5 covers two toggles and
    // three calls of selectAll.
    QSignalSpy changes(&map, &EditorCore::selectionChanged);
    map.toggleSelected(1);
    EXPECT_EQ(map.selection(), setOf({"b"})) << "the map selects keys";
    EXPECT_TRUE(map.isSelecting());
    map.selectAll();
    EXPECT_EQ(map.selection(), setOf({"a", "b", "c"}));
    map.selectAll();
    EXPECT_TRUE(map.selection().isEmpty()) << "select all with everything selected clears";
    map.selectAll();
    map.toggleSelected(0);
    EXPECT_EQ(map.selection(), setOf({"b", "c"}));
    EXPECT_EQ(changes.count(), 5);
}

TEST_F(EditorModelTest, DeleteKeepsTheOrderOfTheRestAndClearsTheSelection) {
    ListEditorModel list({}, texts({"a", "b", "c", "b", "d"}));
    // Rows 1 and 4 select the texts "b" and "d". The second "b" at row 3 was never toggled, but it
    // goes too because the selection holds texts and not rows.
    list.toggleSelected(1);
    list.toggleSelected(4);
    list.deleteSelected();
    EXPECT_EQ(list.items(), texts({"a", "c"})) << "equal texts are one identity";
    EXPECT_FALSE(list.isSelecting());
    // The any_cast has to name the exact stored type, otherwise it throws.
    EXPECT_EQ(std::any_cast<QStringList>(list.result()), texts({"a", "c"}));
}

TEST_F(EditorModelTest, EveryPageHasASelectionOfItsOwnWhileItLives) {
    // Declared ahead of the models so that it outlives the selection stores that refer to it.
    ProviderContainer container;
    std::optional<QString> key;
    {
        ListEditorModel first({}, texts({"a", "b"}), std::make_unique<ProviderSelection>(container));
        // The key must be read before the store is moved into the model, since the pointer is null
        // afterwards.
        auto secondStore = std::make_unique<ProviderSelection>(container);
        const auto second = selectedItemsProvider(secondStore->key());
        ListEditorModel other({}, texts({"a", "b"}), std::move(secondStore));
        QSignalSpy changes(&first, &EditorCore::selectionChanged);
        first.toggleSelected(0);
        EXPECT_EQ(first.selection(), setOf({"a"}));
        EXPECT_TRUE(other.selection().isEmpty());
        // A change made through the state reaches the page too.
        container.notifier(second).setState(setOf({"b"}));
        EXPECT_EQ(other.selection(), setOf({"b"}));
        // The one signal came from the toggle on this model; changing the other selection's state
        // added none.
        EXPECT_EQ(changes.count(), 1);
        // Copied out because the check after this block needs the key when both models are gone.
        key = second.argument();
    }
    // Released in the container's next disposal pass.
    EXPECT_TRUE(spinUntil([&] { return !container.exists(selectedItemsProvider(*key)); }, 30s));
}

} // namespace
} // namespace velyn::test

// The accessibility tree as a screen reader reads it while the window changes under it: the reader counts an
// object's children, holds their ids, and asks for them again later, by an index or an id it took before
// the change. Every answer must then be nothing or an object of now, never one that has gone.

#include "widgets/overlay_fixture.h"

#include "widgets/navigator.h"
#include "widgets/sheets.h"

#include <QAccessible>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <vector>

namespace velyn::test {
namespace {

// What a reader took from the tree: every object's id and how many children it had then.
struct Reading {
    std::map<QAccessible::Id, int> childCounts;
};

// Reads the tree below `face` as a screen reader walking it does: texts, state, parent and children.
void readTree(QAccessibleInterface* face, Reading& reading, int depth = 0) {
    if (!face || !face->isValid() || depth > 30)
        return;
    face->text(QAccessible::Name);
    face->text(QAccessible::Description);
    face->state();
    face->parent();
    const int count = face->childCount();
    reading.childCounts[QAccessible::uniqueId(face)] = count;
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface* child = face->child(i);
        if (child)
            face->indexOfChild(child);
        readTree(child, reading, depth + 1);
    }
}

// Asks every object read before again, by its id, and each for its children by the indexes counted
// before (and one past them): what is gone is nothing or says it is invalid; what is there reads whole;
// an index past the children of now is nothing.
void rereadAfterChange(const Reading& reading, const char* what) {
    for (const auto& [id, countBefore] : reading.childCounts) {
        QAccessibleInterface* face = QAccessible::accessibleInterface(id);
        if (!face || !face->isValid())
            continue;
        face->text(QAccessible::Name);
        face->parent();
        const int countNow = face->childCount();
        for (int i = 0; i <= std::max(countBefore, countNow); ++i) {
            QAccessibleInterface* child = face->child(i);
            if (i >= countNow) {
                EXPECT_EQ(child, nullptr) << what << ": child " << i << " of " << countNow << " asked of "
                                          << face->text(QAccessible::Name).toStdString() << " (role "
                                          << face->role() << ", " << countBefore << " children before)";
                continue;
            }
            if (child && child->isValid()) {
                child->text(QAccessible::Name);
                EXPECT_EQ(child->parent(), face) << what << ": child " << i;
            }
        }
    }
}

// The accessibility of the test's window is switched on, as a screen reader's presence does, and every
// event it is told of is read as the platform's bridge reads it: the object it names, its texts, its place.
class AccessibilityReaderTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        m_previousHandler = QAccessible::installUpdateHandler(&readEvent);
        QAccessible::setActive(true);
    }

    void TearDown() override {
        QAccessible::setActive(false);
        QAccessible::installUpdateHandler(m_previousHandler);
        OverlayTest::TearDown();
    }

    Reading readView() {
        Reading reading;
        readTree(QAccessible::queryAccessibleInterface(view.get()), reading);
        return reading;
    }

private:
    static void readEvent(QAccessibleEvent* event) {
        QAccessibleInterface* face = event->accessibleInterface();
        if (!face || !face->isValid())
            return;
        face->text(QAccessible::Name);
        face->childCount();
        face->parent();
    }

    QAccessible::UpdateHandler m_previousHandler = nullptr;
};

QStringList rows(int count) {
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts.append(QStringLiteral("Node %1").arg(i));
    return texts;
}

TEST_F(AccessibilityReaderTest, AChildAskedByAnIndexCountedBeforeTheWindowChangedIsNothingOrAChildOfNow) {
    struct Case {
        const char* what;
        // Builds the content into the view and gives the change to make under the reader.
        std::function<std::function<void()>(QWidget& stage)> build;
    };
    const Case cases[] = {
        {"a scroll area whose scroll bar goes as its content shrinks",
         [](QWidget& stage) -> std::function<void()> {
             auto* area = new QScrollArea(&stage);
             area->setGeometry(0, 0, 400, 300);
             auto* content = new QWidget;
             content->setMinimumHeight(3000);
             area->setWidget(content);
             area->setWidgetResizable(true);
             return [area, content] {
                 content->setMinimumHeight(10);
                 QApplication::processEvents();
                 EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << "the change left the scroll bar";
             };
         }},
        {"a list whose rows go",
         [](QWidget& stage) -> std::function<void()> {
             auto* list = new QListView(&stage);
             auto* model = new QStringListModel(rows(40), list);
             list->setModel(model);
             list->setGeometry(0, 0, 300, 300);
             return [model] { model->setStringList(rows(2)); };
         }},
        {"a page whose controls are deleted",
         [](QWidget& stage) -> std::function<void()> {
             auto* page = new QWidget(&stage);
             auto* layout = new QVBoxLayout(page);
             std::vector<QPushButton*> buttons;
             for (int i = 0; i < 6; ++i) {
                 buttons.push_back(new QPushButton(QStringLiteral("Action %1").arg(i)));
                 layout->addWidget(buttons.back());
             }
             return [buttons] {
                 for (std::size_t i = 1; i < buttons.size(); ++i)
                     delete buttons[i];
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* stage = new QWidget(view.get());
        stage->setGeometry(view->rect());
        std::function<void()> change = c.build(*stage);
        stage->show();
        flush();
        const Reading before = readView();
        change();
        flush();
        rereadAfterChange(before, c.what);
        delete stage;
        flush();
    }
}

TEST_F(AccessibilityReaderTest, PagesSheetsAndListRowsDestroyedUnderAReaderLeaveNothingToReach) {
    // A page with a list of rows, a sheet over it with controls of its own.
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* list = new QListView;
    auto* model = new QStringListModel(rows(30), list);
    list->setModel(model);
    pageLayout->addWidget(new QLabel(QStringLiteral("Nodes")));
    pageLayout->addWidget(list);
    auto pushed = start(BaseNavigator::push<int>(*view, page));
    auto sheet = start(showSheet<QString>(*view, [](SheetType type) {
        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        for (int i = 0; i < 4; ++i)
            layout->addWidget(new QPushButton(QStringLiteral("Choice %1").arg(i)));
        return new AdaptiveSheetScaffold(type, body, QStringLiteral("Select node"));
    }));
    settle();
    const Reading withEverything = readView();
    QAccessibleInterface* listFace = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(listFace, nullptr);
    ASSERT_EQ(listFace->childCount(), 30);
    std::vector<QAccessible::Id> rowIds;
    for (int i = 0; i < listFace->childCount(); ++i)
        rowIds.push_back(QAccessible::uniqueId(listFace->child(i)));

    // The rows go first, then the sheet, then the page with the list.
    model->setStringList(rows(3));
    flush();
    rereadAfterChange(withEverything, "rows removed");
    const Reading withFewerRows = readView();

    host->topLayer()->dismiss();
    settle();
    EXPECT_TRUE(sheet->done);
    rereadAfterChange(withFewerRows, "sheet closed");
    const Reading withPage = readView();

    BaseNavigator::pop(*page, 1);
    settle();
    EXPECT_TRUE(pushed->done);
    rereadAfterChange(withPage, "page popped");
    for (QAccessible::Id id : rowIds) {
        QAccessibleInterface* row = QAccessible::accessibleInterface(id);
        EXPECT_TRUE(!row || !row->isValid()) << "a row of a deleted list still reads as valid";
    }
}

} // namespace
} // namespace velyn::test

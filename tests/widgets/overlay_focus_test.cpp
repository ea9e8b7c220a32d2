/*
 * Checks that a closing layer hands the keyboard focus back to the widget that had it before. Two
 * buttons in the view give the focus a right and a wrong place to land. Each test sets the focus,
 * opens a layer, settles so the layer can take it, closes the layer and settles again before
 * looking. The order matters: the widget has to be focused before the layer opens.
 */
#include "widgets/overlay_fixture.h"

#include "widgets/common_dialog.h"
#include "widgets/navigator.h"
#include "widgets/sheets.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace velyn::test {
namespace {

// Where the focus lands when a dialog, sheet or page goes: on the control that opened it.
class OverlayFocusTest : public OverlayTest {
protected:
    // The base has already shown the view, and Qt shows widgets added to a visible parent's layout
    // from the event loop, so the flush comes before any setFocus(). The window is activated
    // because hasFocus() is true only in the active window.
    void SetUp() override {
        OverlayTest::SetUp();
        auto* layout = new QVBoxLayout(view.get());
        before = new QPushButton(QStringLiteral("before"), view.get());
        opener = new QPushButton(QStringLiteral("opener"), view.get());
        layout->addWidget(before);
        layout->addWidget(opener);
        view->activateWindow();
        flush();
    }

    QPushButton* before = nullptr;
    QPushButton* opener = nullptr;
};

// One way to open a layer, with the name used in failure messages.
struct Opening {
    const char* name;
    std::function<void(QWidget& view, OverlayHost& host)> open;
};

// The outcomes are dropped on purpose: the waiting coroutine holds its own share of them, and
// these tests look only at the focus.
const Opening openings[] = {
    {"dialog",
     [](QWidget&, OverlayHost& host) {
         start(showCommonDialog<int>(host, new CommonDialog(QStringLiteral("Title"), new QLabel(QStringLiteral("body")))));
     }},
    {"sheet",
     [](QWidget& view, OverlayHost&) {
         start(showSheet<int>(view, [](SheetType type) {
             return new AdaptiveSheetScaffold(type, new QLabel(QStringLiteral("body")), QStringLiteral("Title"));
         }));
     }},
    {"page",
     [](QWidget& view, OverlayHost&) { start(BaseNavigator::push<int>(view, new QLabel(QStringLiteral("page")))); }},
};

TEST_F(OverlayFocusTest, EscapeOnADialogSheetOrPageGivesTheFocusBackToItsOpener) {
    for (const Opening& opening : openings) {
        // Set anew for each kind of layer, so a round does not depend on where the one before left
        // the focus.
        opener->setFocus();
        ASSERT_TRUE(opener->hasFocus());
        opening.open(*view, *host);
        settle();
        ASSERT_NE(host->topLayer(), nullptr) << opening.name;
        EXPECT_FALSE(opener->hasFocus()) << opening.name << ": the layer did not take the focus";
        // Sent to whatever has the focus, as a real key press would be, so Escape has to find its
        // way to the layer from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        EXPECT_EQ(host->topLayer(), nullptr) << opening.name;
        EXPECT_EQ(QApplication::focusWidget(), opener) << opening.name;
    }
}

TEST_F(OverlayFocusTest, ALayerOverAnotherGivesTheFocusBackInsideTheOneBelow) {
    auto* inner = new QPushButton(QStringLiteral("inner"));
    start(BaseNavigator::push<int>(*view, inner));
    settle();
    // The button inside the page becomes the opener of the dialog, so the focus has to return to
    // it and not to the view below the page.
    inner->setFocus();
    start(showCommonDialog<int>(*host, new CommonDialog(QStringLiteral("Title"), new QLabel(QStringLiteral("body")))));
    settle();
    host->topLayer()->dismiss();
    settle();
    EXPECT_EQ(QApplication::focusWidget(), inner);
}

TEST_F(OverlayFocusTest, AnOpenerDeletedWhileTheLayerShowsIsNotFocused) {
    opener->setFocus();
    start(showCommonDialog<int>(*host, new CommonDialog(QStringLiteral("Title"), new QLabel(QStringLiteral("body")))));
    settle();
    delete opener;
    // Clears the fixture's plain pointer, which deleting the button does not do by itself.
    opener = nullptr;
    host->topLayer()->dismiss();
    settle();
    EXPECT_EQ(host->topLayer(), nullptr);
    // Nothing to return to: the focus is wherever Qt left it, and nothing crashed on the way.
    SUCCEED();
}

} // namespace
} // namespace velyn::test

/*
 * Checks which widget the focus ring goes around and how large the ring is, in a window with an
 * overlay. The fixture fills the window with a focusable shell that holds one button. The tests
 * move the focus with a given reason, call flush(), and then read FocusRing::target() or the
 * ring's geometry; reading before the flush could show the previous state.
 */
#include "widgets/overlay_fixture.h"

#include "widgets/accessibility/focus_ring.h"
#include "widgets/scaffold/app_bar_button.h"
#include "widgets/sheets.h"

#include <QVBoxLayout>

#include <functional>

namespace velyn::test {
namespace {

// A shell that fills the window and takes the focus to route keys to the controls it holds, as the home
// shell does: painted by the program, so the ring would follow it.
class Shell final : public QWidget {
public:
    explicit Shell(QWidget* parent)
        : QWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(this);
        // Made without a parent: adding it to the layout makes it a child of the shell, which then
        // deletes it.
        control = new AppBarButton(bar_glyphs::back);
        layout->addWidget(control);
        layout->addStretch(1);
    }

    AppBarButton* control;
};

class FocusRingTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        shell = new Shell(view.get());
        shell->setGeometry(view->rect());
        shell->show();
        // A new child is stacked above its siblings, so the host is raised again to keep sheets on
        // top of the shell.
        host->raise();
        // A widget only reports keyboard focus while its window is active.
        QApplication::setActiveWindow(view.get());
        flush();
    }

    // Whether the ring is drawn around the window itself or around something as large as it.
    bool ringsTheWindow() const {
        QWidget* target = FocusRing::target();
        if (!target)
            return false;
        // The target may be nested at any depth, so its area is mapped into the view's coordinates
        // before the two are compared.
        const QRect area(target->mapTo(view.get(), QPoint(0, 0)), target->size());
        return target == view.get() || area.contains(view->rect());
    }

    Shell* shell = nullptr;
};

TEST_F(FocusRingTest, NoRingIsDrawnForTheWindowOrWhatFillsIt) {
    const struct {
        const char* what;
        // Returns void because a failed ASSERT returns from the function it stands in. It ends
        // only this step, and the loop goes on with the checks.
        std::function<void()> act;
    } cases[] = {
        {"a sheet closed with Escape, the focus passing on along the chain",
         [this] {
             auto* choice = new AppBarButton(bar_glyphs::close);
             start(showSheet<int>(*view, [choice](SheetType type) {
                 return new AdaptiveSheetScaffold(type, choice, QStringLiteral("Select node"));
             }));
             settle();
             choice->setFocus(Qt::TabFocusReason);
             ASSERT_TRUE(choice->hasFocus());
             // The key goes to whichever widget has the focus, as a real key press would.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
             settle();
             ASSERT_EQ(host->topLayer(), nullptr) << "Escape left the sheet open";
         }},
        {"the shell reached by Tab",
         [this] {
             // The focus is put on the button first, so that moving it to the shell is a real
             // change.
             shell->control->setFocus(Qt::MouseFocusReason);
             shell->setFocus(Qt::BacktabFocusReason);
         }},
        {"the window reached by Tab",
         [this] {
             view->setFocusPolicy(Qt::StrongFocus);
             view->setFocus(Qt::TabFocusReason);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        flush();
        // The message reads the target without a null check. It is only built on failure, and
        // ringsTheWindow() is false when there is no target.
        EXPECT_FALSE(ringsTheWindow())
            << "the ring is drawn around " << FocusRing::target()->metaObject()->className();
        // A control of the shell reached by Tab is still ringed.
        shell->control->setFocus(Qt::TabFocusReason);
        flush();
        EXPECT_EQ(FocusRing::target(), shell->control);
    }
}

TEST_F(FocusRingTest, AControlWithoutBackgroundGetsRoomBesideItsText) {
    // Focuses the control as Tab would and returns the visible ring's rect in view coordinates.
    // Without a ring it returns an empty rect, which fails the first containment check below.
    const auto ringAround = [this](QWidget& control) -> QRect {
        control.setFocus(Qt::TabFocusReason);
        flush();
        for (const FocusRing* ring : view->findChildren<FocusRing*>())
            if (ring->isVisible() && FocusRing::target() == &control)
                return QRect(ring->parentWidget()->mapTo(view.get(), ring->pos()), ring->size());
        return {};
    };
    AppBarButton& control = *shell->control;
    const QRect area(control.mapTo(view.get(), QPoint(0, 0)), control.size());
    const QRect plain = ringAround(control);
    ASSERT_TRUE(plain.contains(area));
    // Focusing a widget that already has the focus does nothing, so the focus is moved away before
    // the ring is measured again.
    shell->setFocus(Qt::MouseFocusReason);
    flush();

    FocusRing::setSideRoom(control, 6);
    const QRect roomy = ringAround(control);
    EXPECT_EQ(roomy.left(), plain.left() - 6);
    // Room is added on both sides, so the ring becomes 12 wider in total.
    EXPECT_EQ(roomy.right(), plain.right() + 6);
    EXPECT_EQ(roomy.top(), plain.top()) << "only the sides";
    EXPECT_EQ(roomy.bottom(), plain.bottom());
}

} // namespace
} // namespace velyn::test

/*
 * Feeds notices to the host's StatusManager and checks both the queue and the card that
 * NoticeLayer draws for it. The front of the queue is read through shown() and moves on with the
 * manual clock, a swipe, a cancel or a click on the action. What the card looks like, where it
 * sits and which part of the overlay takes the pointer are read after settle(). That call itself
 * spends 800 ms of a notice's three seconds, so the time used before a check matters.
 */
#include "widgets/overlay_fixture.h"

#include "widgets/notice_layer.h"
#include "widgets/overlay_button.h"
#include "widgets/status_manager.h"

namespace velyn::test {
namespace {

using std::chrono::milliseconds;

class NoticeTest : public OverlayTest {
protected:
    StatusManager& notices() { return host->statusManager(); }
    // The text of the newest shown notice, or an empty string when none is shown.
    QString shownText() {
        const QList<CommonMessage>& shown = notices().shown();
        return shown.isEmpty() ? QString() : shown.last().text;
    }
    NoticeCard* card() { return host->noticeLayer().card(); }
};

TEST_F(NoticeTest, NoticesShowOneAtATimeForThreeSecondsEachInOrder) {
    notices().message(QStringLiteral("first"));
    notices().message(QStringLiteral("second"));
    notices().message(QStringLiteral("third"));
    for (const char* expected : {"first", "second", "third"}) {
        EXPECT_EQ(shownText(), QString::fromLatin1(expected));
        EXPECT_EQ(notices().shown().size(), 1);
        // The steps of 2999 and 1 ms add up to exactly 3 s with no slack, so a notice that started
        // late would still be showing when the next one is expected. Nothing is flushed in
        // between: the queue has to move on within the clock's advance alone.
        clock.advance(milliseconds(2999));
        EXPECT_EQ(shownText(), QString::fromLatin1(expected)) << "left before its 3 s were up";
        clock.advance(milliseconds(1));
    }
    EXPECT_TRUE(notices().shown().isEmpty());
    // The queue is empty at once, but the overlay is given time to finish its animations and
    // queued work before it has to be hidden.
    settle();
    EXPECT_TRUE(host->isHidden()) << "an empty overlay still covers the view";
}

TEST_F(NoticeTest, ASwipePastTheThresholdShowsTheNextNoticeAtOnce) {
    resizeView(400, 600);
    notices().message(QStringLiteral("first"));
    notices().message(QStringLiteral("second"));
    settle();
    // Presses, moves and releases on the card. The local point stays where the press was and only
    // the global one carries the distance, so the drag has to be measured in global coordinates.
    const auto drag = [this](int dx) {
        NoticeCard* shown = card();
        const QPoint from(shown->width() / 2, shown->height() / 2);
        QTest::mousePress(shown, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from), shown->mapToGlobal(QPointF(from + QPoint(dx, 0))),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shown, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from),
                            shown->mapToGlobal(QPointF(from + QPoint(dx, 0))), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(shown, &release);
    };
    // On a 400 wide view the card is 376 wide, so 60 is about a sixth of it and 200 more than
    // half. The test holds the threshold between these two and no closer.
    drag(60);
    EXPECT_EQ(shownText(), QStringLiteral("first")) << "a short drag dismissed the card";
    EXPECT_EQ(card()->x(), 0) << "the card did not come back after a short drag";
    // Uses up part of the first notice's time, so that a timer carried over to the second one
    // would run out inside the 2999 ms below.
    clock.advance(milliseconds(1000));
    drag(200);
    EXPECT_EQ(shownText(), QStringLiteral("second"));
    // The second one gets its full 3 s from now.
    clock.advance(milliseconds(2999));
    EXPECT_EQ(shownText(), QStringLiteral("second"));
}

TEST_F(NoticeTest, TheActionRemovesTheNoticeFirstAndWhatItQueuesComesAfterTheWaitingOnes) {
    QStringList shownDuringAction;
    notices().message(QStringLiteral("with action"),
                      MessageAction{QStringLiteral("Undo"), [&] {
                                        // Records what is shown at the moment the action runs. The
                                        // clicked notice must already be gone and the waiting one
                                        // in its place.
                                        for (const CommonMessage& m : notices().shown())
                                            shownDuringAction << m.text;
                                        // Queued from inside the action, while "waiting" is
                                        // already showing, so it has to wait its turn behind it.
                                        notices().message(QStringLiteral("from action"));
                                    }});
    notices().message(QStringLiteral("waiting"));
    settle();
    ASSERT_NE(card()->actionButton(), nullptr);
    QTest::mouseClick(card()->actionButton(), Qt::LeftButton);
    EXPECT_EQ(shownDuringAction, QStringList{QStringLiteral("waiting")})
        << "the notice was still shown when its action ran";
    EXPECT_EQ(shownText(), QStringLiteral("waiting"));
    // The clock has not moved since the click that brought "waiting" up, so 3000 ms is exactly its
    // whole time.
    clock.advance(milliseconds(3000));
    EXPECT_EQ(shownText(), QStringLiteral("from action"));
}

TEST_F(NoticeTest, AFourLineTextShowsThreeLinesEndingInAnEllipsis) {
    notices().message(QStringLiteral("one\ntwo\nthree\nfour"));
    settle();
    const QStringList lines = card()->displayedLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("one"));
    // The cut is marked on the third line, the last one shown; the fourth line is dropped.
    EXPECT_TRUE(lines[2].endsWith(QChar(0x2026))) << lines[2].toStdString();

    // Takes the first notice away by its id, so the next one shows now instead of waiting for the
    // rest of the 3 s.
    notices().cancelMessage(notices().shown().first().id);
    notices().message(QStringLiteral("one\ntwo\nthree"));
    settle();
    EXPECT_FALSE(card()->displayedLines().last().endsWith(QChar(0x2026)))
        << "three lines fit without cutting";
}

TEST_F(NoticeTest, TheCardFollowsTheWidthAndSitsTwelveFromTheRightUnderTheTopOffset) {
    // At 400 the card keeps 12 free on both sides: 400 - 24 = 376. The two wider windows both give
    // 500, the card's greatest width here.
    const struct {
        int window;
        int width;
    } cases[] = {{400, 376}, {800, 500}, {1200, 500}};
    host->setTopOffset(56);
    notices().message(QStringLiteral("hello"));
    for (const auto& c : cases) {
        resizeView(c.window, 600);
        // A round takes 900 ms, 800 here and 100 at its end. The third round is checked at 2600
        // ms, so the same notice is still up for all three widths.
        settle();
        const QRect area = host->noticeLayer().cardArea();
        EXPECT_EQ(area.width(), c.width) << c.window;
        // QRect::right() is the last column inside the rectangle, one less than the edge, hence
        // the + 1. For a 400 wide window the edge is at 388.
        EXPECT_EQ(area.right() + 1, c.window - 12) << c.window;
        EXPECT_EQ(area.top(), 56 + 8);
        EXPECT_GE(area.height(), 54);
        clock.advance(milliseconds(100));
    }
}

TEST_F(NoticeTest, OnlyTheCardTakesPointerInputWhileNothingElseIsOpen) {
    notices().message(QStringLiteral("hello"));
    settle();
    ASSERT_FALSE(host->isHidden());
    const QRect card = host->noticeLayer().cardArea();
    // A widget's mask also decides where it takes the pointer: outside it, clicks reach what lies
    // below. On the 800 wide view the card spans x from 288 to 788, so the point at x = 10 is well
    // clear of it.
    EXPECT_TRUE(host->mask().contains(card.center()));
    EXPECT_FALSE(host->mask().contains(QPoint(10, 300))) << "the overlay blocks the view under it";
}

TEST_F(NoticeTest, TheCardStandsOnItsShadowAndItsActionIsTheCompactButton) {
    resizeView(800, 600);
    notices().message(QStringLiteral("Switched to Tokyo 01"), MessageAction{QStringLiteral("Undo"), [] {}});
    settle();
    NoticeLayer& layer = host->noticeLayer();
    const QRect card = layer.cardArea();
    ASSERT_EQ(card.width(), 500);
    // cardArea() is the card without its shadow, in the host's coordinates, so it must match the
    // card widget in size and position.
    EXPECT_EQ(layer.card()->geometry().size(), card.size());
    EXPECT_EQ(layer.card()->mapTo(host, QPoint(0, 0)), card.topLeft());

    // Under the card's bottom edge the shade shows, darker near the card and gone further out; the mask lets
    // it be drawn.
    QImage image(layer.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without the window background keeps the image transparent where nothing is
    // painted, so the alpha read below comes from the shadow.
    layer.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Alpha dy rows below the card's last row, at its middle. The card's rectangle is in host
    // coordinates and the image in the layer's, hence the subtraction of the layer's position.
    const auto alphaBelow = [&](int dy) {
        const QPoint at = QPoint(card.center().x(), card.bottom() + dy) - layer.pos();
        return image.pixelColor(at).alpha();
    };
    EXPECT_GT(alphaBelow(3), 20);
    EXPECT_GT(alphaBelow(3), alphaBelow(14));
    EXPECT_TRUE(host->mask().contains(QPoint(card.center().x(), card.bottom() + 3)));

    // The action: compact (8 to each side of its label, 32 high).
    OverlayButton* action = layer.card()->actionButton();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->height(), 32);
    EXPECT_EQ(action->width(), action->fontMetrics().horizontalAdvance(QStringLiteral("Undo")) + 16);
}

} // namespace
} // namespace velyn::test

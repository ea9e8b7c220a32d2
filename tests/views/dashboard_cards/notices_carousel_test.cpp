/*
 * Checks the strip that shows the client information's tips one at a time. A new list is cleaned,
 * compared with the present one and, if it differs, shown from its first entry with a new
 * five-second period; two or more entries rotate and wrap. Taps move the same position forward but
 * leave the period alone, so many tests add up ticks to land exactly on a change. Ticks drive both
 * the rotation and the short fade that follows it.
 */
#include "card_fixture.h"

#include "dashboard/cards/notices_carousel.h"

namespace velyn::test {
namespace {

class NoticesCarouselTest : public CardTest {
protected:
    // Replaces the whole client information, as a fresh answer would, so the strip hears of it
    // through its listener.
    void setTips(Json tips) { services.info.setState(ClientInfo(Json{{"tips", std::move(tips)}})); }
    NoticesCarousel* make() { return place(new NoticesCarousel(services)); }
};

TEST_F(NoticesCarouselTest, TakesNoSpaceWithoutNotices) {
    struct Case {
        const char* name;
        std::optional<ClientInfo> info;
    };
    // Three ways to have nothing to show: no information, information without tips, and tips that
    // are empty once trimmed. In each the strip counts as loaded but hides.
    const Case cases[] = {
        {"no client information", std::nullopt},
        {"no tips", ClientInfo(Json::object())},
        {"only blank tips", ClientInfo(Json{{"tips", Json::array({" ", ""})}})},
    };
    for (const Case& c : cases) {
        services.info.setState(c.info);
        auto* strip = make();
        EXPECT_TRUE(strip->isLoaded()) << c.name;
        EXPECT_TRUE(strip->isHidden()) << c.name;
        EXPECT_FALSE(strip->isRotating()) << c.name;
        // Deleted in each round, so the next case starts with a strip of its own and no earlier
        // one reacts to the new state.
        delete strip;
    }
}

TEST_F(NoticesCarouselTest, TwoNoticesRotateEveryFiveSecondsAndWrap) {
    setTips(Json::array({"First", "Second"}));
    auto* strip = make();
    ASSERT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->currentText(), QStringLiteral("First"));

    // One millisecond short of the period, then the last one: this pins the change to exactly
    // 5000.
    tick(4999ms);
    EXPECT_EQ(strip->currentText(), QStringLiteral("First"));
    tick(1ms);
    EXPECT_EQ(strip->currentText(), QStringLiteral("Second"));
    EXPECT_TRUE(strip->isFading());
    tick(350ms);
    EXPECT_FALSE(strip->isFading());
    // 350 for the fade and 4650 here make 5000, so the period runs from change to change and the
    // fade doesn't lengthen it.
    tick(4650ms);
    EXPECT_EQ(strip->currentText(), QStringLiteral("First"));
}

TEST_F(NoticesCarouselTest, ATapAdvancesWithoutRestartingThePeriod) {
    setTips(Json::array({"A", "B", "C"}));
    auto* strip = make();
    // The taps fall 3000 into the period and go from A to B, C and back to A. The remaining 2000
    // complete the first period, and the timer moves on to B.
    tick(3000ms);
    click(strip);
    EXPECT_EQ(strip->currentText(), QStringLiteral("B"));
    click(strip);
    click(strip);
    EXPECT_EQ(strip->currentText(), QStringLiteral("A")) << "wraps to the first";
    // The period started with the list: its tick comes 5 s after that, not 5 s after the taps.
    tick(2000ms);
    EXPECT_EQ(strip->currentText(), QStringLiteral("B"));
}

TEST_F(NoticesCarouselTest, OneNoticeNeitherRotatesNorAnswersTaps) {
    setTips(Json::array({"Only one"}));
    auto* strip = make();
    EXPECT_FALSE(strip->isRotating());
    click(strip);
    // Long enough for three periods, so a timer left running would have shown itself.
    tick(15000ms);
    EXPECT_EQ(strip->index(), 0);
    EXPECT_EQ(strip->currentText(), QStringLiteral("Only one"));
    EXPECT_FALSE(strip->isFading());
}

TEST_F(NoticesCarouselTest, ANewListStartsAgainAtTheFirstWithAFreshPeriodAnIdenticalOneChangesNothing) {
    setTips(Json::array({"A", "B"}));
    auto* strip = make();
    tick(5000ms);
    ASSERT_EQ(strip->currentText(), QStringLiteral("B"));

    // The same texts in the same order, sent again: nothing moves, the period goes on.
    tick(3000ms);
    // The spaces around A are trimmed before the comparison, so this counts as the same list. The
    // 3000 before and 2000 after add up to one unbroken period.
    setTips(Json::array({" A ", "B"}));
    EXPECT_EQ(strip->currentText(), QStringLiteral("B"));
    tick(2000ms);
    EXPECT_EQ(strip->currentText(), QStringLiteral("A"));

    tick(3000ms);
    // Comes 3000 into a period. Had the old period gone on, the text would change after 2000 more;
    // it holds for 4999 instead.
    setTips(Json::array({"X", "Y", "Z"}));
    EXPECT_EQ(strip->currentText(), QStringLiteral("X"));
    tick(4999ms);
    EXPECT_EQ(strip->currentText(), QStringLiteral("X")) << "a fresh period from the new list";
    tick(1ms);
    EXPECT_EQ(strip->currentText(), QStringLiteral("Y"));

    // Down to one, then none: no rotation, then no space.
    setTips(Json::array({"Solo"}));
    EXPECT_FALSE(strip->isRotating());
    EXPECT_TRUE(strip->isVisible());
    // Losing the information altogether hides the strip but doesn't end its listening, so the next
    // list brings it back.
    services.info.setState(std::nullopt);
    EXPECT_TRUE(strip->isHidden());
    setTips(Json::array({"Back"}));
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->currentText(), QStringLiteral("Back"));
}

TEST_F(NoticesCarouselTest, NoticesArePlainTextOnAtMostTwoLines) {
    const QString markup = QStringLiteral("<b>bold?</b> <a href=\"https://example.com\">link</a>");
    // Gives 50 letters, a space and 349 letters. The second word is too long for the rest of the
    // notice, which forces a second line and an ellipsis.
    const QString longText = QString(400, QLatin1Char('w')).replace(50, 1, QLatin1Char(' '));
    setTips(Json::array({markup.toStdString(), longText.toStdString()}));
    auto* strip = make();
    // The tags have to come out as typed. Lines break at spaces, so joining them with a space
    // gives the source text again.
    EXPECT_EQ(strip->currentLines().join(QLatin1Char(' ')), markup);

    strip->advance();
    const QStringList lines = strip->currentLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    // Sized for the longest notice, so the strip keeps its height as it rotates.
    const int height = strip->height();
    // Goes from the long notice back to the short one; a height taken from the current text would
    // shrink here.
    strip->advance();
    flush();
    EXPECT_EQ(strip->height(), height);
}

TEST_F(NoticesCarouselTest, ClosingWhileRotatingLeavesNothingBehind) {
    setTips(Json::array({"A", "B"}));
    auto* strip = make();
    tick(5000ms);
    // Makes sure the strip is deleted with both a fade and the rotation under way.
    ASSERT_TRUE(strip->isFading());
    delete strip;
    // Longer than a period, so a timer that outlived the strip would fire within it.
    tick(6000ms);
    // The strip stopped listening when it went.
    setTips(Json::array({"C", "D"}));
    flush();
}

} // namespace
} // namespace velyn::test

/*
 * Tests the dashboard's figure cards, from the pure functions that turn traffic samples into chart
 * points up to the finished widgets. The card tests share one pattern: set a provider or a field
 * of the fake services, let pending work run, then read the card's public state. The memory tests
 * additionally move time by hand with tick() and count reads, so they pin when a measurement
 * starts as well as what it stores. The last test ties the dashboard's enum to the widget class
 * and height built for each value.
 */
#include "views/quick/card_fixture.h"

#include "common/country_flag.h"
#include "common/detached.h"
#include "figures/address_cards.h"
#include "figures/dashboard_widgets.h"
#include "figures/figure_line.h"
#include "figures/figure_math.h"
#include "figures/memory_info.h"
#include "figures/traffic_cards.h"
#include "state/network_detection.h"
#include "widgets/cards/common_card.h"
#include "widgets/cards/common_circle_loading.h"
#include "widgets/cards/tooltip_text.h"
#include "widgets/charts/donut_chart.h"
#include "widgets/charts/line_chart.h"
#include "widgets/motion/switcher_box.h"

#include <QLabel>

namespace velyn::test {
namespace {

using std::chrono::milliseconds;

// ---- Pure figures -----------------------------------------------------------------------------------------

TEST(FigureMath, TheSpeedChartStartsOnTwoBaselinePointsAndPlacesEachSampleAfterThem) {
    // With no samples the two baseline points remain, so the chart still has a line to draw.
    EXPECT_EQ(speedPoints({}), (QList<chart::Point>{{0, 0}, {1, 0}}));
    // Sample i lands at x = i + 2 with upload and download added up: 10 + 5 gives 15 at x 2, and 0
    // + 7 gives 7 at x 3.
    EXPECT_EQ(speedPoints({Traffic{10, 5}, Traffic{0, 7}}),
              (QList<chart::Point>{{0, 0}, {1, 0}, {2, 15}, {3, 7}}));

    QList<Traffic> thirty;
    for (int i = 0; i < 30; ++i)
        thirty.append(Traffic{i, 1});
    // Thirty samples plus two baseline points make 32. The last sample has i = 29, so it stands at
    // x 31 with 29 + 1 = 30.
    const QList<chart::Point> points = speedPoints(thirty);
    ASSERT_EQ(points.size(), 32);
    EXPECT_EQ(points.first().x, 0);
    EXPECT_EQ(points.last(), (chart::Point{31, 30}));

    // An empty list yields a zero Traffic instead of reading a last element that does not exist.
    EXPECT_EQ(lastTraffic({}), Traffic{});
    EXPECT_EQ(lastTraffic(thirty), (Traffic{29, 1}));
}

// ---- Traffic and speed ------------------------------------------------------------------------------------

class TrafficCardsTest : public QuickCardTest {
protected:
    void setTotal(Traffic traffic) { services.container.notifier(totalTrafficProvider).setState(traffic); }
    void addSample(Traffic traffic) { services.container.notifier(trafficsProvider).addTraffic(traffic); }
};

TEST_F(TrafficCardsTest, TheTotalsShowAsFiguresWithUnitsAndTheDonutWeighsEachPlusOne) {
    auto* card = place(new TrafficUsage(services));
    // A fresh connection: two equal slices and 0 B both ways.
    ASSERT_EQ(card->chart()->data().size(), 2);
    // Each slice weighs its bytes plus one, so zero traffic gives 1 and 1, and the ring is split
    // in half instead of having nothing to divide.
    EXPECT_EQ(card->chart()->data()[0].value(), 1);
    EXPECT_EQ(card->chart()->data()[1].value(), 1);
    EXPECT_EQ(card->chart()->data()[0].color(), TrafficUsage::uploadColor());
    EXPECT_EQ(card->chart()->data()[1].color(), TrafficUsage::downloadColor());
    EXPECT_EQ(card->uploadLine()->value(), QStringLiteral("0"));
    EXPECT_EQ(card->uploadLine()->unit(), QStringLiteral("B"));

    struct Case {
        qint64 bytes;
        const char* value;
        const char* unit;
    };
    // The rows sit on the unit borders: 1023 stays in bytes while 1024 becomes 1 KB without a
    // decimal. The last row is 3 * 1024 TB and stays in TB, the largest unit used. The qint64
    // casts come first in each product because the plain int product would overflow.
    const Case cases[] = {{1536, "1.5", "KB"},
                          {1024, "1", "KB"},
                          {1023, "1023", "B"},
                          {qint64(5) * 1024 * 1024 * 1024 + 512LL * 1024 * 1024, "5.5", "GB"},
                          {qint64(3) * 1024 * 1024 * 1024 * 1024 * 1024, "3072", "TB"}};
    for (const Case& c : cases) {
        setTotal(Traffic{c.bytes, 7});
        EXPECT_EQ(card->uploadLine()->value(), QString::fromUtf8(c.value)) << c.bytes;
        EXPECT_EQ(card->uploadLine()->unit(), QString::fromUtf8(c.unit)) << c.bytes;
        EXPECT_EQ(card->downloadLine()->value(), QStringLiteral("7"));
        // The comparison is exact even for the largest row: 3 * 2^50 + 1 is below 2^53, up to
        // which a double holds each integer.
        EXPECT_EQ(card->chart()->data()[0].value(), double(c.bytes) + 1);
        EXPECT_EQ(card->chart()->data()[1].value(), 8);
    }
}

TEST_F(TrafficCardsTest, TheLegendIsLeftOutWhenItsWiderLabelDoesNotFit) {
    auto* card = place(new TrafficUsage(services));
    // The same card is resized twice, so the legend has to decide anew on each layout and cannot
    // keep its first answer. The flush lets the layout run before the answer is read.
    card->setFixedWidth(360);
    flush();
    EXPECT_TRUE(card->legend()->fits());
    card->setFixedWidth(140);
    flush();
    EXPECT_FALSE(card->legend()->fits());
}

TEST_F(TrafficCardsTest, TheSpeedShowsTheNewestSampleAndTheChartEverySample) {
    auto* card = place(new NetworkSpeed(services));
    EXPECT_EQ(card->speedLabel()->text(), QStringLiteral("↑ 0B/s   ↓ 0B/s"));
    EXPECT_EQ(card->points(), (QList<chart::Point>{{0, 0}, {1, 0}}));

    addSample(Traffic{1536, 2 * 1024 * 1024});
    addSample(Traffic{2048, 100});
    // The label takes the second sample by itself, 2048 and 100 bytes, with no sum or average. The
    // chart adds the directions per sample: 1536 + 2097152 at x 2 and 2048 + 100 = 2148 at x 3.
    EXPECT_EQ(card->speedLabel()->text(), QStringLiteral("↑ 2KB/s   ↓ 100B/s"));
    EXPECT_EQ(card->points(), (QList<chart::Point>{{0, 0}, {1, 0}, {2, 1536 + 2 * 1024 * 1024}, {3, 2148}}));

    // This brings the samples to 42, yet 32 points remain, so the oldest 12 have dropped out. The
    // x values are counted afresh from the kept samples: the newest, 39 + 0, is at x 31 and not
    // further right.
    for (int i = 0; i < 40; ++i)
        addSample(Traffic{i, 0});
    EXPECT_EQ(card->points().size(), 32);
    EXPECT_EQ(card->points().last(), (chart::Point{31, 39}));
    // The chart shows the new points at once, without animating.
    EXPECT_FALSE(card->chart()->isAnimating());
}

// ---- Memory -----------------------------------------------------------------------------------------------

class MemoryInfoTest : public QuickCardTest {
protected:
    static constexpr milliseconds kInterval = MemoryInfo::kInterval;
};

TEST_F(MemoryInfoTest, MeasuresAfterShowingThenEveryTwoSecondsAddingTheCoreOnceConnected) {
    services.processBytes = 80 * 1024 * 1024;
    auto* card = place(new MemoryInfo(services));
    // Moving time by nothing is enough for the first measurement, which does not wait for an
    // interval to pass.
    tick(milliseconds(0));
    EXPECT_EQ(services.processReads, 1);
    // Not connected: the program's own figure.
    EXPECT_EQ(services.figure.state(), 80 * 1024 * 1024);
    EXPECT_EQ(card->figure()->value(), QStringLiteral("80"));
    EXPECT_EQ(card->figure()->unit(), QStringLiteral("MB"));

    services.coreBytes = 20 * 1024 * 1024;
    // One millisecond short of the interval must not read again, and the next millisecond must.
    // Together the two steps pin the period from both sides. The new figure is then 80 MB + 20 MB
    // = 100 MB.
    tick(kInterval - milliseconds(1));
    EXPECT_EQ(services.processReads, 1);
    tick(milliseconds(1));
    EXPECT_EQ(services.processReads, 2);
    EXPECT_EQ(services.figure.state(), 100 * 1024 * 1024);
    EXPECT_EQ(card->figure()->value(), QStringLiteral("100"));
}

TEST_F(MemoryInfoTest, PollsOnlyWhileShownAndResumesWhenShownAgain) {
    auto* card = place(new MemoryInfo(services));
    tick(milliseconds(0));
    ASSERT_EQ(services.processReads, 1);
    card->hide();
    EXPECT_FALSE(card->isPolling());
    // Five intervals would give five more reads if the timer had survived hiding.
    tick(kInterval * 5);
    EXPECT_EQ(services.processReads, 1);

    card->show();
    // Showing the card measures at once rather than an interval later, and that measurement starts
    // the regular cycle again.
    tick(milliseconds(0));
    EXPECT_EQ(services.processReads, 2);
    tick(kInterval);
    EXPECT_EQ(services.processReads, 3);
}

TEST_F(MemoryInfoTest, AFailedReplyKeepsTheCycleGoing) {
    services.processBytes = 1000;
    services.coreBytes = 500;
    auto* card = place(new MemoryInfo(services));
    tick(milliseconds(0));
    // The stored figure is the sum of both sizes, 1000 + 500, which makes it visible below which
    // part is lost.
    ASSERT_EQ(services.figure.state(), 1500);

    // The core's reply is no number: the program's own figure, as while disconnected.
    services.coreFails = true;
    tick(kInterval);
    EXPECT_EQ(services.figure.state(), 1000);
    EXPECT_TRUE(card->isPolling());

    // The program's own size cannot be read: the last figure stays.
    services.processFails = true;
    tick(kInterval);
    // Three reads: the first one, the one with the failing core and the one that failed itself. A
    // failed attempt still counts and still leads to the next, so recovery needs no outside push.
    EXPECT_EQ(services.processReads, 3);
    EXPECT_EQ(services.figure.state(), 1000);
    EXPECT_TRUE(card->isPolling());

    services.processFails = false;
    services.coreFails = false;
    tick(kInterval);
    EXPECT_EQ(services.figure.state(), 1500);
}

TEST_F(MemoryInfoTest, ACardShownLaterStartsFromTheSharedFigureAndTwoCardsShareIt) {
    // The figure is set before the card exists, so the card must take its first text from the
    // shared state and not from a measurement of its own.
    services.figure.setState(3 * 1024 * 1024);
    services.processBytes = std::nullopt; // cannot be measured here
    auto* first = place(new MemoryInfo(services));
    EXPECT_EQ(first->figure()->value(), QStringLiteral("3"));
    tick(milliseconds(0));
    EXPECT_EQ(first->figure()->value(), QStringLiteral("3"));

    services.processBytes = 2048;
    auto* second = place(new MemoryInfo(services));
    // No interval has passed for the first card, so its change to 2 can come from the shared
    // figure alone: the second card stored 2048 bytes there, and both now read 2 KB.
    tick(milliseconds(0));
    EXPECT_EQ(second->figure()->value(), QStringLiteral("2"));
    EXPECT_EQ(first->figure()->value(), QStringLiteral("2"));
    EXPECT_EQ(second->figure()->unit(), QStringLiteral("KB"));
}

TEST_F(MemoryInfoTest, AMeasurementUnderWayWhenTheCardGoesStoresNothingAndArmsNothing) {
    // The gate holds the core's reply until complete() is called. It must be in place before the
    // first tick, since that tick starts the measurement that is to be caught halfway.
    services.coreGate.emplace();
    services.coreBytes = 1;
    auto* card = place(new MemoryInfo(services));
    tick(milliseconds(0));
    ASSERT_EQ(services.coreReads, 1);
    // The card dies while its measurement waits for the core. Completing the gate afterwards
    // resumes that work, which must then notice that the card is gone and not touch it or start
    // another round.
    delete card;
    flush();
    services.coreGate->complete();
    flush();
    tick(kInterval * 2);
    EXPECT_EQ(services.processReads, 1);
}

TEST_F(MemoryInfoTest, AMeasurementUnderWayWhenTheCardIsHiddenStoresItsFigureButArmsNoTimer) {
    services.coreGate.emplace();
    services.processBytes = 10;
    services.coreBytes = 5;
    auto* card = place(new MemoryInfo(services));
    tick(milliseconds(0));
    card->hide();
    services.coreGate->complete();
    flush();
    // Unlike a deleted card, a hidden one still exists, so the finished measurement is worth
    // keeping: 10 + 5 = 15. Arming the timer as well would start polling for a card nobody sees.
    EXPECT_EQ(services.figure.state(), 15);
    EXPECT_FALSE(card->isPolling());
    tick(kInterval * 2);
    EXPECT_EQ(services.processReads, 1);
}

TEST_F(MemoryInfoTest, PressingTheCardAsksTheCoreToCollectGarbage) {
    auto* card = place(new MemoryInfo(services));
    // The click goes to the inner card, not to the outer widget, and must lead to exactly one
    // request.
    click(card->card());
    flush();
    EXPECT_EQ(services.gcRequests, 1);
}

// ---- Addresses --------------------------------------------------------------------------------------------

class AddressCardsTest : public QuickCardTest {
protected:
    // The line may have no child yet, hence the first test. findChild() looks at descendants and
    // not at the object it is called on, so the spinner has to sit inside the child.
    static bool showsLoading(const motion::FadeThroughBox* line) {
        return line->child() && line->child()->findChild<CommonCircleLoading*>() != nullptr;
    }
    // Replaces the whole state, so neither the running flag nor the address carries over from an
    // earlier call. The flush lets the line swap its content before a test inspects the child.
    void setDetection(NetworkDetectionState state) {
        services.container.notifier(networkDetectionProvider).setState(std::move(state));
        flush();
    }
};

TEST_F(AddressCardsTest, TheLocalAddressLineShowsLoadingNoNetworkOrTheAddressAsPlainText) {
    auto* card = place(new IntranetIP(services));
    EXPECT_EQ(card->lineState(), AddressLineState::loading);
    EXPECT_TRUE(showsLoading(card->line()));

    // The provider's optional carries three cases: no value means the address is still being
    // looked up, a present but empty string means there is no network, and other text is the
    // address itself.
    services.container.notifier(localIpProvider).setState(QString());
    EXPECT_EQ(card->lineState(), AddressLineState::noNetwork);
    EXPECT_EQ(card->lineText(), QStringLiteral("No network"));

    const QString address = QStringLiteral("<b>192.168.1.8</b>");
    services.container.notifier(localIpProvider).setState(address);
    EXPECT_EQ(card->lineState(), AddressLineState::address);
    // Shown as given, never as markup: the text widget draws plain text only.
    EXPECT_EQ(card->lineText(), address);

    // Losing the value after an address was shown must bring the spinner back and not leave the
    // old address standing.
    services.container.notifier(localIpProvider).setState(std::nullopt);
    EXPECT_TRUE(showsLoading(card->line()));
}

TEST_F(AddressCardsTest, ThePublicAddressShowsItsFlagLoadingOrTimeout) {
    auto* card = place(new PublicIP(services));
    // The check runs at first.
    EXPECT_EQ(card->lineState(), AddressLineState::loading);
    EXPECT_EQ(card->flagText(), std::nullopt);

    setDetection({false, IpInfo{QStringLiteral("203.0.113.9"), QStringLiteral("cn")}});
    EXPECT_EQ(card->lineState(), AddressLineState::address);
    EXPECT_EQ(card->lineText(), QStringLiteral("203.0.113.9"));
    // The expected flag comes from the same helper as the app's, so this checks that the country
    // code reaches the flag, not which characters the helper picks.
    EXPECT_EQ(card->flagText(), countryCodeToEmoji(QStringLiteral("cn")));

    // A check that found no address.
    setDetection({false, std::nullopt});
    EXPECT_EQ(card->lineState(), AddressLineState::timeout);
    EXPECT_EQ(card->lineText(), QStringLiteral("timeout"));
    // The colour belongs to the text widget inside the line. The cast gives null for another kind
    // of child, so the ASSERT must come before style() is used.
    auto* text = qobject_cast<TooltipText*>(card->line()->child());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->style().color, QColor::fromRgba(PublicIP::kTimeoutColor));
    EXPECT_EQ(card->flagText(), std::nullopt);

    // The next check.
    setDetection({true, std::nullopt});
    EXPECT_EQ(card->lineState(), AddressLineState::loading);
}

TEST_F(AddressCardsTest, TheInfoButtonShowsTheSourceNoteWithOnlyAConfirmButton) {
    auto* card = place(new PublicIP(services));
    click(card->infoButton());
    flush();
    // The ASSERT proves that exactly one message was shown and stops the test otherwise, before
    // the first options entry is read.
    ASSERT_EQ(services.messages, QStringList{appLocalizations().detectionTip()});
    EXPECT_EQ(services.messageOptions[0].title, appLocalizations().tip());
    EXPECT_FALSE(services.messageOptions[0].cancelable);
    EXPECT_EQ(card->title()->text(), appLocalizations().networkDetection());
}

} // namespace
} // namespace velyn::test

namespace velyn::test {
namespace {

TEST_F(QuickCardTest, EachDashboardValueCarriesItsCardAtItsHeight) {
    struct Case {
        DashboardWidget widget;
        const char* className;
    };
    const Case cases[] = {
        {DashboardWidget::networkSpeed, "velyn::NetworkSpeed"},
        {DashboardWidget::outboundModeV2, "velyn::OutboundModeV2"},
        {DashboardWidget::outboundMode, "velyn::OutboundMode"},
        {DashboardWidget::trafficUsage, "velyn::TrafficUsage"},
        {DashboardWidget::networkDetection, "velyn::PublicIP"},
        {DashboardWidget::tunButton, "velyn::TUNButton"},
        {DashboardWidget::vpnButton, "velyn::VpnButton"},
        {DashboardWidget::systemProxyButton, "velyn::SystemProxyButton"},
        {DashboardWidget::intranetIp, "velyn::IntranetIP"},
        {DashboardWidget::memoryInfo, "velyn::MemoryInfo"},
    };
    // The table must have as many rows as the enum has values, so adding a dashboard widget fails
    // here until its row is added.
    ASSERT_EQ(std::size(cases), enumCount<DashboardWidget>());
    for (const Case& c : cases) {
        QWidget* card = place(makeDashboardWidget(c.widget, services, services));
        ASSERT_NE(card, nullptr);
        // The meta object gives the class of the object actually built, namespace included,
        // although the factory's result is held as a plain QWidget.
        EXPECT_STREQ(card->metaObject()->className(), c.className);
        const int rows = dashboardWidgetRows(c.widget);
        // The row count selects the expected height: 174 for two rows, which is 14 more than twice
        // 80, and 80 otherwise.
        EXPECT_EQ(card->height(), rows == 2 ? 174 : 80) << c.className;
        // Each card is removed before the next is placed, so cards do not pile up in the root and
        // compete for its space.
        delete card;
    }
}

} // namespace
} // namespace velyn::test

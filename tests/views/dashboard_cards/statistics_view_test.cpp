/*
 * Drives the dashboard's statistics view through the shared state container and reads the result
 * back as text, geometry, colours and painted pixels. Each test places a fresh view, pushes states
 * into the notifiers for run time and total traffic, then looks at the cards the view hands out
 * per figure. The paint test also counts paint events with an event filter and switches the
 * process-wide theme, which it has to put back for the tests that follow.
 */
#include "card_fixture.h"

#include "dashboard/cards/statistics_view.h"
#include "theme/theme_manager.h"
#include "widgets/cards/tavo_card.h"

#include <QEvent>
#include <QImage>

#include <functional>

namespace velyn::test {
namespace {

// Calls `seen` for each event of `type` that reaches `widget`.
class EventSpy final : public QObject {
public:
    // The spy has no parent, so it lives as long as the test's local variable, and Qt drops the
    // filter when the spy is destroyed. Whatever the callback captures by reference must be
    // declared before the spy, so that it outlives it.
    EventSpy(QWidget* widget, QEvent::Type type, std::function<void()> seen)
        : m_type(type)
        , m_seen(std::move(seen)) {
        widget->installEventFilter(this);
    }

protected:
    // A filter sees the event before the widget does. Returning false passes it on; returning true
    // would swallow the paint that the test wants to observe.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type)
            m_seen();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

class StatisticsViewTest : public CardTest {
protected:
    StatisticsView* make() { return place(new StatisticsView(services)); }
    QStringList values(const StatisticsView& view) {
        QStringList all;
        // The order here fixes the order of the expected lists below: duration, upload, download,
        // total.
        for (auto figure : {StatisticsView::duration, StatisticsView::upload, StatisticsView::download,
                            StatisticsView::total})
            all << view.card(figure)->value();
        return all;
    }
};

TEST_F(StatisticsViewTest, FiguresFollowTheRunTimeAndTheTrafficTotals) {
    auto* view = make();
    EXPECT_EQ(view->title(), QStringLiteral("Statistics"));
    EXPECT_EQ(values(*view), (QStringList{QStringLiteral("00:00:00"), QStringLiteral("0B"),
                                          QStringLiteral("0B"), QStringLiteral("0B")}));

    // The run time is in milliseconds: 3 h 25 min 7 s is 12307 s, so 12307000 reads as 03:25:07.
    services.container.notifier(runTimeProvider).setState((3 * 3600 + 25 * 60 + 7) * 1000LL);
    // The total is the sum of both directions: 1.5 MB and 3 GB make about 3.001 GB, shown as 3GB
    // because rounding leaves no decimal to print.
    services.container.notifier(totalTrafficProvider)
        .setState(Traffic{1536 * 1024, 3 * 1024 * 1024 * 1024LL});
    EXPECT_EQ(values(*view), (QStringList{QStringLiteral("03:25:07"), QStringLiteral("1.5MB"),
                                          QStringLiteral("3GB"), QStringLiteral("3GB")}));

    // 600 MB and 500 MB make 1100 MB, which is 1.074 GB and rounds to 1.1GB. The unit is chosen
    // from the sum, not from the two parts.
    services.container.notifier(totalTrafficProvider).setState(Traffic{600 * 1024 * 1024, 500 * 1024 * 1024});
    EXPECT_EQ(view->card(StatisticsView::total)->value(), QStringLiteral("1.1GB"));

    // Stopped: the run time is gone and the totals reset.
    services.container.notifier(runTimeProvider).setState(std::nullopt);
    services.container.notifier(totalTrafficProvider).setState(Traffic{});
    EXPECT_EQ(values(*view), (QStringList{QStringLiteral("00:00:00"), QStringLiteral("0B"),
                                          QStringLiteral("0B"), QStringLiteral("0B")}));
}

TEST_F(StatisticsViewTest, LabelsAndColoursAreFixedPerFigure) {
    auto* view = make();
    struct Case {
        StatisticsView::Figure figure;
        QString label;
        QRgb color;
    };
    for (const Case& c : {Case{StatisticsView::duration, QStringLiteral("Duration"), 0xFF1677FF},
                          Case{StatisticsView::upload, QStringLiteral("Upload"), 0xFFD18B2A},
                          Case{StatisticsView::download, QStringLiteral("Download"), 0xFF5E7259},
                          Case{StatisticsView::total, QStringLiteral("Total"), 0xFF667085}}) {
        EXPECT_EQ(view->card(c.figure)->label(), c.label);
        EXPECT_EQ(view->card(c.figure)->color().rgba(), c.color);
    }
}

TEST_F(StatisticsViewTest, TwoRowsOfTwoEqualPanelsTwelvePixelsApart) {
    auto* view = make();
    const auto panel = [view](StatisticsView::Figure figure) {
        TavoCard* card = view->panel(figure);
        // The panel rectangle is relative to its card; adding the card's position brings the four
        // panels into coordinates that can be compared.
        return card->panelRect().translated(card->pos());
    };
    const QRect a = panel(StatisticsView::duration);
    const QRect b = panel(StatisticsView::upload);
    const QRect c = panel(StatisticsView::download);
    const QRect d = panel(StatisticsView::total);
    EXPECT_EQ(a.top(), b.top());
    EXPECT_EQ(c.top(), d.top());
    // QRect::right() and bottom() name the last pixel inside, hence the extra 1: a panel ending at
    // pixel 99 with its neighbour at 112 leaves 112 - 99 - 1 = 12 pixels.
    EXPECT_EQ(b.left() - a.right() - 1, 12);
    EXPECT_EQ(c.top() - a.bottom() - 1, 12);
    // An odd width cannot be halved evenly, so one panel may be a pixel wider.
    EXPECT_LE(std::abs(a.width() - b.width()), 1);
    EXPECT_EQ(a.left(), c.left());
    EXPECT_EQ(b.right(), d.right());
}

// A figure paints its panel's fill under itself, in the theme of the moment: a new figure every second
// repaints the figure alone, not its panel and the view beneath.
TEST_F(StatisticsViewTest, ANewFigureRepaintsTheFigureAloneOnItsPanelsFill) {
    auto* view = make();
    StatCard* figure = view->card(StatisticsView::duration);
    int figurePaints = 0;
    int panelPaints = 0;
    EventSpy onFigure(figure, QEvent::Paint, [&] { ++figurePaints; });
    EventSpy onPanel(view->panel(StatisticsView::duration), QEvent::Paint, [&] { ++panelPaints; });
    services.container.notifier(runTimeProvider).setState(61 * 1000LL);
    flush();
    // Qt may paint the figure more than once, so the count has a lower bound alone. The panel's
    // count must be exactly zero: Qt also repaints what lies beneath a child that is not declared
    // opaque, and that would show up here.
    EXPECT_GE(figurePaints, 1);
    EXPECT_EQ(panelPaints, 0);

    const TavoTheme before = currentTheme();
    for (const TavoTheme& theme : {TavoTheme::light(), TavoTheme::dark()}) {
        ThemeManager::instance().setTheme(theme);
        const QImage shown = figure->grab().toImage();
        // The top right corner is sampled as a spot for bare fill, clear of the text. The image's
        // own width is used because a grab may have more pixels than the widget has logical units.
        EXPECT_EQ(shown.pixel(shown.width() - 1, 0), TavoCard::fillColor(theme).rgba()) << theme.isDark();
    }
    // The theme manager is shared by the whole process. The checks above are EXPECT, which do not
    // leave the test on failure, so this line is still reached.
    ThemeManager::instance().setTheme(before);
}

} // namespace
} // namespace velyn::test

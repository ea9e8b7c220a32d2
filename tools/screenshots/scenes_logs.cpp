// Scenes of the log page, the connections and requests pages, the connection detail and the dashboard's
// connection log sheet, on still data held by the scene itself.

#include "scenes.h"

#include "common/clock.h"
#include "common/detached.h"
#include "common/fixed_list.h"
#include "connections/connection_log.h"
#include "connections/connections_view.h"
#include "connections/tracker_info_detail_view.h"
#include "connections/tracker_info_item.h"
#include "connections/tracker_services.h"
#include "l10n/app_localizations.h"
#include "logs/logs_services.h"
#include "logs/logs_view.h"
#include "models/app_state.h"
#include "models/log.h"
#include "state/app_state_providers.h"
#include "state/state_container.h"
#include "theme/theme_manager.h"
#include "widgets/overlay_host.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/sheets.h"
#include "widgets/ui_clock.h"

#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velyn::screenshots {

namespace {

using namespace std::chrono_literals;

QList<Log> sampleLogs() {
    // The lines cover four levels and several sources, so that level colours and keyword chips
    // vary from row to row.
    const struct {
        LogLevel level;
        const char* text;
    } lines[] = {
        {LogLevel::info, "[APP] core started, listening on 127.0.0.1:7890"},
        {LogLevel::debug, "[DNS] www.apple.com --> 17.253.144.10 from cache"},
        {LogLevel::info, "[TCP] 127.0.0.1:53211 --> www.google.com:443 match RuleSet(proxy) using Proxy[HK 01]"},
        {LogLevel::warning, "[TCP] dial Proxy (match Match/) 127.0.0.1:53240 --> api.example.net:443 error: i/o timeout"},
        {LogLevel::info, "[UDP] 127.0.0.1:61022 --> 8.8.8.8:53 match GeoIP(US) using DIRECT"},
        {LogLevel::error, "[TCP] dial HK 02 failed: connect: connection refused"},
        {LogLevel::info, "[APP] GET https://sub.example.com/api/v1/client/subscribe?token=<redacted>"},
        {LogLevel::info, "[TCP] 127.0.0.1:53302 --> github.com:443 match DomainSuffix(github.com) using Proxy[JP 03]"},
        {LogLevel::warning, "[Provider] HK nodes pull error: 502 Bad Gateway, using cached copy"},
        {LogLevel::info, "[TCP] 127.0.0.1:53320 --> ads.doubleclick.net:443 match RuleSet(reject) using REJECT"},
        {LogLevel::debug, "[Sniffer] sniffed TLS host cdn.jsdelivr.net"},
        {LogLevel::info, "[TCP] 127.0.0.1:53344 --> www.bilibili.com:443 match GeoSite(cn) using DIRECT"},
    };
    QList<Log> logs;
    // Lines are four seconds apart, padded to two digits: the first reads 09:41:00, the twelfth 11
    // * 4 = 44, so 09:41:44. More than fifteen lines would run past second 59, and more than
    // thirteen would reach the 09:41:52 of `longLogLine`, which is meant to be the newest.
    int second = 0;
    for (const auto& line : lines)
        logs << Log{line.level, QString::fromUtf8(line.text),
                    QStringLiteral("2025-06-18 09:41:%1").arg(second++ * 4, 2, 10, QLatin1Char('0'))};
    return logs;
}

QList<TrackerInfo> sampleTrackers() {
    const struct {
        const char* host;
        const char* ip;
        const char* network;
        // The node comes first and the groups that led to it follow, as in "SG 02", "Proxy",
        // "Streaming". DIRECT and REJECT stand alone.
        QList<QString> chains;
        const char* process;
        qint64 up;
        qint64 down;
        int ageSeconds;
    } rows[] = {
        {"www.google.com", "142.250.72.4", "tcp", {"HK 01", "Proxy"}, "Safari", 18432, 912384, 4},
        {"github.com", "140.82.113.4", "tcp", {"JP 03", "Proxy"}, "git", 5120, 2048000, 12},
        {"", "8.8.8.8", "udp", {"DIRECT"}, "mDNSResponder", 512, 1024, 30},
        {"ads.doubleclick.net", "", "tcp", {"REJECT"}, "Google Chrome", 0, 0, 45},
        {"www.bilibili.com", "110.43.34.66", "tcp", {"DIRECT"}, "Google Chrome", 40960, 5242880, 75},
        {"api.telegram.org", "149.154.167.220", "tcp", {"SG 02", "Proxy", "Streaming"}, "Telegram", 2048, 8192, 140},
        {"cdn.jsdelivr.net", "104.16.85.20", "tcp", {"US 05", "Proxy"}, "", 1024, 524288, 300},
        {"icloud.com", "17.253.144.10", "tcp", {"DIRECT"}, "cloudd", 204800, 102400, 600},
    };
    // Read once, so the ages of all rows are measured from one instant, and the gaps between rows
    // are exactly those in the table.
    const QDateTime now = Clock::instance().nowLocal();
    QList<TrackerInfo> infos;
    int id = 0;
    for (const auto& row : rows) {
        TrackerInfo info;
        // The counter is raised before use, so ids run from c1 to c8, and the source port below
        // uses the same number.
        info.id = QStringLiteral("c%1").arg(++id);
        info.start = now.addSecs(-row.ageSeconds);
        info.metadata.host = QString::fromUtf8(row.host);
        info.metadata.destinationIP = QString::fromUtf8(row.ip);
        info.metadata.destinationPort = info.metadata.network == QStringLiteral("udp") ? QStringLiteral("53")
                                                                                       : QStringLiteral("443");
        info.metadata.network = QString::fromUtf8(row.network);
        if (info.metadata.network == QStringLiteral("udp"))
            info.metadata.destinationPort = QStringLiteral("53");
        info.metadata.sourceIP = QStringLiteral("198.18.0.1");
        // Gives each row a port of its own: 52037 for the first, 52296 for the eighth.
        info.metadata.sourcePort = QString::number(52000 + id * 37);
        info.metadata.process = QString::fromUtf8(row.process);
        // A row without a process name gets the uid 0 as well, so both fields are blank together.
        info.metadata.uid = row.process[0] ? 501 : 0;
        info.metadata.dnsMode = DnsMode::fakeIp;
        // From here to the rule the values are the same in all rows, even those that go DIRECT or
        // REJECT; what tells the rows apart comes from the table.
        info.metadata.destinationGeoIP = {QStringLiteral("US")};
        info.chains = row.chains;
        info.rule = QStringLiteral("RuleSet");
        info.rulePayload = QStringLiteral("proxy");
        info.upload = row.up;
        info.download = row.down;
        infos << info;
    }
    return infos;
}

// A core error of 400 characters over several lines, as the core reports a failed dial.
Log longLogLine() {
    // The text is built with its line breaks inside: a first line, one indented line for each of
    // the three hops, and a last line without a break at its end. That makes five lines in a
    // single log entry.
    QString text = QStringLiteral("[TCP] dial Proxy (match RuleSet/proxy) 127.0.0.1:53377 --> "
                                  "api.example.net:443 error: all 3 addresses failed:\n");
    const char* hops[] = {"HK 01 (203.0.113.11:443)", "JP 03 (203.0.113.23:443)", "SG 02 (203.0.113.37:443)"};
    for (const char* hop : hops)
        text +=
            QStringLiteral("  ") + QString::fromUtf8(hop) +
            QStringLiteral(": tls handshake: remote error: tls: handshake failure after 10.0s, retry budget "
                           "exhausted\n");
    text += QStringLiteral("giving up on api.example.net:443");
    return Log{LogLevel::error, text, QStringLiteral("2025-06-18 09:41:52")};
}

// A connection through five hops.
TrackerInfo fiveHopTracker() {
    // Starts from the sixth sample, which therefore has to exist, and replaces its id and chain.
    // The new id matters because the sample's own, c6, is also in the filled list, and two rows
    // with the same id could not be told apart.
    TrackerInfo info = sampleTrackers().at(5);
    info.id = QStringLiteral("c-chain");
    info.chains = {QStringLiteral("Relay Tokyo 01"), QStringLiteral("Transit Hong Kong 02"),
                   QStringLiteral("Entry Singapore 03"), QStringLiteral("Backbone Frankfurt 04"),
                   QStringLiteral("Exit Los Angeles 05")};
    return info;
}

// What a scene adds to the sample lists, newest last.
struct SceneExtras {
    QList<Log> logs;
    QList<TrackerInfo> trackers;
};

// The data behind the pages: the log and request lists filled, and the core's connections answered at once.
class SceneData final : public LogsServices, public TrackerServices {
public:
    // The extras go in at different ends. They follow the samples in the log and request lists,
    // where the newest is last, but precede them in `m_connections`, so an extra connection is the
    // first one answered. With `filled` false and no extras, all three lists are empty, which
    // gives the empty pages.
    explicit SceneData(bool filled, const SceneExtras& extras = {})
        : m_container({logsProvider.overrideWithValue(FixedList<Log>(
                           AppState::kLogsCapacity, (filled ? sampleLogs() : QList<Log>()) + extras.logs)),
                       requestsProvider.overrideWithValue(FixedList<TrackerInfo>(
                           AppState::kRequestsCapacity,
                           (filled ? sampleTrackers() : QList<TrackerInfo>()) + extras.trackers))})
        , m_connections(extras.trackers + (filled ? sampleTrackers() : QList<TrackerInfo>())) {}

    ProviderContainer& ref() override { return m_container; }
    // The operations here finish at once and change nothing, so a page that waits for one of them
    // goes on within the same step.
    QCoro::Task<std::optional<bool>> exportLogs() override { co_return false; }
    QCoro::Task<void> showMessage(QString, QString) override { co_return; }
    // Answers from a copy and leaves the stored list whole, so a page that asks again gets the
    // same connections, and the picture does not depend on how often it asked.
    QCoro::Task<QList<TrackerInfo>> getConnections() override {
        QList<TrackerInfo> answer = m_connections;
        co_return answer;
    }
    // Closing leaves `m_connections` as it is, so the next answer still contains the connection.
    QCoro::Task<void> closeConnection(QString) override { co_return; }
    QCoro::Task<void> closeConnections() override { co_return; }

private:
    ProviderContainer m_container;
    QList<TrackerInfo> m_connections;
};

// A page over its scene data, with the overlay host above it.
class DataScene final : public QWidget {
public:
    // The data is complete before `build` runs, because it is a member set up ahead of the
    // constructor's body. The page may therefore read its lists while it is being made.
    DataScene(bool filled, const std::function<QWidget*(SceneData&)>& build, const SceneExtras& extras = {})
        : m_data(filled, extras) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The page is made without a parent and adopted by the layout in the next step. The
        // pointer is kept so that the destructor can delete the page ahead of its data.
        m_page = build(m_data);
        layout->addWidget(m_page);
        new OverlayHost(*this);
    }
    // The page goes before the data it was given.
    ~DataScene() override { delete m_page; }

    SceneData& data() { return m_data; }

protected:
    // Pages that do not paint a background of their own get the theme's colour from here, read
    // anew at each paint.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), currentTheme().page); }

private:
    // Members are destroyed before the QWidget base deletes its children. Left to the base, the
    // page would outlive this data while still holding a reference to it, so the destructor has to
    // delete the page itself.
    SceneData m_data;
    QWidget* m_page = nullptr;
};

SceneBuilder dataScene(bool filled, std::function<QWidget*(SceneData&)> build,
                       std::function<void(QWidget& root, SceneContext& context)> after = {},
                       SceneExtras extras = {}) {
    // The builder owns copies of the functions and the extras, so it can be kept and run more than
    // once, each time with fresh scene data.
    return [filled, build, after, extras](SceneContext& context) {
        auto scene = std::make_unique<DataScene>(filled, build, extras);
        // Set even when there is no `after`, since the clock has to move in any case. The context
        // is held by reference and has to live until this has run.
        context.afterShown = [after, &context](QWidget& root) {
            // The connections page fetches after its first frame.
            context.clock.advance(0ms);
            // Comes after the clock step, so that a page which fetches its rows has them by now;
            // the steps that look for a row or scroll a list depend on this order.
            if (after)
                after(root, context);
        };
        return scene;
    };
}

// The dashboard's button on the page, with its sheet opened over it.
QWidget* buttonColumn(SceneData& data) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(12, 24, 12, 12);
    // The button is given the container alone, not the whole scene data, so what it and its sheet
    // show comes from the lists the providers were overridden with.
    layout->addWidget(new ConnectionLogButton(data.ref()));
    // Keeps the button at its own height at the top and leaves the rest of the page free.
    layout->addStretch(1);
    return column;
}

} // namespace

void registerLogsScenes(SceneRegistry& registry) {
    registry.add(QStringLiteral("logs-page"),
                 dataScene(true, [](SceneData& data) { return new LogsView(data); }), true);
    // A level keyword added from a line's chip, as the user would.
    registry.add(QStringLiteral("logs-page-keyword"),
                 dataScene(true, [](SceneData& data) { return new LogsView(data); },
                           [](QWidget& root, SceneContext& context) {
                               // The view is searched for below the root, because the root is the
                               // DataScene around it and not the page itself. The keyword goes
                               // through the scaffold, as the chip's own does.
                               if (auto* view = root.findChild<LogsView*>())
                                   view->scaffold()->addKeyword(QStringLiteral("info"));
                               // The clock stands still unless moved, so without these 50 ms work
                               // that the page puts on a short timer would not have been done when
                               // the picture is taken.
                               context.clock.advance(50ms);
                           }),
                 true);
    // Scrolled to the oldest line: its time clears the floating button.
    registry.add(QStringLiteral("logs-page-end"),
                 dataScene(true, [](SceneData& data) { return new LogsView(data); },
                           [](QWidget& root, SceneContext&) {
                               // The maximum is known once the list has been laid out, which is
                               // why the scrolling is done after showing and not while building.
                               if (auto* list = root.findChild<LogListView*>())
                                   list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
                           }),
                 true);
    // With `filled` off the log list is empty, so the page shows what it has to say when there is
    // nothing to list.
    registry.add(QStringLiteral("logs-empty"), dataScene(false, [](SceneData& data) { return new LogsView(data); }),
                 true);
    registry.add(QStringLiteral("connections-page"),
                 dataScene(true, [](SceneData& data) { return new ConnectionsView(data); }), true);
    // Here the emptiness comes from the answer of `getConnections`, while the empty requests page
    // further down gets it from the request list.
    registry.add(QStringLiteral("connections-empty"),
                 dataScene(false, [](SceneData& data) { return new ConnectionsView(data); }), true);
    registry.add(QStringLiteral("requests-page"),
                 dataScene(true, [](SceneData& data) { return new RequestsView(data); }), true);
    registry.add(QStringLiteral("requests-empty"),
                 dataScene(false, [](SceneData& data) { return new RequestsView(data); }), true);
    registry.add(QStringLiteral("connection-detail"),
                 dataScene(true,
                           [](SceneData&) -> QWidget* {
                               // The detail gets its connection directly and asks nothing of the
                               // scene data, so the argument is left unnamed. The sixth sample is
                               // taken because its chain has three entries, the longest in the
                               // table.
                               const TrackerInfo info = sampleTrackers().at(5);
                               const AppLocalizations& texts = appLocalizations();
                               return new AdaptiveSheetScaffold(SheetType::page, new TrackerInfoDetailView(info),
                                                                texts.details(texts.connection()));
                           }),
                 true);
    // A long core error shows whole, its own line breaks kept.
    registry.add(
        QStringLiteral("logs-long-line"),
        dataScene(
            true, [](SceneData& data) { return new LogsView(data); }, {}, SceneExtras{{longLogLine()}, {}}),
        true);
    // A five-hop chain in a row, scrolled sideways to its last hop, and in the detail view, wrapped.
    registry.add(QStringLiteral("connections-long-chain"),
                 dataScene(
                     true, [](SceneData& data) { return new ConnectionsView(data); },
                     [](QWidget& root, SceneContext&) {
                         auto* view = root.findChild<ConnectionsView*>();
                         // Without rows there is no index 0 to measure, and the picture is taken
                         // unscrolled.
                         if (!view || view->model()->rowCount() == 0)
                             return;
                         // Row 0 is where the five-hop connection is expected, since extras
                         // precede the samples in the connections answered. The delegate needs the
                         // row's rectangle as laid out in the view to work out how far the chips
                         // can go.
                         const QRect row = view->listView()->visualRect(view->model()->index(0));
                         // 10000 is simply far more than the chain is wide, so that the row ends
                         // up at its last hop whatever the font or the page width.
                         view->delegate()->scrollChips(row, view->model()->trackerAt(0), 10000);
                         // The scroll position is kept by the delegate and is no change of the
                         // model, so the view has to be told to paint again.
                         view->listView()->viewport()->update();
                     },
                     SceneExtras{{}, {fiveHopTracker()}}),
                 true);
    registry.add(QStringLiteral("connection-detail-long-chain"),
                 dataScene(true,
                           [](SceneData&) -> QWidget* {
                               // The same connection as in the scene above, made afresh by the
                               // function, so the two pictures can be compared hop by hop.
                               const AppLocalizations& texts = appLocalizations();
                               return new AdaptiveSheetScaffold(SheetType::page,
                                                                new TrackerInfoDetailView(fiveHopTracker()),
                                                                texts.details(texts.connection()));
                           }),
                 true);
    // The plain button, without the sheet; the two scenes below start from the same column and
    // open it.
    registry.add(QStringLiteral("connection-log-button"), dataScene(true, &buttonColumn), true);
    registry.add(QStringLiteral("connection-log-sheet"),
                 dataScene(true, &buttonColumn,
                           [](QWidget& root, SceneContext& context) {
                               // The sheet is opened through the button's own method, so it comes
                               // up the way it does in use, over the host that DataScene provides.
                               if (auto* button = root.findChild<ConnectionLogButton*>())
                                   button->open();
                               // Gives the sheet 600 ms of the hand-moved clock to finish sliding
                               // in; taken at once, the picture would catch it on its way.
                               context.clock.advance(600ms);
                           }),
                 false);
    registry.add(QStringLiteral("connection-log-sheet-filtered"),
                 dataScene(true, &buttonColumn,
                           [](QWidget& root, SceneContext& context) {
                               // Opening, waiting and filtering have to come in this order,
                               // because the sheet's view does not exist until the button has
                               // opened it.
                               if (auto* button = root.findChild<ConnectionLogButton*>())
                                   button->open();
                               context.clock.advance(600ms);
                               if (auto* sheet = root.findChild<ConnectionLogView*>())
                                   sheet->toggleFilter(route_filter::direct);
                               // A second, shorter wait, so that the list has settled after the
                               // filter and the chip shows its selected state.
                               context.clock.advance(300ms);
                           }),
                 false);
}

} // namespace velyn::screenshots

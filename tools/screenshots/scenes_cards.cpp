/*
 * Registers still pictures of the dashboard's cards and of the sheets those cards open. A
 * CardState describes one scene's settings, traffic, memory and addresses, and cardScene turns it
 * into a builder that makes a CardPage. The page seeds its own container before it makes a card,
 * then packs the cards into a grid. Scenes with a sheet add a step that runs once the page is
 * shown and then moves the clock on. Settings belong to the page, while the message host sits in
 * the global state, set by the page's constructor and cleared by its destructor.
 */
#include "scenes.h"

#include "application.h"
#include "common/detached.h"
#include "figures/address_cards.h"
#include "figures/figure_services.h"
#include "figures/memory_info.h"
#include "figures/traffic_cards.h"
#include "models/clash_config.h"
#include "models/config.h"
#include "network/network_items.h"
#include "quick/outbound_mode_cards.h"
#include "quick/quick_option_cards.h"
#include "quick/quick_services.h"
#include "state/app_state_providers.h"
#include "state/global_state.h"
#include "state/network_detection.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "theme/theme_manager.h"
#include "widgets/editors/editor_page.h"
#include "widgets/list/delegates.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"
#include "widgets/ui_clock.h"

#include <QGridLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace velyn::screenshots {

namespace {

// Settings and live state the dashboard cards read, and operations that only record what they would
// change: for a still picture.
class StillCardServices final : public QuickCardServices, public FigureCardServices {
public:
    // The samples list of each scene's own: the provider's start value would share its items with every
    // other container.
    explicit StillCardServices(const QList<Traffic>& samples)
        : container({trafficsProvider.overrideWithValue(FixedList<Traffic>(30, samples))}) {}

    ProviderContainer& ref() override { return container; }
    // Writes the mode into the scene's own container, the one the cards read, so a change stays
    // within this page. There is nothing to wait for; the co_return only makes the function a
    // coroutine.
    QCoro::Task<void> changeMode(Mode mode) override {
        container.notifier(patchClashConfigProvider).update([mode](ClashConfig config) {
            config.mode = mode;
            return config;
        });
        co_return;
    }
    Notifier<qint64>& memoryFigure() override { return figure; }
    // Reads the field at the time of the call, so seed has to fill it before a card asks. An empty
    // optional is passed on as it is.
    QCoro::Task<std::optional<qint64>> processMemory() override { co_return processBytes; }
    QCoro::Task<std::optional<qint64>> coreMemory() override { co_return coreBytes; }
    // Changes no figure, so both memory values stay as seeded after a request.
    QCoro::Task<void> requestGc() override { co_return; }
    // Answers true at once and shows nothing, so a card that asks a question goes on without a
    // dialog.
    QCoro::Task<std::optional<bool>> showMessage(QString, MessageOptions) override { co_return true; }

    ProviderContainer container;
    Notifier<qint64> figure{0};
    std::optional<qint64> processBytes;
    std::optional<qint64> coreBytes;
};

// What a scene's state looks like before its cards are made.
struct CardState {
    bool tun = false;
    bool systemProxy = true;
    bool vpn = true;
    Mode mode = Mode::rule;
    Traffic total;
    QList<Traffic> samples;
    // 96 MiB, or 100,663,296 bytes.
    std::optional<qint64> processBytes = 96 * 1024 * 1024;
    // 31.5 MiB, or 33,030,144 bytes: deliberately not a whole number of MiB. Scenes without a core
    // figure set this to an empty optional.
    std::optional<qint64> coreBytes = 31 * 1024 * 1024 + 512 * 1024;
    // Unset by default, which is how the fresh scene shows an address still being looked for.
    std::optional<QString> localIp;
    NetworkDetectionState detection;
};

// Has to run before the cards are made, so that they find their final values on first reading. The
// samples are not written here: they went into the container as an override when the services were
// constructed.
void seed(StillCardServices& services, const CardState& state) {
    ProviderContainer& ref = services.container;
    // The update starts from the current value and hands back a changed copy, so settings not
    // named here keep their start values.
    ref.notifier(patchClashConfigProvider).update([&state](ClashConfig config) {
        config.tun.enable = state.tun;
        config.mode = state.mode;
        return config;
    });
    ref.notifier(networkSettingProvider).update([&state](NetworkProps props) {
        props.systemProxy = state.systemProxy;
        return props;
    });
    ref.notifier(vpnSettingProvider).update([&state](VpnProps props) {
        props.enable = state.vpn;
        return props;
    });
    ref.notifier(totalTrafficProvider).setState(state.total);
    ref.notifier(localIpProvider).setState(state.localIp);
    ref.notifier(networkDetectionProvider).setState(state.detection);
    services.processBytes = state.processBytes;
    services.coreBytes = state.coreBytes;
}

// A stretch of the dashboard: the cards in a grid of the dashboard's row height and gap, two columns in
// the narrow window and four in the wide one, on the page colour, with the overlay over it.
class CardPage final : public QWidget {
public:
    // One card and the room it asks for. The makers fill it by position, so the order of the
    // fields matters. The card has no owner until the grid takes it.
    struct Placed {
        QWidget* card;
        int columns = 1;
        int rows = 1; // of the dashboard grid
    };

    CardPage(const CardState& state, bool narrow,
             const std::function<QList<Placed>(StillCardServices&)>& makeCards)
        : m_services(state.samples) {
        // Goes before makeCards below, since the cards read the container from their constructors
        // on.
        seed(m_services, state);
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* content = new QWidget;
        content->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        auto* grid = new QGridLayout(content);
        grid->setContentsMargins(16, 16, 16, 16);
        grid->setSpacing(14);
        // The window decides the number of columns, so the same list of cards packs differently in
        // the two layouts.
        const int width = narrow ? 2 : 4;
        for (int column = 0; column < width; ++column)
            grid->setColumnStretch(column, 1);
        // Each card takes the first free place, row by row, where its columns and rows are all free.
        QList<QList<bool>> taken;
        // Tells whether the whole rectangle of a card is free. A column past the edge counts as
        // taken, and a row not yet in the list as free, which is why the size is checked before
        // the row is indexed.
        const auto isFree = [&](int row, int column, const Placed& placed) {
            for (int r = row; r < row + placed.rows; ++r) {
                for (int c = column; c < column + placed.columns; ++c) {
                    if (c >= width || (r < taken.size() && taken[r][c]))
                        return false;
                }
            }
            return true;
        };
        int lastRow = 0;
        for (const Placed& placed : makeCards(m_services)) {
            // Cuts a card to the width of the grid. Without this, a card of four columns in the
            // narrow grid would fit nowhere and the search below would not end.
            const int columns = std::min(placed.columns, width);
            Placed fitted{placed.card, columns, placed.rows};
            int row = 0;
            int column = 0;
            // Each search starts again from the top left, so a small card can fill a gap that a
            // larger one before it left. It ends at the latest in the first row past the list,
            // where every column is free.
            while (!isFree(row, column, fitted)) {
                if (++column >= width) {
                    column = 0;
                    ++row;
                }
            }
            // The list has to reach the card's bottom row before the loop below marks its places
            // by index.
            while (taken.size() < row + fitted.rows)
                taken.append(QList<bool>(width, false));
            for (int r = row; r < row + fitted.rows; ++r) {
                for (int c = column; c < column + columns; ++c)
                    taken[r][c] = true;
            }
            // The grid gives the card a parent, the content widget. Top alignment keeps a card at
            // its own height instead of stretching it over its cell.
            grid->addWidget(placed.card, row, column, fitted.rows, columns, Qt::AlignTop);
            // One past the lowest row in use, so it is also the index of the first empty row.
            lastRow = std::max(lastRow, row + fitted.rows);
        }
        const int row = lastRow;
        // The empty row under the cards takes the spare height, which would otherwise spread the
        // cards apart.
        grid->setRowStretch(row, 1);
        // A scroll area needs the layout in place before it is given the widget, so this follows
        // the filling of the grid.
        scroll->setWidget(content);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroll);
        m_messages = std::make_unique<RootMessageHost>(*new OverlayHost(*this));
        globalState().setMessageHost(m_messages.get());
    }
    // The cards go before the services they were given.
    ~CardPage() override {
        // The global state holds a plain pointer, so it is cleared while the host still exists.
        globalState().setMessageHost(nullptr);
        // Members are destroyed before the QWidget base deletes its children, so without this the
        // cards would outlive m_services. Only direct children are listed: deeper ones go with
        // their parents and would otherwise be deleted twice.
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    }

    StillCardServices& services() { return m_services; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), currentTheme().page); }

private:
    StillCardServices m_services;
    std::unique_ptr<RootMessageHost> m_messages;
};

using CardsMaker = std::function<QList<CardPage::Placed>(StillCardServices&)>;

// The builder keeps copies of all three arguments, so it can run after registerCardScenes has
// returned, and makes a new page on each run.
SceneBuilder cardScene(CardState state, CardsMaker cards, std::function<void(CardPage&)> after = {}) {
    return [state, cards, after](SceneContext& context) {
        auto page = std::make_unique<CardPage>(state, context.isNarrow(), cards);
        if (after) {
            // The page itself is handed to the caller below, so the step keeps a plain pointer and
            // may run only while the page lives.
            CardPage* shown = page.get();
            context.afterShown = [after, shown, &clock = context.clock](QWidget&) {
                after(*shown);
                // Moves the clock 600 ms on from what the step started, so that the picture does
                // not catch it at its first frame.
                clock.advance(std::chrono::milliseconds(600));
            };
        }
        return page;
    };
}

// The order decides the places. In the narrow grid the first two cards share row 0, OutboundModeV2
// fills row 1, OutboundMode stands in column 0 over rows 2 and 3, and the last two stack beside
// it. In the wide grid the first three fill row 0.
QList<CardPage::Placed> switchCards(StillCardServices& services) {
    return {{new TUNButton(services), 1, 1},      {new SystemProxyButton(services), 1, 1},
            {new OutboundModeV2(services), 2, 1}, {new OutboundMode(services), 1, 2},
            {new VpnButton(services), 1, 1},      {new MemoryInfo(services), 1, 1}};
}

// In the narrow grid the two large cards stack over rows 0 to 3, the small ones share row 4 and
// PublicIP takes row 5. In the wide grid all of it fits in three rows.
QList<CardPage::Placed> figureCards(StillCardServices& services) {
    return {{new NetworkSpeed(services), 2, 2}, {new TrafficUsage(services), 2, 2},
            {new MemoryInfo(services), 1, 1},   {new IntranetIP(services), 1, 1},
            {new PublicIP(services), 2, 1}};
}

// A run of samples that rises and falls, as a page load does.
QList<Traffic> liveSamples() {
    QList<Traffic> samples;
    for (int i = 0; i < 30; ++i) {
        // Swings between 0 and 1, about one and a half turns over the 30 samples. At i = 0 it is
        // 0.5, which gives 110,000 and 720,000; squaring it below makes the second figure's peaks
        // sharper. Nothing is random, so each run draws the same curve.
        const double wave = 0.5 + 0.5 * std::sin(i / 3.0);
        samples.append(Traffic{qint64(20'000 + 180'000 * wave), qint64(120'000 + 2'400'000 * wave * wave)});
    }
    return samples;
}

// Opens the sheet of the quick-option card of type Card.
template <typename Card> std::function<void(CardPage&)> openSheetOf() {
    // Searches the page at any depth and takes the first card of the type; if there is none,
    // nothing opens. The sheet's task runs detached because the step itself cannot wait for it.
    return [](CardPage& page) {
        if (auto* card = page.findChild<Card*>())
            runDetached(card->openSheet(), QStringLiteral("screenshot sheet"));
    };
}

QList<CardPage::Placed> quickCards(StillCardServices& services) {
    return {{new TUNButton(services), 1, 1}, {new SystemProxyButton(services), 1, 1},
            {new VpnButton(services), 1, 1}};
}

} // namespace

void registerCardScenes(SceneRegistry& registry) {
    // The defaults as they stand; the system-proxy scenes further down use them again.
    CardState rule;
    registry.add(QStringLiteral("cards-switches-rule"), cardScene(rule, switchCards), true);
    CardState global;
    // Turns each of the three switches to the opposite of its default, so that the two pictures
    // together show both positions.
    global.tun = true;
    global.systemProxy = false;
    global.vpn = false;
    global.mode = Mode::global;
    global.localIp = QStringLiteral("192.168.31.24");
    registry.add(QStringLiteral("cards-switches-global"), cardScene(global, switchCards), true);
    CardState direct;
    direct.mode = Mode::direct;
    direct.localIp = QString();
    direct.coreBytes = std::nullopt;
    registry.add(QStringLiteral("cards-switches-direct"), cardScene(direct, switchCards), true);

    // A fresh connection: nothing moved yet, addresses still being found.
    CardState fresh;
    fresh.coreBytes = std::nullopt;
    registry.add(QStringLiteral("cards-figures-fresh"), cardScene(fresh, figureCards), true);
    CardState live;
    // 1.5 KiB against 1.5 GiB, so that one card has to show figures of very different units.
    live.total = Traffic{1536, qint64(1.5 * 1024 * 1024 * 1024)};
    live.samples = liveSamples();
    // A link-local address with its zone, much longer than the one in the global scene, to show
    // how the card copes with the length.
    live.localIp = QStringLiteral("fe80::1c2b:3aff:fe4d:9e01%en0");
    // The address is from a range reserved for documentation, so no real host appears.
    live.detection = NetworkDetectionState{false, IpInfo{QStringLiteral("203.0.113.74"), QStringLiteral("jp")}};
    registry.add(QStringLiteral("cards-figures-live"), cardScene(live, figureCards), true);
    CardState failed;
    failed.localIp = QString();
    failed.detection = NetworkDetectionState{false, std::nullopt};
    // One value just below 1024 and one exactly on it, either side of the step between units.
    failed.total = Traffic{999, 1024};
    // Two samples where the list has room for 30.
    failed.samples = {Traffic{0, 0}, Traffic{1024, 4096}};
    registry.add(QStringLiteral("cards-figures-timeout"), cardScene(failed, figureCards), true);

    CardState on;
    on.tun = true;
    registry.add(QStringLiteral("sheet-tun"), cardScene(on, quickCards, openSheetOf<TUNButton>()), true);
    registry.add(QStringLiteral("sheet-system-proxy"), cardScene(rule, quickCards, openSheetOf<SystemProxyButton>()),
                 true);
    registry.add(QStringLiteral("sheet-vpn"), cardScene(global, quickCards, openSheetOf<VpnButton>()), true);
    // The stack row's dialog over the TUN sheet, and the bypass editor over the system-proxy sheet.
    registry.add(QStringLiteral("sheet-tun-stack"), cardScene(on, quickCards, [](CardPage& page) {
                     // The sheet has to open first, since its rows are looked up on the page
                     // afterwards. The clock moves 600 ms for the sheet here, and cardScene moves
                     // it another 600 ms for the dialog that the tap opens.
                     openSheetOf<TUNButton>()(page);
                     ManualUiClock::current()->advance(std::chrono::milliseconds(600));
                     if (auto* stack = page.findChild<TunStackItem*>())
                         stack->row()->tap();
                 }),
                 true);
    registry.add(QStringLiteral("sheet-bypass-editor"), cardScene(rule, quickCards, [](CardPage& page) {
                     openSheetOf<SystemProxyButton>()(page);
                     // The step is given only the page, so it reaches the clock through the
                     // current one. Without this the editor would be opened over a sheet that had
                     // not moved yet.
                     ManualUiClock::current()->advance(std::chrono::milliseconds(600));
                     if (auto* bypass = page.findChild<BypassDomainItem*>())
                         bypass->row()->tap();
                 }),
                 true);
}

} // namespace velyn::screenshots

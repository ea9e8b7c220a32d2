/*
 * Implements the connections page and the requests page on a common base, which builds the
 * scaffold, the list and the empty view and holds the search state. New records enter through
 * setTrackerInfos(); they and each change of query or keywords end in the subclass's showList(),
 * which puts the filtered m_state.list() into its model and switches between list and empty view.
 * Connections are fetched in a timed cycle while the page is visible, whereas requests follow the
 * store through a throttle. Subclass constructors must call build() before they use m_list or
 * m_delegate, and the coroutines check the page's lifetime after a wait before they touch it
 * again.
 */
#include "connections/connections_view.h"

#include "common/detached.h"
#include "common/worker_job.h"
#include "connections/tracker_info_detail_view.h"
#include "connections/tracker_services.h"
#include "l10n/app_localizations.h"
#include "logs/follow_button.h"
#include "logs/newest_first.h"
#include "state/app_state_providers.h"
#include "state/state_container.h"
#include "theme/tavo_icons.h"
#include "widgets/cards/icon_glyph.h"
#include "widgets/empty/empty_illustrations.h"
#include "widgets/empty/null_status.h"
#include "widgets/navigator.h"
#include "widgets/scaffold/app_bar_button.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scroll.h"
#include "widgets/sheets.h"
#include "widgets/trailing_throttle.h"
#include "widgets/ui_clock.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace velyn {

// ---- Shared ---------------------------------------------------------------------------------------------

TrackerInfosPage::TrackerInfosPage(TrackerServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services) {}

TrackerInfosPage::~TrackerInfosPage() = default;

// Called from the subclass constructors, since the setup carries the model they create. The
// widgets passed in with it end up in this page.
void TrackerInfosPage::build(Setup setup) {
    m_detailTitle = setup.detailTitle;
    m_stack = new QStackedWidget;
    m_list = new QListView;
    m_list->setAccessibleName(setup.title);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->viewport()->setAutoFillBackground(false);
    CommonScrollBar::install(*m_list);
    // setModel() takes no ownership, so the list is made the model's parent and deletes it.
    setup.model->setParent(m_list);
    m_list->setModel(setup.model);
    m_delegate = new TrackerInfoItem(setup.closeButton, m_list);
    m_list->setItemDelegate(m_delegate);
    m_delegate->attachTo(*m_list);
    m_empty = new NullStatus(setup.emptyText, setup.illustration);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    // The empty view stays up until the first showList() finds rows.
    m_stack->setCurrentWidget(m_empty);

    CommonScaffold::Options options;
    options.title = setup.title;
    options.actions = genActions(setup.actions);
    options.searchState = AppBarSearchState{[this](const QString& text) { onSearch(text); }, true, {}};
    options.onKeywordsUpdate = [this](const QStringList& keywords) { onKeywordsUpdate(keywords); };
    options.floatingActionButton = setup.floatingActionButton;
    m_scaffold = new CommonScaffold(m_stack, std::move(options));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    connect(m_delegate, &TrackerInfoItem::keywordClicked, this, &TrackerInfosPage::addKeyword);
    connect(m_delegate, &TrackerInfoItem::opened, this, &TrackerInfosPage::openDetail);
}

// The page already refers to these services through m_services. Moving the pointer leaves the
// object where it is, so that reference stays valid, and the services now live as long as the
// page.
void TrackerInfosPage::adoptServices(std::unique_ptr<TrackerServices> services) {
    m_ownedServices = std::move(services);
}

// False before build(), when there is no stack yet.
bool TrackerInfosPage::isEmptyShown() const {
    return m_stack && m_stack->currentWidget() == m_empty;
}

void TrackerInfosPage::showEmptyWhen(bool empty) {
    m_stack->setCurrentWidget(empty ? m_empty : static_cast<QWidget*>(m_list));
}

// The state is updated before showList(), which filters by it. A changed query passes true so the
// rows are set up anew instead of updated; a repeated text does nothing.
void TrackerInfosPage::onSearch(const QString& text) {
    if (text == m_state.query)
        return;
    m_state.query = text;
    showList(true);
}

void TrackerInfosPage::onKeywordsUpdate(const QStringList& keywords) {
    const QList<QString> list(keywords.begin(), keywords.end());
    if (list == m_state.keywords)
        return;
    m_state.keywords = list;
    showList(true);
}

// Goes to the scaffold and not into m_state, which takes its keywords from onKeywordsUpdate()
// alone. Writing them here would let the two lists drift apart.
void TrackerInfosPage::addKeyword(const QString& name) {
    if (CommonScaffold* scaffold = CommonScaffold::of(m_list))
        scaffold->addKeyword(name);
}

// Shows the list on each call without comparing. RequestsView::takeLatest() compares before
// calling; fetched connections are passed on as they come.
void TrackerInfosPage::setTrackerInfos(QList<TrackerInfo> infos) {
    // The list before is let go of once the new one is shown, away from this thread: thousands of records.
    QList<TrackerInfo> before = std::exchange(m_state.trackerInfos, std::move(infos));
    showList(false);
    releaseOnWorker(std::move(before));
}

// Record and title are copied into the builder, because the reference may point into a list that
// the next refresh replaces. The sheet thus shows the record as it was when opened.
void TrackerInfosPage::openDetail(const TrackerInfo& info) {
    const QString title = m_detailTitle;
    SheetBuilder builder = [info, title](SheetType type) -> QWidget* {
        return new AdaptiveSheetScaffold(type, new TrackerInfoDetailView(info), title);
    };
    runDetached(showExtendAny(*this, std::move(builder)), QStringLiteral("tracker detail"));
}

// ---- Connections ----------------------------------------------------------------------------------------

ConnectionsView::ConnectionsView(TrackerServices& services, QWidget* parent)
    : TrackerInfosPage(services, parent)
    , m_model(new ConnectionListModel)
    , m_timer(new UiTimer(this)) {
    setObjectName(QStringLiteral("connectionsView"));
    const AppLocalizations& texts = appLocalizations();
    auto* closeAll = new AppBarButton(strokeIcon(&TavoIcons::clearAll));
    closeAll->setObjectName(QStringLiteral("closeConnections"));
    closeAll->setLabel([] { return appLocalizations().closeAllConnections(); });
    m_closeAll = closeAll;
    Setup setup;
    setup.title = texts.connections();
    setup.emptyText = texts.nullTip(texts.connections());
    setup.illustration = new ConnectionEmptyIllustration;
    setup.model = m_model;
    setup.closeButton = true;
    setup.detailTitle = texts.details(texts.connection());
    setup.actions = {closeAll};
    build(std::move(setup));

    // The timer fires once, and cycle() starts it again after its fetch has ended. A slow answer
    // therefore delays the next round instead of overlapping with it.
    m_timer->setSingleShot(true);
    connect(m_timer, &UiTimer::timeout, this, [this] { runDetached(cycle(), QStringLiteral("connections")); });
    connect(closeAll, &QAbstractButton::clicked, this, &ConnectionsView::closeAll);
    // m_delegate is created in build(), so this connection can't be made earlier.
    connect(m_delegate, &TrackerInfoItem::closeClicked, this, &ConnectionsView::closeConnection);
}

// Ended before the members go, so a coroutine that resumes after a wait stops at its check and
// does not use the page.
ConnectionsView::~ConnectionsView() {
    m_lifetime.end();
}

// The cycle is either waiting for an answer or for the timer; both halves have to count, or
// startCycle() could begin a second one.
bool ConnectionsView::isPolling() const {
    return m_fetching || m_timer->isActive();
}

void ConnectionsView::showEvent(QShowEvent* event) {
    TrackerInfosPage::showEvent(event);
    startCycle();
}

void ConnectionsView::hideEvent(QHideEvent* event) {
    TrackerInfosPage::hideEvent(event);
    // The cycle runs only while the page is shown: a fetch in flight still lands, but starts no timer.
    m_timer->stop();
}

// If the page is hidden and shown again during a fetch, nothing starts here: the running cycle
// finds the page visible at its end and sets the timer itself.
void ConnectionsView::startCycle() {
    if (isPolling())
        return;
    // After the page's first frame.
    m_timer->start(std::chrono::milliseconds(0));
}

// m_fetching is set across the whole wait, since the timer is inactive then and isPolling() would
// otherwise report a stopped cycle. A failed fetch returns normally, so the flag is cleared and
// the cycle goes on.
QCoro::Task<void> ConnectionsView::cycle() {
    const LifetimeWatch alive = m_lifetime.watch();
    m_fetching = true;
    co_await updateConnections();
    alive.check();
    m_fetching = false;
    // Hidden meanwhile: the cycle rests until the page shows again.
    if (isVisible() && !m_timer->isActive())
        m_timer->start(kInterval);
}

// Used by the cycle and after closing connections. The counter rises before the request, so failed
// fetches are included. On success as on failure, the lifetime is checked first once the wait is
// over.
QCoro::Task<void> ConnectionsView::updateConnections() {
    const LifetimeWatch alive = m_lifetime.watch();
    ++m_fetches;
    TrackerServices& services = m_services;
    QList<TrackerInfo> connections;
    try {
        connections = co_await services.getConnections();
    } catch (const std::exception&) {
        // No answer from the core: the list shown stays, and the next fetch comes as usual.
        alive.check();
        co_return;
    }
    alive.check();
    setTrackerInfos(std::move(connections));
}

// The lambda has no captures on purpose: parameters are copied into the coroutine's frame, while
// captures would vanish with the temporary lambda at the end of this statement. The watch is taken
// before the coroutine starts.
void ConnectionsView::closeConnection(const QString& id) {
    runDetached(
        [](ConnectionsView* view, QString id, LifetimeWatch alive) -> QCoro::Task<void> {
            TrackerServices& services = view->m_services;
            QCoro::Task<void> closing = services.closeConnection(std::move(id));
            co_await std::move(closing);
            alive.check();
            // Fetches at once so the list reflects the closing without waiting for the timer. If
            // closing throws, this step is skipped.
            co_await view->updateConnections();
        }(this, id, m_lifetime.watch()),
        QStringLiteral("close connection"));
}

// Same pattern as closeConnection(): page and watch are passed as parameters, and a fresh fetch
// follows the closing.
void ConnectionsView::closeAll() {
    runDetached(
        [](ConnectionsView* view, LifetimeWatch alive) -> QCoro::Task<void> {
            TrackerServices& services = view->m_services;
            QCoro::Task<void> closing = services.closeConnections();
            co_await std::move(closing);
            alive.check();
            co_await view->updateConnections();
        }(this, m_lifetime.watch()),
        QStringLiteral("close connections"));
}

void ConnectionsView::showList(bool reset) {
    QList<TrackerInfo> shown = m_state.list();
    // After a new query or keyword the rows go into an emptied model, not over those of the search
    // before.
    if (reset)
        m_model->setConnections({});
    m_model->setConnections(std::move(shown));
    // Counts the rows after filtering, so a search without hits shows the empty view too.
    showEmptyWhen(m_model->rowCount() == 0);
}

// ---- Requests -------------------------------------------------------------------------------------------

RequestsView::RequestsView(TrackerServices& services, QWidget* parent)
    : TrackerInfosPage(services, parent)
    , m_model(new RequestListModel)
    , m_throttle(new TrailingThrottle(kRefreshWindow, [this] { takeLatest(); }, this)) {
    setObjectName(QStringLiteral("requestsView"));
    const AppLocalizations& texts = appLocalizations();
    auto* follow = new FollowButton;
    follow->setObjectName(QStringLiteral("followNewest"));
    m_follow = follow;
    Setup setup;
    setup.title = texts.requests();
    setup.emptyText = texts.nullTip(texts.requests());
    setup.illustration = new DataEmptyIllustration;
    setup.model = m_model;
    setup.detailTitle = texts.details(texts.request());
    setup.floatingActionButton = follow;
    build(std::move(setup));

    // Needs the list from build(). Following can be switched off by this callback and toggled by
    // the button; both go through setAutoScrollToEnd(), which keeps button, flag and FollowNewest
    // in step.
    m_followNewest = new FollowNewest(*m_list, [this] { setAutoScrollToEnd(false); });
    m_followNewest->setEnabled(true);
    connect(follow, &QAbstractButton::clicked, this, [this] { setAutoScrollToEnd(!m_state.autoScrollToEnd); });

    ProviderContainer& ref = m_services.ref();
    // The present list is shown straight away; later changes are only noted by the listener and
    // shown by takeLatest() when the throttle fires.
    const FixedList<TrackerInfo> current = ref.read(requestsProvider);
    m_latest = current;
    setTrackerInfos(current.list());
    m_storeWatch = ref.listen(requestsProvider,
                              [this](const FixedList<TrackerInfo>&, const FixedList<TrackerInfo>& next) {
                                  m_latest = next;
                                  m_throttle->request();
                              });
}

RequestsView::~RequestsView() = default;

void RequestsView::takeLatest() {
    if (!m_latest)
        return;
    QList<TrackerInfo> latest = m_latest->list();
    // Compares with the unfiltered records, so an active search does not make equal lists look
    // different.
    if (latest == m_state.trackerInfos)
        return;
    setTrackerInfos(std::move(latest));
}

// The flag is set before the button and FollowNewest are told, so a call back with the same value
// ends at the first check.
void RequestsView::setAutoScrollToEnd(bool on) {
    if (on == m_state.autoScrollToEnd)
        return;
    setAutoScrollToEndFlag(on);
    // m_follow is declared with a more general type; the constructor stores a FollowButton in it,
    // which makes the cast valid.
    static_cast<FollowButton*>(m_follow)->setFollowing(on);
    m_followNewest->setEnabled(on);
}

void RequestsView::showList(bool reset) {
    // Works on the filtered list, so the reported insertion concerns the rows shown and not all
    // new requests.
    const std::optional<qsizetype> inserted = m_model->showItems(m_state.list(), reset);
    showEmptyWhen(m_model->rowCount() == 0);
    // Created only after build(), hence the null check. It is told last, when the model and the
    // visible view are up to date.
    if (m_followNewest)
        m_followNewest->rowsArrived(inserted);
}

// ---- Entry points ---------------------------------------------------------------------------------------

QWidget* makeConnectionsPage(AppController& app) {
    auto services = std::make_unique<AppTrackerServices>(app);
    auto* view = new ConnectionsView(*services);
    // The services must exist before the page, whose constructor takes a reference, so ownership
    // is handed over afterwards.
    view->adoptServices(std::move(services));
    return view;
}

// Like the connections page, it has no parent yet; the caller places it and thereby decides how
// long it lives.
QWidget* makeRequestsPage(AppController& app) {
    auto services = std::make_unique<AppTrackerServices>(app);
    auto* view = new RequestsView(*services);
    view->adoptServices(std::move(services));
    return view;
}

} // namespace velyn

#include "moc_connections_view.cpp"

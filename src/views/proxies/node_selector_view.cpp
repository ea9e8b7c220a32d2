/*
 * Shows the sheet in which a node is picked: a header with a filter and a test button, a search
 * field, a count and the list. Changes in the state container queue a rebuild, which flattens the
 * groups if needed, filters them and hands the rows to the model; typing and the filter rebuild at
 * once. The first show restores the scroll offset, fetches the subscription again and then runs a
 * latency test. A pick goes out detached through the services and closes the sheet, while the
 * view's own coroutines check its lifetime after each wait.
 */
#include "proxies/node_selector_view.h"

#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "proxies/common/delay_test.h"
#include "proxies/node_grid_view.h"
#include "proxies/node_list_model.h"
#include "proxies/node_selector_services.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "theme/color_ext.h"
#include "theme/svg_icon.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/accessibility/choices.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/scaffold/app_bar_button.h"
#include "widgets/sheets.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velyn {

namespace {

// The list's offset for the whole run of the program, shared by every opening of the sheet.
int g_savedScrollOffset = 0;

// The handle is painted by paintEvent and is no widget of its own; the constructor keeps 10 + 4 +
// 10 = 24 px free above the header for it.
constexpr int kHandleTop = 10;
constexpr QSize kHandle{36, 4};
constexpr int kSheetHeaderHeight = 40;
constexpr int kButtonHeight = 32;

QColor blue() {
    return QColor::fromRgba(NodeListColors::blue);
}

// Built on each call, so that a new text scale reaches the buttons at their next size query or
// paint.
QFont buttonFont() {
    TextStyle style;
    style.size = 13;
    style.weight = 500;
    return style.font(ThemeManager::instance().textScale());
}

void setSelectorTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

AppLocalizations textsFor(const QObject* context) {
    if (std::optional<AppLocalizations> scoped = AppLocalizations::maybeOf(context))
        return *scoped;
    return appLocalizations();
}

} // namespace

// ---- Header buttons
// ------------------------------------------------------------------------------------------

NodeFilterButton::NodeFilterButton(QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setText(QStringLiteral("只看可用"));
}

// Left margin, icon, gap, text and right margin: a label 52 px wide gives 8 + 16 + 4 + 52 + 8 = 88
// px. paintEvent places the icon and the text by the same figures, so the two have to change
// together.
QSize NodeFilterButton::sizeHint() const {
    const QFontMetricsF metrics(buttonFont());
    return {int(std::ceil(8 + 16 + 4 + metrics.horizontalAdvance(text()) + 8)), kButtonHeight};
}

void NodeFilterButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = blue();
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlphaF(color, 0.08));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // A funnel, filled while the filter is on.
    const QRectF icon(8, (height() - 16) / 2.0, 16, 16);
    const qreal u = icon.width() / 24;
    const auto at = [&](qreal x, qreal y) { return QPointF(icon.left() + x * u, icon.top() + y * u); };
    QPainterPath funnel;
    funnel.moveTo(at(3, 4));
    funnel.lineTo(at(21, 4));
    funnel.lineTo(at(14, 12.5));
    funnel.lineTo(at(14, 19));
    funnel.lineTo(at(10, 21));
    funnel.lineTo(at(10, 12.5));
    funnel.closeSubpath();
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(isChecked() ? color : QColor(Qt::transparent));
    p.drawPath(funnel);
    p.setFont(buttonFont());
    p.setPen(color);
    p.drawText(QRectF(icon.right() + 4, 0, width() - icon.right() - 4, height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
}

NodeTestButton::NodeTestButton(QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setText(QStringLiteral("节点测速"));
}

void NodeTestButton::setTesting(bool testing) {
    m_testing = testing;
    setText(testing ? QStringLiteral("测速中...") : QStringLiteral("节点测速"));
    // A disabled button emits no clicked, so no second test starts from here while one runs.
    setEnabled(!testing);
    updateGeometry();
    update();
}

void NodeTestButton::setSpinPhase(qreal phase) {
    m_phase = phase;
    // The arc lies between x = 8 and x = 24, so repainting the first 30 px is enough. Outside a
    // test the phase is only remembered.
    if (m_testing)
        update(QRect(0, 0, 30, height()));
}

QSize NodeTestButton::sizeHint() const {
    const QFontMetricsF metrics(buttonFont());
    // Takes the wider of the two labels, so that the header does not shift when a test starts or
    // ends.
    const qreal widest = std::max(metrics.horizontalAdvance(QStringLiteral("节点测速")),
                                  metrics.horizontalAdvance(QStringLiteral("测速中...")));
    return {int(std::ceil(8 + 16 + 4 + widest + 8)), kButtonHeight};
}

void NodeTestButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_testing ? withAlphaF(blue(), 0.7) : blue();
    if (underMouse() && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlphaF(color, 0.08));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    const QRectF icon(8, (height() - 16) / 2.0, 16, 16);
    if (m_testing) {
        p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock, so the
        // phase is negated to turn clockwise. At phase 0 the 270-degree arc starts at the top; at
        // 0.25 start is -1440, which moves that end to 1440 - 1440 = 0, three o'clock.
        const int start = -qRound(m_phase * 360.0 * 16.0);
        p.drawArc(icon.adjusted(2, 2, -2, -2), start + 90 * 16, -270 * 16);
    } else {
        // A gauge: the dial and its needle.
        const qreal u = icon.width() / 24;
        const auto at = [&](qreal x, qreal y) { return QPointF(icon.left() + x * u, icon.top() + y * u); };
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(at(3, 4), at(21, 22)), -30 * 16, 240 * 16);
        p.drawLine(at(12, 13), at(16, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(at(12, 13), 1.6 * u, 1.6 * u);
    }
    p.setFont(buttonFont());
    p.setPen(color);
    p.drawText(QRectF(icon.right() + 4, 0, width() - icon.right() - 4, height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
}

// ---- The view
// -----------------------------------------------------------------------------------------------

NodeSelectorView::NodeSelectorView(NodeSelectorServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_model(new NodeListModel(this))
    , m_spinner(new motion::AnimationController(std::chrono::milliseconds(900), this)) {
    setObjectName(QStringLiteral("nodeSelector"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(kHandleTop + kHandle.height() + 10);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 10, 0);
    header->setSpacing(2);
    m_title = new QLabel(QStringLiteral("选择节点"), this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextFormat(Qt::PlainText);
    markAsTitle(m_title);
    header->addWidget(m_title, 1);
    m_filter = new NodeFilterButton(this);
    m_filter->setObjectName(QStringLiteral("onlyAvailable"));
    header->addWidget(m_filter);
    m_test = new NodeTestButton(this);
    m_test->setObjectName(QStringLiteral("speedTest"));
    header->addWidget(m_test);
    auto* headerBox = new QWidget(this);
    headerBox->setLayout(header);
    headerBox->setFixedHeight(kSheetHeaderHeight);
    layout->addWidget(headerBox);
    layout->addSpacing(6);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("搜索节点…"));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(40);
    m_search->addAction(toIcon(TavoIcons::search()), QLineEdit::LeadingPosition);
    // Qt's clear button and the search mark have no name of their own.
    for (QToolButton* mark : m_search->findChildren<QToolButton*>()) {
        // This loop has to run after the clear button and the search action are added, because
        // their tool buttons exist only from then on. The two are told apart by the object name of
        // their action.
        const bool clears = mark->defaultAction() && mark->defaultAction()->objectName().contains(QLatin1String("clear"));
        setAccessibleNameFollowingLanguage(mark, clears ? std::function<QString()>(&bar_labels::clearSearch)
                                                        : [] { return appLocalizations().search(); });
    }
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);
    layout->addSpacing(8);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(m_count);
    layout->addSpacing(6);

    m_list = new NodeGridView(this);
    setAccessibleNameFollowingLanguage(m_list, [] { return appLocalizations().nodes(); });
    m_list->setObjectName(QStringLiteral("nodeList"));
    m_list->setModel(m_model);
    layout->addWidget(m_list, 1);

    const auto applyTheme = [this] {
        const TavoTheme& theme = currentTheme();
        TextStyle title;
        title.size = 17;
        title.weight = 600;
        m_title->setFont(title.font(ThemeManager::instance().textScale()));
        setSelectorTextColor(m_title, theme.text);
        TextStyle count;
        count.size = 12;
        m_count->setFont(count.font(ThemeManager::instance().textScale()));
        setSelectorTextColor(m_count, theme.muted);
        update();
    };
    applyTheme();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, applyTheme);

    connect(m_list, &QAbstractItemView::clicked, this, &NodeSelectorView::onClicked);
    new ChoiceListKeys(m_list, [this](const QModelIndex& index) { onClicked(index); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_searchText = text;
        rebuild();
    });
    // The checkable button has already toggled itself when this runs; setOnlyAvailable then sets
    // its mark from the view's own flag, which is the one the filtering reads.
    connect(m_filter, &QAbstractButton::clicked, this, [this] { setOnlyAvailable(!m_onlyAvailable); });
    connect(m_test, &QAbstractButton::clicked, this, [this] {
        if (!m_testing)
            runDetached(testAllDelays(), QStringLiteral("node selector latency test"));
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Only once the offset of the last opening has been put back: the first layout's own moves are not
        // the user's.
        if (m_restored)
            g_savedScrollOffset = value;
    });
    connect(m_spinner, &motion::AnimationController::valueChanged, this, [this](qreal phase) {
        m_test->setSpinPhase(phase);
        m_list->nodeDelegate()->setSpinPhase(phase);
        m_list->updateSpinners();
    });
    connect(m_spinner, &motion::AnimationController::completed, this, &NodeSelectorView::spin);

    ProviderContainer& ref = m_services.ref();
    // Groups and selections decide the flattened list and its current node, so a change of either
    // makes m_flat stale. Latencies, settings and the test address matter only to the filtering
    // and the rows, so m_flat is reused for them.
    const auto nodesChanged = [this](const auto&, const auto&) {
        m_flatDirty = true;
        scheduleRebuild();
    };
    const auto shownChanged = [this](const auto&, const auto&) { scheduleRebuild(); };
    m_subscriptions.push_back(ref.listen(groupsProvider, nodesChanged));
    m_subscriptions.push_back(ref.listen(selectedMapProvider, nodesChanged));
    m_subscriptions.push_back(ref.listen(delayDataSourceProvider, shownChanged));
    m_subscriptions.push_back(ref.listen(appSettingProvider, shownChanged));
    m_subscriptions.push_back(ref.listen(realTestUrlProvider(std::nullopt), shownChanged));
    m_subscriptions.push_back(
        m_services.quickConnectAuto().listen([this](bool, bool on) { m_model->setAutoOn(on); }));

    // The opening ends in a full test, so the tiles and the button show one from the start, before
    // testAllDelays gets to run.
    m_model->setTesting(true);
    m_test->setTesting(true);
    rebuild();
}

NodeSelectorView::~NodeSelectorView() {
    // Before the members go: nothing that resumes may reach them.
    m_lifetime.end();
}

int NodeSelectorView::savedScrollOffset() {
    return g_savedScrollOffset;
}

// An open list does not move; the value counts at the next restoreScrollOffset, unless scrolling
// overwrites it first.
void NodeSelectorView::setSavedScrollOffset(int offset) {
    g_savedScrollOffset = offset;
}

void NodeSelectorView::scheduleRebuild() {
    // A burst of latencies (hundreds of results in one turn of the event loop) becomes one rebuild.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // Posted to this object, so the call is dropped if the view is destroyed first.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// The flag is cleared first, so that a change arriving during the rebuild queues another one
// instead of being lost. Typing and the filter come here directly, possibly while a queued call is
// still posted; that call then merely builds the rows once more.
void NodeSelectorView::rebuild() {
    m_rebuildPending = false;
    ProviderContainer& ref = m_services.ref();
    if (m_flatDirty) {
        const QList<Group> groups = ref.read(groupsProvider);
        m_flat = flattenNodes(groups, resolveCurrentNode(groups, ref.read(selectedMapProvider)));
        m_flatDirty = false;
    }
    const DelayMap delays = ref.read(delayDataSourceProvider);
    const QString testUrl = ref.read(realTestUrlProvider(std::nullopt));
    const ShownNodes shown = shownNodes(m_flat, NodeListFilter{m_searchText, m_onlyAvailable}, delays, testUrl);

    QList<NodeEntry> entries;
    entries.reserve(shown.notices.size() + shown.nodes.size() + 2);
    // A search lists nodes only; the automatic-choice row and the notices return once the field is
    // empty.
    if (m_searchText.isEmpty()) {
        const AppLocalizations texts = textsFor(this);
        NodeEntry autoRow;
        autoRow.kind = NodeEntry::Kind::autoRow;
        autoRow.text = texts.quickConnectAuto();
        autoRow.detail = texts.quickConnectAutoDesc();
        entries.append(autoRow);
        for (const FlatNode& notice : shown.notices)
            entries.append(NodeEntry{NodeEntry::Kind::notice, notice.node.name, {}, {}, false, std::nullopt});
    }
    for (const FlatNode& node : shown.nodes)
        entries.append(NodeEntry{NodeEntry::Kind::node, node.node.name, node.node.type, {}, node.isCurrent,
                                 resolveDelay(node.node.name, delays, testUrl)});
    // Decided by the nodes alone, so this line can follow the automatic-choice row and notices.
    // The wording depends on the search text only: with an empty search, a list emptied by the
    // availability filter gets the first wording.
    if (shown.nodes.isEmpty())
        entries.append(NodeEntry{NodeEntry::Kind::emptyText,
                                 m_searchText.isEmpty() ? QStringLiteral("暂无可用节点")
                                                        : QStringLiteral("没有匹配的节点"),
                                 {}, {}, false, std::nullopt});

    // The flags go in before the rows, so that a view reset by setEntries already reads the new
    // ones. Both setters do nothing when the value is unchanged.
    m_model->setShowType(ref.read(appSettingProvider).showNodeType);
    m_model->setAutoOn(m_services.quickConnectAuto().state());
    m_model->setEntries(std::move(entries));
    m_count->setText(QString::number(shown.nodes.size()) + QStringLiteral(" nodes"));
}

void NodeSelectorView::setTesting(bool testing) {
    if (m_testing == testing)
        return;
    m_testing = testing;
    m_model->setTesting(testing);
    m_test->setTesting(testing);
    if (testing)
        spin();
    else
        m_spinner->setValue(0);
}

void NodeSelectorView::setOnlyAvailable(bool on) {
    m_onlyAvailable = on;
    m_filter->setChecked(on);
    rebuild();
}

// Runs one turn of 900 ms and is called again when that completes. The chain ends once the test is
// over or the view is hidden; showEvent picks it up again if a test is still running.
void NodeSelectorView::spin() {
    // Restarting from `completed` with motion off would complete again at once, without end.
    if (!m_testing || !isVisible() || !motion::shouldAnimate())
        return;
    m_spinner->setValue(0);
    m_spinner->forward();
}

void NodeSelectorView::onClicked(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const NodeEntry& entry = m_model->entry(index.row());
    if (entry.kind == NodeEntry::Kind::node)
        handleNodeTap(entry.text);
    else if (entry.kind == NodeEntry::Kind::autoRow)
        handleAutoTap();
}

// m_picked lets one pick through, so a second tap while the sheet closes does nothing. The name
// refers into the model's rows; the state listeners only queue a rebuild, so those rows stay in
// place until applyLeaf has taken its own copy.
void NodeSelectorView::handleNodeTap(const QString& name) {
    if (m_picked)
        return;
    m_picked = true;
    const QList<Group> groups = m_services.ref().read(groupsProvider);
    m_services.setQuickConnectAuto(false);
    // Not tied to the sheet, which closes now: applying the pick, and any failure of it, is quick
    // connect's.
    runDetached(m_services.applyLeaf(name, groups), QStringLiteral("applyLeaf"));
    closeWith(this, std::nullopt);
}

void NodeSelectorView::handleAutoTap() {
    if (m_picked)
        return;
    m_picked = true;
    m_services.setQuickConnectAuto(true);
    runDetached(m_services.pickAndApply(), QStringLiteral("pickAndApply"));
    closeWith(this, std::nullopt);
}

// The offset is capped to what the list can scroll now: a saved 900 with a maximum of 600 goes to
// 600. m_restored is already set by then, so the scroll bar's signal stores 600 as the new offset.
// A maximum of 0 moves nothing and leaves the saved value as it is.
void NodeSelectorView::restoreScrollOffset() {
    m_restored = true;
    QScrollBar* bar = m_list->verticalScrollBar();
    const int offset = std::min(g_savedScrollOffset, bar->maximum());
    if (offset > 0)
        bar->setValue(offset);
}

// The refresh comes first, so that the test reads the groups as they stand after it. The view may
// be destroyed during the wait, so the watch is taken beforehand and checked before the view is
// used again.
QCoro::Task<void> NodeSelectorView::openSteps() {
    const LifetimeWatch alive = m_lifetime.watch();
    NodeSelectorServices& services = m_services;
    QCoro::Task<void> refreshing = services.refreshSubscriptionManually();
    co_await std::move(refreshing);
    alive.check();
    QCoro::Task<void> testing = testAllDelays();
    co_await std::move(testing);
}

QCoro::Task<void> NodeSelectorView::testAllDelays() {
    const LifetimeWatch alive = m_lifetime.watch();
    NodeSelectorServices& services = m_services;
    setTesting(true);
    // Taken from the groups, not from the rows shown, so the search and the filter do not narrow
    // the test.
    const QList<Proxy> nodes = latencyTestNodes(services.ref().read(groupsProvider));
    std::exception_ptr failure;
    try {
        QCoro::Task<void> run = services.delayTest(nodes);
        co_await std::move(run);
    } catch (...) {
        // Kept rather than passed on at once: the testing state has to end after a failure too,
        // and that may touch the view only once the lifetime check has passed. The caller gets the
        // exception afterwards.
        failure = std::current_exception();
    }
    // Closed meanwhile: the results have landed in the state all the same; nothing here is left to show.
    alive.check();
    setTesting(false);
    if (failure)
        std::rethrow_exception(failure);
}

void NodeSelectorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_testing && !m_spinner->isAnimating())
        spin();
    // The opening steps run once per view; a later show only restarts the spinner, which does not
    // turn while hidden.
    if (m_opened)
        return;
    m_opened = true;
    // After the first frame: back to where the list was left, then a refresh and a full test.
    QMetaObject::invokeMethod(
        this,
        [this] {
            restoreScrollOffset();
            runDetached(openSteps(), QStringLiteral("node selector opening"));
        },
        Qt::QueuedConnection);
}

void NodeSelectorView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The automatic-choice row's texts are copied into its entry, so a new language needs new
    // rows; the flattened list stays valid.
    if (event->type() == QEvent::LanguageChange)
        scheduleRebuild();
}

void NodeSelectorView::paintEvent(QPaintEvent*) {
    // The drag handle; the sheet itself paints the background and follows drags here.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlphaF(currentTheme().muted, 0.45));
    // Centred across the view: a width of 400 px puts it at x = (400 - 36) / 2 = 182.
    const QRectF handle((width() - kHandle.width()) / 2.0, kHandleTop, kHandle.width(), kHandle.height());
    p.drawRoundedRect(handle, kHandle.height() / 2.0, kHandle.height() / 2.0);
}

// Finishes when the sheet's task does and hands back no result: a pick takes effect through the
// services, whose work may go on after the sheet has closed. They are held by reference, so they
// must outlive that work as well.
QCoro::Task<void> showNodeSelector(QWidget& context, NodeSelectorServices& services) {
    QCoro::Task<std::optional<std::any>> sheet = showDraggableSheetAny(
        context, [&services](DraggableSheetLayer&) -> QWidget* { return new NodeSelectorView(services); });
    co_await std::move(sheet);
}

} // namespace velyn

#include "moc_node_selector_view.cpp"

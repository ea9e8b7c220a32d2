#include "views/logs/logs_view.h"

#include "common/detached.h"
#include "enum/enum_support.h"
#include "l10n/app_localizations.h"
#include "pages/screen_services.h"
#include "providers/app_state_providers.h"
#include "theme/theme_manager.h"
#include "views/logs/list_glyphs.h"
#include "views/logs/logs_services.h"
#include "widgets/empty/empty_illustrations.h"
#include "widgets/empty/null_status.h"
#include "widgets/navigator.h"
#include "widgets/scaffold/app_bar_button.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scroll.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace velyn {

namespace {

qreal textScale() {
    return ThemeManager::instance().textScale();
}

TextStyle titleStyle() {
    return currentTheme().textTheme.bodyLarge;
}

TextStyle timeStyle() {
    return currentTheme().textTheme.bodySmall;
}

TextStyle chipStyle() {
    return currentTheme().textTheme.labelMedium;
}

// Lays `text` out in `width`, at most `maxLines` lines, the last cut with an ellipsis when more would
// follow; draws it from `origin` when a painter is given.
void drawWrapped(QPainter* painter, const QString& text, const QFont& font, QPointF origin, qreal width,
                 int maxLines) {
    const QFontMetricsF metrics(font);
    QString rest = text;
    rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
    qreal y = origin.y();
    for (int line = 0; line < maxLines && !rest.isEmpty(); ++line) {
        QTextLayout layout(rest, font);
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        textLine.setLineWidth(width);
        layout.endLayout();
        const int length = textLine.textLength();
        const bool last = line == maxLines - 1 || length >= rest.size();
        const QString shown = last ? metrics.elidedText(rest, Qt::ElideRight, width) : rest.left(length);
        painter->drawText(QRectF(origin.x(), y, width, metrics.height()), Qt::AlignLeft | Qt::AlignTop, shown);
        rest = last ? QString() : rest.mid(length);
        y += metrics.lineSpacing();
    }
}

} // namespace

// ---- Model ----------------------------------------------------------------------------------------------

QVariant LogListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // No tooltip: a tooltip would read a line that looks like markup as rich text.
    if (role == Qt::DisplayRole)
        return at(index.row()).payload;
    return {};
}

// ---- Row ------------------------------------------------------------------------------------------------

LogItemDelegate::LogItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {}

int LogItemDelegate::rowHeight() {
    const QFontMetricsF title(titleStyle().font(textScale()));
    return int(std::ceil(kPaddingY * 2 + title.lineSpacing() * kTitleLines + kGap + kChipHeight));
}

QColor LogItemDelegate::textColor(LogLevel level) {
    return logLevelColor(level).value_or(currentTheme().text);
}

QRect LogItemDelegate::chipRect(const QRect& rowRect, const Log& log) {
    const QFontMetrics metrics(chipStyle().font(textScale()));
    const int width = metrics.horizontalAdvance(enumQName(log.logLevel)) + 24;
    return {rowRect.left() + kPaddingX, rowRect.bottom() + 1 - kPaddingY - kChipHeight, width, kChipHeight};
}

QSize LogItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), rowHeight()};
}

void LogItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const auto* model = static_cast<const LogListModel*>(index.model());
    const Log& log = model->at(index.row());
    const TavoTheme& theme = currentTheme();
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_Selected) {
        QColor fill = theme.scheme.primary;
        fill.setAlphaF(0.14f);
        painter->fillRect(row, fill);
    } else if (option.state & QStyle::State_MouseOver) {
        QColor fill = theme.scheme.onSurface;
        fill.setAlphaF(0.04f);
        painter->fillRect(row, fill);
    }

    const qreal width = row.width() - 2 * kPaddingX;
    const QFont titleFont = titleStyle().font(textScale());
    painter->setFont(titleFont);
    painter->setPen(textColor(log.logLevel));
    drawWrapped(painter, log.payload, titleFont, QPointF(row.left() + kPaddingX, row.top() + kPaddingY), width,
                kTitleLines);

    // The level chip.
    const QRect chip = chipRect(row, log);
    QColor border = theme.scheme.outlineVariant;
    painter->setPen(QPen(border, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter->setFont(chipStyle().font(textScale()));
    painter->setPen(theme.text);
    painter->drawText(chip, Qt::AlignCenter, enumQName(log.logLevel));

    // The time, at the right.
    QColor timeColor = theme.scheme.onSurface;
    timeColor.setAlphaF(0.8f);
    painter->setFont(timeStyle().font(textScale()));
    painter->setPen(timeColor);
    const QRect timeRect(chip.right() + 8, chip.top(), row.right() - kPaddingX - chip.right() - 8, chip.height());
    painter->drawText(timeRect, Qt::AlignRight | Qt::AlignVCenter, log.dateTime);
    painter->restore();
}

bool LogItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const Log& log = static_cast<const LogListModel*>(model)->at(index.row());
        if (mouse->button() == Qt::LeftButton && chipRect(option.rect, log).contains(mouse->position().toPoint())) {
            // After the event: the keyword refilters the list, which must not change under the view's own
            // handling of this click.
            QMetaObject::invokeMethod(
                this, [this, level = enumQName(log.logLevel)] { emit levelClicked(level); }, Qt::QueuedConnection);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- List -----------------------------------------------------------------------------------------------

LogListView::LogListView(QWidget* parent)
    : QListView(parent) {
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    CommonScrollBar::install(*this);
}

QString LogListView::selectedText() const {
    QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& row : rows)
        lines << row.data(Qt::DisplayRole).toString();
    return lines.join(QLatin1Char('\n'));
}

void LogListView::copySelection() const {
    const QString text = selectedText();
    if (!text.isEmpty())
        textClipboard().setText(text);
}

void LogListView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// ---- Page -----------------------------------------------------------------------------------------------

LogsView::LogsView(LogsServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services) {
    setObjectName(QStringLiteral("logsView"));
    const AppLocalizations& texts = appLocalizations();

    m_stack = new QStackedWidget;
    m_list = new LogListView;
    m_model = new LogListModel(m_list);
    m_delegate = new LogItemDelegate(m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_empty = new NullStatus(texts.nullTip(texts.logs()), new LogEmptyIllustration);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);

    auto* exportButton = new AppBarButton(list_glyphs::saveAs);
    exportButton->setObjectName(QStringLiteral("exportLogs"));
    exportButton->setToolTip(texts.exportLogs());
    m_export = exportButton;
    auto* follow = new FollowButton;
    follow->setObjectName(QStringLiteral("followNewest"));
    m_follow = follow;

    CommonScaffold::Options options;
    options.title = texts.logs();
    options.actions = genActions({exportButton});
    options.searchState = AppBarSearchState{[this](const QString& text) { onSearch(text); }, true, {}};
    options.onKeywordsUpdate = [this](const QStringList& keywords) { onKeywordsUpdate(keywords); };
    options.floatingActionButton = follow;
    m_scaffold = new CommonScaffold(m_stack, std::move(options));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    m_followNewest = new FollowNewest(*m_list, [this] { setAutoScrollToEnd(false); });
    m_followNewest->setEnabled(true);
    m_throttle = new TrailingThrottle(kRefreshWindow, [this] { takePending(); }, this);

    connect(m_delegate, &LogItemDelegate::levelClicked, this, [this](const QString& level) {
        if (CommonScaffold* scaffold = CommonScaffold::of(m_list))
            scaffold->addKeyword(level);
    });
    connect(follow, &QAbstractButton::clicked, this, [this] { setAutoScrollToEnd(!m_state.autoScrollToEnd); });
    connect(exportButton, &QAbstractButton::clicked, this,
            [this] { runDetached(handleExport(), QStringLiteral("export logs")); });

    // The lines held now are shown at once; later lists are taken over by the throttle.
    ProviderContainer& ref = m_services.ref();
    const FixedList<Log> current = ref.read(logsProvider);
    m_pending = current;
    LogsState first = m_state;
    first.logs = current.list();
    setState(std::move(first), true);
    m_storeWatch = ref.listen(logsProvider,
                              [this](const FixedList<Log>&, const FixedList<Log>& next) { onStoreChanged(next); });
}

LogsView::~LogsView() {
    m_lifetime.end();
}

void LogsView::adoptServices(std::unique_ptr<LogsServices> services) {
    m_ownedServices = std::move(services);
}

bool LogsView::isEmptyShown() const {
    return m_stack->currentWidget() == m_empty;
}

void LogsView::onStoreChanged(const FixedList<Log>& list) {
    if (m_pending && *m_pending == list)
        return;
    // Only the newest list is kept; reading its lines waits for the end of the window.
    m_pending = list;
    m_throttle->request();
}

void LogsView::takePending() {
    if (!m_pending)
        return;
    QList<Log> lines = m_pending->list();
    if (lines == m_state.logs)
        return;
    LogsState next = m_state;
    next.logs = std::move(lines);
    setState(std::move(next), true);
}

void LogsView::onSearch(const QString& text) {
    if (text == m_state.query)
        return;
    LogsState next = m_state;
    next.query = text;
    setState(std::move(next), false);
}

void LogsView::onKeywordsUpdate(const QStringList& keywords) {
    const QList<QString> list(keywords.begin(), keywords.end());
    if (list == m_state.keywords)
        return;
    LogsState next = m_state;
    next.keywords = list;
    setState(std::move(next), false);
}

void LogsView::setAutoScrollToEnd(bool on) {
    if (on == m_state.autoScrollToEnd)
        return;
    m_state.autoScrollToEnd = on;
    updateFollowButton();
    m_followNewest->setEnabled(on);
}

void LogsView::setState(LogsState next, bool logsChanged) {
    m_state = std::move(next);
    // A new filter shows another selection of lines: the model starts over. New lines under the same filter
    // continue the shown ones.
    rebuildList(!logsChanged);
    updateFollowButton();
}

void LogsView::rebuildList(bool reset) {
    const std::optional<qsizetype> inserted = m_model->showItems(m_state.list(), reset);
    m_stack->setCurrentWidget(m_model->rowCount() == 0 ? m_empty : static_cast<QWidget*>(m_list));
    m_followNewest->rowsArrived(inserted);
}

void LogsView::updateFollowButton() {
    static_cast<FollowButton*>(m_follow)->setFollowing(m_state.autoScrollToEnd);
}

QCoro::Task<void> LogsView::handleExport() {
    const LifetimeWatch alive = m_lifetime.watch();
    LogsServices& services = m_services;
    const std::optional<bool> saved = co_await services.exportLogs();
    alive.check();
    if (saved.value_or(false)) {
        const AppLocalizations& texts = appLocalizations();
        QCoro::Task<void> shown = m_services.showMessage(texts.exportSuccess(), texts.tip());
        co_await std::move(shown);
    }
}

QWidget* makeLogsPage(AppController& app) {
    auto services = std::make_unique<AppLogsServices>(app);
    auto* view = new LogsView(*services);
    view->adoptServices(std::move(services));
    return view;
}

} // namespace velyn

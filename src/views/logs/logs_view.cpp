/*
 * Shows the log lines as a filtered list with search, keywords, export and following of the
 * newest. A changed list from logsProvider waits in m_pending until the throttle calls
 * takePending; it then joins the query and the keywords in m_state through setState, which updates
 * the model, picks the list or the empty page and tells FollowNewest. The delegate measures,
 * paints and hit-tests a row from one set of rectangles, and the editor laid over a hovered row
 * depends on the same font, wrapping and geometry. An export runs as a coroutine that may outlive
 * the view, so it checks the view's lifetime after waiting.
 */
#include "logs/logs_view.h"

#include "common/detached.h"
#include "enum/enum_support.h"
#include "l10n/app_localizations.h"
#include "logs/follow_button.h"
#include "logs/logs_services.h"
#include "screen_services.h"
#include "state/app_state_providers.h"
#include "theme/tavo_icons.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/cards/icon_glyph.h"
#include "widgets/empty/empty_illustrations.h"
#include "widgets/empty/null_status.h"
#include "widgets/navigator.h"
#include "widgets/scaffold/app_bar_button.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scroll.h"
#include "widgets/trailing_throttle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace velyn {

namespace {

TextStyle titleStyle() {
    return currentTheme().textTheme.bodyLarge;
}

TextStyle timeStyle() {
    return currentTheme().textTheme.bodySmall;
}

TextStyle chipStyle() {
    return currentTheme().textTheme.labelMedium;
}

// The whole text laid out in `width`: its own line breaks kept, long lines wrapped at word boundaries or,
// for a word wider than the row, anywhere; the same layout as the selectable editor over the row.
struct WrappedText {
    // QTextLayout cannot be copied, so the list shares pointers to the layouts.
    QList<std::shared_ptr<QTextLayout>> paragraphs;
    qreal height = 0;
};

WrappedText wrapText(const QString& text, const QFont& font, qreal width) {
    WrappedText wrapped;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QFontMetricsF metrics(font);
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        auto layout = std::make_shared<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            line.setPosition(QPointF(0, wrapped.height));
            wrapped.height += line.height();
        }
        layout->endLayout();
        // A blank line in the text keeps its height even if the layout made no line for it; the
        // count check prevents adding it twice.
        if (paragraph.isEmpty() && layout->lineCount() == 0)
            wrapped.height += metrics.lineSpacing();
        wrapped.paragraphs.append(std::move(layout));
    }
    return wrapped;
}

qreal titleWidth(int rowWidth) {
    // At least 1, so a row narrower than its padding still gives the layout a positive width.
    return std::max(1, rowWidth - 2 * LogItemDelegate::kPaddingX);
}

} // namespace

// ---- Model ----------------------------------------------------------------------------------------------

QVariant LogListModel::data(const QModelIndex& index, int role) const {
    // A row past the current count gives an empty value and never reaches at().
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // No tooltip: a tooltip would read a line that looks like markup as rich text.
    const Log& log = at(index.row());
    // The whole payload, not a shortened form: row heights and the copied text are both read
    // through this role.
    if (role == Qt::DisplayRole)
        return log.payload;
    // The level chip and the time the row paints under the line.
    if (role == Qt::AccessibleDescriptionRole)
        return enumQName(log.logLevel) + QStringLiteral(", ") + log.dateTime;
    return {};
}

// ---- Row ------------------------------------------------------------------------------------------------

LogItemDelegate::LogItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {}

// Adds up the parts of a row from top to bottom: padding, text, gap, chip, padding. The sum is
// rounded up so a fractional text height does not cut the last line: 100.2 becomes 101. textRect
// takes the same parts off again, so the two must change together.
int LogItemDelegate::rowHeight(const QString& text, int rowWidth) {
    const qreal textHeight =
        wrapText(text, titleStyle().font(appliedTextScale()), titleWidth(rowWidth)).height;
    return int(std::ceil(kPaddingY * 2 + textHeight + kGap + kChipHeight));
}

QRect LogItemDelegate::textRect(const QRect& rowRect) {
    return {rowRect.left() + kPaddingX, rowRect.top() + kPaddingY, int(titleWidth(rowRect.width())),
            rowRect.height() - 2 * kPaddingY - kGap - kChipHeight};
}

// Wraps with the same font and width as paint, so the result is the lines as they appear in the
// row. Each line's start and length count within its own paragraph.
QStringList LogItemDelegate::shownLines(const QString& text, int rowWidth) {
    const WrappedText wrapped = wrapText(text, titleStyle().font(appliedTextScale()), titleWidth(rowWidth));
    QStringList lines;
    for (const auto& layout : wrapped.paragraphs)
        for (int i = 0; i < layout->lineCount(); ++i)
            lines << layout->text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
    return lines;
}

// A level without a colour of its own takes the theme's text colour.
QColor LogItemDelegate::textColor(LogLevel level) {
    return logLevelColor(level).value_or(currentTheme().text);
}

// Both paint and editorEvent use this rectangle, so the area that takes a click is the chip as
// drawn. The 24 leaves 12 on each side of the centred name. QRect::bottom() is one less than top
// plus height, hence the + 1: a row at 0 with height 100 has bottom() 99, and the chip is measured
// up from 100.
QRect LogItemDelegate::chipRect(const QRect& rowRect, const Log& log) {
    const QFontMetrics metrics(chipStyle().font(appliedTextScale()));
    const int width = metrics.horizontalAdvance(enumQName(log.logLevel)) + 24;
    return {rowRect.left() + kPaddingX, rowRect.bottom() + 1 - kPaddingY - kChipHeight, width, kChipHeight};
}

QSize LogItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Before the view has a width the option's rectangle is empty: lay out for the viewport's.
    int width = option.rect.width();
    if (width <= 0)
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
            width = view->viewport()->width();
    return {width, heldRowHeight(index.data(Qt::DisplayRole).toString(), width)};
}

// Wrapping a text is costly and the view asks for sizes often, so heights are held per text and
// width. Rows with equal text share an entry, and a new width simply makes new ones.
int LogItemDelegate::heldRowHeight(const QString& text, int rowWidth) const {
    const QFont font = titleStyle().font(appliedTextScale());
    // The font carries both the theme's style and the text scale, and it is not part of the key;
    // without this check, heights measured with the old font would be returned after a change.
    if (font != m_heightsFont) {
        m_heights.clear();
        m_heightsFont = font;
    }
    HeightKey key{text, rowWidth};
    if (const int* held = m_heights.object(key))
        return *held;
    const int height = rowHeight(text, rowWidth);
    m_heights.insert(std::move(key), new int(height));
    // Returned from the local value, so the answer does not depend on the entry staying held.
    return height;
}

void LogItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // The cast needs the view to be set directly on a LogListModel; a proxy model in between would
    // make it invalid.
    const auto* model = static_cast<const LogListModel*>(index.model());
    const Log& log = model->at(index.row());
    const TavoTheme& theme = currentTheme();
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Selection comes before hover: a selected row under the pointer shows only the selection's
    // fill.
    if (option.state & QStyle::State_Selected) {
        QColor fill = theme.scheme.primary;
        fill.setAlphaF(0.14f);
        painter->fillRect(row, fill);
    } else if (option.state & QStyle::State_MouseOver) {
        QColor fill = theme.scheme.onSurface;
        fill.setAlphaF(0.04f);
        painter->fillRect(row, fill);
    }

    // The row the pointer is over shows its text in the selectable editor instead.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The editor's background is transparent, so text painted here as well would show through
    // beneath it.
    if (!view || !view->isPersistentEditorOpen(index)) {
        painter->setPen(textColor(log.logLevel));
        const QRect text = textRect(row);
        for (const auto& layout :
             wrapText(log.payload, titleStyle().font(appliedTextScale()), text.width()).paragraphs)
            layout->draw(painter, text.topLeft());
    }

    // The level chip.
    const QRect chip = chipRect(row, log);
    QColor border = theme.scheme.outlineVariant;
    painter->setPen(QPen(border, 1));
    painter->setBrush(Qt::NoBrush);
    // Moved in by half a pixel, so the 1 wide border covers whole pixels and stays inside the
    // chip.
    painter->drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter->setFont(chipStyle().font(appliedTextScale()));
    painter->setPen(theme.text);
    painter->drawText(chip, Qt::AlignCenter, enumQName(log.logLevel));

    // The time, at the right.
    QColor timeColor = theme.scheme.onSurface;
    timeColor.setAlphaF(0.8f);
    painter->setFont(timeStyle().font(appliedTextScale()));
    painter->setPen(timeColor);
    // The time gets what is left between the chip, plus a gap of 8, and the right padding.
    const QRect timeRect(chip.right() + 8, chip.top(), row.right() - kPaddingX - chip.right() - 8, chip.height());
    painter->drawText(timeRect, Qt::AlignRight | Qt::AlignVCenter, log.dateTime);
    painter->restore();
}

QWidget* LogItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex& index) const {
    const auto* model = static_cast<const LogListModel*>(index.model());
    auto* editor = new QPlainTextEdit(parent);
    editor->setObjectName(QStringLiteral("logText"));
    editor->setReadOnly(true);
    editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wrap mode, zero document margin, no frame, no scroll bars and the title font together make
    // the editor break and place its lines as wrapText does. If one of them differs, the text
    // jumps when the pointer enters the row.
    editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    editor->document()->setDocumentMargin(0);
    editor->setFont(titleStyle().font(appliedTextScale()));
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, textColor(model->at(index.row()).logLevel));
    editor->setPalette(palette);
    // With the transparent base colour this lets the row's hover or selection fill show behind the
    // text.
    editor->viewport()->setAutoFillBackground(false);
    editor->setPlainText(model->at(index.row()).payload);
    return editor;
}

// The base version would load Qt::EditRole, for which the model returns nothing, into the editor
// and so blank its text.
void LogItemDelegate::setEditorData(QWidget*, const QModelIndex&) const {
    // The text is set once, when the editor is made: the row's line never changes.
}

void LogItemDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {
    // Read only.
}

// The same rectangle the painted text uses, so the editor lies exactly over it.
void LogItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const {
    editor->setGeometry(textRect(option.rect));
}

bool LogItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The queued call below copies the level's name instead of keeping this reference, since
        // the row may be gone when it runs.
        const Log& log = static_cast<const LogListModel*>(model)->at(index.row());
        if (mouse->button() == Qt::LeftButton && chipRect(option.rect, log).contains(mouse->position().toPoint())) {
            // After the event: the keyword refilters the list, which must not change under the view's own
            // handling of this click.
            QMetaObject::invokeMethod(
                this, [this, level = enumQName(log.logLevel)] { emit levelClicked(level); }, Qt::QueuedConnection);
            // Reports the click as handled; other events go on to the base class.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- List -----------------------------------------------------------------------------------------------

LogListView::LogListView(QWidget* parent)
    : QListView(parent) {
    // Each row is as high as its whole text.
    setUniformItemSizes(false);
    // Lays the rows out again when the view is resized, since a new width wraps the texts
    // differently and changes their heights.
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A long text can make a row very tall; scrolling by whole rows would jump over much of it.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, entered would come only while a mouse button is held, and the selectable
    // text would not follow the pointer.
    setMouseTracking(true);
    // Clicks and keys open no editor; showSelectableText is what opens one.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    CommonScrollBar::install(*this);
    // The row under the pointer shows its text as selectable text (with the standard copy and select-all
    // menu); one row at a time, kept while its text has a selection or the focus.
    connect(this, &QAbstractItemView::entered, this, &LogListView::showSelectableText);
}

// Null when no row is remembered or its editor is no longer open, so callers must check.
QPlainTextEdit* LogListView::selectableText() const {
    return m_selectable.isValid() && isPersistentEditorOpen(m_selectable)
               ? qobject_cast<QPlainTextEdit*>(indexWidget(m_selectable))
               : nullptr;
}

// Moves the editor to the entered row. If text is selected in row 3 and the pointer enters row 5,
// nothing changes: row 5 stays painted and m_selectable still names row 3. The editor moves at a
// later entered signal, once the selection and the focus are gone.
void LogListView::showSelectableText(const QModelIndex& index) {
    if (index == m_selectable && isPersistentEditorOpen(index))
        return;
    if (QPlainTextEdit* shown = selectableText()) {
        if (shown->textCursor().hasSelection() || shown->hasFocus())
            return;
        // Closed while m_selectable still names the old row; after the assignment below that row
        // could not be found again and its editor would stay open.
        closePersistentEditor(m_selectable);
    }
    m_selectable = index;
    if (index.isValid())
        openPersistentEditor(index);
}

QString LogListView::selectedText() const {
    QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& row : rows)
        lines << row.data(Qt::DisplayRole).toString();
    return lines.join(QLatin1Char('\n'));
}

// With nothing selected the clipboard keeps what it had.
void LogListView::copySelection() const {
    const QString text = selectedText();
    if (!text.isEmpty())
        textClipboard().setText(text);
}

// Copy is taken before the base class, whose own handling copies only the current row, not all
// selected ones.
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
    setAccessibleNameFollowingLanguage(m_list, [] { return appLocalizations().logs(); });
    m_model = new LogListModel(m_list);
    m_delegate = new LogItemDelegate(m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_empty = new NullStatus(texts.nullTip(texts.logs()), new LogEmptyIllustration);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);

    auto* exportButton = new AppBarButton(strokeIcon(&TavoIcons::saveAs));
    exportButton->setLabel([] { return appLocalizations().exportLogs(); });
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

    // FollowNewest turns following off through setAutoScrollToEnd, so the state and the button's
    // sign change with it.
    m_followNewest = new FollowNewest(*m_list, [this] { setAutoScrollToEnd(false); });
    // Called directly, because setAutoScrollToEnd returns early when the value is the one already
    // held.
    m_followNewest->setEnabled(true);
    m_throttle = new TrailingThrottle(kRefreshWindow, [this] { takePending(); }, this);

    connect(m_delegate, &LogItemDelegate::levelClicked, this, [this](const QString& level) {
        if (CommonScaffold* scaffold = CommonScaffold::of(m_list))
            scaffold->addKeyword(level);
    });
    // The click changes the page's state, and the button's sign follows from updateFollowButton.
    connect(follow, &QAbstractButton::clicked, this, [this] { setAutoScrollToEnd(!m_state.autoScrollToEnd); });
    connect(exportButton, &QAbstractButton::clicked, this,
            [this] { runDetached(handleExport(), QStringLiteral("export logs")); });

    // The lines held now are shown at once; later lists are taken over by the throttle.
    ProviderContainer& ref = m_services.ref();
    const FixedList<Log> current = ref.read(logsProvider);
    // Remembered before listening starts, so a notification carrying this same list is dropped in
    // onStoreChanged.
    m_pending = current;
    LogsState first = m_state;
    first.logs = current.list();
    // Runs only now because setState uses the model, the stack, FollowNewest and the button, which
    // all have to exist.
    setState(std::move(first), true);
    m_storeWatch = ref.listen(logsProvider,
                              [this](const FixedList<Log>&, const FixedList<Log>& next) { onStoreChanged(next); });
}

LogsView::~LogsView() {
    // Ended before the members are destroyed, so an export still waiting meets an ended lifetime
    // at alive.check() and does not go on to use the view.
    m_lifetime.end();
}

// Keeps alive the object that m_services already refers to; it does not switch the view to other
// services.
void LogsView::adoptServices(std::unique_ptr<LogsServices> services) {
    m_ownedServices = std::move(services);
}

bool LogsView::isEmptyShown() const {
    return m_stack->currentWidget() == m_empty;
}

// If three lists arrive before takePending runs, the first two are overwritten and only the third
// is read.
void LogsView::onStoreChanged(const FixedList<Log>& list) {
    if (m_pending && *m_pending == list)
        return;
    // Only the newest list is kept; reading its lines waits for the end of the window.
    m_pending = list;
    m_throttle->request();
}

// m_pending is not cleared after being taken: onStoreChanged compares the next list with it.
void LogsView::takePending() {
    if (!m_pending)
        return;
    QList<Log> lines = m_pending->list();
    // Equal lines leave the rows, and any open editor, untouched.
    if (lines == m_state.logs)
        return;
    // Starts from a copy of the state, so the query and keywords stay in force for the new lines.
    LogsState next = m_state;
    next.logs = std::move(lines);
    setState(std::move(next), true);
}

void LogsView::onSearch(const QString& text) {
    if (text == m_state.query)
        return;
    LogsState next = m_state;
    next.query = text;
    // False marks a change of filter, which makes the model start over.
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

// Changes m_state without setState: following does not affect which lines are shown, so the list
// needs no rebuild. The new value is stored first, so a call back into here with the same value
// returns at once.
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

// The order matters: the model takes the filtered lines, the page is chosen from the resulting row
// count, and FollowNewest hears of the insertion last, when the rows are in place. Since the count
// is taken after filtering, a search without hits shows the empty page even when there are log
// lines.
void LogsView::rebuildList(bool reset) {
    const std::optional<qsizetype> inserted = m_model->showItems(m_state.list(), reset);
    m_stack->setCurrentWidget(m_model->rowCount() == 0 ? m_empty : static_cast<QWidget*>(m_list));
    m_followNewest->rowsArrived(inserted);
}

// Runs after each state change; the button ignores a value it already has, so new lines do not
// restart its animation. The cast holds because the constructor stores a FollowButton here.
void LogsView::updateFollowButton() {
    static_cast<FollowButton*>(m_follow)->setFollowing(m_state.autoScrollToEnd);
}

QCoro::Task<void> LogsView::handleExport() {
    // Taken before the first wait, while the view surely exists.
    const LifetimeWatch alive = m_lifetime.watch();
    LogsServices& services = m_services;
    const std::optional<bool> saved = co_await services.exportLogs();
    // The save dialog can stay open for long and the page may be closed meanwhile, so this check
    // comes before m_services or other members are used again.
    alive.check();
    // A cancelled export (false) and a failed one (none) both end here without a message.
    if (saved.value_or(false)) {
        const AppLocalizations& texts = appLocalizations();
        QCoro::Task<void> shown = m_services.showMessage(texts.exportSuccess(), texts.tip());
        co_await std::move(shown);
    }
}

// The view keeps a reference to the services, so it also has to own them. Moving the unique_ptr
// does not move the object it points to, so the reference given to the constructor stays valid.
// The view is returned without a parent; the caller takes ownership.
QWidget* makeLogsPage(AppController& app) {
    auto services = std::make_unique<AppLogsServices>(app);
    auto* view = new LogsView(*services);
    view->adoptServices(std::move(services));
    return view;
}

} // namespace velyn

#include "moc_logs_view.cpp"

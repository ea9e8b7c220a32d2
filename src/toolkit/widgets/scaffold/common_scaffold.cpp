/*
 * Stacks a page from top to bottom: a bar area of fixed height, a row of keyword chips that hides
 * while empty, and the body, which takes the remaining height. The floating button and the loading
 * line stay outside the layouts and are placed by hand. Keyword edits go through `setKeywords`,
 * which rebuilds the chips at once and reports the list to the page later, from the event loop.
 * Scroll watching waits for the first show.
 */
#include "widgets/scaffold/common_scaffold.h"

#include "theme/theme_manager.h"
#include "widgets/cards/common_chip.h"
#include "widgets/scaffold/flow_layout.h"
#include "widgets/scaffold/loading_line.h"
#include "widgets/scaffold/scaffold_app_bar.h"
#include "widgets/scaffold/scaffold_style.h"
#include "widgets/scaffold/scroll_direction_watch.h"
#include "widgets/scaffold/scroll_end_inset.h"
#include "widgets/scaffold/search_mode.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <QVBoxLayout>

namespace velyn {

namespace {

// The gap has no height, so it cannot make a row taller. It is returned without a parent: whoever
// takes it must parent or delete it.
QWidget* scaffoldGap(int width) {
    auto* spacer = new QWidget;
    spacer->setObjectName(QStringLiteral("actionGap"));
    spacer->setFixedSize(width, 0);
    return spacer;
}

} // namespace

// Two views give view, gap, view, end gap; an empty list still gives the end gap.
QList<QWidget*> genActions(QList<QWidget*> views) {
    QList<QWidget*> laidOut;
    for (qsizetype i = 0; i < views.size(); ++i) {
        if (i > 0)
            laidOut.append(scaffoldGap(ScaffoldStyle::actionGap));
        laidOut.append(views[i]);
    }
    laidOut.append(scaffoldGap(ScaffoldStyle::actionEndGap));
    return laidOut;
}

// `body` must not be null. `m_search` reads `m_options` because the parameter has been moved from
// by then, so `m_options` has to be declared before `m_search` in the class.
CommonScaffold::CommonScaffold(QWidget* body, Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_body(body)
    , m_search(std::make_unique<SearchMode>(m_options.searchState)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The bar area: the bar, and the loading line over its bottom edge.
    auto* barArea = new QWidget(this);
    barArea->setFixedHeight(ScaffoldStyle::barHeight);
    auto* barLayout = new QVBoxLayout(barArea);
    barLayout->setContentsMargins(0, 0, 0, 0);
    if (m_options.appBar) {
        barLayout->addWidget(m_options.appBar);
    } else {
        m_builtBar = new ScaffoldAppBar(m_options.title, *m_search, barArea);
        m_builtBar->setActions(m_options.actions);
        barLayout->addWidget(m_builtBar);
        m_search->onChanged = [this] { m_builtBar->sync(); };
    }
    m_options.actions.clear();
    // A child of the bar area but not in its layout, so it overlaps the bar instead of taking
    // height from it; `resizeEvent` sets its geometry.
    m_loading = new LoadingLine(barArea);
    m_loading->setObjectName(QStringLiteral("loadingLine"));
    m_loading->setLoading(m_options.isLoading);
    column->addWidget(barArea);

    m_keywordRow = new QWidget(this);
    m_keywordRow->setObjectName(QStringLiteral("keywords"));
    m_keywordLayout =
        new FlowLayout(ScaffoldStyle::keywordSpacing, ScaffoldStyle::keywordSpacing, m_keywordRow);
    m_keywordLayout->setContentsMargins(ScaffoldStyle::keywordMargin);
    m_keywordRow->hide();
    column->addWidget(m_keywordRow);

    body->setParent(this);
    column->addWidget(body, 1);

    if (QWidget* fab = m_options.floatingActionButton) {
        // Kept out of the column, so the button floats over the body and takes no room from it.
        fab->setParent(this);
        fab->raise();
    }
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
    // The first build tells the page the (empty) list too.
    scheduleKeywordsUpdate();
}

CommonScaffold::~CommonScaffold() {
    // The bar's search layer calls back into the mode while it goes.
    m_search->onChanged = nullptr;
}

// The walk starts at the parent: a scaffold passed in finds the one around it, not itself. Null
// gives null.
CommonScaffold* CommonScaffold::of(const QWidget* descendant) {
    for (const QWidget* w = descendant ? descendant->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* scaffold = qobject_cast<CommonScaffold*>(const_cast<QWidget*>(w)))
            return scaffold;
    }
    return nullptr;
}

// Takes over the widgets either way. With a bar supplied by the page there is no place to show
// them, so they are deleted at once and the caller must not use them afterwards.
void CommonScaffold::setActions(QList<QWidget*> actions) {
    if (m_builtBar)
        m_builtBar->setActions(std::move(actions));
    else
        qDeleteAll(actions);
}

void CommonScaffold::setTitle(const QString& title) {
    m_options.title = title;
    if (m_builtBar)
        m_builtBar->setTitle(title);
}

void CommonScaffold::setLoading(bool loading) {
    m_loading->setLoading(loading);
}

bool CommonScaffold::isLoading() const {
    return m_loading->isLoading();
}

bool CommonScaffold::isSearching() const {
    return m_search->isSearching();
}

void CommonScaffold::handleExitSearching() {
    m_search->exit();
}

// ---- Keywords ---------------------------------------------------------------------------------------------

void CommonScaffold::addKeyword(const QString& keyword) {
    // A duplicate causes neither a rebuild nor a report. The comparison is case-sensitive, so
    // "Tag" and "tag" are two keywords.
    if (m_keywords.contains(keyword))
        return;
    QStringList next = m_keywords;
    next.append(keyword);
    setKeywords(std::move(next));
}

void CommonScaffold::deleteKeyword(const QString& keyword) {
    const qsizetype at = m_keywords.indexOf(keyword);
    if (at < 0)
        return;
    QStringList next = m_keywords;
    // Removes just the first match. `setKeywords` does not filter duplicates, so a, b, a without
    // "a" becomes b, a.
    next.removeAt(at);
    setKeywords(std::move(next));
}

void CommonScaffold::setKeywords(QStringList keywords) {
    m_keywords = std::move(keywords);
    rebuildKeywordRow();
    scheduleKeywordsUpdate();
}

void CommonScaffold::rebuildKeywordRow() {
    while (QLayoutItem* item = m_keywordLayout->takeAt(0)) {
        // A chip may be the one whose delete mark is being handled.
        if (QWidget* chip = item->widget()) {
            // Deletion waits for the event loop, so without hiding, the old chip would stay
            // visible beside the new ones until then.
            chip->hide();
            chip->deleteLater();
        }
        // `takeAt` hands over the layout item, and deleting that leaves the chip itself alone.
        delete item;
    }
    for (const QString& keyword : std::as_const(m_keywords)) {
        // The callback captures its own copy of the keyword, since the list the loop refers into
        // is replaced by the next edit.
        auto* chip = new CommonChip(
            keyword, [this, keyword] { deleteKeyword(keyword); },
            CommonChip::Options{.type = ChipType::delete_}, m_keywordRow);
        m_keywordLayout->addWidget(chip);
        chip->show();
    }
    m_keywordRow->setVisible(!m_keywords.isEmpty());
}

void CommonScaffold::scheduleKeywordsUpdate() {
    // The pending flag merges edits: adding "a" and then "b" before the timer fires gives one
    // report, holding both.
    if (!m_options.onKeywordsUpdate || m_keywordsUpdatePending)
        return;
    m_keywordsUpdatePending = true;
    // At the end of the frame, with the list as it is then.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the callback, so an edit made inside it schedules another report instead
        // of being lost.
        m_keywordsUpdatePending = false;
        m_options.onKeywordsUpdate(m_keywords);
    });
}

// ---- Floating button --------------------------------------------------------------------------------------

void CommonScaffold::setFabExtended(bool extended) {
    // Repeated reports of the same scroll direction stop here, so the signal marks real changes.
    if (m_fabExtended == extended)
        return;
    m_fabExtended = extended;
    emit fabExtendedChanged(extended);
}

void CommonScaffold::watchBodyScrolling() {
    // On the first show: by then the body has its scroll area and its own scroll bar in place.
    if (m_watchingScroll)
        return;
    // Set before the search, so a body without a scroll area is not searched again on later shows.
    m_watchingScroll = true;
    // The body may itself be the scroll area, as with a bare list; otherwise a descendant is used.
    auto* area = qobject_cast<QAbstractScrollArea*>(m_body);
    if (!area)
        area = m_body->findChild<QAbstractScrollArea*>();
    if (!area)
        return;
    new ScrollDirectionWatch(*area, [this](bool towardsStart) { setFabExtended(towardsStart); });
    // A list under the floating button scrolls far enough for its last row to clear the button.
    auto* list = qobject_cast<QAbstractItemView*>(area);
    if (QWidget* fab = m_options.floatingActionButton; fab && list) {
        // A widget without a size hint reports a height of -1, so the larger value falls back to
        // its real height. With a button of 56 and margins of 16 above and below, the inset would
        // be 88.
        const int fabHeight = std::max(fab->sizeHint().height(), fab->height());
        new ScrollEndInset(*list, fabHeight + ScaffoldStyle::fabMargin.top() + ScaffoldStyle::fabMargin.bottom());
    }
}

void CommonScaffold::placeFab() {
    QWidget* fab = m_options.floatingActionButton;
    if (!fab)
        return;
    QSize size = fab->sizeHint().isValid() ? fab->sizeHint() : fab->size();
    size = size.expandedTo(fab->minimumSize()).boundedTo(fab->maximumSize());
    const QRect area = rect().marginsRemoved(ScaffoldStyle::fabMargin);
    // QRect's `right()` is left + width - 1, hence the + 1: in an area from 0 to 99, a button 56
    // wide starts at 44 and ends at 99.
    fab->setGeometry(QRect(area.right() + 1 - size.width(), area.bottom() + 1 - size.height(), size.width(),
                           size.height()));
    fab->raise();
}

// ---- Events -----------------------------------------------------------------------------------------------

void CommonScaffold::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchBodyScrolling();
    placeFab();
}

void CommonScaffold::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFab();
    // Over the bar's bottom edge, as wide as the page.
    const int thickness = m_loading->height();
    // These are the bar area's coordinates. It starts at the page's left edge and spans its width,
    // so the page's `width()` fits. With a bar of 56 and a line of 4, the line would start at 52.
    m_loading->setGeometry(0, ScaffoldStyle::barHeight - thickness, width(), thickness);
    m_loading->raise();
}

void CommonScaffold::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The theme is read at each paint, so a page without its own background follows theme changes.
    painter.fillRect(rect(), m_options.backgroundColor.value_or(currentTheme().page));
}

// ---- BaseScaffold -----------------------------------------------------------------------------------------

BaseScaffold::BaseScaffold(const QString& title, QList<QWidget*> actions, QWidget* body, QWidget* parent)
    : CommonScaffold(body, Options{.title = title, .actions = std::move(actions)}, parent) {}

} // namespace velyn

#include "moc_common_scaffold.cpp"

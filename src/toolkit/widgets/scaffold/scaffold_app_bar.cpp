/*
 * Draws a page's top bar and swaps it for a search bar while search mode is on. Clicks and typing
 * change the shared SearchMode, never the bars directly; sync then reads the mode back, builds or
 * removes the search layer and mirrors the text. It therefore has to run after every change of the
 * mode. Both bars hold the mode by reference, so it must outlive them.
 */
#include "widgets/scaffold/scaffold_app_bar.h"

#include "l10n/app_localizations.h"
#include "theme/component_style.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/navigator.h"
#include "widgets/scaffold/app_bar_button.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scaffold/scaffold_style.h"
#include "widgets/scaffold/system_back_block.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace velyn {

namespace {

// Sets both roles because a label takes WindowText while text-entry widgets take Text; starting
// from the widget's own palette keeps its other colours.
void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget.setPalette(palette);
}

// Wraps an answer known at once in a task, the form the pop scope's callback returns.
QCoro::Task<bool> answered(bool answer) {
    co_return answer;
}

// The page's pushed layer, when the scaffold is the content of one: only then can it be left.
OverlayLayer* pageLayerOf(const QWidget* widget) {
    OverlayLayer* layer = OverlayLayer::of(widget);
    return layer && layer->showsPage() ? layer : nullptr;
}

} // namespace

void addBarLeading(QHBoxLayout& row, QWidget* leading) {
    if (!leading) {
        row.addSpacing(ScaffoldStyle::titleStartWithoutLeading);
        return;
    }
    const int width = leading->sizeHint().expandedTo(leading->minimumSize()).width();
    // With a 40-pixel button this is (56 - 40) / 2 = 8, and the space after it is 72 - 8 - 40 =
    // 24. The trailing space absorbs any rounding, so a button 41 wide gets 7 and 24 and the title
    // still starts at 72.
    const int before = (ScaffoldStyle::leadingWidth - width) / 2;
    row.addSpacing(before);
    row.addWidget(leading, 0, Qt::AlignVCenter);
    row.addSpacing(ScaffoldStyle::titleStartWithLeading - before - width);
}

// ---- ScaffoldAppBar ---------------------------------------------------------------------------------------

ScaffoldAppBar::ScaffoldAppBar(const QString& title, SearchMode& search, QWidget* parent)
    : QWidget(parent)
    , m_search(search) {
    setFixedHeight(ScaffoldStyle::barHeight);

    m_titleBar = new QWidget(this);
    m_titleRow = new QHBoxLayout(m_titleBar);
    m_titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleRow->setSpacing(0);

    m_back = new AppBarButton(bar_glyphs::back, m_titleBar);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setLabel(bar_labels::back);
    m_back->setVisible(false);
    connect(m_back, &AppBarButton::clicked, this, [this] {
        // Looked up at the click rather than stored, since the bar can be placed in a layer after
        // it is built.
        if (OverlayLayer* layer = pageLayerOf(this))
            layer->handleBack();
    });

    m_title = new QLabel(title, m_titleBar);
    m_title->setObjectName(QStringLiteral("title"));
    markAsTitle(m_title);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(currentTheme().textTheme.titleLarge.font(appliedTextScale()));
    m_title->setMinimumWidth(0);
    // With the width hint ignored, a long title gives way to the actions instead of forcing the
    // bar wider.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextColor(*m_title, currentTheme().text);

    m_actionBox = new QWidget(m_titleBar);
    m_actionRow = new QHBoxLayout(m_actionBox);
    m_actionRow->setContentsMargins(0, 0, 0, 0);
    m_actionRow->setSpacing(0);

    // The button has to exist before rebuildActions runs, which puts it in front of the page's
    // actions; it stays null for a page without search.
    if (m_search.isSearchable()) {
        m_searchButton = new AppBarButton(bar_glyphs::search, m_actionBox);
        m_searchButton->setObjectName(QStringLiteral("search"));
        m_searchButton->setLabel([] { return appLocalizations().search(); });
        connect(m_searchButton, &AppBarButton::clicked, this, [this] { m_search.enter(); });
    }
    rebuildActions();
    updateLeading();

    // The label holds copies of the theme's font and colour, so both must be set again after a
    // change; the background is read while painting and needs only the repaint.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        m_title->setFont(currentTheme().textTheme.titleLarge.font(appliedTextScale()));
        setTextColor(*m_title, currentTheme().text);
        update();
    });
}

void ScaffoldAppBar::setTitle(const QString& title) {
    m_title->setText(title);
}

QString ScaffoldAppBar::title() const {
    return m_title->text();
}

void ScaffoldAppBar::setActions(QList<QWidget*> actions) {
    // Deleting a widget also takes its item out of the row, so rebuildActions meets no dangling
    // pointers. The new list must not contain any of the old widgets.
    for (QWidget* old : std::as_const(m_actions))
        delete old;
    m_actions = std::move(actions);
    rebuildActions();
}

void ScaffoldAppBar::rebuildActions() {
    // The gaps are the bar's own; the search button stays, the page's actions are held as given.
    while (QLayoutItem* item = m_actionRow->takeAt(0)) {
        // takeAt gives up the layout item but not its widget, so the two are deleted separately;
        // the only widgets deleted here are gaps from an earlier genActions.
        QWidget* widget = item->widget();
        if (widget && widget != m_searchButton && !m_actions.contains(widget))
            delete widget;
        delete item;
    }
    QList<QWidget*> views;
    if (m_searchButton)
        views.append(m_searchButton);
    views.append(m_actions);
    // A search button and two actions become search, 4, first, 4, second, 8; with nothing to show,
    // the 8-pixel end gap remains.
    const QList<QWidget*> laidOut = genActions(views);
    for (QWidget* view : laidOut) {
        // Changing the parent hides a widget, hence the show after it is laid out.
        view->setParent(m_actionBox);
        m_actionRow->addWidget(view, 0, Qt::AlignVCenter);
        view->show();
    }
}

// Depends on where the bar sits in the widget tree, so it runs at construction and again on every
// show, when the bar may have come into a page's layer. The items deleted are only the layout's
// wrappers and spacings; the widgets live on and are added back.
void ScaffoldAppBar::updateLeading() {
    const bool canLeave = pageLayerOf(this) != nullptr;
    m_back->setVisible(canLeave);
    // Take the row apart and put it back: the leading slot and the title's start depend on the back button.
    while (QLayoutItem* item = m_titleRow->takeAt(0))
        delete item;
    addBarLeading(*m_titleRow, canLeave ? m_back : nullptr);
    m_titleRow->addWidget(m_title, 1);
    m_titleRow->addWidget(m_actionBox);
}

// Can be called repeatedly: each branch compares the mode with whether the layer exists, so only a
// real change builds or removes it.
void ScaffoldAppBar::sync() {
    if (m_search.isSearching() && !m_searchLayer) {
        auto* searchBar = new SearchBar(m_search);
        // Outermost the back block, then the pop scope: a back request first closes the search.
        auto* scope = new CommonPopScope(searchBar, [this] { return answered(m_search.allowBack()); });
        m_searchLayer = new SystemBackBlock(scope, this);
        m_searchBar = searchBar;
        // The layer is in no layout, so it gets its size here and again from resizeEvent.
        m_searchLayer->setGeometry(rect());
        m_titleBar->hide();
        m_searchLayer->show();
        searchBar->field()->setFocus(Qt::OtherFocusReason);
    } else if (!m_search.isSearching() && m_searchLayer) {
        // Later, not now: this may run inside a handler of the bar being removed.
        m_searchLayer->hide();
        m_searchLayer->deleteLater();
        // Cleared by hand because a QPointer stays set until the deferred deletion happens;
        // entering search again before then would find the old layer and build no new one.
        m_searchLayer = nullptr;
        m_searchBar = nullptr;
        m_titleBar->show();
    }
    if (m_searchBar)
        m_searchBar->sync();
}

void ScaffoldAppBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateLeading();
}

void ScaffoldAppBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The title bar and the search layer lie on top of each other outside any layout, so both
    // follow the bar's size here.
    m_titleBar->setGeometry(rect());
    if (m_searchLayer)
        m_searchLayer->setGeometry(rect());
}

void ScaffoldAppBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), currentTheme().page);
}

// ---- SearchBar --------------------------------------------------------------------------------------------

SearchBar::SearchBar(SearchMode& search, QWidget* parent)
    : QWidget(parent)
    , m_search(search) {
    const TavoTheme& theme = currentTheme();
    const QColor icons = QColor::fromRgba(ScaffoldStyle::searchIcons);
    auto* row = new QHBoxLayout(this);
    const int inset = (ScaffoldStyle::leadingWidth - ScaffoldStyle::iconButtonSize) / 2;
    row->setContentsMargins(inset, 0, 0, 0);
    row->setSpacing(0);

    m_exit = new AppBarButton(bar_glyphs::back, this);
    m_exit->setObjectName(QStringLiteral("exitSearch"));
    m_exit->setLabel(bar_labels::back);
    m_exit->setIconColor(icons);
    // The arrow leaves search at once even with text in the field, whereas the close button first
    // empties the field and leaves only when it is already empty.
    connect(m_exit, &AppBarButton::clicked, this, [this] { m_search.exit(); });

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setFont(theme.textTheme.titleLarge.font(appliedTextScale()));
    m_field->setPlaceholderText(appLocalizations().search());
    setAccessibleNameFollowingLanguage(m_field, [] { return appLocalizations().search(); });
    QPalette palette = m_field->palette();
    // A transparent base lets the background painted by the search bar show through the field.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.text);
    palette.setColor(QPalette::PlaceholderText, ComponentStyle::inputHint(theme).color.value_or(theme.muted));
    m_field->setPalette(palette);
    m_field->setAutoFillBackground(false);
    // textEdited reports only the user's typing, so the setText in sync does not come back as
    // another edit.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_search.edit(text); });

    m_close = new AppBarButton(bar_glyphs::close, this);
    m_close->setObjectName(QStringLiteral("closeSearch"));
    m_close->setLabel(bar_labels::clearSearch);
    m_close->setIconColor(icons);
    connect(m_close, &AppBarButton::clicked, this, [this] { m_search.clear(); });

    row->addWidget(m_exit);
    // With a 40-pixel button the field starts at 8 + 40 + 8 + 16 = 72, where the title starts
    // after a back button.
    row->addSpacing(inset + ScaffoldStyle::titleSpacing);
    row->addWidget(m_field, 1);
    // For a single view this yields the button and the 8-pixel end gap; the gap is new and needs
    // this bar as its parent.
    for (QWidget* view : genActions({m_close})) {
        view->setParent(this);
        row->addWidget(view);
    }
}

QColor SearchBar::background() {
    return QColor::fromRgba(currentTheme().isDark() ? ScaffoldStyle::searchBarDark
                                                    : ScaffoldStyle::searchBarLight);
}

void SearchBar::sync() {
    // Compared first because setText moves the cursor to the end: after typing, the two texts
    // already match and the cursor stays where it was.
    if (m_field->text() != m_search.text())
        m_field->setText(m_search.text());
}

void SearchBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background());
}

void SearchBar::keyPressEvent(QKeyEvent* event) {
    // The field lets Escape through; outside a pushed page nothing else would take it as a back request.
    if (event->key() == Qt::Key_Escape) {
        // The answer is not needed, as the call itself closes an open search; accepting the key
        // keeps it from travelling on to the parents as a second back request.
        m_search.allowBack();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace velyn

#include "moc_scaffold_app_bar.cpp"

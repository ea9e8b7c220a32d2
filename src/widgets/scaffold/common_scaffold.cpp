/*
 * Builds a page as a column: a fixed-height bar holding the title and an action row, then the
 * body, which takes the remaining height. The constructor fills the bar and hands the first
 * actions to setActions, which runs them through genActions so that spacing is made of real
 * widgets in the same list. Painting reads the theme each time, while the title's font and colour
 * are set once at construction.
 */
#include "widgets/scaffold/common_scaffold.h"

#include "theme/theme_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velyn {

namespace {
constexpr int kBarHeight = 56;
constexpr int kTitleInset = 16;
constexpr int kActionGap = 4;
constexpr int kTrailingGap = 8;

// The spacer has no parent yet; adding it to a layout that is installed on a widget gives it one.
QWidget* gap(int width) {
    auto* spacer = new QWidget;
    spacer->setFixedSize(width, 1);
    return spacer;
}
} // namespace

CommonScaffold::CommonScaffold(QWidget* body, Options options, QWidget* parent)
    : QWidget(parent)
    , m_background(options.backgroundColor)
    , m_loading(options.isLoading) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(kBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(kTitleInset, 0, 0, 0);
    row->setSpacing(0);
    m_title = new QLabel(options.title, bar);
    // Plain text keeps a title that contains markup characters from being rendered as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(currentTheme().textTheme.titleLarge.font(ThemeManager::instance().textScale()));
    QPalette titleColors = m_title->palette();
    titleColors.setColor(QPalette::WindowText, currentTheme().text);
    m_title->setPalette(titleColors);
    row->addWidget(m_title, 1);
    m_actionRow = new QHBoxLayout;
    m_actionRow->setSpacing(0);
    row->addLayout(m_actionRow);
    column->addWidget(options.appBar ? options.appBar : bar);
    // With a custom app bar the built-in bar is in no layout, so as a visible child it would lie
    // over the page. It is hidden rather than left out, because setTitle and setActions still
    // write to its title and row.
    if (options.appBar)
        bar->hide();

    column->addWidget(body, 1);
    setActions(std::move(options.actions));
}

// The list includes the gaps made by genActions, so deleting it clears the old spacing too.
// Deleted widgets drop out of the row by themselves.
void CommonScaffold::setActions(QList<QWidget*> actions) {
    qDeleteAll(m_actions);
    m_actions = genActions(std::move(actions));
    for (QWidget* action : std::as_const(m_actions))
        m_actionRow->addWidget(action, 0, Qt::AlignVCenter);
}

void CommonScaffold::setTitle(const QString& title) {
    m_title->setText(title);
}

void CommonScaffold::setLoading(bool loading) {
    m_loading = loading;
}

void CommonScaffold::addKeyword(const QString& keyword) {
    if (!m_keywords.contains(keyword))
        m_keywords.append(keyword);
}

// The search starts at the given widget itself, so a scaffold finds itself; null, or a chain
// without a scaffold, gives null.
CommonScaffold* CommonScaffold::of(const QWidget* descendant) {
    for (const QWidget* at = descendant; at; at = at->parentWidget()) {
        if (auto* scaffold = qobject_cast<CommonScaffold*>(const_cast<QWidget*>(at)))
            return scaffold;
    }
    return nullptr;
}

void CommonScaffold::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), m_background.value_or(currentTheme().page));
}

// Two views a and b become a, 4, b, 8; an empty list still yields the single 8-pixel gap.
QList<QWidget*> genActions(QList<QWidget*> views) {
    QList<QWidget*> spaced;
    for (qsizetype i = 0; i < views.size(); ++i) {
        if (i > 0)
            spaced.append(gap(kActionGap));
        spaced.append(views[i]);
    }
    spaced.append(gap(kTrailingGap));
    return spaced;
}

} // namespace velyn

/*
 * Lays out a list row and leaves to its Delegate what stands at the two ends and what a tap does.
 * The constructor builds the fixed parts; applyDelegate refills the row whenever the delegate
 * changes, and placeInContainer wraps the tile in an OpenContainer just while the delegate opens a
 * page. Mouse and keyboard both end in tap, which asks the delegate; the plain Delegate turns back
 * to the row's own onTap.
 */
#include "widgets/list/list_item.h"

#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/list/delegates.h"
#include "widgets/list/list_style.h"
#include "widgets/list/radio_group.h"
#include "widgets/open_container/open_container.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velyn {

namespace {

QLabel* styledText(const QString& text, const QString& name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Presses on the text go to the row beneath, which handles the tap.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The row's role colour wins over the type scale's own (body text is in the text colour there): title and
// subtitle differ by colour, as in the standard list row.
void applyTextStyle(QLabel& label, const TextStyle& style, const QColor& color) {
    label.setFont(style.font(appliedTextScale()));
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

// applyTheme finds the labels to style by these names; a label with another name keeps its own
// font and colour.
const QString kTitleName = QStringLiteral("listTitle");
const QString kSubtitleName = QStringLiteral("listSubtitle");

} // namespace

void Delegate::tap(ListItem& row) const {
    row.runOnTap();
}

ListItemOptions::ListItemOptions()
    : padding(ListItemStyle::padding)
    , minVerticalPadding(ListItemStyle::minVerticalPadding) {}

// ---- ListItem ---------------------------------------------------------------------------------------------

ListItem::ListItem(Options options, std::shared_ptr<const Delegate> delegate, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_delegate(delegate ? std::move(delegate) : std::make_shared<const Delegate>()) {
    // The row takes the focus by Tab but not by a click.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);

    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);

    m_tile = new QWidget(this);
    m_tile->setObjectName(QStringLiteral("tile"));
    m_row = new QHBoxLayout(m_tile);
    const QMargins padding = m_options.padding;
    // The minimum padding is added to the given one, not compared with it: a top padding of 4 and
    // a minimum of 8 make 12.
    m_row->setContentsMargins(padding.left(), padding.top() + m_options.minVerticalPadding, padding.right(),
                              padding.bottom() + m_options.minVerticalPadding);
    m_row->setSpacing(0);
    const int defaultHeight =
        m_options.subtitle ? ListItemStyle::twoLineHeight : ListItemStyle::oneLineHeight;
    // A given height wins over both defaults, even when it is smaller. It is a lower bound, so
    // wrapped text can still make the row taller.
    m_tile->setMinimumHeight(m_options.minTileHeight.value_or(defaultHeight));

    m_texts = new QWidget(m_tile);
    auto* texts = new QVBoxLayout(m_texts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    if (m_options.title)
        texts->addWidget(m_options.title);
    if (m_options.subtitle)
        texts->addWidget(m_options.subtitle);
    m_texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Given to the tile at once, so it has an owner even while a delegate's own leading widget
    // takes its place.
    if (m_options.leading)
        m_options.leading->setParent(m_tile);

    // Also puts the tile into the outer layout, by way of placeInContainer.
    applyDelegate();
    applyTheme();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        applyTheme();
        update();
    });
}

ListItem::~ListItem() {
    // Coroutines waiting on a dialog or page hold watches on this lifetime; ending it first marks
    // the row as gone before its members and child widgets are destroyed.
    m_lifetime.end();
}

QLabel* ListItem::titleText(const QString& text) {
    return styledText(text, kTitleName);
}

QLabel* ListItem::subtitleText(const QString& text) {
    return styledText(text, kSubtitleName);
}

void ListItem::applyTheme() {
    const TavoTheme& theme = currentTheme();
    for (QLabel* label : m_texts->findChildren<QLabel*>()) {
        if (label->objectName() == kTitleName)
            applyTextStyle(*label, theme.textTheme.bodyLarge, theme.scheme.onSurface);
        else if (label->objectName() == kSubtitleName)
            applyTextStyle(*label, theme.textTheme.bodyMedium, theme.scheme.onSurfaceVariant);
    }
}

void ListItem::setDelegate(std::shared_ptr<const Delegate> delegate) {
    // A null delegate becomes the plain one, here as in the constructor, so m_delegate can be used
    // without a test.
    m_delegate = delegate ? std::move(delegate) : std::make_shared<const Delegate>();
    applyDelegate();
}

void ListItem::applyDelegate() {
    // Later: the old radio or switch may be the one whose click brought the new delegate.
    for (QWidget* old : {m_delegateLeading, m_trailing}) {
        if (old) {
            // Hidden now, since the deletion waits for the event loop and the old control would
            // show beside the new one until then.
            old->hide();
            old->deleteLater();
        }
    }
    m_delegateLeading = m_delegate->buildLeading();
    m_trailing = m_delegate->buildTrailing();
    // A row with a radio is the choice itself; the radio is its picture.
    if (auto* radio = qobject_cast<RadioMark*>(m_delegateLeading))
        radio->standFor(this);
    // A row's radio or switch is read by the row's title, as the row reads it, in whatever it says now.
    if (m_options.title) {
        for (QWidget* control : {m_delegateLeading, m_trailing}) {
            if (control && control->accessibleName().isEmpty())
                setAccessibleLabel(control, m_options.title);
        }
    }

    // Deleting a layout item does not delete its widget: the texts and the row's own leading stay
    // children of the tile and are added again below.
    while (QLayoutItem* item = m_row->takeAt(0))
        delete item;
    // The row's own leading is hidden, not deleted, while the delegate supplies one, and comes
    // back with a delegate that does not.
    if (m_options.leading)
        m_options.leading->setVisible(!m_delegateLeading);
    m_leadingShown = m_delegateLeading ? m_delegateLeading : m_options.leading;
    const int gap = m_options.horizontalTitleGap.value_or(ListItemStyle::horizontalTitleGap);
    if (m_leadingShown) {
        m_leadingShown->setParent(m_tile);
        m_row->addWidget(m_leadingShown, 0, Qt::AlignVCenter);
        m_leadingShown->show();
        m_row->addSpacing(gap);
    }
    // The stretch gives the texts all the spare width, which pushes the trailing widget to the
    // row's end.
    m_row->addWidget(m_texts, 1, Qt::AlignVCenter);
    if (m_trailing) {
        m_trailing->setParent(m_tile);
        m_row->addSpacing(ListItemStyle::trailingGap);
        m_row->addWidget(m_trailing, 0, Qt::AlignVCenter);
        m_trailing->show();
    }
    placeInContainer(dynamic_cast<const OpenDelegateBase*>(m_delegate.get()) != nullptr);
}

void ListItem::placeInContainer(bool wanted) {
    // Nothing to switch when the container's presence already matches. On the first call for a
    // plain row, though, the tile is in no layout yet (indexOf gives -1) and is added here.
    if (wanted == (m_container != nullptr)) {
        if (!m_container && m_outer->indexOf(m_tile) < 0)
            m_outer->addWidget(m_tile);
        return;
    }
    if (wanted) {
        // The row handles its own tap: it decides between growing into the page and pushing it.
        OpenContainer::Options container;
        // The delegate is looked up when the page opens or returns, not captured now. Replacing
        // one opening delegate with another therefore keeps this container, and its callbacks
        // reach the new delegate.
        container.openFaceBuilder = [this]() -> QWidget* {
            const auto* opener = dynamic_cast<const OpenDelegateBase*>(m_delegate.get());
            return opener ? opener->buildTarget() : nullptr;
        };
        container.onResult = [this](const std::optional<std::any>& result) {
            if (const auto* opener = dynamic_cast<const OpenDelegateBase*>(m_delegate.get()))
                opener->deliver(result);
        };
        container.tapToOpen = false;
        m_container = new OpenContainer(m_tile, std::move(container), this);
        m_outer->addWidget(m_container);
        return;
    }
    // Taken out before the container is deleted, as a widget deletes its children and the tile
    // would go with it. setParent also hides the tile, hence the show() below.
    m_tile->setParent(this);
    m_outer->addWidget(m_tile);
    m_tile->show();
    delete m_container;
    m_container = nullptr;
}

void ListItem::tap() {
    // The delegate may be replaced by what the tap starts.
    const std::shared_ptr<const Delegate> delegate = m_delegate;
    delegate->tap(*this);
}

void ListItem::runOnTap() const {
    if (m_options.onTap)
        m_options.onTap();
}

void ListItem::paintEvent(QPaintEvent*) {
    if (!m_hovered && !m_pressed)
        return;
    QColor tint = currentTheme().scheme.onSurface;
    // A press wins over hovering, so the two tints do not add up.
    tint.setAlpha(m_pressed ? ListItemStyle::pressedAlpha : ListItemStyle::hoverAlpha);
    QPainter painter(this);
    painter.fillRect(rect(), tint);
}

void ListItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Accepting the press makes this row receive the matching release, even when the pointer has
    // moved off it by then.
    m_pressed = true;
    update();
    event->accept();
}

void ListItem::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    update();
    event->accept();
    // Letting go outside the row cancels the tap. The pressed state is cleared before this, so its
    // tint does not stay behind whatever the tap opens.
    if (rect().contains(event->position().toPoint()))
        tap();
}

void ListItem::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void ListItem::leaveEvent(QEvent* event) {
    m_hovered = false;
    // Leaving drops the press as well: a release that arrives afterwards goes to the base class
    // and does not tap.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void ListItem::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        tap();
        event->accept();
        return;
    }
    // The base class ignores keys it has no use for, so they travel on to the parent widget.
    QWidget::keyPressEvent(event);
}

} // namespace velyn

#include "moc_list_item.cpp"

/*
 * Paints one tab of the bar and reports taps from mouse, keyboard and assistive tools through a
 * signal, leaving the selection to its owner. The icon is a child widget that animates itself; the
 * label is painted here in the icon's current colour, so the two blend together. Selection fill
 * and press ripple run on their own animations and appear in the side bar form. The label is
 * placed from the icon's geometry, so resizeEvent has to position the icon before painting.
 */
#include "home/nav_item.h"

#include "l10n/app_localizations.h"
#include "theme/component_style.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/motion/curves.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velyn::home {

// iconSize() runs during member initialisation and reads m_form, so m_form must be declared before
// m_icon in the class.
HomeNavItem::HomeNavItem(NavForm form, IconBuilder icon, std::optional<TabAnimStyle> style,
                         std::function<QString()> label, bool selected, QWidget* parent)
    : QWidget(parent)
    , m_form(form)
    , m_label(std::move(label))
    , m_selected(selected)
    , m_icon(new AnimatedTabIcon(std::move(icon), style, iconSize(), selected,
                                 HomeShellStyle::itemColour(currentTheme(), selected), this))
    , m_indicator(homeShellStyle().indicatorFade, this)
    , m_ripple(homeShellStyle().ripple, this) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // Starts at its end state, so an item that is created selected shows its fill at once and does
    // not fade in.
    m_indicator.setValue(selected ? 1.0 : 0.0);
    // A value of 1 means no ripple is running; paintEvent draws one only below that.
    m_ripple.setValue(1.0);
    connect(&m_indicator, &motion::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_ripple, &motion::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_icon, &AnimatedTabIcon::shownColourChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &HomeNavItem::followTheme);
    connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, [this] { update(); });
    // In the bottom bar the width is a share of the bar's, so the size stays free there.
    if (form == NavForm::sideBar)
        setFixedSize(sizeHint());
}

int HomeNavItem::iconSize() const {
    return m_form == NavForm::sideBar ? homeShellStyle().sideBarIconSize : homeShellStyle().bottomBarIconSize;
}

qreal HomeNavItem::labelSize() const {
    return m_form == NavForm::sideBar ? homeShellStyle().sideBarLabelSize
                                      : homeShellStyle().bottomBarLabelSize;
}

QString HomeNavItem::labelText() const {
    return m_label ? m_label().toUpper() : QString();
}

QSize HomeNavItem::sizeHint() const {
    const HomeShellStyle& style = homeShellStyle();
    // A side-bar item takes the column's width so that a long capital label may run past its 48 px face.
    if (m_form == NavForm::sideBar)
        return {style.sideBarWidth, style.sideBarItemHeight};
    return {style.bottomBarHeight, style.bottomBarHeight};
}

// The new state is stored before the announcement, since accessibleFacts() reads m_selected when
// asked what changed. Repeating the current state restarts no animation and announces nothing.
void HomeNavItem::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_icon->setSelected(selected);
    m_icon->setColour(HomeShellStyle::itemColour(currentTheme(), selected));
    if (selected)
        m_indicator.forward();
    else
        m_indicator.reverse();
    update();
    announceStateChange(this);
}

// Blends to the new theme's colour without replaying the icon's movement.
void HomeNavItem::followTheme() {
    m_icon->setColour(HomeShellStyle::itemColour(currentTheme(), m_selected));
    update();
}

QRectF HomeNavItem::labelRect() const {
    const qreal lineHeight = labelSize() * componentStyle().navigationBar.labelHeight;
    // The icon widget includes a margin around the visible icon, which is taken off again here. A
    // 20 px icon has a margin of 5, so a widget at row 0 is 30 px high: 29 + 1 - 5 + 4 puts the
    // label at row 29, 4 px below the icon itself.
    const qreal top = m_icon->geometry().bottom() + 1 - AnimatedTabIcon::marginFor(iconSize()) +
                      homeShellStyle().iconLabelGap;
    return QRectF(0, top, width(), lineHeight + 2);
}

void HomeNavItem::resizeEvent(QResizeEvent*) {
    // The icon and the label form one block, centred in the item.
    const HomeShellStyle& style = homeShellStyle();
    const int margin = AnimatedTabIcon::marginFor(iconSize());
    const qreal lineHeight = labelSize() * componentStyle().navigationBar.labelHeight;
    const qreal block = iconSize() + style.iconLabelGap + lineHeight;
    const int iconTop = int(std::round((height() - block) / 2));
    const QSize iconBox = m_icon->sizeHint();
    // Moved up by the margin so that the visible icon, not the larger widget around it, starts at
    // iconTop.
    m_icon->move((width() - iconBox.width()) / 2, iconTop - margin);
}

void HomeNavItem::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    const HomeShellStyle& style = homeShellStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    if (m_form == NavForm::sideBar) {
        QPainterPath shape;
        shape.addRoundedRect(faceRect(), style.sideBarIndicatorRadius, style.sideBarIndicatorRadius);
        const qreal fill = motion::curves::easeOut.at(m_indicator.value());
        if (fill > 0) {
            QColor tint = HomeShellStyle::selectedFill(theme);
            // Multiplies the tint's own alpha, so a translucent theme colour never becomes
            // stronger than intended during the fade.
            tint.setAlphaF(float(tint.alphaF() * fill));
            painter.fillPath(shape, tint);
        }
        // WA_Hover, set in the constructor, brings the repaint when the pointer enters or leaves.
        if (underMouse() && !m_selected) {
            QColor hover = HomeShellStyle::accent(theme);
            hover.setAlphaF(0.06f);
            painter.fillPath(shape, hover);
        }
        const qreal t = m_ripple.value();
        if (t < 1.0) {
            // The clip keeps the wave inside the rounded face and is undone afterwards, because
            // the label may be wider than the face.
            painter.save();
            painter.setClipPath(shape);
            QColor wave = HomeShellStyle::accent(theme);
            // The wave fades as it grows: halfway through its time the alpha is 0.08.
            wave.setAlphaF(float(0.16 * (1.0 - t)));
            // The item's diagonal, about 84 px for 64 by 54, reaches the farthest corner from any
            // press point.
            const qreal reach = std::hypot(qreal(width()), qreal(height()));
            const qreal radius = reach * motion::curves::easeOut.at(t);
            painter.setPen(Qt::NoPen);
            painter.setBrush(wave);
            painter.drawEllipse(m_rippleCentre, radius, radius);
            painter.restore();
        }
    }

    TextStyle label = componentStyle().navigationLabel(theme, m_selected);
    label.size = labelSize();
    painter.setFont(label.font(ThemeManager::instance().textScale()));
    painter.setPen(m_icon->shownColour());
    // Shortened at the item's full width, which in the side bar is more than the width of the
    // face.
    const QString text = painter.fontMetrics().elidedText(labelText(), Qt::ElideRight, width());
    painter.drawText(labelRect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
}

// The area that is filled and takes presses. In the side bar it is 48 px centred in 64, so 8 px on
// either side do not respond.
QRectF HomeNavItem::faceRect() const {
    if (m_form == NavForm::bottomBar)
        return QRectF(rect());
    const qreal face = homeShellStyle().sideBarItemWidth;
    return QRectF((width() - face) / 2, 0, face, height());
}

AccessibleFacts HomeNavItem::accessibleFacts() const {
    AccessibleFacts facts;
    facts.role = QAccessible::PageTab;
    // Read as written, not in the capitals it is painted in.
    facts.name = m_label ? m_label() : QString();
    facts.selected = m_selected;
    return facts;
}

void HomeNavItem::keyPressEvent(QKeyEvent* event) {
    if (isActivationKey(event)) {
        event->accept();
        emit tapped(); // last: the shell may rebuild anything now
        return;
    }
    QWidget::keyPressEvent(event);
}

void HomeNavItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !faceRect().contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    if (m_form == NavForm::sideBar) {
        // Set before the animation restarts, so the first repaint already grows from the new
        // point. A second press starts the wave over.
        m_rippleCentre = event->position();
        m_ripple.setValue(0.0);
        m_ripple.forward();
    }
    event->accept();
}

// A tap needs both press and release of the left button on the face, so dragging off before
// letting go cancels it. The flag is cleared first, and no member is touched after the signal.
void HomeNavItem::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (event->button() == Qt::LeftButton && wasPressed && faceRect().contains(event->position())) {
        event->accept();
        emit tapped(); // last: the shell may rebuild anything now
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace velyn::home

#include "moc_nav_item.cpp"

/*
 * Styles the application's widgets from the current theme, on top of Qt's Fusion style, which
 * draws whatever is not handled here. installThemeOnApplication loads the fonts, sets the style
 * and calls applyTheme, which runs again on each ThemeManager change to renew palettes and fonts.
 * The draw helpers read currentTheme() and componentStyle() while painting, so the style holds no
 * colours of its own. Sizes and painting must agree: the metrics reserve the room that the helpers
 * fill. Compact buttons are told apart by a dynamic property, which both the sizing and the
 * painting look up.
 */
#include "theme/tavo_style.h"

#include "common/extensions.h"
#include "theme/color_ext.h"
#include "theme/component_style.h"
#include "theme/theme_manager.h"
#include "theme/typography.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace velyn {

namespace {

// The dynamic property that marks a button given one of the compact styles, and its two values.
constexpr const char* kCompactProperty = "velynCompact";
const QString kCompactFilled = QStringLiteral("filled");
const QString kCompactIcon = QStringLiteral("icon");
// Marks a widget whose font the theme set (and so may replace when the text scale changes).
constexpr const char* kThemeFontProperty = "velynThemeFont";

// State layers of pressed and hovered controls, as overlays of the content colour.
constexpr int kHoverOverlayAlpha = 0x14;
// On the 0 to 255 alpha scale 0x14 is 20, about 8 percent, and 0x1F is 31, about 12 percent.
constexpr int kPressedOverlayAlpha = 0x1F;
constexpr int kDisabledContainerAlpha = 0x1F;

QString compactKind(const QWidget* widget) {
    return widget ? widget->property(kCompactProperty).toString() : QString();
}

bool isTextEdit(const QWidget* widget) {
    // An editor with this property set opts out of the theme's input look: it gets no input
    // margin, input frame or focus repaint here.
    if (widget && widget->property(TavoStyle::bareEditorProperty).toBool())
        return false;
    return qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

bool isInputLineEdit(const QWidget* widget) {
    // The editor inside a combo box or spin box is drawn by its owner.
    return qobject_cast<const QLineEdit*>(widget) &&
           !qobject_cast<const QComboBox*>(widget->parentWidget()) &&
           !qobject_cast<const QAbstractSpinBox*>(widget->parentWidget());
}

// A push button without a filled container: flat buttons and compact icon buttons.
bool isTextButton(const QStyleOptionButton* option, const QWidget* widget) {
    return (option && option->features.testFlag(QStyleOptionButton::Flat)) ||
           compactKind(widget) == kCompactIcon;
}

QFont buttonFont() {
    return ComponentStyle::buttonLabel().font(ThemeManager::instance().textScale());
}

QFont bodyFont() {
    return currentTheme().textTheme.bodyMedium.font(ThemeManager::instance().textScale());
}

void fillRounded(QPainter* painter, const QRectF& rect, qreal radius, const QColor& fill) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(rect, radius, radius);
    painter->restore();
}

// The filled outlined input: fill, then a border inside the edge that thickens and turns primary with
// focus.
void drawInput(QPainter* painter, const QRect& rect, bool focused, bool enabled) {
    const TavoTheme& theme = currentTheme();
    const ComponentStyle::Input& input = componentStyle().input;
    const qreal border = focused ? input.focusedBorderWidth : input.borderWidth;
    const QColor borderColor = focused ? theme.scheme.primary : theme.scheme.outlineVariant;
    // A pen is centred on its path, so the box shrinks by half the border to keep the stroke
    // inside the rect: a border of 2 moves each edge in by 1, and the stroke then covers 0 to 2.
    const QRectF box = QRectF(rect).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(enabled ? 1.0 : 0.6);
    painter->setBrush(theme.inputFill);
    painter->setPen(QPen(borderColor, border));
    painter->drawRoundedRect(box, input.radius, input.radius);
    painter->restore();
}

void drawButtonPanel(const QStyleOptionButton* option, QPainter* painter, const QWidget* widget) {
    const TavoTheme& theme = currentTheme();
    const bool enabled = option->state & QStyle::State_Enabled;
    // A checked button counts as pressed, so it keeps the stronger overlay while it stays on.
    const bool pressed = option->state & (QStyle::State_Sunken | QStyle::State_On);
    const bool hovered = option->state & QStyle::State_MouseOver;
    const qreal radius = componentStyle().button.radius;
    const QRectF rect = option->rect;
    if (isTextButton(option, widget)) {
        if (enabled && (pressed || hovered))
            fillRounded(painter, rect, radius,
                        withAlpha(theme.scheme.primary, pressed ? kPressedOverlayAlpha : kHoverOverlayAlpha));
        return;
    }
    if (!enabled) {
        fillRounded(painter, rect, radius, withAlpha(theme.scheme.onSurface, kDisabledContainerAlpha));
        return;
    }
    fillRounded(painter, rect, radius, theme.scheme.primary);
    if (pressed || hovered)
        fillRounded(painter, rect, radius,
                    withAlpha(theme.scheme.onPrimary, pressed ? kPressedOverlayAlpha : kHoverOverlayAlpha));
}

void drawSwitch(const QStyleOption* option, QPainter* painter) {
    const TavoTheme& theme = currentTheme();
    const ComponentStyle::Switch& metrics = componentStyle().switchControl;
    const bool on = option->state & QStyle::State_On;
    const bool enabled = option->state & QStyle::State_Enabled;
    // QRect::center() names a whole pixel and the 0.5 moves to that pixel's middle. In a rect 21
    // high at y 0 the centre is 10, so a track 11 high starts at 10 - 5.5 + 0.5 = 5, with 5 left
    // above and below.
    const QRectF track(option->rect.x(), option->rect.center().y() - metrics.trackHeight / 2.0 + 0.5,
                       metrics.trackWidth, metrics.trackHeight);
    const qreal thumb = on ? metrics.thumbSelected : metrics.thumbUnselected;
    // The same gap is used above, below and at the end of the track, so a thumb of either size has
    // its centre half a track height from that end. With a track 32 high, a thumb of 24 gets a gap
    // of 4 and one of 16 a gap of 8; both centres lie 16 from the end.
    const qreal inset = (metrics.trackHeight - thumb) / 2;
    const qreal thumbX = on ? track.right() - inset - thumb : track.left() + inset;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(enabled ? 1.0 : 0.38);
    painter->setPen(Qt::NoPen);
    painter->setBrush(on ? theme.switchTrackSelected : theme.switchTrackUnselected);
    painter->drawRoundedRect(track, track.height() / 2, track.height() / 2);
    painter->setBrush(on ? theme.switchThumbSelected : theme.switchThumbUnselected);
    painter->drawEllipse(QRectF(thumbX, track.top() + inset, thumb, thumb));
    painter->restore();
}

void drawLine(QPainter* painter, const QRect& rect, Qt::Orientation orientation) {
    const ComponentStyle::Divider& divider = componentStyle().divider;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(currentTheme().scheme.outlineVariant, divider.thickness));
    const QPointF c = QRectF(rect).center();
    // QRect::right() and bottom() name the last pixel, one short of the edge: for x 0 and width 10
    // right() is 9, and the added 1 takes the line to 10.
    if (orientation == Qt::Horizontal)
        painter->drawLine(QPointF(rect.left(), c.y()), QPointF(rect.right() + 1, c.y()));
    else
        painter->drawLine(QPointF(c.x(), rect.top()), QPointF(c.x(), rect.bottom() + 1));
    painter->restore();
}

void drawProgress(const QStyleOptionProgressBar* bar, QPainter* painter, bool groove) {
    const TavoTheme& theme = currentTheme();
    const int thickness = componentStyle().progressBar.thickness;
    QRectF track(bar->rect.x(), bar->rect.center().y() - thickness / 2.0 + 0.5, bar->rect.width(), thickness);
    if (groove) {
        fillRounded(painter, track, thickness / 2.0, opacity15(theme.scheme.primary));
        return;
    }
    // Computed in qreal, since maximum minus minimum can overflow an int when the range is very
    // wide.
    const qreal span = qreal(bar->maximum) - bar->minimum;
    // A range of 0 to 200 with progress 50 gives 0.25. Progress below the minimum, as after
    // QProgressBar::reset(), clamps to 0 and paints nothing.
    const qreal share = span > 0 ? std::clamp((qreal(bar->progress) - bar->minimum) / span, 0.0, 1.0) : 0;
    if (share <= 0)
        return;
    track.setWidth(track.width() * share);
    // Inverted bars fill from the right: the shortened track keeps its width and is moved to the
    // right edge.
    if (bar->invertedAppearance)
        track.moveRight(bar->rect.right() + 1);
    fillRounded(painter, track, thickness / 2.0, theme.scheme.primary);
}

void applyTheme() {
    const QPalette palette = themePalette(currentTheme());
    // The application font serves widgets without a font of their own. Buttons carry one set by
    // polish, which a new application font does not replace, so the loop over allWidgets renews it
    // on those that are marked.
    QApplication::setFont(bodyFont());
    // Child widgets inherit the palette from their window. Skipping windows that already have it
    // avoids needless palette change events.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->palette() != palette)
            window->setPalette(palette);
    const QFont label = buttonFont();
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->property(kThemeFontProperty).toBool())
            widget->setFont(label);
}

void markCompact(QAbstractButton& button, const QString& kind) {
    button.setProperty(kCompactProperty, kind);
    button.updateGeometry();
    button.update();
}

} // namespace

// ---- Palette ---------------------------------------------------------------------------------------------

QPalette themePalette(const TavoTheme& theme) {
    const ColorScheme& s = theme.scheme;
    QPalette p;
    // Inactive gets the same colours as Active, so a window's palette looks no different when it
    // loses focus. Disabled gets them too, as a base for the loop below.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, theme.page);
        p.setColor(group, QPalette::WindowText, theme.text);
        p.setColor(group, QPalette::Base, theme.inputFill);
        p.setColor(group, QPalette::AlternateBase, theme.card);
        p.setColor(group, QPalette::Text, theme.text);
        p.setColor(group, QPalette::Button, theme.card);
        p.setColor(group, QPalette::ButtonText, theme.text);
        p.setColor(group, QPalette::BrightText, s.onPrimary);
        p.setColor(group, QPalette::Highlight, s.primary);
        p.setColor(group, QPalette::HighlightedText, s.onPrimary);
        p.setColor(group, QPalette::Link, s.primary);
        p.setColor(group, QPalette::LinkVisited, s.primary);
        p.setColor(group, QPalette::PlaceholderText, theme.muted);
        p.setColor(group, QPalette::ToolTipBase, theme.card);
        p.setColor(group, QPalette::ToolTipText, theme.text);
        p.setColor(group, QPalette::Light, s.surfaceContainerHighest);
        p.setColor(group, QPalette::Midlight, s.outlineVariant);
        p.setColor(group, QPalette::Mid, s.outlineVariant);
        p.setColor(group, QPalette::Dark, s.outline);
        p.setColor(group, QPalette::Shadow, s.shadow);
    }
    // Must follow the loop above, which would otherwise put the full text colour back for
    // Disabled.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, opacity38(theme.text));
    return p;
}

// ---- Style -----------------------------------------------------------------------------------------------

TavoStyle::TavoStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
    setObjectName(QStringLiteral("tavo"));
}

void TavoStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // Covers windows created after applyTheme last ran.
    if (widget->isWindow())
        widget->setPalette(themePalette(currentTheme()));
    // Without this attribute the widget is not repainted when the pointer enters or leaves, and
    // the hover overlay would lag.
    if (qobject_cast<QPushButton*>(widget) || qobject_cast<QCheckBox*>(widget))
        widget->setAttribute(Qt::WA_Hover);
    // A font set by the caller is left alone and not marked, so applyTheme passes it over too.
    // setFont turns WA_SetFont on, so a second polish skips this block while the mark stays from
    // the first.
    if (qobject_cast<QPushButton*>(widget) && !widget->testAttribute(Qt::WA_SetFont)) {
        widget->setFont(buttonFont());
        widget->setProperty(kThemeFontProperty, true);
    }
    if (isTextEdit(widget)) {
        auto* area = static_cast<QAbstractScrollArea*>(widget);
        // The frame paints the fill under the text; the viewport's own fill would hide the round corners.
        area->viewport()->setAutoFillBackground(false);
        const ComponentStyle::Input& input = componentStyle().input;
        // The frame width and the document margin together give the vertical padding: a padding of
        // 12 with a frame of 2 leaves a margin of 10. The metric comes from this class's own
        // pixelMetric, which rounds the focused border up.
        const int margin = input.verticalPadding - pixelMetric(PM_DefaultFrameWidth, nullptr, widget);
        if (auto* edit = qobject_cast<QTextEdit*>(widget))
            edit->document()->setDocumentMargin(margin);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
            plain->document()->setDocumentMargin(margin);
        // The border follows focus, which a scroll area does not repaint for by itself.
        widget->installEventFilter(this);
    }
}

void TavoStyle::unpolish(QWidget* widget) {
    // Needs the same answer from isTextEdit as in polish; otherwise the filter and the cleared
    // background stay behind.
    if (isTextEdit(widget)) {
        widget->removeEventFilter(this);
        static_cast<QAbstractScrollArea*>(widget)->viewport()->setAutoFillBackground(true);
    }
    QProxyStyle::unpolish(widget);
}

bool TavoStyle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        if (auto* widget = qobject_cast<QWidget*>(watched))
            widget->update();
    return QProxyStyle::eventFilter(watched, event);
}

void TavoStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    switch (element) {
    case PE_PanelButtonCommand:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            drawButtonPanel(button, painter, widget);
            return;
        }
        break;
    case PE_FrameFocusRect:
        // The design marks focus by colour (inputs) and not with a dotted frame on buttons and switches.
        if (qobject_cast<const QAbstractButton*>(widget))
            return;
        break;
    case PE_IndicatorCheckBox:
        if (qobject_cast<const QCheckBox*>(widget)) {
            drawSwitch(option, painter);
            return;
        }
        break;
    case PE_PanelLineEdit:
        // A line edit with its frame turned off reports a line width of 0 and goes to Fusion.
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
            frame && frame->lineWidth > 0 && isInputLineEdit(widget)) {
            drawInput(painter, option->rect, option->state & State_HasFocus, option->state & State_Enabled);
            return;
        }
        break;
    case PE_FrameLineEdit:
        // Nothing to paint: drawInput has drawn the border with the panel, and Fusion's frame
        // would come on top of it.
        if (isInputLineEdit(widget))
            return;
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TavoStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    switch (element) {
    case CE_PushButtonLabel:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            const TavoTheme& theme = currentTheme();
            // Fusion takes the label colour from ButtonText, so a copy of the option carries the
            // theme's colour and Fusion still lays out text and icon.
            QStyleOptionButton copy = *button;
            QColor color = isTextButton(button, widget) ? theme.scheme.primary : theme.scheme.onPrimary;
            if (!(button->state & State_Enabled))
                color = opacity38(theme.scheme.onSurface);
            copy.palette.setColor(QPalette::ButtonText, color);
            QProxyStyle::drawControl(element, &copy, painter, widget);
            return;
        }
        break;
    case CE_ShapedFrame:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            // Tested before the shapes below, since a text area's own frame shape would match the
            // plain border branch.
            if (isTextEdit(widget)) {
                drawInput(painter, option->rect, widget->hasFocus(), option->state & State_Enabled);
                return;
            }
            if (frame->frameShape == QFrame::HLine || frame->frameShape == QFrame::VLine) {
                drawLine(painter, option->rect,
                         frame->frameShape == QFrame::HLine ? Qt::Horizontal : Qt::Vertical);
                return;
            }
            // Any other visible frame becomes one thin outline, whatever its own shape and line
            // width; the inset of half the pen keeps it within the rect.
            if (frame->frameShape != QFrame::NoFrame && frame->lineWidth > 0) {
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing);
                const qreal width = componentStyle().divider.thickness;
                painter->setPen(QPen(currentTheme().scheme.outlineVariant, width));
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(
                    QRectF(option->rect).adjusted(width / 2, width / 2, -width / 2, -width / 2));
                painter->restore();
                return;
            }
        }
        break;
    case CE_ProgressBarGroove:
    case CE_ProgressBarContents:
        // Bars with an empty range (the busy indicator) and vertical bars go to Fusion; the strict
        // test also means drawProgress gets a range above zero.
        if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
            bar && bar->maximum > bar->minimum && (bar->state & State_Horizontal)) {
            drawProgress(bar, painter, element == CE_ProgressBarGroove);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

int TavoStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    const ComponentStyle& style = componentStyle();
    switch (metric) {
    // The layout reserves the switch's size here; drawSwitch then fills it.
    case PM_IndicatorWidth:
        if (qobject_cast<const QCheckBox*>(widget))
            return style.switchControl.trackWidth;
        break;
    case PM_IndicatorHeight:
        if (qobject_cast<const QCheckBox*>(widget))
            return style.switchControl.trackHeight;
        break;
    case PM_CheckBoxLabelSpacing:
        if (qobject_cast<const QCheckBox*>(widget))
            return style.switchControl.labelSpacing;
        break;
    case PM_DefaultFrameWidth:
        // Room for the focused border.
        if (isTextEdit(widget))
            return int(std::ceil(style.input.focusedBorderWidth));
        break;
    case PM_ButtonIconSize:
        if (compactKind(widget) == kCompactIcon)
            return int(std::lround(ap(style.compactIconButton.iconSize)));
        break;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize TavoStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                  const QWidget* widget) const {
    const ComponentStyle& style = componentStyle();
    switch (type) {
    case CT_PushButton: {
        const QString compact = compactKind(widget);
        if (compact == kCompactFilled) {
            const auto& c = style.compactFilledButton;
            // The content plus padding sets the height unless the shrunk standard height is
            // larger. With content 16 high, a vertical padding of 4, a standard height of 40 and a
            // shrink of 8 it is max(24, 32) = 32.
            return {contentsSize.width() + 2 * c.horizontalPadding,
                    std::max(contentsSize.height() + 2 * c.verticalPadding,
                             style.button.height - c.densityShrink)};
        }
        if (compact == kCompactIcon) {
            const auto& c = style.compactIconButton;
            return {contentsSize.width() + 2 * c.horizontalPadding,
                    std::max(contentsSize.height() + 2 * c.verticalPadding,
                             style.button.height - c.densityShrink)};
        }
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        const int padding = isTextButton(button, widget) ? style.button.textButtonHorizontalPadding
                                                         : style.button.horizontalPadding;
        // The standard height is a floor that leaves room above and below the label, so no
        // vertical padding is added; taller content raises the button to exactly its own height.
        return {contentsSize.width() + 2 * padding, std::max(contentsSize.height(), style.button.height)};
    }
    case CT_LineEdit:
        // The horizontal padding added on both sides is what subElementRect takes off again before
        // the text is placed.
        if (isInputLineEdit(widget))
            return {contentsSize.width() + 2 * style.input.horizontalPadding,
                    contentsSize.height() + 2 * style.input.verticalPadding};
        break;
    default:
        break;
    }
    return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
}

QRect TavoStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    if (element == SE_LineEditContents && isInputLineEdit(widget)) {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        // The same frame test as in PE_PanelLineEdit, so the text is inset here when the themed
        // box is painted.
        if (frame && frame->lineWidth > 0) {
            const int padding = componentStyle().input.horizontalPadding;
            return option->rect.adjusted(padding, 0, -padding, 0);
        }
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

// ---- Installation ----------------------------------------------------------------------------------------

void installThemeOnApplication() {
    // Fonts are loaded before the style and applyTheme set any font.
    TavoTypography::loadBundledFonts();
    auto* style = new TavoStyle; // the application owns its style
    QApplication::setStyle(style);
    applyTheme();
    // The style is the context object, so the connection ends when the application replaces and
    // deletes it.
    QObject::connect(&ThemeManager::instance(), &ThemeManager::changed, style, [] { applyTheme(); });
}

// The kind is a single property, so calling the other helper later replaces it. It takes effect
// through TavoStyle, whose sizing and painting read it.
void CommonMinFilledButtonTheme(QAbstractButton& button) {
    markCompact(button, kCompactFilled);
}

void CommonMinIconButtonTheme(QAbstractButton& button) {
    // The icon size comes from the style's metric, so it follows the text scale.
    markCompact(button, kCompactIcon);
}

} // namespace velyn

/*
 * Paints the stock Qt widgets in the look of the current theme, as overrides on top of a Fusion
 * base style. installThemeOnApplication() sets the style, runs applyTheme() and runs it again on
 * each theme change; polish() prepares a widget with its font, margins and hover tracking. After
 * that Qt asks for sizes, rectangles and drawing, and those overrides read currentTheme() and
 * componentStyle() at the time of the call. Dynamic properties on the widgets carry the per-widget
 * choices between the steps. Sizes, sub-rectangles and painting use the same paddings, so a change
 * to one of them has to be carried through the others.
 */
#include "theme/tavo_style.h"

#include "common/extensions.h"
#include "theme/color_ext.h"
#include "theme/component_style.h"
#include "theme/input_frame.h"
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
// 31 of 255, about 12 per cent; the hover value is 20, about 8 per cent. A control that is both
// pressed and hovered gets this one alone, as the two layers are not added up.
constexpr int kPressedOverlayAlpha = 0x1F;
constexpr int kDisabledContainerAlpha = 0x1F;

// Gives an empty string for a null widget or one that was not marked, which equals neither kind,
// so callers can compare without a null check.
QString compactKind(const QWidget* widget) {
    return widget ? widget->property(kCompactProperty).toString() : QString();
}

bool isTextEdit(const QWidget* widget) {
    // This test comes before the casts, so a bare editor counts as an ordinary widget for the
    // margin, the frame width and the frame painting alike. Set the property before the widget is
    // polished, because polish() decides on the margin and the event filter at that moment.
    if (widget && widget->property(TavoStyle::bareEditorProperty).toBool())
        return false;
    return qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// A null widget fails the first cast, so parentWidget() is not reached. A line edit without a
// parent does count as an input, since casting a null parent gives null.
bool isInputLineEdit(const QWidget* widget) {
    // The editor inside a combo box or spin box is drawn by its owner.
    return qobject_cast<const QLineEdit*>(widget) &&
           !qobject_cast<const QComboBox*>(widget->parentWidget()) &&
           !qobject_cast<const QAbstractSpinBox*>(widget->parentWidget());
}

// A push button without a filled container: flat buttons and compact icon buttons.
bool isTextButton(const QStyleOptionButton* option, const QWidget* widget) {
    // The option may be null, as sizeFromContents() passes on the result of its cast unchecked;
    // the compact mark then decides alone.
    return (option && option->features.testFlag(QStyleOptionButton::Flat)) ||
           compactKind(widget) == kCompactIcon;
}

// Used by polish() for new buttons and by applyTheme() for those already marked, so both end up
// with the same font at the current text scale.
QFont buttonFont() {
    return ComponentStyle::buttonLabel().font(ThemeManager::instance().textScale());
}

QFont bodyFont() {
    return currentTheme().textTheme.bodyMedium.font(ThemeManager::instance().textScale());
}

void fillRounded(QPainter* painter, const QRectF& rect, qreal radius, const QColor& fill) {
    // The saved state keeps the pen, brush and antialiasing set here from leaking into whatever
    // the caller or Fusion draws next with the same painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(rect, radius, radius);
    painter->restore();
}

QString prefixOf(const QWidget* widget) {
    return widget ? widget->property(TavoStyle::prefixProperty).toString() : QString();
}

// The room a line edit's prefix takes at the start of its text: the prefix and a gap after it.
int prefixRoom(const QWidget* widget) {
    const QString prefix = prefixOf(widget);
    // Also the way out for a null widget, whose prefix is empty, so the font below is read from a
    // real widget.
    if (prefix.isEmpty())
        return 0;
    constexpr int gap = 6;
    // The width is rounded up so that a fraction of a pixel cannot eat into the gap: a prefix 12.3
    // wide takes 13 + 6 = 19. Both sizeFromContents() and subElementRect() add this room, which
    // keeps the text field as wide as the size hint promised.
    return int(std::ceil(QFontMetricsF(widget->font()).horizontalAdvance(prefix))) + gap;
}

void drawPrefix(QPainter* painter, const QRect& rect, const QWidget* widget, bool enabled) {
    const QString prefix = prefixOf(widget);
    if (prefix.isEmpty())
        return;
    // Starts at the same padding from which subElementRect() counts, so the prefix fills exactly
    // the strip left free before the editable text.
    const QRect area = rect.adjusted(componentStyle().input.horizontalPadding, 0, 0, 0);
    painter->save();
    painter->setFont(widget->font());
    painter->setPen(enabled ? currentTheme().text : opacity38(currentTheme().text));
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, prefix);
    painter->restore();
}

// A downward chevron centred in `box`.
void drawChevron(QPainter* painter, const QRectF& box, const QColor& color) {
    // The stroke spans 9 by 4.5 around the centre. For a centre of (10, 10) it runs from (5.5,
    // 7.75) down to (10, 12.25) and up to (14.5, 7.75).
    const QPointF c = box.center();
    constexpr qreal half = 4.5;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    const QPointF points[] = {
        {c.x() - half, c.y() - half / 2}, {c.x(), c.y() + half / 2}, {c.x() + half, c.y() - half / 2}};
    painter->drawPolyline(points, 3);
    painter->restore();
}

void drawButtonPanel(const QStyleOptionButton* option, QPainter* painter, const QWidget* widget) {
    const TavoTheme& theme = currentTheme();
    const bool enabled = option->state & QStyle::State_Enabled;
    // A checked button has State_On and therefore keeps the pressed layer for as long as it stays
    // checked.
    const bool pressed = option->state & (QStyle::State_Sunken | QStyle::State_On);
    const bool hovered = option->state & QStyle::State_MouseOver;
    const qreal radius = componentStyle().button.radius;
    const QRectF rect = option->rect;
    // Without a container there is nothing to paint at rest or when disabled; only the label,
    // drawn later by drawControl(), shows the button then.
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
    // The opaque fill has to come first, since the state layer is translucent and tints what lies
    // beneath it.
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
    // The centre of a QRect is a whole pixel index, and the added 0.5 moves it to the middle of
    // that pixel. In a rectangle 25 high at y 0 the index is 12, so a track 20 high would run from
    // 12 - 10 + 0.5 = 2.5 to 22.5, with equal space on both sides.
    const QRectF track(option->rect.x(), option->rect.center().y() - metrics.trackHeight / 2.0 + 0.5,
                       metrics.trackWidth, metrics.trackHeight);
    const qreal thumb = on ? metrics.thumbSelected : metrics.thumbUnselected;
    // The same gap is used above and below the thumb and at the end it rests on. With a track 32
    // high and a thumb of 24 it would be 4; a smaller thumb gets a larger gap and stays centred on
    // the round end.
    const qreal inset = (metrics.trackHeight - thumb) / 2;
    const qreal thumbX = on ? track.right() - inset - thumb : track.left() + inset;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Dims track and thumb through the painter, so the theme needs no separate disabled switch
    // colours.
    painter->setOpacity(enabled ? 1.0 : 0.38);
    painter->setPen(Qt::NoPen);
    painter->setBrush(on ? theme.switchTrackSelected : theme.switchTrackUnselected);
    painter->drawRoundedRect(track, track.height() / 2, track.height() / 2);
    painter->setBrush(on ? theme.switchThumbSelected : theme.switchThumbUnselected);
    const QRectF thumbBox(thumbX, track.top() + inset, thumb, thumb);
    painter->drawEllipse(thumbBox);
    // Hover and press: the state layer over the whole switch, in the text colour.
    const bool pressed = option->state & QStyle::State_Sunken;
    const bool hovered = option->state & QStyle::State_MouseOver;
    if (enabled && (pressed || hovered)) {
        painter->setBrush(
            withAlpha(theme.scheme.onSurface, pressed ? kPressedOverlayAlpha : kHoverOverlayAlpha));
        painter->drawRoundedRect(track, track.height() / 2, track.height() / 2);
    }
    painter->restore();
}

void drawLine(QPainter* painter, const QRect& rect, Qt::Orientation orientation) {
    const ComponentStyle::Divider& divider = componentStyle().divider;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(currentTheme().scheme.outlineVariant, divider.thickness));
    // Converting to QRectF first gives the true middle, which may fall on half a pixel. QRect's
    // right() and bottom() name the last pixel inside, hence the + 1 below: a rectangle 100 wide
    // at x 0 has right() 99, and the line runs from 0 to 100.
    const QPointF c = QRectF(rect).center();
    if (orientation == Qt::Horizontal)
        painter->drawLine(QPointF(rect.left(), c.y()), QPointF(rect.right() + 1, c.y()));
    else
        painter->drawLine(QPointF(c.x(), rect.top()), QPointF(c.x(), rect.bottom() + 1));
    painter->restore();
}

// Called once for the groove and once for the contents. Both start from the same track, so the
// filled part lies exactly on the groove, and a radius of half the thickness rounds the ends
// fully.
void drawProgress(const QStyleOptionProgressBar* bar, QPainter* painter, bool groove) {
    const TavoTheme& theme = currentTheme();
    const int thickness = componentStyle().progressBar.thickness;
    QRectF track(bar->rect.x(), bar->rect.center().y() - thickness / 2.0 + 0.5, bar->rect.width(), thickness);
    if (groove) {
        fillRounded(painter, track, thickness / 2.0, opacity15(theme.scheme.primary));
        return;
    }
    // Converted to qreal before subtracting, so a range that covers nearly all of int cannot
    // overflow.
    const qreal span = qreal(bar->maximum) - bar->minimum;
    // Progress outside the range is clamped: from 0 to 200, a value of 50 gives 0.25 and 250 gives
    // 1. A QProgressBar that was reset reports a value below its minimum, which becomes 0 and
    // paints no fill.
    const qreal share = span > 0 ? std::clamp((qreal(bar->progress) - bar->minimum) / span, 0.0, 1.0) : 0;
    if (share <= 0)
        return;
    // Shrinking the width keeps the left edge in place, so the bar grows from the left; an
    // inverted bar is then moved to end at the right edge of the option's rectangle.
    track.setWidth(track.width() * share);
    if (bar->invertedAppearance)
        track.moveRight(bar->rect.right() + 1);
    fillRounded(painter, track, thickness / 2.0, theme.scheme.primary);
}

// Brings existing widgets in line with the current theme. It relies on the property that polish()
// leaves on buttons, and windows created later get their palette from polish() instead.
void applyTheme() {
    const QPalette palette = themePalette(currentTheme());
    QApplication::setFont(bodyFont());
    // Setting the palette on the windows is enough, as child widgets inherit the roles they have
    // not set themselves. Windows that already have it are skipped, which spares them a needless
    // palette change event.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->palette() != palette)
            window->setPalette(palette);
    // A font set on a widget itself is not replaced by the application font, so the buttons that
    // polish() gave a font have to be updated one by one. Buttons with a font of their own carry
    // no mark and are left alone.
    const QFont label = buttonFont();
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->property(kThemeFontProperty).toBool())
            widget->setFont(label);
}

void markCompact(QAbstractButton& button, const QString& kind) {
    button.setProperty(kCompactProperty, kind);
    // Setting a dynamic property neither lays out nor repaints by itself: the first call makes the
    // layout ask for the new size, the second redraws the panel, which may lose its container.
    button.updateGeometry();
    button.update();
}

} // namespace

// ---- Palette ---------------------------------------------------------------------------------------------

QPalette themePalette(const TavoTheme& theme) {
    const ColorScheme& s = theme.scheme;
    QPalette p;
    // The colours go into all three groups so that no role listed here keeps a default in an
    // inactive or disabled window.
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
        // These are the roles styles use for bevels and shading. Taking them from the scheme keeps
        // what Fusion still draws in the colours of the theme.
        p.setColor(group, QPalette::Light, s.surfaceContainerHighest);
        p.setColor(group, QPalette::Midlight, s.outlineVariant);
        p.setColor(group, QPalette::Mid, s.outlineVariant);
        p.setColor(group, QPalette::Dark, s.outline);
        p.setColor(group, QPalette::Shadow, s.shadow);
    }
    // Has to come after the loop, which also writes the disabled group and would put the full text
    // colour back.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, opacity38(theme.text));
    return p;
}

// ---- Style -----------------------------------------------------------------------------------------------

TavoStyle::TavoStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
    // QProxyStyle takes ownership of the Fusion style passed to it above, so that base lives and
    // dies with this object.
    setObjectName(QStringLiteral("tavo"));
}

int TavoStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const {
    if (hint == SH_LineEdit_PasswordCharacter)
        return 0x2022;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void TavoStyle::polish(QWidget* widget) {
    // The base goes first, so that the settings below have the last word over what Fusion does to
    // the widget.
    QProxyStyle::polish(widget);
    if (widget->isWindow())
        widget->setPalette(themePalette(currentTheme()));
    // With WA_Hover Qt repaints the widget when the mouse enters or leaves. Without it the hover
    // state could change with no new paint to show it.
    if (qobject_cast<QPushButton*>(widget) || qobject_cast<QCheckBox*>(widget) ||
        qobject_cast<QComboBox*>(widget) || isInputLineEdit(widget))
        widget->setAttribute(Qt::WA_Hover);
    // The attribute tells that someone has already set a font here, and that font is kept. It must
    // be tested before setFont(), which sets it too; the property then remembers that this font
    // came from the theme, even if the button is polished again.
    if (qobject_cast<QPushButton*>(widget) && !widget->testAttribute(Qt::WA_SetFont)) {
        widget->setFont(buttonFont());
        widget->setProperty(kThemeFontProperty, true);
    }
    if (isTextEdit(widget)) {
        // The cast is sound because isTextEdit() accepts just the two editor classes, and both
        // derive from QAbstractScrollArea.
        auto* area = static_cast<QAbstractScrollArea*>(widget);
        // The frame paints the fill under the text; the viewport's own fill would hide the round corners.
        area->viewport()->setAutoFillBackground(false);
        const ComponentStyle::Input& input = componentStyle().input;
        // The frame width already takes part of the padding, so the document gets the rest. With a
        // padding of 10 and a focused border of 1.5, the metric rounds up to 2 and the margin is
        // 8, which puts the text 10 from the edge.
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
    // Undoes the filter and the viewport setting made in polish(), so that a style which takes
    // over gets an editor that fills its own background and no longer reports to this object.
    if (isTextEdit(widget)) {
        widget->removeEventFilter(this);
        static_cast<QAbstractScrollArea*>(widget)->viewport()->setAutoFillBackground(true);
    }
    QProxyStyle::unpolish(widget);
}

bool TavoStyle::eventFilter(QObject* watched, QEvent* event) {
    // Only asks for a repaint. The event is not consumed here and goes on to the editor, which
    // still needs it for its cursor and selection.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        if (auto* widget = qobject_cast<QWidget*>(watched))
            widget->update();
    return QProxyStyle::eventFilter(watched, event);
}

void TavoStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    // A case that returns has painted the element completely. One that breaks, for instance
    // because the option is of another type, leaves it to Fusion at the end.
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
        // Other widgets that ask for this element, such as a checkable group box, keep Fusion's
        // check mark. The switch also relies on pixelMetric(), which reserves its size for check
        // boxes alone.
        if (qobject_cast<const QCheckBox*>(widget)) {
            drawSwitch(option, painter);
            return;
        }
        break;
    case PE_PanelLineEdit:
        // A line edit with its frame turned off reports a line width of 0 and gets no input frame.
        // subElementRect() makes the same test, so padding and frame appear or disappear together.
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
            frame && frame->lineWidth > 0 && isInputLineEdit(widget)) {
            paintInputFrame(*painter, option->rect,
                            {.focused = bool(option->state & State_HasFocus),
                             .enabled = bool(option->state & State_Enabled),
                             .hovered = bool(option->state & State_MouseOver)});
            drawPrefix(painter, option->rect, widget, option->state & State_Enabled);
            return;
        }
        break;
    case PE_FrameLineEdit:
        // The panel case has already painted the input's frame, so a separate outline must not
        // land on top of it.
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
            // The option is const and belongs to the caller, so the colour goes into a copy. The
            // base then lays out and draws icon and text as usual, with ButtonText as the label
            // colour.
            QStyleOptionButton copy = *button;
            QColor color = isTextButton(button, widget) ? theme.scheme.primary : theme.scheme.onPrimary;
            // Comes last because a disabled button takes the same label colour whether or not it
            // has a container.
            if (!(button->state & State_Enabled))
                color = opacity38(theme.scheme.onSurface);
            copy.palette.setColor(QPalette::ButtonText, color);
            QProxyStyle::drawControl(element, &copy, painter, widget);
            return;
        }
        break;
    case CE_ShapedFrame:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            // Must come before the general frame case, which would otherwise draw a thin rectangle
            // round the editor. Focus is read from the widget itself, the same state whose changes
            // eventFilter() turns into repaints.
            if (isTextEdit(widget)) {
                paintInputFrame(
                    *painter, option->rect,
                    {.focused = widget->hasFocus(), .enabled = bool(option->state & State_Enabled)});
                return;
            }
            if (frame->frameShape == QFrame::HLine || frame->frameShape == QFrame::VLine) {
                drawLine(painter, option->rect,
                         frame->frameShape == QFrame::HLine ? Qt::Horizontal : Qt::Vertical);
                return;
            }
            // The pen is centred on the path, so the rectangle is inset by half its width to keep
            // the whole stroke inside. A pen of width 1 in a rectangle 100 wide runs along 0.5 and
            // 99.5.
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
        // Equal minimum and maximum mean a busy bar in Qt, which has no share to show; it goes to
        // Fusion, and so does a vertical bar.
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

void TavoStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                   QPainter* painter, const QWidget* widget) const {
    if (control == CC_ComboBox) {
        // Paints the frame and the chevron only; Qt draws the current text in a separate step,
        // inside the edit field that subControlRect() reports. A combo box without a frame is left
        // to Fusion in both methods.
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
            combo && combo->frame) {
            const bool enabled = combo->state & State_Enabled;
            // State_On is set while the list is shown. It counts as focus below, so the frame
            // keeps its focused look even when the popup has taken the keyboard focus.
            const bool open = combo->state & State_On;
            paintInputFrame(*painter, combo->rect,
                            {.focused = open || (combo->state & State_HasFocus),
                             .enabled = enabled,
                             .hovered = bool(combo->state & State_MouseOver)});
            // Asking subControlRect() keeps the chevron where Qt looks for the arrow, including
            // the mirrored place in right-to-left layouts.
            const QRect arrow = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
            QColor chevron = open ? currentTheme().scheme.primary : currentTheme().scheme.onSurfaceVariant;
            if (!enabled)
                chevron = opacity38(currentTheme().scheme.onSurface);
            drawChevron(painter, QRectF(arrow), chevron);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect TavoStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                SubControl subControl, const QWidget* widget) const {
    if (control == CC_ComboBox) {
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
            combo && combo->frame) {
            const int padding = componentStyle().input.horizontalPadding;
            const QRect rect = combo->rect;
            // Laid out from left to right first and mirrored by visualRect() on return. With a
            // combo box 200 wide at x 0 and a padding of 12, the arrow starts at 200 - 12 - 20 =
            // 168, and the edit field runs from 12 for 168 - 12 = 156. sizeFromContents() adds the
            // same 12 + 12 + 20 to the contents.
            const QRect arrow(rect.right() + 1 - padding - comboArrowWidth, rect.top(), comboArrowWidth,
                              rect.height());
            switch (subControl) {
            case SC_ComboBoxFrame:
                return rect;
            case SC_ComboBoxArrow:
                return visualRect(combo->direction, rect, arrow);
            case SC_ComboBoxEditField:
                return visualRect(combo->direction, rect,
                                  QRect(rect.left() + padding, rect.top(),
                                        arrow.left() - rect.left() - padding, rect.height()));
            case SC_ComboBoxListBoxPopup:
                return rect;
            default:
                break;
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

int TavoStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    const ComponentStyle& style = componentStyle();
    // Most cases answer for one kind of widget and leave the others to Fusion, because Qt asks for
    // the same metrics on behalf of many controls.
    switch (metric) {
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
        // Computed anew at each call from the current component style, then rounded to whole
        // pixels.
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
        // The compact height is a lower limit and not a fixed value. If the normal height were 40
        // and the shrink 8, a label 17 high would give 32, while contents of 36 without vertical
        // padding would still get their 36.
        if (compact == kCompactFilled) {
            const auto& c = style.compactFilledButton;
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
        // The compact kinds have returned by now, so the flat flag alone picks the padding here.
        // Contents higher than the standard button height stretch the button instead of being cut.
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        const int padding = isTextButton(button, widget) ? style.button.textButtonHorizontalPadding
                                                         : style.button.horizontalPadding;
        return {contentsSize.width() + 2 * padding, std::max(contentsSize.height(), style.button.height)};
    }
    // The counterpart of subElementRect(): what is added to the width here is taken off again
    // there, which leaves the contents their full width.
    case CT_LineEdit:
        if (isInputLineEdit(widget))
            return {contentsSize.width() + 2 * style.input.horizontalPadding + prefixRoom(widget),
                    contentsSize.height() + 2 * style.input.verticalPadding};
        break;
    case CT_ComboBox:
        // As high as a line edit beside it, with the chevron's place at the end.
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option); combo && combo->frame)
            return {contentsSize.width() + 2 * style.input.horizontalPadding + comboArrowWidth,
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
        // A frameless line edit, or an option of another type, gets Fusion's rectangle. Otherwise
        // the sides are cut by the padding, plus the prefix room at the left, while the full
        // height stays, as QLineEdit centres its text by itself.
        if (frame && frame->lineWidth > 0) {
            const int padding = componentStyle().input.horizontalPadding;
            return option->rect.adjusted(padding + prefixRoom(widget), 0, -padding, 0);
        }
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

// ---- Installation ----------------------------------------------------------------------------------------

void installThemeOnApplication() {
    // The fonts come first so that their families can be found when fonts are resolved. The style
    // is set before applyTheme() runs, because polishing is what marks the buttons whose font
    // applyTheme() replaces.
    TavoTypography::loadBundledFonts();
    auto* style = new TavoStyle; // the application owns its style
    QApplication::setStyle(style);
    applyTheme();
    // The style is the context object of the connection, so the connection ends with it and a
    // replaced style no longer sets palettes and fonts.
    QObject::connect(&ThemeManager::instance(), &ThemeManager::changed, style, [] { applyTheme(); });
}

void CommonMinFilledButtonTheme(QAbstractButton& button) {
    // Changes the size only: the button is painted as a normal filled one, unless it is flat.
    markCompact(button, kCompactFilled);
}

void CommonMinIconButtonTheme(QAbstractButton& button) {
    // The icon size comes from the style's metric, so it follows the text scale.
    markCompact(button, kCompactIcon);
}

} // namespace velyn

#include "moc_tavo_style.cpp"

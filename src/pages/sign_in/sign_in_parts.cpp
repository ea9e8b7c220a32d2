/*
 * Sizes, paints and refreshes the hand-drawn controls of the sign-in form. Measurements come from
 * one shared FormStyle, fonts from a helper that applies the text scale, and colours mostly from
 * the theme in force when a control paints. Some child widgets hold a palette, font or icon of
 * their own, so these are pushed into them instead: by restyle() for the input frame and by
 * setLabel() for the field label. Size hints and paint code ask for the same font sizes and
 * weights, and the two must be changed together or text gets cut or elided too early.
 */
#include "sign_in/sign_in_parts.h"

#include "theme/color_ext.h"
#include "widgets/accessibility/accessibility.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/focus_ring.h"
#include "widgets/spinner.h"
#include "widgets/state_layer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <QtMath>

namespace velyn::signin {

namespace {

// The check row and the text link paint no background: their focus ring keeps this far off their text.
constexpr int kRingSideRoom = 6;

// The size is in pixels before scaling: 15 at a text scale of 1.2 gives 18. The floor of 1 is
// there because Qt rejects a pixel size of zero or less.
QFont uiFont(qreal size, int weight = 400) {
    QFont font;
    font.setPixelSize(qMax(1, qRound(size * ThemeManager::instance().textScale())));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Lays `text` out in `width`, breaking inside a word only where a word is wider than the line; yields the
// height.
qreal layoutText(QTextLayout& layout, qreal width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line has its height only once its width is set, so the width comes first and y grows
        // last. The floor of 1 covers callers whose padding leaves no room, where the width would
        // be zero or negative.
        line.setLineWidth(qMax<qreal>(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

QColor accentColor() {
    return currentTheme().seed;
}

// The digits read as alpha, red, green, blue. This QColor constructor ignores the alpha byte, so
// the result is opaque and tints are made from it with withAlpha().
QColor errorColor() {
    return QColor(0xFFB54B3Eu);
}

const FormStyle& formStyle() {
    static const FormStyle style;
    return style;
}

// ---- InputFrame
// ---------------------------------------------------------------------------------------------

InputFrame::InputFrame(IconOf leading, QWidget* parent)
    : QWidget(parent)
    , m_leading(std::move(leading))
    , m_icon(new SvgIcon({}, this))
    , m_edit(new QLineEdit(this)) {
    // The line edit draws no frame or focus ring of its own, because paintEvent() draws the box
    // around icon, text and trailing button together.
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The focus lands on the line edit, not on this frame, so the frame has to watch the edit's
    // events to know when its border changes.
    m_edit->installEventFilter(this);
    // Focus given to the frame goes on to the editor. LabeledField also follows this proxy to find
    // the widget that needs the accessible name.
    setFocusProxy(m_edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
    restyle();
}

// The widget must not be null, and it becomes a child owned by the frame. Set it before the frame
// is shown: Qt hides a widget that gets a new parent, and it then appears along with that parent.
void InputFrame::setTrailing(QWidget* trailing) {
    m_trailing = trailing;
    trailing->setParent(this);
    place();
}

QSize InputFrame::sizeHint() const {
    return {240, formStyle().fieldHeight};
}

QSize InputFrame::minimumSizeHint() const {
    // The text scrolls inside the field; a long address never asks for more width.
    return {120, formStyle().fieldHeight};
}

void InputFrame::restyle() {
    const TavoTheme& theme = currentTheme();
    const FormStyle& style = formStyle();
    const QColor iconColor = isEnabled() ? theme.scheme.onSurfaceVariant : withAlpha(theme.muted, 120);
    // The icon's colour is fixed when m_leading builds it, so a new colour needs a new icon, not
    // just a repaint.
    IconSvg icon = m_leading(iconColor);
    icon.size = style.iconSize;
    m_icon->setIcon(icon);
    QPalette palette = m_edit->palette();
    // A transparent base lets the rounded fill painted by the frame show through behind the text.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.text);
    // This has to follow the line above: setting Text without a group writes it for all groups and
    // would overwrite the disabled shade.
    palette.setColor(QPalette::Disabled, QPalette::Text, withAlpha(theme.text, 130));
    palette.setColor(QPalette::PlaceholderText, theme.muted);
    palette.setColor(QPalette::Highlight, withAlpha(accentColor(), 90));
    palette.setColor(QPalette::HighlightedText, theme.text);
    m_edit->setPalette(palette);
    m_edit->setFont(uiFont(15));
    update();
}

// Positions the children by hand, as the frame has no layout; it therefore runs on each resize and
// when a trailing widget is set. With a width of 240 and a trailing widget 36 wide, that widget
// starts at 198, the text ends at 194 and begins at 42, which leaves the editor 152.
void InputFrame::place() {
    const FormStyle& style = formStyle();
    const int iconTop = (height() - style.iconSize) / 2;
    m_icon->setGeometry(style.fieldPadding, iconTop, style.iconSize, style.iconSize);
    int right = width() - style.fieldPadding;
    if (m_trailing) {
        const QSize hint = m_trailing->sizeHint();
        m_trailing->setGeometry(width() - 6 - hint.width(), (height() - hint.height()) / 2, hint.width(),
                                hint.height());
        right = m_trailing->x() - 4;
    }
    const int left = style.fieldPadding + style.iconSize + style.iconGap;
    m_edit->setGeometry(left, 0, qMax(1, right - left), height());
}

void InputFrame::resizeEvent(QResizeEvent*) {
    place();
}

// The icon and palette depend on the enabled state, so they are rebuilt here; a repaint alone
// would keep the old shades.
void InputFrame::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        restyle();
    QWidget::changeEvent(event);
}

// Only observes: the event still reaches the editor. update() merely queues the repaint, so
// paintEvent() reads the focus as it stands afterwards.
bool InputFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void InputFrame::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    const FormStyle& style = formStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_edit->hasFocus();
    const qreal border = focused ? 1.4 : 1.0;
    // A pen is centred on its path, so the box is inset by half the border, 0.7 for a focused
    // border of 1.4, to keep the stroke inside the widget.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QColor fill = theme.isDark() ? withAlpha(theme.scheme.surfaceContainerHigh, 200)
                                 : withAlpha(QColor(Qt::white), 235);
    // Disabled halves whatever alpha the theme branch chose: 235 becomes 117, 200 becomes 100.
    if (!isEnabled())
        fill = withAlpha(fill, fill.alpha() / 2);
    painter.setBrush(fill);
    painter.setPen(QPen(focused ? accentColor() : theme.scheme.outlineVariant, border));
    painter.drawRoundedRect(box, style.fieldRadius, style.fieldRadius);
}

// ---- IconToggle
// ---------------------------------------------------------------------------------------------

IconToggle::IconToggle(QWidget* parent)
    : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab but not focused by a click, so pressing it with the mouse leaves the caret in
    // the text field.
    setFocusPolicy(Qt::TabFocus);
}

void IconToggle::setIcon(IconSvg icon) {
    m_icon = std::move(icon);
    update();
}

QSize IconToggle::sizeHint() const {
    return {36, 36};
}

void IconToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap pixmap = renderIcon(m_icon, devicePixelRatioF());
    // The pixmap is measured in device pixels, so dividing by its ratio gives the logical size
    // needed for centring: 36 pixels at a ratio of 2 count as 18.
    const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    QPainterPath round;
    round.addEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    paintStateLayer(painter, round, currentTheme().scheme.onSurface, *this);
    // Set after the state layer, so that only the icon is dimmed.
    if (!isEnabled())
        painter.setOpacity(0.45);
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), pixmap);
}

// ---- LabeledField
// -------------------------------------------------------------------------------------------

LabeledField::LabeledField(QWidget* field, QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this)) {
    // Markup in a label is shown as typed instead of being interpreted.
    m_label->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(formStyle().labelGap);
    layout->addWidget(m_label);
    // Adding the field to the layout makes it a child of this widget, which then owns it.
    layout->addWidget(field);
    m_field = field;
}

// Text, font and colour are all fixed at the time of the call. The constructor sets none of them,
// and a later change of theme or text scale reaches the label only when this is called again.
void LabeledField::setLabel(const QString& text, const QColor& color) {
    m_label->setText(text);
    // The field is read by its label; its text box is what takes focus.
    QWidget* input = m_field->focusProxy() ? m_field->focusProxy() : m_field;
    input->setAccessibleName(text);
    QFont font = uiFont(11, 600);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    m_label->setFont(font);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, color);
    m_label->setPalette(palette);
}

QString LabeledField::label() const {
    return m_label->text();
}

// ---- CheckRow
// -----------------------------------------------------------------------------------------------

CheckRow::CheckRow(QWidget* parent)
    : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // The hint is the widest the row gets, so the clickable area ends near the text; in less room
    // paintEvent() elides the label.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    FocusRing::setSideRoom(*this, kRingSideRoom);
}

QSize CheckRow::sizeHint() const {
    const QFontMetrics metrics(uiFont(14));
    return {formStyle().checkSize + 10 + metrics.horizontalAdvance(text()) + 2,
            qMax(formStyle().checkSize, metrics.height()) + 8};
}

void CheckRow::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    const int box = formStyle().checkSize;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    // The half-pixel offset puts the outline on pixel centres. In a row 26 high with a box of 18,
    // the square starts at 0.5, 4.5 and has sides of 17.
    const QRectF square(0.5, (height() - box) / 2.0 + 0.5, box - 1, box - 1);
    QPainterPath layer;
    layer.addRoundedRect(square.adjusted(-3, -3, 3, 3), 7, 7);
    paintStateLayer(painter, layer, accentColor(), *this);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accentColor());
        painter.drawRoundedRect(square, 5, 5);
        QPainterPath tick;
        // The tick's points are fractions of the box, so it scales with checkSize. For the square
        // above it runs from about (5.2, 13) down to (8.4, 16.2) and up to (14.2, 9.4).
        tick.moveTo(square.left() + box * 0.26, square.center().y());
        tick.lineTo(square.left() + box * 0.44, square.center().y() + box * 0.18);
        tick.lineTo(square.left() + box * 0.76, square.center().y() - box * 0.2);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else {
        painter.setPen(QPen(hasFocus() ? accentColor() : theme.scheme.outline, 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(square, 5, 5);
    }
    painter.setPen(theme.scheme.onSurfaceVariant);
    painter.setFont(uiFont(14));
    const QRect textRect(box + 10, 0, width() - box - 10, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

// ---- ErrorBox
// -----------------------------------------------------------------------------------------------

ErrorBox::ErrorBox(QWidget* parent)
    : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Reached by Tab as well, to hear it again.
    setFocusPolicy(Qt::TabFocus);
}

// m_text is stored first because both the accessible name and the height are computed from it.
// Before the first layout the width may be tiny, hence the floor of 60; resizeEvent() corrects the
// height once the real width is known.
void ErrorBox::setText(const QString& text) {
    m_text = text;
    announceNameChange(this);
    setMinimumHeight(heightForWidth(qMax(60, width())));
    updateGeometry();
    update();
}

// Call it after setText(), since the name that is read out is the current text.
void ErrorBox::announce() {
    setFocus(Qt::OtherFocusReason);
    announceAlert(this);
}

AccessibleFacts ErrorBox::accessibleFacts() const {
    AccessibleFacts facts;
    facts.role = QAccessible::AlertMessage;
    facts.name = m_text;
    return facts;
}

// Wraps the text in the width left between the paddings and adds them back vertically. At 240 with
// a padding of 12 the text wraps at 216, and 33 of text gives a height of 57. Rounding up keeps
// the last line from being clipped.
int ErrorBox::heightForWidth(int width) const {
    const int padding = formStyle().errorPadding;
    QTextLayout layout(m_text, uiFont(13));
    return qCeil(layoutText(layout, width - 2 * padding)) + 2 * padding;
}

QSize ErrorBox::sizeHint() const {
    return {240, heightForWidth(qMax(240, width()))};
}

QSize ErrorBox::minimumSizeHint() const {
    return {60, heightForWidth(qMax(60, width()))};
}

void ErrorBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Layouts above may ask for the height at another width; the wrapped text's own height is the floor.
    const int needed = heightForWidth(width());
    // Setting the minimum height can cause another layout pass and resize, so it is touched only
    // when the value differs.
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
}

void ErrorBox::paintEvent(QPaintEvent*) {
    const FormStyle& style = formStyle();
    const QColor red = errorColor();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(withAlpha(red, currentTheme().isDark() ? 40 : 22));
    painter.setPen(QPen(withAlpha(red, 110), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style.errorRadius,
                            style.errorRadius);
    // The font and wrap width must match those in heightForWidth(), or the text would break
    // differently from the height reserved for it.
    QTextLayout layout(m_text, uiFont(13));
    layoutText(layout, width() - 2 * style.errorPadding);
    painter.setPen(red);
    layout.draw(&painter, QPointF(style.errorPadding, style.errorPadding));
}

// ---- PrimaryButton
// ------------------------------------------------------------------------------------------

PrimaryButton::PrimaryButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_spinner(new SpinnerTurn(this)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

PrimaryButton::~PrimaryButton() = default;

// Being busy disables the button, so a second click cannot start while the first is handled.
// Leaving the busy state enables it whatever it was before, so a caller that wants it disabled
// must do that afterwards.
void PrimaryButton::setBusy(bool busy, const QString& busyText) {
    m_busy = busy;
    m_busyText = busy ? busyText : QString();
    setEnabled(!busy);
    // The turn runs only while busy and shown.
    m_spinner->setActive(busy);
    update();
}

QSize PrimaryButton::sizeHint() const {
    return {240, formStyle().buttonHeight};
}

QSize PrimaryButton::minimumSizeHint() const {
    return {120, formStyle().buttonHeight};
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    const FormStyle& style = formStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = accentColor();
    // Busy is tested first because a busy button is normally disabled too and would otherwise get
    // the fainter fill.
    if (m_busy)
        fill = withAlpha(fill, 200);
    else if (!isEnabled())
        fill = withAlpha(fill, 120);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    QPainterPath face;
    face.addRoundedRect(QRectF(rect()), style.buttonRadius, style.buttonRadius);
    painter.drawPath(face);
    if (!m_busy)
        paintStateLayer(painter, face, Qt::white, *this);

    const QFont font = uiFont(16, 600);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    painter.setPen(Qt::white);
    if (!m_busy) {
        painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter,
                         metrics.elidedText(text(), Qt::ElideRight, width() - 24));
        return;
    }
    const int spinner = 18;
    const int gap = m_busyText.isEmpty() ? 0 : 10;
    // Spinner, gap and text are centred as one group. At a width of 240 with a gap of 10 the text
    // may take 188; a label 72 wide makes a group of 100 that starts at 70, with its text at 98.
    // Without busy text the gap is zero and the spinner stands alone in the middle.
    const int textRoom = qMax(0, width() - 24 - spinner - gap);
    const QString label = metrics.elidedText(m_busyText, Qt::ElideRight, textRoom);
    const int total = spinner + gap + metrics.horizontalAdvance(label);
    const qreal left = (width() - total) / 2.0;
    // Inset by 1 on each side so that the stroke of width 2 stays within the spinner's 18.
    const QRectF arc(left + 1, (height() - spinner) / 2.0 + 1, spinner - 2, spinner - 2);
    paintSpinnerArc(painter, arc, Qt::white, 2, m_spinner->value(), SpinnerLook::open);
    // The rectangle runs past the right edge, which does no harm as the label was already elided
    // to fit.
    painter.drawText(QRectF(left + spinner + gap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     label);
}

// ---- TextLink
// -----------------------------------------------------------------------------------------------

TextLink::TextLink(QWidget* parent)
    : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    FocusRing::setSideRoom(*this, kRingSideRoom);
}

QSize TextLink::sizeHint() const {
    const QFontMetrics metrics(uiFont(m_size, 500));
    return {metrics.horizontalAdvance(text()) + 2, metrics.height() + 8};
}

// Far below the hint, so a layout may squeeze the link and let it elide instead of widening the
// page.
QSize TextLink::minimumSizeHint() const {
    return {40, sizeHint().height()};
}

void TextLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.45);
    QFont font = uiFont(m_size, 500);
    font.setUnderline(underMouse() || hasFocus());
    // Held down, the link dims as a pressed label does.
    if (isPressed(*this))
        painter.setOpacity(0.6);
    painter.setFont(font);
    painter.setPen(accentColor());
    const QFontMetrics metrics(font);
    // The owner picks the alignment through the size policy: an Expanding link is centred in its
    // width, while the constructor's Preferred keeps it at the left.
    const Qt::Alignment align =
        (sizePolicy().horizontalPolicy() == QSizePolicy::Expanding ? Qt::AlignHCenter : Qt::AlignLeft) |
        Qt::AlignVCenter;
    painter.drawText(rect(), align, metrics.elidedText(text(), Qt::ElideRight, width()));
}

} // namespace velyn::signin

#include "moc_sign_in_parts.cpp"

/*
 * Draws a strip of equally wide segments with a sliding thumb and turns mouse input into a choice
 * for the owner. Three ids are kept apart: the selection the owner passed in, the highlight under
 * the thumb, and the pressed segment. Mouse events step a small gesture state (pressed, then
 * released or dragging) through onDown, onUpdate, onEnd, onTapUp and onCancel, which change those
 * ids and then call syncSegments to start the tweens. The ticker runs nextFrame while isMoving
 * holds, and painting samples the tweens at the current time. The choice is reported last, after
 * the control's own state is settled.
 */
#include "widgets/tab_bar/segmented_control.h"

#include "theme/theme_manager.h"
#include "widgets/tab_bar/tab_bar_style.h"
#include "widgets/ui_clock.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velyn {

using segmented::SegmentLocation;

namespace {

// Worked out on the first call and kept, because springMotion and the easing both need the same
// figure.
double thumbSpringSeconds() {
    static const double seconds = springSettleSeconds(TabBarStyle::thumbSpring, TabBarStyle::springTolerance);
    return seconds;
}

// The spring as an easing over its settling time; it lands exactly on 1 at the end.
double thumbSpringEasing(double progress) {
    // The share of the run is turned back into seconds for the spring: with a settling time of 0.4
    // s, a progress of 0.5 samples it at 0.2 s.
    return progress >= 1 ? 1 : springPosition(TabBarStyle::thumbSpring, progress * thumbSpringSeconds());
}

// The duration is rounded up to whole milliseconds, so 0.4321 s becomes 433 ms.
Motion springMotion() {
    return Motion{static_cast<qint64>(std::ceil(thumbSpringSeconds() * 1000)), thumbSpringEasing};
}

// The strip's and the thumb's outline. Drawn with circular corners, which at these radii is within a
// fraction of a pixel of a superellipse's.
QPainterPath roundedOutline(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Both colours are brought to RGB first so that like channels are blended. Alpha is blended too:
// from 0.4 to 1.0, halfway gives 0.7.
QColor lerpColor(const QColor& a, const QColor& b, double t) {
    const auto lerp = [t](float from, float to) { return from + (to - from) * static_cast<float>(t); };
    const QColor from = a.toRgb();
    const QColor to = b.toRgb();
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

} // namespace

// Outside a run the answer is lookTo, which covers both a finished transition and one that was
// never started.
SegmentedControl::TextLook SegmentedControl::SegmentAnimation::lookAt(qint64 now) const {
    if (!lookProgress.isRunningAt(now))
        return lookTo;
    const double t = lookProgress.valueAt(now);
    TextLook look;
    // The size moves evenly with t: from 12 to 16, a t of 0.25 gives 13.
    look.size = lookFrom.size + (lookTo.size - lookFrom.size) * t;
    // Weights step by hundreds; the heavier face takes over halfway.
    look.weight = t < 0.5 ? lookFrom.weight : lookTo.weight;
    look.color = lerpColor(lookFrom.color, lookTo.color, t);
    return look;
}

SegmentedControl::SegmentedControl(QWidget* parent)
    : QWidget(parent)
    , m_thumbColor(currentTheme().card)
    , m_longPress(new UiTimer(this))
    , m_ticker([this](qint64 now) { return isMoving(now); }, [this](qint64 now) { nextFrame(now); }) {
    // The width may grow with the layout, while the height stays at the one sizeHint gives.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_longPress->setSingleShot(true);
    // Holding still long enough turns the press into a drag, so its release is then settled by
    // onEnd instead of onTapUp.
    connect(m_longPress, &UiTimer::timeout, this, [this] {
        if (m_gesture == Gesture::pressed)
            startDrag();
    });
    // A theme change can alter the text scale as well as the colours, so the measurements are
    // dropped before the looks are synced.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        invalidateMetrics();
        syncSegments();
    });
}

SegmentedControl::~SegmentedControl() = default;

// ---- What the owner sets ----------------------------------------------------------------------------------

void SegmentedControl::setOptions(QList<Option> options) {
    m_options = std::move(options);
    // Ids that survive keep their animation state, so their running tweens go on undisturbed.
    // Going from ids 1, 2, 3 to 2, 3, 4 keeps 2 and 3, drops 1, and leaves 4 for syncSegments to
    // create at rest. The selected and highlighted ids are not touched here; a highlighted id
    // without an option simply shows no thumb.
    QHash<int, SegmentAnimation> kept;
    for (const Option& option : std::as_const(m_options)) {
        if (m_segments.contains(option.id))
            kept.insert(option.id, m_segments.value(option.id));
    }
    m_segments = std::move(kept);
    invalidateMetrics();
    syncSegments();
}

// Disabling changes a label's colour but not its size, so the measurements stay valid.
void SegmentedControl::setDisabledIds(QSet<int> ids) {
    m_disabled = std::move(ids);
    syncSegments();
}

// The id is stored even during a thumb drag, because onEnd compares the highlight with it to
// decide whether there is anything to report.
void SegmentedControl::setSelectedId(std::optional<int> id) {
    m_selected = id;
    // The owner's answer arrives after the gesture; while the thumb is held, the finger decides.
    if (!isThumbDragging() && m_highlighted != id)
        moveHighlight(id);
    syncSegments();
}

void SegmentedControl::setOnSelectedId(std::function<void(int)> onSelected) {
    m_onSelected = std::move(onSelected);
}

void SegmentedControl::setThumbColor(const QColor& color) {
    if (color == m_thumbColor)
        return;
    m_thumbColor = color;
    update();
}

void SegmentedControl::setPadding(const QMargins& padding) {
    if (padding == m_padding)
        return;
    m_padding = padding;
    // The cached measurements leave the padding out, but the size hints include it, and this call
    // also tells the layout to ask for them again.
    invalidateMetrics();
    update();
}

// ---- Read-outs --------------------------------------------------------------------------------------------

bool SegmentedControl::isThumbDragging() const {
    // This already holds from the press itself, before the gesture counts as dragging. An unset
    // flag means no gesture and reads as false, and a disabled segment's thumb cannot be held.
    return m_dragBeganOnSelection.value_or(false) && !m_dragBeganOnDisabled;
}

bool SegmentedControl::isAnimating() const {
    return isMoving(animationClockMillis());
}

double SegmentedControl::thumbScale() const {
    return m_thumbScale.valueAt(animationClockMillis());
}

double SegmentedControl::contentScale(int id) const {
    const auto it = m_segments.constFind(id);
    // An id without animation state reads as being at rest, at full scale.
    return it == m_segments.cend() ? 1.0 : it->scale.valueAt(animationClockMillis());
}

double SegmentedControl::contentOpacity(int id) const {
    const auto it = m_segments.constFind(id);
    return it == m_segments.cend() ? 1.0 : it->opacity.valueAt(animationClockMillis());
}

int SegmentedControl::contentWeight(int id) const {
    const auto it = m_segments.constFind(id);
    return it == m_segments.cend() ? 0 : it->lookAt(animationClockMillis()).weight;
}

QRectF SegmentedControl::segmentRectForId(int id) const {
    const int index = indexOf(id);
    return index < 0 ? QRectF() : segmentRectAt(index);
}

// Not const, because thumbFrame moves the slide's stored path along.
std::optional<QRectF> SegmentedControl::thumbRect() {
    const qint64 now = animationClockMillis();
    const std::optional<QRectF> unscaled = thumbFrame(now);
    if (!unscaled)
        return std::nullopt;
    // The index is valid here: thumbFrame returns a rectangle only when the highlighted id has an
    // option.
    const int display = segmented::displayIndex(indexOf(m_highlighted), count(), isRightToLeft());
    return segmented::scaleThumbRect(*unscaled, m_thumbScale.valueAt(now),
                                     segmented::segmentLocation(display, count()));
}

// ---- Layout -----------------------------------------------------------------------------------------------

int SegmentedControl::indexOf(std::optional<int> id) const {
    // An unset id gives -1, the same answer as an id that is not among the options, so callers
    // need a single test. With duplicate ids the first one wins.
    if (!id)
        return -1;
    for (int index = 0; index < count(); ++index) {
        if (m_options.at(index).id == *id)
            return index;
    }
    return -1;
}

bool SegmentedControl::isDisabled(std::optional<int> id) const {
    return id && m_disabled.contains(*id);
}

QFont SegmentedControl::fontFor(const TextLook& look) const {
    QFont font = this->font();
    // The size is scaled, rounded to whole pixels and kept at 1 or more, since QFont does not
    // accept a pixel size of zero or less. For example, 13 at a text scale of 1.25 is 16.25 and
    // becomes 16.
    font.setPixelSize(
        std::max(1, static_cast<int>(std::lround(look.size * ThemeManager::instance().textScale()))));
    font.setWeight(static_cast<QFont::Weight>(look.weight));
    return font;
}

// Measured on first use and cached until invalidateMetrics. The cache is mutable because size
// hints and layout, which are const, ask for it.
const SegmentedControl::Metrics& SegmentedControl::metrics() const {
    if (!m_metrics) {
        // Measured in the highlighted weight, so a segment's size does not change as it gains or loses it.
        Metrics measured;
        for (const Option& option : m_options) {
            TextLook look;
            look.size = option.content.fontSize.value_or(TabBarStyle::fontSize);
            look.weight = TabBarStyle::highlightedWeight;
            const QFontMetricsF fm(fontFor(look));
            measured.widestContent =
                std::max(measured.widestContent, fm.horizontalAdvance(option.content.label));
            measured.height = std::max(measured.height, fm.height());
        }
        // Rounded up so that the cast to int in sizeHint loses nothing: 28.3 becomes 29. With no
        // options the minimum height alone decides.
        measured.height = std::ceil(std::max(measured.height, TabBarStyle::minHeight));
        m_metrics = measured;
    }
    return *m_metrics;
}

// Whatever outdates the measurements may also change the size hints, so the parent layout is told
// in the same step.
void SegmentedControl::invalidateMetrics() {
    m_metrics.reset();
    updateGeometry();
}

QSize SegmentedControl::sizeHint() const {
    const double width = segmented::naturalStripWidth(count(), metrics().widestContent);
    // The width is rounded up, as cutting off a fraction would leave the widest label slightly
    // short of room.
    return QSize(static_cast<int>(std::ceil(width)) + m_padding.left() + m_padding.right(),
                 static_cast<int>(metrics().height) + m_padding.top() + m_padding.bottom());
}

// Segments may be squeezed down to nothing, with their labels elided, so only the padding and
// separators count towards the width. The height does not give way.
QSize SegmentedControl::minimumSizeHint() const {
    return QSize(m_padding.left() + m_padding.right() +
                     static_cast<int>(segmented::totalSeparatorWidth(count())),
                 sizeHint().height());
}

// The strip takes the width it is given and its natural height, centred if the widget is taller.
QRectF SegmentedControl::stripRect() const {
    // With 40 pixels inside the padding and a strip of 28, the strip starts 6 pixels down. If
    // there is less room than the strip needs, the offset stays 0 and the strip runs over at the
    // bottom.
    const QRectF inner = QRectF(rect()).marginsRemoved(m_padding.toMarginsF());
    const double height = metrics().height;
    const double width = count() * currentSegmentWidth() + segmented::totalSeparatorWidth(count());
    return QRectF(inner.left(), inner.top() + std::max(0.0, (inner.height() - height) / 2), width, height);
}

double SegmentedControl::currentSegmentWidth() const {
    const double available = std::max(0, width() - m_padding.left() - m_padding.right());
    // Passing the same value as minimum and maximum makes the segments fill the given width
    // exactly, since the cap outranks the widest content. Padding wider than the widget leaves 0
    // available.
    return segmented::segmentWidth(available, available, count(), metrics().widestContent);
}

QRectF SegmentedControl::segmentRectAt(int index) const {
    const int display = segmented::displayIndex(index, count(), isRightToLeft());
    const QRectF strip = stripRect();
    // The geometry helper lays segments out from 0, so the strip's own corner is added to reach
    // widget coordinates.
    return segmented::segmentRect(display, currentSegmentWidth(), strip.height()).translated(strip.topLeft());
}

std::optional<int> SegmentedControl::idAtX(double x) const {
    // Without options there is no segment to fall back on, and the lookup below would be out of
    // range. Otherwise a position beyond either end still yields the end segment's id.
    if (count() == 0)
        return std::nullopt;
    const int display =
        segmented::closestSegmentIndex(x - stripRect().left(), count(), currentSegmentWidth());
    // Mirroring is its own inverse, so the same function leads back from display position to
    // option index: with three options right to left, position 2 is index 0 and index 0 is
    // position 2.
    return m_options.at(segmented::displayIndex(display, count(), isRightToLeft())).id;
}

// ---- Gestures ---------------------------------------------------------------------------------------------

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    // Presses on the padding around the strip are not the control's.
    if (event->button() != Qt::LeftButton || m_gesture != Gesture::none || count() == 0 ||
        !stripRect().contains(event->position())) {
        // An ignored press is passed on to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    m_gesture = Gesture::pressed;
    m_pressPosition = event->position();
    // The long press and the movement threshold race to start the drag; startDrag stops the timer
    // whichever comes first.
    m_longPress->start(std::chrono::milliseconds(TabBarStyle::longPressMs));
    onDown(event->position());
}

void SegmentedControl::mouseMoveEvent(QMouseEvent* event) {
    if (m_gesture == Gesture::none)
        return;
    if (m_gesture == Gesture::pressed) {
        // Distance is measured in a straight line from the press, so 3 across and 4 down counts as
        // 5. Movement below the threshold changes nothing, which keeps a slightly shaky tap a tap.
        const QPointF moved = event->position() - m_pressPosition;
        if (std::hypot(moved.x(), moved.y()) < TabBarStyle::dragSlop)
            return;
        startDrag();
    }
    // The move that crosses the threshold is also the drag's first update, so none of its distance
    // is lost.
    onUpdate(event->position());
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_gesture == Gesture::none)
        return;
    const Gesture gesture = m_gesture;
    // The gesture is closed before the owner hears of the choice, so anything the callback
    // triggers finds the control idle.
    m_gesture = Gesture::none;
    m_longPress->stop();
    std::optional<int> choice;
    if (gesture == Gesture::dragging) {
        choice = onEnd();
    } else {
        // A press that never moved is a tap; the drag it might have become is called off.
        choice = onTapUp(event->position());
        // This has to follow onTapUp, which still reads the drag flag that onCancel clears.
        onCancel();
    }
    // Nothing may touch the control after this, as the owner's callback may remove it.
    report(choice);
}

void SegmentedControl::hideEvent(QHideEvent* event) {
    // Hiding ends the gesture without reporting a choice.
    if (m_gesture != Gesture::none) {
        m_gesture = Gesture::none;
        m_longPress->stop();
        onCancel();
    }
    QWidget::hideEvent(event);
}

void SegmentedControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) {
        // A new font changes the measured widths, and a new direction changes where segments lie;
        // the sync afterwards asks for the repaint.
        invalidateMetrics();
        syncSegments();
    }
    QWidget::changeEvent(event);
}

void SegmentedControl::startDrag() {
    m_gesture = Gesture::dragging;
    m_longPress->stop();
}

void SegmentedControl::onDown(QPointF position) {
    const std::optional<int> id = idAtX(position.x());
    // The comparison is with the highlight rather than the owner's selection, since the
    // highlighted segment is where the thumb is. Both flags are written before the early return
    // because the later gesture steps read them.
    m_dragBeganOnSelection = id == m_highlighted;
    m_dragBeganOnDisabled = isDisabled(id);
    if (m_dragBeganOnDisabled)
        return;
    setPressed(id);
    if (isThumbDragging())
        playThumbScale(false);
    syncSegments();
}

void SegmentedControl::onUpdate(QPointF position) {
    if (m_dragBeganOnDisabled)
        return;
    const std::optional<int> id = idAtX(position.x());
    // Over a disabled segment everything stays as it was, so a held thumb waits at the last
    // enabled one and jumps across. With the middle of three disabled, it goes straight from the
    // first to the third.
    if (isDisabled(id))
        return;
    if (isThumbDragging()) {
        // The pressed id travels with the highlight, so the content above the held thumb is the
        // one that shrinks.
        setPressed(id);
        moveHighlight(id);
    } else {
        // Straying too far clears the press, and a release there chooses nothing. Moving back in
        // range sets it again.
        setPressed(segmented::hasDraggedTooFar(size(), position) ? std::nullopt : id);
    }
    syncSegments();
}

std::optional<int> SegmentedControl::onEnd() {
    std::optional<int> choice;
    if (isThumbDragging()) {
        playThumbScale(true);
        // Only a net change is reported: with 2 selected, dragging to 3 reports 3, while dragging
        // to 3 and back to 2 reports nothing.
        if (m_highlighted != m_selected)
            choice = m_highlighted;
    } else if (m_pressed) {
        const int pressed = *m_pressed;
        // A drag that began on another segment moves the thumb on release, without waiting for the
        // owner's answer.
        moveHighlight(pressed);
        if (pressed != m_selected)
            choice = pressed;
    }
    m_pressed.reset();
    // Clearing this ends the thumb drag, and it must come before the sync so that the shrunken
    // content is sent back to full size.
    m_dragBeganOnSelection.reset();
    syncSegments();
    return choice;
}

std::optional<int> SegmentedControl::onTapUp(QPointF position) {
    // A tap on the segment already under the thumb chooses nothing; the onCancel that follows lets
    // the thumb grow back.
    if (isThumbDragging())
        return std::nullopt;
    const std::optional<int> id = idAtX(position.x());
    m_pressed.reset();
    syncSegments();
    // The highlight is left alone here, so after a tap the thumb slides only once the owner passes
    // the new selection back.
    if (id && id != m_selected && !isDisabled(id))
        return id;
    return std::nullopt;
}

void SegmentedControl::onCancel() {
    // Tested before the flag is cleared below, otherwise the thumb would stay shrunk.
    if (isThumbDragging())
        playThumbScale(true);
    m_pressed.reset();
    m_dragBeganOnSelection.reset();
    syncSegments();
}

void SegmentedControl::chooseFromAccessibility(int id) {
    // This route bypasses the gesture state, so unknown and disabled ids have to be turned away
    // here.
    if (indexOf(id) >= 0 && !isDisabled(id))
        report(id);
}

void SegmentedControl::report(std::optional<int> choice) {
    if (choice && m_onSelected) {
        // The owner may answer at once, or even remove the control; the callback is the last thing done.
        const std::function<void(int)> onSelected = m_onSelected;
        // Called through the local copy, which stays alive even if the callback replaces
        // m_onSelected or destroys the control.
        onSelected(*choice);
    }
}

void SegmentedControl::setPressed(std::optional<int> id) {
    m_pressed = id;
}

void SegmentedControl::moveHighlight(std::optional<int> id) {
    // Repeated drag updates within one segment end here, so they do not restart a slide that is
    // under way.
    if (id == m_highlighted)
        return;
    const bool wasShown = m_highlighted.has_value();
    m_highlighted = id;
    // A thumb that appears or goes has nowhere to slide from or to.
    if (!id || !wasShown) {
        m_slide.forget();
        return;
    }
    // The clock starts again from 0 while the slide keeps its last drawn rectangle, so a
    // redirected thumb carries on from where it is. Callers sync the segments afterwards, which
    // asks for the repaint.
    m_thumbClock = Tween::start(0, 1, springMotion(), animationClockMillis());
    m_slide.restart();
    m_ticker.wake();
}

void SegmentedControl::playThumbScale(bool expanding) {
    const qint64 now = animationClockMillis();
    const double target = expanding ? 1.0 : TabBarStyle::pressedScale;
    // Starting from the current value avoids a jump when the direction reverses: a thumb let go at
    // 0.97 grows from 0.97.
    m_thumbScale = Tween::start(m_thumbScale.valueAt(now), target, springMotion(), now);
    m_ticker.wake();
}

// ---- Animation --------------------------------------------------------------------------------------------

SegmentedControl::TextLook SegmentedControl::targetLook(const Option& option) const {
    TextLook look;
    look.size = option.content.fontSize.value_or(TabBarStyle::fontSize);
    look.weight = option.id == m_highlighted ? TabBarStyle::highlightedWeight : TabBarStyle::normalWeight;
    // The disabled colour outranks the option's own colour, which in turn outranks the theme's.
    look.color = isDisabled(option.id) ? QColor::fromRgba(TabBarStyle::disabledText)
                                       : option.content.color.value_or(currentTheme().text);
    return look;
}

// Brings every segment's content in line with the control's state, starting the moves that a changed flag
// calls for, then asks for a repaint.
void SegmentedControl::syncSegments() {
    // One timestamp serves the whole pass, so moves started together stay in step.
    const qint64 now = animationClockMillis();
    const bool thumbDragging = isThumbDragging();
    for (const Option& option : std::as_const(m_options)) {
        const bool pressed = option.id == m_pressed;
        const bool highlighted = option.id == m_highlighted;
        const bool enabled = !isDisabled(option.id);
        // A pressed segment either dims or shrinks, never both: dimming needs it to be away from
        // the thumb, shrinking needs it on a held thumb.
        const bool dims = pressed && !highlighted && enabled;
        const bool shrinks = pressed && highlighted && thumbDragging && enabled;
        const TextLook look = targetLook(option);

        auto it = m_segments.find(option.id);
        if (it == m_segments.end()) {
            // A segment seen for the first time takes its final values at once, so new options
            // appear without animating in.
            SegmentAnimation created;
            created.dims = dims;
            created.shrinks = shrinks;
            created.scale = Tween(shrinks ? TabBarStyle::pressedScale : 1.0);
            created.opacity = Tween(dims ? TabBarStyle::dimmedOpacity : 1.0);
            created.lookFrom = created.lookTo = look;
            m_segments.insert(option.id, created);
            continue;
        }
        SegmentAnimation& segment = *it;
        // A tween starts only when its flag flips. This method runs on each drag update, and
        // restarting every time would keep the move from finishing.
        if (segment.shrinks != shrinks) {
            segment.shrinks = shrinks;
            segment.scale = Tween::start(segment.scale.valueAt(now),
                                         shrinks ? TabBarStyle::pressedScale : 1.0, springMotion(), now);
        }
        if (segment.dims != dims) {
            segment.dims = dims;
            segment.opacity =
                Tween::start(segment.opacity.valueAt(now), dims ? TabBarStyle::dimmedOpacity : 1.0,
                             Motion{TabBarStyle::opacityMs, easing::ease}, now);
        }
        if (segment.lookTo != look) {
            // The look shown now must be captured before lookTo and lookProgress are overwritten,
            // because lookAt works from both. A change midway then blends on from what is on
            // screen.
            segment.lookFrom = segment.lookAt(now);
            segment.lookTo = look;
            segment.lookProgress = Tween::start(0, 1, Motion{TabBarStyle::textStyleMs, easing::ease}, now);
        }
    }
    if (isMoving(now))
        m_ticker.wake();
    // Some changes, such as a new label, start no tween and still need drawing, so the repaint
    // does not depend on movement.
    update();
}

// The ticker's test for carrying on: a tween left out of it could stop short of its end value.
bool SegmentedControl::isMoving(qint64 now) const {
    if (m_thumbClock.isRunningAt(now) || m_thumbScale.isRunningAt(now))
        return true;
    return std::any_of(m_segments.cbegin(), m_segments.cend(), [now](const SegmentAnimation& segment) {
        return segment.scale.isRunningAt(now) || segment.opacity.isRunningAt(now) ||
               segment.lookProgress.isRunningAt(now);
    });
}

void SegmentedControl::nextFrame(qint64 now) {
    // The slide's path is settled frame by frame, so it follows the clock even while nothing is painted.
    thumbFrame(now);
    update();
}

std::optional<QRectF> SegmentedControl::thumbFrame(qint64 now) {
    const int index = indexOf(m_highlighted);
    // Forgetting the slide here makes the next thumb appear in place instead of sliding in from an
    // old position.
    if (index < 0) {
        m_slide.forget();
        return std::nullopt;
    }
    const QRectF strip = stripRect();
    // The target is recomputed from the present layout on each call, which is how a resize during
    // a slide is picked up. The thumb is widened on both sides, but not in height.
    const QRectF target =
        segmentRectAt(index).adjusted(-TabBarStyle::thumbInflation, 0, TabBarStyle::thumbInflation, 0);
    return m_slide.frame(target, m_thumbClock.isRunningAt(now), m_thumbClock.valueAt(now), strip);
}

// ---- Painting ---------------------------------------------------------------------------------------------

void SegmentedControl::paintEvent(QPaintEvent*) {
    const qint64 now = animationClockMillis();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The clip holds the widened thumb and its shadow inside the strip's rounded ends.
    painter.setClipPath(roundedOutline(stripRect(), TabBarStyle::stripRadius));

    // The thumb is painted before the segments so that the labels lie on top of it.
    if (const std::optional<QRectF> thumb = thumbRect())
        paintThumb(painter, *thumb);
    for (int index = 0; index < count(); ++index)
        paintSegment(painter, m_options.at(index), index, now);
}

void SegmentedControl::paintThumb(QPainter& painter, const QRectF& rect) const {
    // The shadow is a larger filled outline beneath the thumb. Its radius grows by the same
    // spread, which keeps the two corners concentric.
    const double spread = TabBarStyle::thumbShadowSpread;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(TabBarStyle::thumbShadow));
    painter.drawPath(
        roundedOutline(rect.adjusted(-spread, -spread, spread, spread), TabBarStyle::thumbRadius + spread));
    painter.setBrush(m_thumbColor);
    painter.drawPath(roundedOutline(rect, TabBarStyle::thumbRadius));
}

void SegmentedControl::paintSegment(QPainter& painter, const Option& option, int index, qint64 now) const {
    const SegmentAnimation animation = m_segments.value(option.id);
    const QRectF rect = segmentRectAt(index);
    const int display = segmented::displayIndex(index, count(), isRightToLeft());
    // Content scales about its centre, except that end segments hold their outer edge, as the
    // thumb does. At 0.9, a segment spanning 0 to 100 shrinks to 0 to 90 if leftmost, and to 5 to
    // 95 if in between.
    QPointF pivot = rect.center();
    switch (segmented::segmentLocation(display, count())) {
    case SegmentLocation::leftmost:
        pivot.setX(rect.left());
        break;
    case SegmentLocation::rightmost:
        pivot.setX(rect.right());
        break;
    case SegmentLocation::inbetween:
        break;
    }
    const TextLook look = animation.lookAt(now);
    const double scale = animation.scale.valueAt(now);

    painter.save();
    painter.setOpacity(animation.opacity.valueAt(now));
    // The pair of translations around the scale keeps the pivot fixed; scaling alone would pull
    // the content towards the widget's origin.
    painter.translate(pivot);
    painter.scale(scale, scale);
    painter.translate(-pivot);
    painter.setFont(fontFor(look));
    painter.setPen(look.color);
    const QFontMetricsF fm(painter.font());
    // Elision uses the font as it is in this frame, so the cut follows the animated size and
    // weight.
    const QString text = fm.elidedText(option.content.label, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
    // Restoring drops the opacity and transform, which would otherwise carry over into the next
    // segment.
    painter.restore();
}

} // namespace velyn

#include "moc_segmented_control.cpp"

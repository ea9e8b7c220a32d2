#pragma once

#include "widgets/motion/curves.h"

#include <QColor>
#include <QEasingCurve>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace velyn::motion {

class AnimationController;

// Qt Widgets cannot scale, turn or fade a live widget tree; transitions therefore animate still pictures
// (`QWidget::grab`) of what leaves and what arrives, and show the live widgets again when they end.
//
// `SnapshotTransition` is that primitive: an overlay over a host widget that paints an outgoing and an
// incoming picture for one run of a transition, then removes itself. The caller
//   1. takes the outgoing picture while the old content is still there,
//   2. puts the new content in place and keeps it from showing (see `Concealment`), unless the transition
//      covers it with an opaque fill,
//   3. starts the transition and shows the live content again on `finished`.
// Navigation (page push and pop), dialogs, sheets and the switching boxes of this folder use it.
//
//     // A page push in the narrow layout: the stack already shows the new page, covered by the fill.
//     SnapshotLayer leaving = SnapshotLayer::of(oldPage, stack);
//     stack->setCurrentWidget(newPage);
//     auto* transition = new SnapshotTransition(
//         stack, std::move(leaving), SnapshotLayer::live(newPage),
//         {looks::sharedAxisHorizontal(Direction::forward), 300ms, curves::fastOutSlowIn.easing(), surface});
//     connect(transition, &SnapshotTransition::finished, stack, [..] { .. });
//     transition->start();
//
// With motion off, or painting paused, `start` ends the transition at once (and `finished` is emitted from
// inside it). The overlay is a child of the host: it ends with it, and so does its clock.

// How one picture is drawn at one moment of a transition.
struct LayerLook {
    qreal opacity = 1.0;
    qreal scale = 1.0;     // about the picture's centre
    qreal turns = 0.0;     // about the picture's centre, in full turns, clockwise
    QPointF shift;         // in pixels
    QPointF relativeShift; // in fractions of the picture's own size

    bool operator==(const LayerLook&) const = default;
};

// How both pictures are drawn at one progress value (0..1, after the transition's curve).
struct TransitionLook {
    LayerLook outgoing;
    LayerLook incoming;
    bool incomingOnTop = true;
};

using Look = std::function<TransitionLook(qreal progress)>;

enum class Direction { forward, back };

// Draws `pixmap`, whose resting top-left corner is `position`, as `look` says.
void paintLayerLook(QPainter& painter, const QPixmap& pixmap, QPointF position, const LayerLook& look);

// The transitions other parts of the toolkit share.
namespace looks {
// The horizontal shared-axis transition: the pages move sideways by 30 pixels in the direction of travel
// while the old one fades out in the first 30 % and the new one fades in over the rest.
Look sharedAxisHorizontal(Direction direction);
// A plain fade of the page on top, the other one held still: forward fades the new page in over the old,
// back fades the old page out over the new.
Look fade(Direction direction);
// The fade-through transition: the old content fades out in the first 35 %, then the new content fades in
// while it grows from 92 % of its size.
Look fadeThrough();
} // namespace looks

// A picture and where it sits in the host.
class SnapshotLayer {
public:
    SnapshotLayer() = default;
    // A picture of `widget` as it looks now, at its place in `host` (a widget inside the host, or the host).
    static SnapshotLayer of(QWidget* widget, QWidget* host);
    // A ready picture at `position` in the host.
    static SnapshotLayer of(QPixmap pixmap, QPoint position = {});
    // A picture of `widget` taken when it is first painted, once the host's layout has placed it; it may
    // be hidden (it is rendered all the same).
    static SnapshotLayer live(QWidget* widget);

    bool isEmpty() const { return m_pixmap.isNull() && !m_widget; }
    // The picture and its place; a live layer takes its picture on the first call.
    const QPixmap& pixmap(QWidget* host);
    QPoint position() const { return m_position; }

private:
    QPixmap m_pixmap;
    QPoint m_position;
    QPointer<QWidget> m_widget;
};

class SnapshotTransition final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        Look look;
        std::chrono::milliseconds duration{300};
        // From time to the progress value that the look receives.
        QEasingCurve curve{QEasingCurve::Linear};
        // Painted under both pictures; an opaque fill hides whatever the host shows meanwhile.
        QColor fill = Qt::transparent;
    };

    // Covers `host` (and follows its size) until the run ends; nothing moves before `start`.
    SnapshotTransition(QWidget* host, SnapshotLayer outgoing, SnapshotLayer incoming, Options options);
    ~SnapshotTransition() override;

    void start();
    // Puts the run at its end now.
    void finish();
    // Swaps the incoming picture without restarting (the content changed in place while arriving).
    void replaceIncoming(SnapshotLayer incoming);

    // The progress value after the curve, and the look it gives.
    qreal progress() const;
    TransitionLook currentLook() const;

signals:
    // The run ended; the overlay removes itself right after.
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintLayer(QPainter& painter, SnapshotLayer& layer, const LayerLook& look);
    void onCompleted();

    QPointer<QWidget> m_host;
    SnapshotLayer m_outgoing;
    SnapshotLayer m_incoming;
    Options m_options;
    AnimationController* m_clock = nullptr;
    bool m_done = false;
};

// Keeps a widget from showing while a transition paints its picture: it is hidden, but keeps its place in
// its layout, and it is shown again when the concealment ends (unless it has gone by then).
class Concealment {
public:
    explicit Concealment(QWidget* widget);
    ~Concealment() { end(); }
    Concealment(const Concealment&) = delete;
    Concealment& operator=(const Concealment&) = delete;

    QWidget* widget() const { return m_widget; }
    // Shows the widget now (unless it had been hidden on purpose before).
    void end();
    // Lets the widget go without showing it (it is on its way out).
    void release() { m_widget = nullptr; }

private:
    QPointer<QWidget> m_widget;
    bool m_retainedBefore = false;
    bool m_hiddenBefore = false;
};

} // namespace velyn::motion

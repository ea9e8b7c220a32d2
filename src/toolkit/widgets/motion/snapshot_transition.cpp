/*
 * Runs a transition between two still pictures on an overlay laid over a host widget, and hides
 * the live widget meanwhile. A look function turns a progress value into placement, scale, turn
 * and opacity for both pictures; an animation clock drives repaints, and each paint asks the look
 * afresh. The clock is created by the first start, and its completion hides the overlay, announces
 * the end and schedules its deletion. Separately, a concealment hides a widget without giving up
 * its layout space and later restores what it changed.
 */
#include "widgets/motion/snapshot_transition.h"

#include "widgets/motion/animation_controller.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace velyn::motion {

// ---- Looks ------------------------------------------------------------------------------------------------

namespace looks {

// Going back flips the sign, so both pictures travel the other way. Forward at t = 0.3, the old
// picture sits 9 pixels to the left with opacity 0 and the new one 21 pixels to the right, about
// to appear: the two are not visible together.
Look sharedAxisHorizontal(Direction direction) {
    constexpr qreal travel = 30.0;
    constexpr qreal crossover = 0.3;
    const qreal sign = direction == Direction::forward ? 1.0 : -1.0;
    return [sign](qreal t) {
        TransitionLook look;
        look.outgoing.shift = QPointF(-sign * travel * t, 0.0);
        look.outgoing.opacity = 1.0 - interval(0.0, crossover, t);
        look.incoming.shift = QPointF(sign * travel * (1.0 - t), 0.0);
        look.incoming.opacity = interval(crossover, 1.0, t);
        return look;
    };
}

Look fade(Direction direction) {
    return [direction](qreal t) {
        TransitionLook look;
        if (direction == Direction::forward) {
            look.incoming.opacity = t;
        } else {
            // The incoming picture keeps its default opacity of 1 and must lie underneath, or it
            // would cover the fading page from the first frame.
            look.outgoing.opacity = 1.0 - t;
            look.incomingOnTop = false;
        }
        return look;
    };
}

Look fadeThrough() {
    constexpr qreal crossover = 0.35;
    constexpr qreal incomingStartScale = 0.92;
    return [](qreal t) {
        TransitionLook look;
        look.outgoing.opacity = 1.0 - interval(0.0, crossover, t);
        // Opacity and scale share this eased value, so the content reaches full opacity and full
        // size at the same moment.
        const qreal in = curves::fastOutSlowIn.at(interval(crossover, 1.0, t));
        look.incoming.opacity = in;
        look.incoming.scale = lerp(incomingStartScale, 1.0, in);
        return look;
    };
}

} // namespace looks

// ---- Layers -----------------------------------------------------------------------------------------------

SnapshotLayer SnapshotLayer::of(QWidget* widget, QWidget* host) {
    SnapshotLayer layer;
    if (!widget)
        return layer;
    layer.m_pixmap = widget->grab();
    layer.m_position = widget == host ? QPoint() : widget->mapTo(host, QPoint());
    return layer;
}

SnapshotLayer SnapshotLayer::of(QPixmap pixmap, QPoint position) {
    SnapshotLayer layer;
    layer.m_pixmap = std::move(pixmap);
    layer.m_position = position;
    return layer;
}

SnapshotLayer SnapshotLayer::live(QWidget* widget) {
    SnapshotLayer layer;
    layer.m_widget = widget;
    return layer;
}

const QPixmap& SnapshotLayer::pixmap(QWidget* host) {
    // Only a live layer has a widget. Its position is read on each call, but the picture is taken
    // again only when there is none or the widget's size differs; a change of content at the same
    // size keeps the old picture.
    if (m_widget && host) {
        // The layout may still move or resize the arriving content while it is drawn.
        m_position = m_widget == host ? QPoint() : m_widget->mapTo(host, QPoint());
        if (m_pixmap.isNull() || m_pixmap.deviceIndependentSize() != QSizeF(m_widget->size()))
            m_pixmap = m_widget->grab();
    }
    return m_pixmap;
}

// ---- Transition -------------------------------------------------------------------------------------------

SnapshotTransition::SnapshotTransition(QWidget* host, SnapshotLayer outgoing, SnapshotLayer incoming,
                                       Options options)
    : QWidget(host)
    , m_host(host)
    , m_outgoing(std::move(outgoing))
    , m_incoming(std::move(incoming))
    , m_options(std::move(options)) {
    Q_ASSERT(host);
    Q_ASSERT(m_options.look);
    // Stays hidden until `start`, so the host's live content remains visible up to then.
    hide();
    setGeometry(host->rect());
    host->installEventFilter(this);
}

SnapshotTransition::~SnapshotTransition() = default;

void SnapshotTransition::start() {
    // The clock doubles as the mark of a started run, which makes a second call harmless to the
    // progress.
    if (m_clock)
        return;
    m_clock = new AnimationController(m_options.duration, this);
    connect(m_clock, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_clock, &AnimationController::completed, this, &SnapshotTransition::onCompleted);
    raise();
    show();
    m_clock->forward();
}

void SnapshotTransition::finish() {
    // Ending a run that was not started starts it first, so that the completion connection exists
    // and `finished` is still emitted.
    if (!m_clock)
        start();
    m_clock->finish();
}

void SnapshotTransition::replaceIncoming(SnapshotLayer incoming) {
    m_incoming = std::move(incoming);
    update();
}

qreal SnapshotTransition::progress() const {
    return m_options.curve.valueForProgress(m_clock ? m_clock->value() : 0.0);
}

TransitionLook SnapshotTransition::currentLook() const {
    return m_options.look(progress());
}

void SnapshotTransition::onCompleted() {
    if (m_done)
        return;
    // Set before the signal, so a further completion of the clock cannot emit `finished` twice.
    m_done = true;
    hide();
    emit finished();
    // Deferred because this runs inside a signal of the clock, which is a child of the overlay.
    deleteLater();
}

void SnapshotTransition::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_options.fill.alpha() > 0)
        painter.fillRect(rect(), m_options.fill);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const TransitionLook look = currentLook();
    if (look.incomingOnTop) {
        paintLayer(painter, m_outgoing, look.outgoing);
        paintLayer(painter, m_incoming, look.incoming);
    } else {
        paintLayer(painter, m_incoming, look.incoming);
        paintLayer(painter, m_outgoing, look.outgoing);
    }
}

void SnapshotTransition::paintLayer(QPainter& painter, SnapshotLayer& layer, const LayerLook& look) {
    if (layer.isEmpty() || look.opacity <= 0.0)
        return;
    // A live layer takes its picture and its place when asked for the picture: that comes first.
    const QPixmap& pixmap = layer.pixmap(m_host);
    paintLayerLook(painter, pixmap, layer.position(), look);
}

void paintLayerLook(QPainter& painter, const QPixmap& pixmap, QPointF position, const LayerLook& look) {
    if (pixmap.isNull() || look.opacity <= 0.0)
        return;
    const QSizeF size = pixmap.deviceIndependentSize();
    // The centre is the pivot for scale and turn. A 200 by 100 picture at (10, 20) with a shift of
    // (-9, 0) has its centre at (101, 70); a relative shift of 0.5 in x would move it another 100
    // pixels.
    const QPointF centre =
        QRectF(position, size).center() + look.shift +
        QPointF(look.relativeShift.x() * size.width(), look.relativeShift.y() * size.height());
    painter.save();
    // Looks driven by an overshooting curve can pass 1, so the opacity is capped here; scale and
    // turns are left to overshoot.
    painter.setOpacity(std::min(look.opacity, 1.0));
    painter.translate(centre);
    painter.rotate(look.turns * 360.0);
    painter.scale(look.scale, look.scale);
    // The origin is now the picture's centre, hence the offset by half its size.
    painter.drawPixmap(QPointF(-size.width() / 2.0, -size.height() / 2.0), pixmap);
    painter.restore();
}

bool SnapshotTransition::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_host && event->type() == QEvent::Resize)
        setGeometry(m_host->rect());
    return QWidget::eventFilter(watched, event);
}

// ---- Concealment ------------------------------------------------------------------------------------------

Concealment::Concealment(QWidget* widget)
    : m_widget(widget) {
    if (!widget)
        return;
    QSizePolicy policy = widget->sizePolicy();
    m_retainedBefore = policy.retainSizeWhenHidden();
    // Qt also reports a child as hidden before it is first shown. Only an explicit hide counts
    // here, so a fresh widget is still shown at the end.
    m_hiddenBefore = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
    // Must be in force before the hide, or the layout would close the gap and move the neighbours.
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    widget->hide();
}

void Concealment::end() {
    if (!m_widget)
        return;
    QSizePolicy policy = m_widget->sizePolicy();
    policy.setRetainSizeWhenHidden(m_retainedBefore);
    m_widget->setSizePolicy(policy);
    if (!m_hiddenBefore)
        m_widget->show();
    // Makes a second call do nothing, such as the destructor's after an explicit end.
    m_widget = nullptr;
}

} // namespace velyn::motion

#include "moc_snapshot_transition.cpp"

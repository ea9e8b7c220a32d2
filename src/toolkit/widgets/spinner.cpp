/*
 * Draws an arc that turns while work goes on, by running a one-shot animation again each time it
 * completes. Each change of the animation's value repaints the owner widget, whose paint code
 * reads the value back and hands it to the arc painter. An event filter on the owner ties the turn
 * to its visibility.
 */
#include "widgets/spinner.h"

#include "widgets/motion/animation_controller.h"

#include <QEvent>
#include <QPainter>

namespace velyn {

void paintSpinnerArc(QPainter& painter, const QRectF& box, const QColor& color, qreal stroke, qreal turn,
                     SpinnerLook look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the ring is inset by half the stroke: a 24 wide box with a
    // stroke of 4 gets a ring from 2 to 22.
    const QRectF ring = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The 90 * 16
    // moves the start to twelve and the minus makes it run clockwise: a turn of 0.25 gives -1440 +
    // 1440 = 0, three o'clock.
    const int start = -qRound(turn * 360.0 * 16.0) + 90 * 16;
    if (look == SpinnerLook::tracked) {
        QColor track = color;
        track.setAlphaF(0.18f);
        painter.setPen(QPen(track, stroke));
        painter.drawEllipse(ring);
    }
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring, start, (look == SpinnerLook::tracked ? -100 : -270) * 16);
    painter.restore();
}

// ---- SpinnerTurn -----------------------------------------------------------------------------------------

SpinnerTurn::SpinnerTurn(QWidget* owner, std::chrono::milliseconds period)
    : QObject(owner)
    , m_owner(owner)
    , m_turn(new motion::AnimationController(period, this)) {
    connect(m_turn, &motion::AnimationController::valueChanged, owner, qOverload<>(&QWidget::update));
    connect(m_turn, &motion::AnimationController::completed, this, &SpinnerTurn::spin);
    owner->installEventFilter(this);
}

void SpinnerTurn::setActive(bool active) {
    if (m_active == active)
        return;
    // Set before the call below, because spin() returns at once while the flag is false.
    m_active = active;
    if (active)
        spin();
    else
        m_turn->setValue(0);
}

bool SpinnerTurn::isTurning() const {
    return m_turn->isAnimating();
}

qreal SpinnerTurn::value() const {
    return m_turn->value();
}

void SpinnerTurn::spin() {
    // Restarting from `completed` with motion off would complete again at once, without end: the arc
    // then stands still.
    if (!m_active || !m_owner->isVisible() || !motion::shouldAnimate())
        return;
    m_turn->setValue(0);
    m_turn->forward();
}

bool SpinnerTurn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_owner) {
        if (event->type() == QEvent::Show && m_active && !m_turn->isAnimating())
            spin();
        else if (event->type() == QEvent::Hide)
            m_turn->setValue(0);
    }
    // False passes the event on, so the owner still handles its own show and hide.
    return false;
}

// ---- Spinner ---------------------------------------------------------------------------------------------

Spinner::Spinner(int size, QColor color, qreal stroke, SpinnerLook look, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_stroke(stroke)
    , m_look(look)
    , m_turn(new SpinnerTurn(this)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The widget is not visible yet, so this only sets the flag; the first Show event starts the
    // turn.
    m_turn->setActive(true);
}

void Spinner::setColor(QColor color) {
    m_color = color;
    update();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSpinnerArc(painter, QRectF(rect()), m_color, m_stroke, m_turn->value(), m_look);
}

} // namespace velyn

#include "moc_spinner.cpp"

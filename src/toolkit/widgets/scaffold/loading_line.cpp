/*
 * Runs a looping sweep for as long as the line is loading and visible. Showing the widget starts
 * the first sweep, and each completion of the clock starts the next through the same method, which
 * refuses once loading has ended, the line is hidden or motion is off. Every tick of the clock
 * only asks for a repaint, and painting derives the segment from the clock's value.
 */
#include "widgets/scaffold/loading_line.h"

#include "theme/component_style.h"
#include "theme/theme_manager.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/scaffold/scaffold_style.h"

#include <QPainter>

namespace velyn {

namespace {

// Where the segment's two ends are during one sweep: the head runs ahead early and the tail catches up
// late, so the segment grows, travels and shrinks.
struct Segment {
    qreal start;
    qreal end;
};

// The head moves during t 0 to 0.75 and the tail during 0.25 to 1. At t = 0 both are at 0 and at t
// = 1 both are at 1, so the segment is empty at each end and the restart shows no jump.
Segment segmentAt(qreal t) {
    const qreal head = motion::curves::fastOutSlowIn.at(motion::interval(0.0, 0.75, t));
    const qreal tail = motion::curves::fastOutSlowIn.at(motion::interval(0.25, 1.0, t));
    return {tail, head};
}

} // namespace

LoadingLine::LoadingLine(QWidget* parent)
    : QWidget(parent)
    , m_clock(new motion::AnimationController(ScaffoldStyle::loadingCycle, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(componentStyle().progressBar.thickness);
    connect(m_clock, &motion::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_clock, &motion::AnimationController::completed, this, &LoadingLine::sweep);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
    // Hidden explicitly, so that showing the parent does not bring the line up before loading
    // starts.
    QWidget::setVisible(false);
}

QSize LoadingLine::sizeHint() const {
    return {0, componentStyle().progressBar.thickness};
}

void LoadingLine::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    // Set before the visibility changes: showing can run showEvent at once, and its sweep would
    // refuse while the flag is still false.
    m_loading = loading;
    setVisible(loading);
}

bool LoadingLine::isSweeping() const {
    return m_clock->isAnimating();
}

void LoadingLine::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_clock->setValue(0);
    sweep();
}

void LoadingLine::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_clock->setValue(0);
}

void LoadingLine::sweep() {
    // Restarting from `completed` with motion off would complete again at once, without end.
    if (!m_loading || !isVisible() || !motion::shouldAnimate())
        return;
    m_clock->setValue(0);
    m_clock->forward();
}

void LoadingLine::paintEvent(QPaintEvent*) {
    const QColor primary = currentTheme().scheme.primary;
    QPainter painter(this);
    QColor track = primary;
    track.setAlpha(ScaffoldStyle::loadingTrackAlpha);
    painter.fillRect(rect(), track);
    // At rest with motion allowed, only the faint track is drawn; with motion off the full line
    // stands for loading.
    if (!m_clock->isAnimating()) {
        if (!motion::shouldAnimate())
            painter.fillRect(rect(), primary);
        return;
    }
    const Segment segment = segmentAt(m_clock->value());
    const qreal w = width();
    painter.fillRect(QRectF(segment.start * w, 0, (segment.end - segment.start) * w, height()), primary);
}

} // namespace velyn

#include "moc_loading_line.cpp"

/*
 * Grows a page out of a tapped widget and shrinks it back by animating two pictures, one of the
 * widget and one of the page, inside a single clipped rectangle. OpenContainer pushes an
 * OpenContainerLayer on the nearest OverlayHost and waits in a coroutine for its result; the host
 * then calls open(), and closing comes through runClosing(). Both start the clock, whose value
 * drives the rectangle and the opacities and whose end reaches onCompleted(). The live page is
 * hidden during the run, and that hidden state is what paintEvent() and coversBelow() go by.
 */
#include "widgets/open_container/open_container.h"

#include "common/detached.h"
#include "theme/theme_manager.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/motion/snapshot_transition.h"
#include "widgets/navigator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace velyn {

namespace {

// The fade kind: the closed face stays opaque inside the container; the page is invisible for the first fifth
// of the run, fades in over the second and stays for the rest.
FlippableTweenSequence closedOpacitySequence() {
    return FlippableTweenSequence({{1.0, 1.0, 1.0}});
}

FlippableTweenSequence openOpacitySequence() {
    // Opening at t = 0.3 is halfway through the second step (0.2 to 0.4), so the page is at 0.5.
    // Flipped, the weights become 0.6, 0.2, 0.2: closing fades the page out between 0.8 and 0.6.
    return FlippableTweenSequence({{0.0, 0.0, 0.2}, {0.0, 1.0, 0.2}, {1.0, 1.0, 0.6}});
}

bool isRunning(const std::optional<OpenContainerLayer::Status>& status) {
    // An unset status compares unequal to both, so the first opening never counts as interrupted.
    return status == OpenContainerLayer::Status::forward || status == OpenContainerLayer::Status::reverse;
}

QRectF lerpBounds(const QRectF& from, const QRectF& to, qreal t) {
    return {motion::lerp(from.x(), to.x(), t), motion::lerp(from.y(), to.y(), t),
            motion::lerp(from.width(), to.width(), t), motion::lerp(from.height(), to.height(), t)};
}

} // namespace

// ---- OpenContainer ----------------------------------------------------------------------------------------

OpenContainer::OpenContainer(QWidget* closedFace, Options options, QWidget* parent)
    : QWidget(parent)
    , m_face(closedFace)
    , m_options(std::move(options)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(closedFace);
}

OpenContainer::~OpenContainer() = default;

void OpenContainer::open() {
    if (m_layer || !m_options.openFaceBuilder)
        return;
    OverlayHost* host = OverlayHost::of(this);
    if (!host)
        return;
    runDetached(showPage(*host), QStringLiteral("open container"));
}

QCoro::Task<void> OpenContainer::showPage(OverlayHost& host) {
    // The watch is taken before the wait and checked straight after it, ahead of any member
    // access, because this container can be destroyed while its page is up.
    const LifetimeWatch alive = m_lifetime.watch();
    auto* layer = new OpenContainerLayer(*this, m_options.openFaceBuilder(), m_options.transitionDuration);
    m_layer = layer;
    host.push(layer);
    QCoro::Task<std::optional<std::any>> closed = layer->result();
    const std::optional<std::any> result = co_await std::move(closed);
    alive.check();
    // Cleared before the callback, so onResult can call open() again without meeting the guard on
    // m_layer.
    m_layer = nullptr;
    if (m_options.onResult)
        m_options.onResult(result);
}

void OpenContainer::mouseReleaseEvent(QMouseEvent* event) {
    if (m_options.tapToOpen && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        open();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- OpenContainerLayer -----------------------------------------------------------------------------------

OpenContainerLayer::OpenContainerLayer(OpenContainer& source, QWidget* page,
                                       std::chrono::milliseconds duration)
    : OverlayLayer(Kind::page)
    , m_source(&source)
    , m_page(page)
    , m_clock(new motion::AnimationController(duration, this))
    , m_closedOpacity(closedOpacitySequence())
    , m_openOpacity(openOpacitySequence()) {
    setAttribute(Qt::WA_NoSystemBackground);
    page->setParent(this);
    connect(m_clock, &motion::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_clock, &motion::AnimationController::completed, this, &OpenContainerLayer::onCompleted);
}

// The face comes back with the placeholder's end, also when the layer goes before it could close.
OpenContainerLayer::~OpenContainerLayer() = default;

qreal OpenContainerLayer::value() const {
    return m_clock->value();
}

bool OpenContainerLayer::isTransitioning() const {
    return m_page->isHidden();
}

void OpenContainerLayer::relayout() {
    m_page->setGeometry(rect());
}

void OpenContainerLayer::setStatus(Status status) {
    if (m_current == status)
        return;
    // m_last moves only on a real change: forward then reverse leaves both running (interrupted),
    // while forward, completed, reverse leaves completed behind.
    m_last = m_current;
    m_current = status;
    if (status == Status::dismissed)
        m_placeholder.reset();
}

bool OpenContainerLayer::transitionWasInterrupted() const {
    return isRunning(m_last) && isRunning(m_current);
}

void OpenContainerLayer::measure() {
    // A face that has left the screen keeps the rectangle it had.
    OpenContainer* source = m_source;
    if (!source || !source->isVisible() || source->window() != window())
        return;
    m_begin = QRectF(mapFromGlobal(source->mapToGlobal(QPoint(0, 0))), QSizeF(source->size()));
    if (QWidget* face = source->closedFace())
        m_closedFace = face->grab();
}

void OpenContainerLayer::open() {
    measure();
    if (m_source)
        m_placeholder = std::make_unique<motion::Concealment>(m_source->closedFace());
    // The picture must come before hide(), and hide() is what turns paintEvent() from a plain fill
    // to the moving container. push() has already sized the page through relayout(), so the
    // picture has the full layout.
    m_openFace = m_page->grab();
    m_page->hide();
    setStatus(Status::forward);
    m_clock->forward();
}

void OpenContainerLayer::runClosing(std::function<void()> done) {
    m_closed = std::move(done);
    // When an opening is cut short the page is already hidden, and the picture taken in open()
    // serves again.
    if (!m_page->isHidden()) {
        m_openFace = m_page->grab();
        m_page->hide();
    }
    // The screen behind lays out one frame first (its list may have scrolled meanwhile).
    QTimer::singleShot(0, this, [this] {
        measure();
        update();
    });
    setStatus(Status::reverse);
    m_clock->reverse();
}

void OpenContainerLayer::onCompleted() {
    if (m_clock->value() >= 1.0) {
        setStatus(Status::completed);
        // show() comes first because updateCovered() asks coversBelow(), which is true only once
        // the page is not hidden.
        m_page->show();
        // What the page now covers goes from the keyboard and the accessibility tree until it starts to go.
        if (host() && !isClosing())
            host()->updateCovered();
        m_page->setFocus(Qt::OtherFocusReason);
        update();
        return;
    }
    setStatus(Status::dismissed);
    if (std::function<void()> closed = std::exchange(m_closed, nullptr))
        closed();
}

qreal OpenContainerLayer::curvedValue() const {
    const qreal t = m_clock->value();
    const motion::CubicCurve& curve = motion::curves::fastOutSlowIn;
    // A full close starts at t = 1 and mirrors the curve in time, so it too leaves fast and
    // settles slowly. An interrupted one stays on the opening curve, where the same t gives the
    // same rectangle, so nothing jumps at the turn.
    if (m_current == Status::reverse && !transitionWasInterrupted())
        return 1.0 - curve.at(1.0 - t);
    return curve.at(t);
}

const FlippableTweenSequence& OpenContainerLayer::sequence(const FlippableTweenSequence& built) const {
    if (m_current == Status::reverse && !transitionWasInterrupted())
        return built.flipped();
    return built;
}

QRectF OpenContainerLayer::containerRect() const {
    return lerpBounds(m_begin, QRectF(rect()), curvedValue());
}

qreal OpenContainerLayer::openOpacity() const {
    return sequence(m_openOpacity).at(m_clock->value());
}

void OpenContainerLayer::paintEvent(QPaintEvent*) {
    // The container keeps the surface colour from start to end; only its size and contents change.
    const QColor surface = currentTheme().scheme.surface;
    QPainter painter(this);
    if (!isTransitioning()) {
        painter.fillRect(rect(), surface);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = containerRect();
    QPainterPath clip;
    clip.addRect(box);
    painter.setClipPath(clip);
    painter.fillRect(box, surface);

    const qreal t = m_clock->value();
    if (!m_closedFace.isNull() && m_begin.width() > 0) {
        // The face is scaled by width alone: a 200 by 100 face in a box 400 wide is drawn 400 by
        // 200, and the clip cuts what exceeds the box.
        const qreal scale = box.width() / m_begin.width();
        painter.setOpacity(sequence(m_closedOpacity).at(t));
        painter.drawPixmap(QRectF(box.topLeft(), m_begin.size() * scale), m_closedFace,
                           QRectF(QPointF(), m_closedFace.deviceIndependentSize()));
    }
    if (!m_openFace.isNull()) {
        painter.setOpacity(sequence(m_openOpacity).at(t));
        // Drawn at its own size, never scaled; the clip reveals more of it as the box grows.
        painter.drawPixmap(box.topLeft(), m_openFace);
    }
}

void OpenContainerLayer::handleBack() {
    requestLeave(*this, m_page);
}

} // namespace velyn

#include "moc_open_container.cpp"

/*
 * Pushes pages as layers over an overlay host and takes them away again, with a route transition
 * painted from snapshots in both directions. While a transition painter exists the live page is
 * hidden and the layer paints the pictures; one progress controller runs forward for opening and
 * in reverse for closing. Back requests pass through the page's pop scope, whose answer may arrive
 * later, and the pushing coroutine resumes with the layer's result.
 */
#include "widgets/navigator.h"

#include "common/detached.h"
#include "widgets/ui_clock.h"

#include <QPainter>
#include <QVBoxLayout>

#include <stdexcept>

namespace velyn {

namespace {
constexpr std::chrono::milliseconds kSharedAxisDuration{300};
constexpr std::chrono::milliseconds kFadeDuration{200};
} // namespace

// ---- CommonPopScope ---------------------------------------------------------------------------------------

CommonPopScope::CommonPopScope(QWidget* page, std::function<QCoro::Task<bool>()> onBack, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
    , m_onBack(std::move(onBack)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

// ---- PageLayer --------------------------------------------------------------------------------------------

PageLayer::PageLayer(QWidget* page, RouteTransitionKind kind)
    : OverlayLayer(Kind::page)
    , m_page(page)
    , m_kind(kind) {
    page->setParent(this);
    setAutoFillBackground(false);
    connect(&m_progress, &motion::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_progress, &motion::AnimationController::completed, this, [this] {
        // Completion is reported for the reverse run too; there the page must stay hidden, so only
        // the end at 1 brings it back.
        if (m_progress.value() >= 1)
            endTransition();
    });
}

void PageLayer::relayout() {
    m_page->setGeometry(rect());
}

void PageLayer::startTransition() {
    if (!motion::enabled() || !host())
        return;
    // Both pictures are taken before the page is hidden. With motion off or no host there is no
    // painter, and the live page simply stays in view.
    m_painter = std::make_unique<RouteTransitionPainter>(m_kind, host()->captureBelow(this), m_page->grab());
    m_page->hide();
}

void PageLayer::endTransition() {
    // The painter goes and the page shows before the host is asked to update: `coversBelow`
    // answers true only when both have happened.
    m_painter.reset();
    m_page->show();
    update();
    if (host() && !isClosing())
        host()->updateCovered();
    // The page's controls show only now; the layer held the focus meanwhile.
    if (hasFocus() && !isClosing())
        focusFirstControl();
}

void PageLayer::open() {
    startTransition();
    m_progress.setValue(0);
    m_progress.forward(BaseNavigator::durationOf(m_kind));
}

void PageLayer::runClosing(std::function<void()> done) {
    startTransition();
    // The handler has to disconnect itself, but the connection exists only after `connect`
    // returns. The shared holder is captured first and filled afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&m_progress, &motion::AnimationController::completed, this, [this, connection, done] {
        // A completion away from 0 is not the end of closing.
        if (m_progress.value() > 0)
            return;
        QObject::disconnect(*connection);
        done();
    });
    m_progress.reverse(BaseNavigator::durationOf(m_kind));
}

void PageLayer::paintEvent(QPaintEvent*) {
    if (!m_painter)
        return;
    QPainter painter(this);
    m_painter->paint(painter, rect(), m_progress.value());
}

void PageLayer::handleBack() {
    requestLeave(*this, m_page);
}

namespace {

// The layer is held weakly because it may be gone by the time the answer comes, or already be
// closing for another reason. The scope is used only to start the question, before the wait.
QCoro::Task<void> leaveIfTheScopeAgrees(QPointer<OverlayLayer> layer, CommonPopScope& scope) {
    const bool leave = co_await scope.onBack();
    if (layer && leave && !layer->isClosing())
        layer->dismiss();
}

} // namespace

void requestLeave(OverlayLayer& layer, QWidget* page) {
    auto* scope = qobject_cast<CommonPopScope*>(page);
    // The page may be the scope itself or contain one at any depth, as `findChild` searches
    // recursively.
    if (!scope && page)
        scope = page->findChild<CommonPopScope*>();
    if (!scope) {
        layer.dismiss();
        return;
    }
    runDetached(leaveIfTheScopeAgrees(&layer, *scope), QStringLiteral("back"));
}

// ---- BaseNavigator ----------------------------------------------------------------------------------------

RouteTransitionKind BaseNavigator::transitionFor(const OverlayHost& host) {
    return host.isMobile() ? RouteTransitionKind::sharedAxis : RouteTransitionKind::fade;
}

std::chrono::milliseconds BaseNavigator::durationOf(RouteTransitionKind kind) {
    return kind == RouteTransitionKind::sharedAxis ? kSharedAxisDuration : kFadeDuration;
}

// As this is a coroutine, the exception for a missing host reaches the caller when it awaits the
// task, not at the call. `context` is read only before the wait, so it need not outlive the push.
QCoro::Task<std::optional<std::any>> BaseNavigator::pushAny(QWidget& context, QWidget* page) {
    OverlayHost* host = OverlayHost::of(&context);
    if (!host)
        throw std::logic_error("no overlay over this view");
    auto* layer = new PageLayer(page, transitionFor(*host));
    host->push(layer);
    QCoro::Task<std::optional<std::any>> result = layer->result();
    co_return co_await std::move(result);
}

} // namespace velyn

#include "moc_navigator.cpp"

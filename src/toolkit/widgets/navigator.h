#pragma once

#include "widgets/motion/animation_controller.h"
#include "widgets/overlay_host.h"
#include "widgets/route_transition.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace velyn {

// Wraps a page whose back request needs an answer first (unsaved edits, a selection to clear): on a back
// request `onBack` runs, and the page closes only when it answers true and the page is still shown.
class CommonPopScope final : public QWidget {
    Q_OBJECT
public:
    CommonPopScope(QWidget* page, std::function<QCoro::Task<bool>()> onBack, QWidget* parent = nullptr);

    QWidget* page() const { return m_page; }
    QCoro::Task<bool> onBack() const { return m_onBack(); }

private:
    QWidget* m_page;
    std::function<QCoro::Task<bool>()> m_onBack;
};

// A pushed page: opaque, full size, not closed by a tap. It comes in with the route's transition, drawn
// from snapshots, and shows the live page once there.
class PageLayer final : public OverlayLayer {
    Q_OBJECT
public:
    PageLayer(QWidget* page, RouteTransitionKind kind);

    QWidget* page() const { return m_page; }
    RouteTransitionKind transitionKind() const { return m_kind; }
    bool isTransitioning() const { return m_painter != nullptr; }
    bool coversBelow() const override { return !m_painter && !m_page->isHidden(); }

    // A back request: asks the page's CommonPopScope first, when it has one.
    void handleBack() override;

protected:
    void open() override;
    void runClosing(std::function<void()> done) override;
    void relayout() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startTransition();
    void endTransition();

    QWidget* m_page;
    RouteTransitionKind m_kind;
    motion::AnimationController m_progress;
    std::unique_ptr<RouteTransitionPainter> m_painter;
};

// Page navigation over the root view.
// A back request on a layer that shows `page`: the page's `CommonPopScope`, when it has one, decides whether
// the layer goes; without one it goes at once.
void requestLeave(OverlayLayer& layer, QWidget* page);

class BaseNavigator {
public:
    // The transition for the layout: a horizontal slide in the narrow layout, a fade otherwise.
    static RouteTransitionKind transitionFor(const OverlayHost& host);
    static std::chrono::milliseconds durationOf(RouteTransitionKind kind);

    // Pushes `page` over the host that holds `context` and yields what the page is popped with.
    static QCoro::Task<std::optional<std::any>> pushAny(QWidget& context, QWidget* page);
    template <typename T> static QCoro::Task<std::optional<T>> push(QWidget& context, QWidget* page) {
        return resultAs<T>(pushAny(context, page));
    }

    // Closes the page (or dialog, or sheet) that holds `context`, with a value.
    static void pop(const QWidget& context, std::optional<std::any> value = std::nullopt) {
        closeWith(&context, std::move(value));
    }
};

} // namespace velyn

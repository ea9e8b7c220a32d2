#pragma once

#include "common/lifetime.h"
#include "widgets/open_container/tween_sequence.h"
#include "widgets/overlay_host.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velyn {

namespace motion {
class AnimationController;
class Concealment;
} // namespace motion

class CommonPopScope;
class OpenContainerLayer;

// Opens a page by growing it out of the element that was tapped (the closed face): a container expands from
// the face's rectangle to the whole navigator area while the page (the open face) fades in inside it;
// closing runs the same motion backwards into wherever the face is by then. The face keeps its place, empty,
// while the page is up. The page closes itself like any pushed page (BaseNavigator::pop) with its result.
class OpenContainer final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Builds the page, once per opening.
        std::function<QWidget*()> openFaceBuilder;
        // Gets the page's result (none when it was left by a back request) once it has closed.
        std::function<void(std::optional<std::any>)> onResult;
        bool tapToOpen = true;
        std::chrono::milliseconds transitionDuration{300};
    };

    OpenContainer(QWidget* closedFace, Options options, QWidget* parent = nullptr);
    ~OpenContainer() override;

    QWidget* closedFace() const { return m_face; }
    // Opens over the nearest navigator; nothing while the page is already up.
    void open();
    // The page's layer while it is up.
    OpenContainerLayer* layer() const { return m_layer; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<void> showPage(OverlayHost& host);

    QWidget* m_face;
    Options m_options;
    QPointer<OpenContainerLayer> m_layer;
    OwnerLifetime m_lifetime; // last: ends first
};

// The route of an OpenContainer: draws the container while it moves and holds the live page once open.
class OpenContainerLayer final : public OverlayLayer {
    Q_OBJECT
public:
    enum class Status { dismissed, forward, reverse, completed };

    OpenContainerLayer(OpenContainer& source, QWidget* page, std::chrono::milliseconds duration);
    ~OpenContainerLayer() override;

    QWidget* page() const { return m_page; }
    // The animation's linear value: 0 closed, 1 open.
    qreal value() const;
    bool isTransitioning() const;
    // The container's rectangle now, in the layer's coordinates.
    QRectF containerRect() const;
    // Where the container starts (and ends when closing): the face's rectangle at the last measurement.
    QRectF beginRect() const { return m_begin; }
    qreal openOpacity() const;
    // Closing reversed an opening that was still running: the motion then runs back along its own path.
    bool transitionWasInterrupted() const;
    // Open, the page covers the whole view as a pushed page does: what lies under it is hidden for real.
    bool coversBelow() const override { return !m_page->isHidden(); }

    void handleBack() override;

protected:
    void open() override;
    void runClosing(std::function<void()> done) override;
    void relayout() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setStatus(Status status);
    void onCompleted();
    void measure();
    qreal curvedValue() const;
    const FlippableTweenSequence& sequence(const FlippableTweenSequence& built) const;

    QPointer<OpenContainer> m_source;
    QWidget* m_page;
    motion::AnimationController* m_clock;
    std::optional<Status> m_last;
    std::optional<Status> m_current;
    std::function<void()> m_closed;
    QRectF m_begin;
    QPixmap m_closedFace;
    QPixmap m_openFace;
    std::unique_ptr<motion::Concealment> m_placeholder;
    const FlippableTweenSequence m_closedOpacity;
    const FlippableTweenSequence m_openOpacity;
};

} // namespace velyn

#pragma once

#include "common/completer.h"
#include "common/lifetime.h"
#include "common/notifier.h"
#include "enum/enums.h"
#include "widgets/ui_clock.h"

#include <QColor>
#include <QCoroTask>
#include <QPixmap>
#include <QPointer>
#include "widgets/accessibility/accessible_element.h"

#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velyn {

class DashboardActions;

namespace motion {
class AnimationController;
}

// The phase the connect button shows.
enum class ConnectPhase { idle, connecting, testing, connected, failed };
// The scripted stage after a tap that starts the proxy: 0.7 s connecting, then 0.8 s testing.
enum class ConnectStage { none, connecting, testing };

// What the phase is derived from.
struct PhaseInputs {
    bool started = false;
    CoreStatus coreStatus = CoreStatus::disconnected;
    bool ipKnown = false;
    bool detecting = false;
    bool failure = false; // the failure flag, shown only while started
    ConnectStage stage = ConnectStage::none;
    bool latch = false; // an IP has been seen since the proxy was started
    bool startFailed = false; // the proxy could not start or lost its core for good: shown while stopped too
};

struct PhaseResult {
    ConnectPhase phase = ConnectPhase::idle;
    bool latch = false; // the connected latch after the derivation
};

// The first rule that matches: the failure shown (the failure flag while started, or a failed start);
// the scripted stage; the core connecting; stopped;
// detecting; an IP known (latches); latched while the core stays connected; otherwise testing.
PhaseResult derivePhase(const PhaseInputs& inputs);
// The share of the progress ring for a phase.
qreal progressTarget(ConnectPhase phase);
// The short label under the icon for a language code ("zh", "ja", "ru", others English); the connected
// phase takes the catalogue's text.
QString labelForPhase(ConnectPhase phase, const QString& languageCode);
// The phase colour (idle differs by theme).
QColor phaseColor(ConnectPhase phase, bool dark);

// The ripples' clock in steps: the rings are painted at a step's time and repainted only when the step
// changes, 20 times a second (a ring then grows by about two thirds of a pixel a frame).
inline constexpr int kRippleSteps = 64;
inline constexpr qreal kRippleStroke = 1.5;
// One ring of the ripples at ripple time `time` (0 to 1) around a face of `faceRadius`: it grows to 1.7
// times the face and fades out over the first 70 % of its time, and is not seen for the rest.
struct RippleRing {
    qreal radius = 0;
    qreal opacity = 0;
    bool visible() const { return opacity > 0; }
};
RippleRing rippleRing(qreal time, qreal faceRadius);
// The square a ring of `radius` around `centre` paints in, its stroke and smoothing included: what a
// step of the ripples repaints.
QRect ringBounds(QPointF centre, qreal radius);

// The round button that floats over the dashboard and starts and stops the proxy: before a start it lets
// quick connect choose the node (waiting at most 12 s); it shows the connection's progress on a ring;
// once the core has connected it checks that a public IP is seen through the proxy and, when none is,
// shows the failure and offers to disconnect. 88 × 88 px; while the backdrop it makes for its parent
// (`makeBackdrop`) shows, that backdrop paints the ripples, halo and shadow and the face too: it lies over
// the button and takes no taps.
class ConnectionButton final : public QWidget, public AccessibleElement {
    Q_OBJECT
public:
    static constexpr int kSize = 88;
    static constexpr std::chrono::milliseconds kPickWait{12000};
    static constexpr std::chrono::milliseconds kFirstCheck{8000};
    static constexpr std::chrono::milliseconds kRecheck{4000};
    static constexpr int kMaxRechecks = 6;
    static constexpr std::chrono::milliseconds kStageConnecting{700};
    static constexpr std::chrono::milliseconds kStageTesting{800};

    explicit ConnectionButton(std::shared_ptr<DashboardActions> actions, QWidget* parent = nullptr);
    ~ConnectionButton() override;

    // The widget that paints the ripples, halo and shadow around the face, and the face; the caller places
    // it (`backdropSize()`, centred on the button) over the button in the same parent.
    QWidget* makeBackdrop(QWidget* parent);
    static int backdropSize();

    ConnectPhase phase() const { return m_phase; }
    ConnectStage stage() const { return m_stage; }
    QString label() const { return m_label; }
    bool failureFlag() const { return m_failure; }
    bool connectedLatch() const { return m_latch; }
    int attemptCount() const { return m_attempts; }
    bool isCheckArmed() const { return m_checkTimer.isActive(); }
    // The ring's filled share now, and where it is going.
    qreal progress() const;
    qreal progressTarget() const { return m_lastTarget; }
    qreal pressScale() const;
    // The ripple clock, 0 to 1, and the time of its step that the rings show.
    qreal rippleValue() const;
    qreal rippleShown() const;
    QColor currentColor() const;

    // `_handleTap`.
    void handleTap();

    QSize sizeHint() const override { return {kSize, kSize}; }

    // A button named by its label, busy while connecting or testing, with the ring's progress as its value.
    AccessibleFacts accessibleFacts() const override;
    bool hasAccessiblePress() const override { return true; }
    void accessiblePress() override { handleTap(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    class Backdrop;
    class RingPictures;

    void rebuild();
    void setFailure(bool failure);
    void beginStaging();
    void cancelStaging();
    void onCoreStatus(CoreStatus previous, CoreStatus next);
    void checkConnectivity();
    void runRipples();
    void updateBackdrop();
    // A new step of the ripple clock: only the bands the rings leave and enter are repainted.
    void stepRipples();
    bool atRest() const;
    bool backdropPaintsFace() const;
    // The face as the button shows it, at (0, 0) of `painter`: by the button, or by its backdrop.
    void paintButton(QPainter& painter);
    void paintFace(QPainter& painter) const;
    QCoro::Task<void> start();
    QCoro::Task<void> showConnectionFailedDialog();

    std::shared_ptr<DashboardActions> m_actions;
    motion::AnimationController* m_rippleController;
    motion::AnimationController* m_progressController;
    motion::AnimationController* m_pressController;
    motion::AnimationController* m_colorController;
    motion::AnimationController* m_labelController;
    UiTimer m_checkTimer;
    UiTimer m_stageTimer;
    UiTimer m_pickTimer;
    // The pick being waited for; completed by the pick, its time limit or this button's end.
    std::optional<Completer<void>> m_pickWait;
    int m_attempts = 0;
    bool m_failure = false;
    bool m_failureClearQueued = false;
    qreal m_lastTarget = 0;
    qreal m_progressFrom = 0;
    bool m_latch = false;
    ConnectStage m_stage = ConnectStage::none;
    ConnectPhase m_phase = ConnectPhase::idle;
    bool m_pressing = false;
    QColor m_colorFrom;
    QColor m_colorTo;
    QString m_label;
    QString m_previousLabel;
    QPointer<QWidget> m_backdrop;
    int m_rippleStep = 0; // the step the rings show
    // What the face at rest shows; compared at every paint, so no text is formatted for it.
    struct FaceLook {
        bool dark = false;
        QRgb color = 0;
        qreal progress = 0;
        ConnectPhase phase = ConnectPhase::idle;
        qreal dpr = 0;
        QString label;
        bool operator==(const FaceLook&) const = default;
    };
    // The face as it rests, kept while nothing of it moves; `m_faceLook` says what it shows.
    QPixmap m_face;
    FaceLook m_faceLook;
    std::unique_ptr<RingPictures> m_rings;
    std::vector<Subscription> m_subscriptions;
    OwnerLifetime m_lifetime; // last: ends first
};

} // namespace velyn

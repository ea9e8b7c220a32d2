#include "dashboard/connection_button.h"

#include "common/detached.h"
#include "common/locale.h"
#include "dashboard/connection_issue_dialog.h"
#include "dashboard/dashboard_actions.h"
#include "dashboard/dashboard_style.h"
#include "l10n/app_localizations.h"
#include "l10n/message_locale.h"
#include "l10n/message_registry.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/network_detection.h"
#include "theme/color_ext.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/beneath_picture.h"
#include "widgets/common_dialog.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/motion/render.h"
#include "widgets/overlay_host.h"
#include "widgets/state_layer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <limits>

namespace velyn {

using namespace std::chrono_literals;

// ---- Rules ------------------------------------------------------------------------------------------------

PhaseResult derivePhase(const PhaseInputs& in) {
    PhaseResult result{ConnectPhase::testing, in.latch};
    const bool failureShown = (in.failure && in.started) || in.startFailed;
    if (failureShown) {
        result.phase = ConnectPhase::failed;
    } else if (in.stage == ConnectStage::connecting) {
        result.phase = ConnectPhase::connecting;
    } else if (in.stage == ConnectStage::testing) {
        if (!in.detecting && in.ipKnown)
            result.latch = true;
        result.phase = ConnectPhase::testing;
    } else if (in.coreStatus == CoreStatus::connecting) {
        result.phase = ConnectPhase::connecting;
    } else if (!in.started) {
        result.phase = ConnectPhase::idle;
    } else if (in.detecting) {
        result.phase = ConnectPhase::testing;
    } else if (in.ipKnown) {
        result.latch = true;
        result.phase = ConnectPhase::connected;
    } else if (in.latch && in.coreStatus == CoreStatus::connected) {
        result.phase = ConnectPhase::connected;
    }
    return result;
}

qreal progressTarget(ConnectPhase phase) {
    switch (phase) {
    case ConnectPhase::idle:
        return 0;
    case ConnectPhase::connecting:
        return 0.3;
    case ConnectPhase::testing:
    case ConnectPhase::failed:
        return 0.7;
    case ConnectPhase::connected:
        return 1.0;
    }
    return 0;
}

QString labelForPhase(ConnectPhase phase, const QString& languageCode) {
    if (phase == ConnectPhase::connected)
        return appLocalizations().connected();
    struct Labels {
        const char16_t* zh;
        const char16_t* ja;
        const char16_t* ru;
        const char16_t* other;
    };
    Labels labels{};
    switch (phase) {
    case ConnectPhase::idle:
        labels = {u"未连接", u"未接続", u"Не подкл.", u"Off"};
        break;
    case ConnectPhase::connecting:
        labels = {u"正在连接", u"接続中", u"Подключение", u"Connecting"};
        break;
    case ConnectPhase::testing:
        labels = {u"测试连接", u"テスト中", u"Проверка", u"Testing"};
        break;
    case ConnectPhase::failed:
        labels = {u"连接异常", u"接続エラー", u"Ошибка", u"Error"};
        break;
    case ConnectPhase::connected:
        break;
    }
    const char16_t* text = labels.other;
    if (languageCode == QLatin1String("zh"))
        text = labels.zh;
    else if (languageCode == QLatin1String("ja"))
        text = labels.ja;
    else if (languageCode == QLatin1String("ru"))
        text = labels.ru;
    return QString::fromUtf16(text);
}

QColor phaseColor(ConnectPhase phase, bool dark) {
    switch (phase) {
    case ConnectPhase::idle:
        return QColor::fromRgba(dark ? 0xFF8A94A6 : 0xFF34404F);
    case ConnectPhase::connecting:
    case ConnectPhase::testing:
    case ConnectPhase::connected:
        return QColor::fromRgba(dashboard::kActiveBlue);
    case ConnectPhase::failed:
        return QColor::fromRgba(dashboard::kWarningAmber);
    }
    return {};
}

RippleRing rippleRing(qreal time, qreal faceRadius) {
    const qreal x = std::min(time, 0.7) / 0.7;
    return {faceRadius * (1 + 0.7 * x), (1 - x) * 0.5};
}

QRect ringBounds(QPointF centre, qreal radius) {
    // Half the stroke and a pixel of smoothing around the circle.
    const qreal reach = radius + kRippleStroke / 2 + 1;
    return QRect(QPoint(int(std::floor(centre.x() - reach)), int(std::floor(centre.y() - reach))),
                 QPoint(int(std::ceil(centre.x() + reach)), int(std::ceil(centre.y() + reach))));
}

namespace {

// The ring's curve: ease-out-cubic as the design states it.
constexpr motion::CubicCurve kRingCurve{"ringEaseOutCubic", {0.33, 1.0}, {0.68, 1.0}};
constexpr qreal kRingStroke = 3.5;
constexpr qreal kHalo = 6;
constexpr qreal kRippleGrowth = 0.7;
constexpr qreal kRippleEdgeFade = 12; // the distance over which a ripple fades before the view's edge
constexpr qreal kShadowBlur = 14;
constexpr qreal kFaceRadius = ConnectionButton::kSize / 2.0;

qreal stepTime(int step) {
    return qreal(step % kRippleSteps) / kRippleSteps;
}

// The two rings at a step of the ripple clock: half a turn apart.
std::array<RippleRing, 2> ringsAt(int step) {
    return {rippleRing(stepTime(step), kFaceRadius),
            rippleRing(stepTime(step + kRippleSteps / 2), kFaceRadius)};
}

void paintRing(QPainter& painter, QPointF centre, const RippleRing& ring, const QColor& color) {
    QColor stroke = color;
    stroke.setAlphaF(float(ring.opacity));
    painter.setPen(QPen(stroke, kRippleStroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, ring.radius, ring.radius);
}

// A transparent picture of `box` (logical pixels) at `dpr`, painted by `paint` in the box's coordinates
// of its parent: drawn back at the box's corner, it shows what painting there directly would.
template <typename Paint> QPixmap pictureOf(const QRect& box, qreal dpr, Paint paint) {
    QPixmap picture(box.size() * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-box.topLeft());
    paint(painter);
    return picture;
}

QString currentLanguageCode() {
    return canonicalLanguageCode(
        l10n::languagePartOf(l10n::MessageRegistry::instance().currentLanguageName()));
}

bool rippling(ConnectPhase phase) {
    return phase == ConnectPhase::connecting || phase == ConnectPhase::testing ||
           phase == ConnectPhase::connected;
}

QColor mixed(const QColor& from, const QColor& to, qreal t) {
    return QColor::fromRgbF(
        float(motion::lerp(from.redF(), to.redF(), t)), float(motion::lerp(from.greenF(), to.greenF(), t)),
        float(motion::lerp(from.blueF(), to.blueF(), t)), float(motion::lerp(from.alphaF(), to.alphaF(), t)));
}

QColor faceFill(bool dark) {
    return QColor::fromRgba(dark ? 0xFF1A1F29 : 0xFFFFFFFF);
}

// The power symbol: an open circle with a bar through its gap, on the stroke icons' 24-unit grid.
void drawPower(QPainter& painter, const QRectF& box, const QColor& color) {
    const qreal unit = box.width() / 24;
    painter.setPen(QPen(color, 2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(box.left() + 4 * unit, box.top() + 4.5 * unit, 16 * unit, 16 * unit);
    painter.drawArc(circle, 55 * 16, -290 * 16);
    painter.drawLine(QPointF(box.center().x(), box.top() + 2 * unit),
                     QPointF(box.center().x(), box.top() + 11 * unit));
}

// The warning symbol: a triangle with an exclamation mark.
void drawWarning(QPainter& painter, const QRectF& box, const QColor& color) {
    const qreal unit = box.width() / 24;
    const auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * unit, box.top() + y * unit); };
    painter.setPen(QPen(color, 2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath triangle;
    triangle.moveTo(at(12, 3));
    triangle.lineTo(at(22, 20.5));
    triangle.lineTo(at(2, 20.5));
    triangle.closeSubpath();
    painter.drawPath(triangle);
    painter.drawLine(at(12, 9.5), at(12, 14));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(at(12, 17.3), 1.2 * unit, 1.2 * unit);
}

// Waits for the pick and then completes `done`, whatever the pick's outcome.
QCoro::Task<void> completeWhenDone(QCoro::Task<std::optional<QString>> pick, Completer<void> done) {
    try {
        co_await std::move(pick);
    } catch (...) {
        rethrowIfOwnerGone();
    }
    done.complete();
}

} // namespace

// ---- Backdrop ---------------------------------------------------------------------------------------------

// The rings of every step in one colour, each a picture of the square it covers, made when first shown:
// a ripple frame is then a few copies of pictures, not strokes to smooth again.
class ConnectionButton::RingPictures {
public:
    void paint(QPainter& painter, QPointF centre, int step, const QColor& color) {
        const RippleRing ring = rippleRing(stepTime(step), kFaceRadius);
        if (!ring.visible())
            return;
        const qreal dpr = painter.device()->devicePixelRatioF();
        if (color.rgba() != m_color || dpr != m_dpr || m_centre != centre) {
            clear();
            m_color = color.rgba();
            m_dpr = dpr;
            m_centre = centre;
        }
        QPixmap& picture = m_steps[size_t(step % kRippleSteps)];
        const QRect box = ringBounds(centre, ring.radius);
        if (picture.isNull())
            picture = pictureOf(box, dpr, [&](QPainter& p) { paintRing(p, centre, ring, color); });
        painter.drawPixmap(box.topLeft(), picture);
    }

    void clear() {
        for (QPixmap& picture : m_steps)
            picture = QPixmap();
    }

private:
    std::array<QPixmap, kRippleSteps> m_steps;
    QRgb m_color = 0;
    qreal m_dpr = 0;
    QPointF m_centre;
};

// Ripples, halo and shadow around the face, and the face itself; it lies over the button and lets every
// tap through to it. While the face rests, the shadow and halo are one kept picture. It paints opaquely,
// over a picture of the cards beneath it: a ripple frame repaints the backdrop alone, not every card and
// box under it nor the button and its entrance box, which lie under it and are not painted while it shows.
class ConnectionButton::Backdrop final : public QWidget {
public:
    Backdrop(ConnectionButton& button, QWidget* parent)
        : QWidget(parent)
        , m_button(&button)
        , m_beneath(new BeneathPicture(*this)) {
        setObjectName(QStringLiteral("connectionButtonBackdrop"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(backdropSize(), backdropSize());
    }

    // Takes the picture of what lies beneath again: a change wholly under the backdrop paints nothing
    // that would tell it.
    void refreshBeneath() { m_beneath->refresh(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_beneath->paint(painter);
        if (!m_button || !m_button->isVisible())
            return;
        painter.save();
        paintOver(painter);
        painter.restore();
        // The face last, where the button lies under the backdrop.
        painter.translate(m_button->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0)));
        m_button->paintButton(painter);
    }

private:
    void paintOver(QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = currentTheme().isDark();
        const QPointF centre = QRectF(rect()).center();
        const ConnectPhase phase = m_button->phase();
        const bool halo = rippling(phase);

        if (halo) {
            const QColor color = m_button->currentColor();
            // A colour on its way to another changes every frame: not worth a picture.
            const bool settled = !m_button->m_colorController->isAnimating();
            const qreal room = roomToEdges();
            for (const int step : {m_button->m_rippleStep, m_button->m_rippleStep + kRippleSteps / 2}) {
                const RippleRing ring = rippleRing(stepTime(step), kFaceRadius);
                // A ripple fades out before the edge of the view it lies in instead of being cut off there.
                const qreal fade = std::clamp((room - ring.radius - 1) / kRippleEdgeFade, 0.0, 1.0);
                if (!ring.visible() || fade <= 0)
                    continue;
                painter.setOpacity(fade);
                if (settled)
                    m_button->m_rings->paint(painter, centre, step, color);
                else
                    paintRing(painter, centre, ring, color);
            }
            painter.setOpacity(1.0);
        }

        const qreal scale = m_button->pressScale();
        if (scale != 1.0) {
            paintLayer(painter, centre, scale, dark, halo);
            return;
        }
        const LayerLook look{dark, halo, devicePixelRatioF()};
        if (!(look == m_layerLook) || m_layer.isNull()) {
            m_layerLook = look;
            m_layer = pictureOf(rect(), look.dpr, [&](QPainter& p) { paintLayer(p, centre, 1.0, dark, halo); });
        }
        painter.drawPixmap(0, 0, m_layer);
    }

    // The face's drop shadow, a few soft rings fading out below it, and the halo of the active phases.
    static void paintLayer(QPainter& painter, QPointF centre, qreal scale, bool dark, bool halo) {
        const qreal radius = kFaceRadius;
        painter.setPen(Qt::NoPen);
        const QPointF shadowCentre = centre + QPointF(0, 4 * scale);
        for (int i = 6; i >= 1; --i) {
            const qreal grow = kShadowBlur * i / 6.0;
            painter.setBrush(QColor(0, 0, 0, dark ? 14 : 9));
            painter.drawEllipse(shadowCentre, radius * scale + grow / 2, radius * scale + grow / 2);
        }
        if (halo) {
            const QColor haloColor = dark ? withAlphaF(QColor::fromRgba(dashboard::kActiveBlue), 0.18)
                                          : QColor::fromRgba(0xFFE8F1FF);
            painter.setBrush(haloColor);
            const qreal haloRadius = (radius + kHalo) * scale;
            painter.drawEllipse(centre, haloRadius, haloRadius);
        }
    }

private:
    // From the centre to the nearest edge of the view the backdrop lies in (no limit without one).
    qreal roomToEdges() const {
        const QWidget* view = parentWidget();
        if (!view)
            return std::numeric_limits<qreal>::max();
        const QPointF centre = mapToParent(QRectF(rect()).center());
        return std::min({centre.x(), centre.y(), view->width() - centre.x(), view->height() - centre.y()});
    }

    QPointer<ConnectionButton> m_button;
    BeneathPicture* m_beneath;
    // What the kept shadow and halo show.
    struct LayerLook {
        bool dark = false;
        bool halo = false;
        qreal dpr = 0;
        bool operator==(const LayerLook&) const = default;
    };
    QPixmap m_layer;
    LayerLook m_layerLook;
};

int ConnectionButton::backdropSize() {
    // The largest ripple, with room for its stroke.
    return int(std::ceil(kSize * (1 + kRippleGrowth))) + 4;
}

// ---- ConnectionButton -------------------------------------------------------------------------------------

ConnectionButton::ConnectionButton(std::shared_ptr<DashboardActions> actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_rippleController(new motion::AnimationController(3200ms, this, motion::Pace::decoration))
    , m_progressController(new motion::AnimationController(1000ms, this))
    , m_pressController(new motion::AnimationController(180ms, this))
    , m_colorController(new motion::AnimationController(600ms, this))
    , m_labelController(new motion::AnimationController(300ms, this))
    , m_rings(std::make_unique<RingPictures>()) {
    setObjectName(QStringLiteral("connectionButton"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    m_checkTimer.setSingleShot(true);
    m_stageTimer.setSingleShot(true);
    m_pickTimer.setSingleShot(true);
    m_progressController->setValue(1.0);
    m_colorController->setValue(1.0);
    m_labelController->setValue(1.0);

    for (motion::AnimationController* controller :
         {m_progressController, m_pressController, m_colorController, m_labelController})
        connect(controller, &motion::AnimationController::valueChanged, this, [this] {
            update();
            updateBackdrop();
        });
    connect(m_rippleController, &motion::AnimationController::valueChanged, this, [this] { stepRipples(); });
    connect(m_rippleController, &motion::AnimationController::completed, this, [this] {
        // Once a turn, the picture under the backdrop is taken again.
        if (m_backdrop)
            static_cast<Backdrop*>(m_backdrop.data())->refreshBeneath();
        m_rippleController->setValue(0);
        runRipples();
    });
    // Painting paused ends the ripples; they start again when the window is seen.
    connect(&velyn::render(), &Render::pausedChanged, this, [this](bool paused) {
        if (!paused)
            runRipples();
    });
    // The press: in, then straight back out.
    connect(m_pressController, &motion::AnimationController::completed, this, [this] {
        if (m_pressing) {
            m_pressing = false;
            m_pressController->reverse();
        }
    });

    connect(&m_stageTimer, &UiTimer::timeout, this, [this] {
        if (m_stage == ConnectStage::connecting) {
            m_stage = ConnectStage::testing;
            m_stageTimer.start(kStageTesting);
        } else {
            m_stage = ConnectStage::none;
        }
        rebuild();
    });
    connect(&m_checkTimer, &UiTimer::timeout, this, &ConnectionButton::checkConnectivity);
    connect(&m_pickTimer, &UiTimer::timeout, this, [this] {
        if (m_pickWait)
            m_pickWait->complete();
    });

    ProviderContainer& ref = m_actions->ref();
    m_subscriptions.push_back(ref.listen(isStartProvider, [this](bool, bool started) {
        if (!started)
            m_latch = false;
        // A start on a core that was already connected is checked too, not only a core that connects.
        if (started && m_actions->ref().read(coreStatusProvider) == CoreStatus::connected &&
            !m_checkTimer.isActive()) {
            m_attempts = 0;
            m_checkTimer.start(kFirstCheck);
        }
        rebuild();
    }));
    m_subscriptions.push_back(ref.listen(startFailedProvider, [this](bool, bool failed) {
        if (failed) {
            m_checkTimer.stop();
            cancelStaging();
        }
        rebuild();
        if (failed)
            runDetached(showConnectionFailedDialog(), QStringLiteral("connection issue"));
    }));
    m_subscriptions.push_back(ref.listen(
        coreStatusProvider, [this](CoreStatus previous, CoreStatus next) { onCoreStatus(previous, next); }));
    m_subscriptions.push_back(
        ref.listen(networkDetectionProvider,
                   [this](const NetworkDetectionState&, const NetworkDetectionState&) { rebuild(); }));
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        m_colorTo = phaseColor(m_phase, currentTheme().isDark());
        m_colorController->setValue(1.0);
        update();
        updateBackdrop();
    });
    connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, [this] { rebuild(); });

    m_colorTo = m_colorFrom = phaseColor(ConnectPhase::idle, currentTheme().isDark());
    rebuild();
    // The first state shows at once, without a transition.
    m_progressController->setValue(1.0);
    m_colorController->setValue(1.0);
    m_labelController->setValue(1.0);
}

ConnectionButton::~ConnectionButton() {
    m_lifetime.end();
    // A start waiting for its pick resumes, finds the button gone and ends without starting.
    if (m_pickWait)
        m_pickWait->complete();
    delete m_backdrop;
}

QWidget* ConnectionButton::makeBackdrop(QWidget* parent) {
    delete m_backdrop;
    m_backdrop = new Backdrop(*this, parent);
    return m_backdrop;
}

qreal ConnectionButton::progress() const {
    return motion::lerp(m_progressFrom, m_lastTarget, kRingCurve.at(m_progressController->value()));
}

qreal ConnectionButton::pressScale() const {
    return 1.0 - 0.06 * motion::curves::easeOut.at(m_pressController->value());
}

qreal ConnectionButton::rippleValue() const {
    return m_rippleController->value();
}

qreal ConnectionButton::rippleShown() const {
    return stepTime(m_rippleStep);
}

QColor ConnectionButton::currentColor() const {
    return mixed(m_colorFrom, m_colorTo, motion::curves::easeOut.at(m_colorController->value()));
}

void ConnectionButton::updateBackdrop() {
    if (m_backdrop)
        m_backdrop->update();
}

void ConnectionButton::stepRipples() {
    const int step = std::min(int(m_rippleController->value() * kRippleSteps), kRippleSteps - 1);
    if (step == m_rippleStep)
        return;
    const std::array<RippleRing, 2> before = ringsAt(m_rippleStep);
    const std::array<RippleRing, 2> now = ringsAt(step);
    m_rippleStep = step;
    if (!m_backdrop || !rippling(m_phase))
        return;
    // The square around the largest ring seen before or now. One rectangle, not the rings' bands: a
    // painter clipped to a rectangle copies pictures straight, while a band of many rectangles sends
    // every fill beneath through the raster engine's spans (and its thread pool), which costs more.
    qreal outer = 0;
    for (const std::array<RippleRing, 2>& rings : {before, now})
        for (const RippleRing& ring : rings)
            if (ring.visible())
                outer = std::max(outer, ring.radius);
    if (outer > 0)
        m_backdrop->update(ringBounds(QRectF(m_backdrop->rect()).center(), outer));
}

bool ConnectionButton::atRest() const {
    for (const motion::AnimationController* controller :
         {m_progressController, m_pressController, m_colorController, m_labelController}) {
        if (controller->isAnimating())
            return false;
    }
    return m_pressController->value() == 0 && m_labelController->value() == 1;
}

void ConnectionButton::rebuild() {
    ProviderContainer& ref = m_actions->ref();
    const bool started = ref.read(isStartProvider);
    const NetworkDetectionState detection = ref.read(networkDetectionProvider);
    PhaseInputs inputs;
    inputs.started = started;
    inputs.coreStatus = ref.read(coreStatusProvider);
    inputs.ipKnown = detection.ipInfo.has_value();
    inputs.detecting = detection.isLoading;
    inputs.failure = m_failure;
    inputs.startFailed = ref.read(startFailedProvider);
    inputs.stage = m_stage;
    inputs.latch = m_latch;
    const PhaseResult result = derivePhase(inputs);
    m_latch = result.latch;

    // The failure clears after this frame once an IP is seen, or when the proxy no longer runs.
    if (m_failure && (!started || inputs.ipKnown) && !m_failureClearQueued) {
        m_failureClearQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_failureClearQueued = false;
                const bool started = m_actions->ref().read(isStartProvider);
                const bool ipKnown = m_actions->ref().read(networkDetectionProvider).ipInfo.has_value();
                if (!started || ipKnown)
                    setFailure(false);
            },
            Qt::QueuedConnection);
    }

    const ConnectPhase previous = m_phase;
    m_phase = result.phase;

    const qreal target = velyn::progressTarget(m_phase);
    if (std::abs(target - m_lastTarget) > 0.001) {
        m_progressFrom = progress();
        m_lastTarget = target;
        m_progressController->setValue(0);
        m_progressController->forward();
    }

    const QColor color = phaseColor(m_phase, currentTheme().isDark());
    if (color != m_colorTo) {
        m_colorFrom = currentColor();
        m_colorTo = color;
        m_colorController->setValue(0);
        m_colorController->forward();
    }

    const QString label = labelForPhase(m_phase, currentLanguageCode());
    if (label != m_label) {
        m_previousLabel = m_label;
        m_label = label;
        m_labelController->setValue(0);
        m_labelController->forward();
    }
    announceNameChange(this);
    announceStateChange(this);
    announceValueChange(this);

    if (rippling(m_phase) && !rippling(previous)) {
        runRipples();
    } else if (!rippling(m_phase)) {
        m_rippleController->setValue(0);
        m_rings->clear();
    }
    update();
    updateBackdrop();
}

void ConnectionButton::runRipples() {
    // Only while they show; restarting from `completed` with motion off would never end.
    if (!rippling(m_phase) || !isVisible() || !motion::shouldAnimate() || m_rippleController->isAnimating())
        return;
    m_rippleController->forward();
}

void ConnectionButton::setFailure(bool failure) {
    if (m_failure == failure)
        return;
    m_failure = failure;
    rebuild();
}

void ConnectionButton::beginStaging() {
    cancelStaging();
    m_stage = ConnectStage::connecting;
    m_stageTimer.start(kStageConnecting);
    rebuild();
}

void ConnectionButton::cancelStaging() {
    m_stageTimer.stop();
    m_stage = ConnectStage::none;
}

void ConnectionButton::handleTap() {
    if (m_actions->quickConnectPicking().state())
        return;
    m_actions->hapticMediumImpact();
    m_pressing = true;
    m_pressController->forward();

    const bool started = m_actions->ref().read(isStartProvider);
    if (started) {
        m_checkTimer.stop();
        cancelStaging();
        m_failure = false;
        rebuild();
        runDetached(m_actions->updateStatus(false), QStringLiteral("stop the proxy"));
        return;
    }
    m_latch = false;
    beginStaging();
    runDetached(start(), QStringLiteral("start the proxy"));
}

QCoro::Task<void> ConnectionButton::start() {
    const LifetimeWatch alive = m_lifetime.watch();
    std::shared_ptr<DashboardActions> actions = m_actions;
    if (actions->quickConnectAuto().state()) {
        // The pick may go on after the wait ends; its outcome and failure are not the start's concern.
        const Completer<void> wait;
        m_pickWait = wait;
        m_pickTimer.start(kPickWait);
        QCoro::Task<std::optional<QString>> pick = actions->pickAndApply();
        runDetached(completeWhenDone(std::move(pick), wait), QStringLiteral("quick connect pick"));
        co_await wait;
        alive.check();
        m_pickTimer.stop();
        m_pickWait.reset();
    }
    runDetached(actions->updateStatus(true), QStringLiteral("start the proxy"));
}

void ConnectionButton::onCoreStatus(CoreStatus previous, CoreStatus next) {
    if (next == CoreStatus::connected && previous != CoreStatus::connected) {
        m_checkTimer.stop();
        m_attempts = 0;
        m_checkTimer.start(kFirstCheck);
    }
    if (next == CoreStatus::disconnected || next == CoreStatus::connecting)
        m_latch = false;
    if (next == CoreStatus::disconnected) {
        m_checkTimer.stop();
        m_failure = false;
    }
    rebuild();
}

void ConnectionButton::checkConnectivity() {
    ProviderContainer& ref = m_actions->ref();
    if (!ref.read(isStartProvider))
        return;
    const NetworkDetectionState detection = ref.read(networkDetectionProvider);
    if (detection.ipInfo)
        return;
    const int taken = m_attempts++;
    const bool busy = detection.isLoading || m_actions->quickConnectFailingOver().state() ||
                      m_actions->quickConnectPicking().state();
    if (taken < kMaxRechecks && busy) {
        m_checkTimer.start(kRecheck);
        return;
    }
    setFailure(true);
    runDetached(showConnectionFailedDialog(), QStringLiteral("connection issue"));
}

QCoro::Task<void> ConnectionButton::showConnectionFailedDialog() {
    const LifetimeWatch alive = m_lifetime.watch();
    OverlayHost* host = OverlayHost::of(this);
    if (!host)
        co_return;
    std::shared_ptr<DashboardActions> actions = m_actions;
    auto* dialog = new ConnectionIssueDialog;
    QCoro::Task<std::optional<QString>> shown = showCommonDialog<QString>(*host, dialog);
    const std::optional<QString> choice = co_await std::move(shown);
    if (choice != ConnectionIssueDialog::disconnectChoice)
        co_return;
    // The user asked to disconnect: that holds even when the button went meanwhile.
    runDetached(actions->updateStatus(false), QStringLiteral("stop the proxy"));
    alive.check();
    setFailure(false);
}

// ---- Input and painting -----------------------------------------------------------------------------------

AccessibleFacts ConnectionButton::accessibleFacts() const {
    AccessibleFacts facts;
    facts.role = QAccessible::Button;
    facts.name = m_label;
    facts.value = m_lastTarget;
    facts.valueText = QString::number(qRound(m_lastTarget * 100)) + QLatin1Char('%');
    facts.busy = m_phase == ConnectPhase::connecting || m_phase == ConnectPhase::testing;
    return facts;
}

void ConnectionButton::keyPressEvent(QKeyEvent* event) {
    if (isActivationKey(event)) {
        event->accept();
        handleTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ConnectionButton::mousePressEvent(QMouseEvent* event) {
    event->setAccepted(event->button() == Qt::LeftButton);
}

void ConnectionButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The round face takes the tap, not the corners of its square.
    const QPointF offset = event->position() - QRectF(rect()).center();
    if (std::hypot(offset.x(), offset.y()) <= kSize / 2.0)
        handleTap();
}

void ConnectionButton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    runRipples();
    if (m_backdrop)
        m_backdrop->show();
}

void ConnectionButton::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden, nothing ticks.
    m_rippleController->setValue(m_rippleController->value());
    updateBackdrop();
}

void ConnectionButton::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    updateBackdrop();
}

bool ConnectionButton::backdropPaintsFace() const {
    return m_backdrop && m_backdrop->isVisible();
}

void ConnectionButton::paintEvent(QPaintEvent*) {
    // Under a shown backdrop (which paints the face) the button is not seen; leaving it unpainted also
    // keeps the face out of the backdrop's picture of what lies beneath it.
    if (backdropPaintsFace())
        return;
    QPainter painter(this);
    paintButton(painter);
}

bool ConnectionButton::event(QEvent* event) {
    // The face shows the pointer's hover and the focus; the backdrop paints it.
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
        updateBackdrop();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ConnectionButton::paintButton(QPainter& painter) {
    painter.save();
    if (!atRest()) {
        painter.setRenderHint(QPainter::Antialiasing);
        paintFace(painter);
        painter.restore();
        return;
    }
    // At rest the face is one kept picture: a ripple passing over the corners of this square repaints it.
    const qreal dpr = painter.device()->devicePixelRatioF();
    const FaceLook look{currentTheme().isDark(), currentColor().rgba(), progress(), m_phase, dpr, m_label};
    if (!(look == m_faceLook) || m_face.isNull()) {
        m_faceLook = look;
        m_face = pictureOf(rect(), dpr, [this](QPainter& p) { paintFace(p); });
    }
    painter.drawPixmap(0, 0, m_face);
    painter.restore();
}

void ConnectionButton::paintFace(QPainter& painter) const {
    const TavoTheme& theme = currentTheme();
    const bool dark = theme.isDark();
    const QPointF centre = QRectF(rect()).center();
    const qreal scale = pressScale();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    const qreal radius = kSize / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(faceFill(dark));
    painter.drawEllipse(centre, radius, radius);
    // Under the pointer the face takes the state layer (the press shows as the face shrinking).
    QPainterPath face;
    face.addEllipse(centre, radius, radius);
    painter.fillPath(face, stateLayerColor(currentColor(), isHovered(*this), false));

    // The ring over the whole face: the track, then the progress from the top, clockwise.
    const QColor color = currentColor();
    const qreal ringRadius = kSize / 2.0 - 2.75;
    const QRectF ring(centre.x() - ringRadius, centre.y() - ringRadius, 2 * ringRadius, 2 * ringRadius);
    const QColor track =
        dark ? withAlphaF(QColor::fromRgba(0xFF667085), 0.35) : withAlphaF(QColor::fromRgba(0xFFE3E8EF), 0.7);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(track, kRingStroke));
    painter.drawEllipse(ring);
    const qreal shown = progress();
    if (shown > 0.001) {
        painter.setPen(QPen(color, kRingStroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, 90 * 16, -qRound(shown * 360 * 16));
    }

    // The icon, and 4 px below it the label.
    TextStyle labelStyle;
    labelStyle.size = 8;
    labelStyle.weight = 600;
    labelStyle.letterSpacing = 0.7;
    const QFont labelFont = labelStyle.font(1.0);
    const QFontMetricsF metrics(labelFont);
    const qreal iconSize = 22;
    const qreal gap = 4;
    const qreal blockHeight = iconSize + gap + metrics.height();
    const QRectF iconBox(centre.x() - iconSize / 2, centre.y() - blockHeight / 2, iconSize, iconSize);
    if (m_phase == ConnectPhase::failed)
        drawWarning(painter, iconBox, color);
    else
        drawPower(painter, iconBox, color);

    painter.setFont(labelFont);
    const QRectF labelBox(centre.x() - radius + 10, iconBox.bottom() + gap, kSize - 20, metrics.height());
    const qreal t = m_labelController->value();
    if (t < 1 && !m_previousLabel.isEmpty()) {
        painter.setOpacity(1 - t);
        painter.setPen(color);
        painter.drawText(labelBox, Qt::AlignCenter,
                         metrics.elidedText(m_previousLabel, Qt::ElideRight, labelBox.width()));
    }
    painter.setOpacity(t);
    painter.setPen(color);
    painter.drawText(labelBox, Qt::AlignCenter,
                     metrics.elidedText(m_label, Qt::ElideRight, labelBox.width()));
}

} // namespace velyn

#include "moc_connection_button.cpp"

/*
 * Draws the dashboard's top row and runs the subscription refresh behind its button. Provider
 * changes reach the dot through `rebuild()`, which reduces them to one `DotState`; colour, glow,
 * pulse and status text are then all looked up from that state by plain functions. The pulse is a
 * controller value going back and forth, rounded to steps whose pictures are cached. A refresh
 * runs as a coroutine over the shared actions, and the button's spinner follows the loading flag
 * in the container rather than the click. The header paints its icon and texts itself, so its
 * layout reserves their room by the same measures.
 */
#include "dashboard/header_view.h"

#include "common/detached.h"
#include "common/error_text.h"
#include "dashboard/dashboard_actions.h"
#include "dashboard/dashboard_style.h"
#include "l10n/app_localizations.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "theme/svg_icon.h"
#include "theme/tavo_icons.h"
#include "theme/theme_manager.h"
#include "theme/typography.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/beneath_picture.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/motion/render.h"
#include "widgets/spinner.h"
#include "widgets/state_layer.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>

namespace velyn {

using namespace std::chrono_literals;

// ---- Rules ------------------------------------------------------------------------------------------------

DotState coreDotState(const DotInputs& in) {
    // The tests go from the passing state to the settled ones. Connecting wins over everything
    // else, so groups or a start flag left from an earlier run do not show while the core comes
    // up.
    if (in.coreStatus == CoreStatus::connecting)
        return DotState::connecting;
    if (in.coreStatus == CoreStatus::connected) {
        // No groups is a warning only when there is a profile they should have come from. With no
        // profile and 0 groups the dot goes on to `on` or `running`; with a profile and 0 groups
        // it is `warning` even when started.
        if (in.hasProfile && in.groupCount == 0)
            return DotState::warning;
        return in.started ? DotState::on : DotState::running;
    }
    // Being disconnected counts as an error only after initialisation. Before that it is the
    // normal state of a program still starting, and falls through to `off`.
    if (in.coreStatus == CoreStatus::disconnected && in.initialised)
        return DotState::error;
    return DotState::off;
}

// A state without a period is steady. The period is the length of one swing in one direction, as
// `runPulse()` passes it to `forward()` or `reverse()`: 1200 ms for `connecting` means about 2.4 s
// from bright to dim and back.
DotAppearance dotAppearance(DotState state) {
    switch (state) {
    case DotState::off:
        return {QColor::fromRgba(dashboard::kIdleGrey), std::nullopt, false};
    case DotState::connecting:
        return {QColor::fromRgba(dashboard::kActiveBlue), 1200ms, true};
    case DotState::running:
        return {QColor::fromRgba(dashboard::kRunningGreen), std::nullopt, true};
    case DotState::on:
        return {QColor::fromRgba(dashboard::kRunningGreen), 2400ms, true};
    case DotState::warning:
        return {QColor::fromRgba(dashboard::kWarningAmber), 1200ms, true};
    case DotState::error:
        return {QColor::fromRgba(dashboard::kErrorRed), 1000ms, true};
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks switches can point out a state added later.
    return {};
}

// `groupCount` shows in the `running` and `on` texts alone, and `coreError` in `warning` and
// `error` alone. The title separates just two cases, a working or idle core and a failed one.
KernelStatusText kernelStatusText(DotState state, int groupCount, const std::optional<QString>& coreError) {
    const QString ok = QStringLiteral("内核状态");
    const QString failed = QStringLiteral("内核启动失败");
    const QString loaded =
        QStringLiteral("已加载 ") + QString::number(groupCount) + QStringLiteral(" 个节点分组。");
    switch (state) {
    case DotState::off:
        return {ok, QStringLiteral("内核尚未启动。")};
    case DotState::connecting:
        return {ok, QStringLiteral("⏳ 内核正在启动中，请稍候…")};
    case DotState::running:
        return {ok, QStringLiteral("✅ 内核启动正常，运行中（VPN 未连接）。") + QLatin1Char('\n') + loaded};
    case DotState::on:
        return {ok, QStringLiteral("✅ 内核启动正常，运行中（VPN 已连接）。") + QLatin1Char('\n') + loaded};
    case DotState::warning:
        // The first sentence is fixed; the core's own message, when there is one, replaces only
        // the advice after the blank line. An empty but present message counts as present and
        // leaves that paragraph blank.
        return {failed, QStringLiteral(
                            "⚠️ 内核在运行，但解析到 0 个节点（配置解析失败）。") +
                            QStringLiteral("\n\n") +
                            coreError.value_or(QStringLiteral(
                                "订阅已拉取但配置未能被内核解析。请重试刷新订阅，或联系客服。"))};
    case DotState::error:
        return {failed,
                QStringLiteral("❌ 内核未运行 / 已崩溃。") + QStringLiteral("\n\n") +
                    QStringLiteral("原因：") +
                    coreError.value_or(QStringLiteral("未知。请尝试重启 App；若反复出现，请联系客服。"))};
    }
    return {};
}

// ---- CoreStatusDot ----------------------------------------------------------------------------------------

namespace {
constexpr qreal kPulseLow = 0.4;
// The pulse is painted in steps of 1/50 (the dot's opacity moves by 5 of 255 a step): a slow swing then
// repaints a dozen times a second instead of at every frame of the animation.
constexpr int kPulseSteps = 50;
} // namespace

// The dot as it shows over the header at each step of the pulse, the header beneath included, painted the
// first time a step shows: a step of the pulse then copies one opaque picture instead of drawing the
// header's picture and filling a radial gradient over it again. The pictures hold for one state, scale
// and picture of the header; a change of any of them (a theme change retakes the header's) drops them all.
class CoreStatusDot::StepPictures {
public:
    // What the pictures depend on besides the step. The default `dpr` of 0 matches no real screen,
    // so the first call of `at()` always takes the new key.
    struct Key {
        DotState state = DotState::off;
        qreal dpr = 0;
        qint64 beneath = 0; // the `cacheKey()` of the header's picture
        bool operator==(const Key&) const = default;
    };

    // The picture of `step` (0 to kPulseSteps) for `key`, of `size` logical pixels, painted by `paint`
    // when there is none yet.
    template <typename Paint> const QPixmap& at(const Key& key, int step, QSize size, Paint paint) {
        // Pictures of the old key are dropped at once, not kept for a return to it. The memory
        // held is therefore bounded by one set of steps.
        if (!(key == m_key)) {
            m_key = key;
            for (QPixmap& picture : m_steps)
                picture = QPixmap();
        }
        // The clamp keeps the index inside the array even if a curve overshoots: a step of 52
        // would use picture 50.
        QPixmap& picture = m_steps[size_t(std::clamp(step, 0, kPulseSteps))];
        if (picture.isNull()) {
            // The pixmap is allocated in device pixels, and its ratio is set before the painter
            // opens, so `paint` can work in logical pixels. A size of 20 at a ratio of 1.5 gives
            // 30 device pixels.
            picture = QPixmap(size * key.dpr);
            picture.setDevicePixelRatio(key.dpr);
            // A new pixmap's contents are undefined, so it is cleared before anything is drawn
            // over it.
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            paint(painter);
        }
        return picture;
    }

private:
    Key m_key;
    // One more than the number of steps, because both ends count: 0 to 50 is 51 pictures.
    std::array<QPixmap, kPulseSteps + 1> m_steps;
};

CoreStatusDot::CoreStatusDot(std::shared_ptr<DashboardActions> actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    // Every build sets the period before the pulse first runs.
    , m_pulseController(new motion::AnimationController(1500ms, this, motion::Pace::decoration))
    // Opaque over a picture of the header beneath it: a step of the pulse repaints the dot alone.
    , m_beneath(new BeneathPicture(*this))
    , m_pictures(std::make_unique<StepPictures>()) {
    setObjectName(QStringLiteral("coreStatusDot"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    // The controller may report finer changes than the dot can show. Values that round to the step
    // already shown cause no repaint.
    connect(m_pulseController, &motion::AnimationController::valueChanged, this, [this] {
        if (const int step = qRound(pulse() * kPulseSteps); step != m_pulseStep) {
            m_pulseStep = step;
            update();
        }
    });
    // Forwards and backwards for as long as the state pulses.
    connect(m_pulseController, &motion::AnimationController::completed, this,
            [this] { runPulse(m_pulseController->value() < 1); });
    // Painting paused ends the swing; it takes up again when the window is seen.
    connect(&velyn::render(), &Render::pausedChanged, this, [this](bool paused) {
        if (!paused && !m_pulseController->isAnimating())
            runPulse(m_pulseController->value() < 1);
    });

    ProviderContainer& ref = m_actions->ref();
    // The new value is ignored and all inputs are read again, since the state depends on several
    // of them together.
    const auto changed = [this](const auto&) { rebuild(); };
    m_subscriptions.push_back(ref.watch(coreStatusProvider, changed));
    m_subscriptions.push_back(ref.watch(isStartProvider, changed));
    m_subscriptions.push_back(ref.watch(initProvider, changed));
    m_subscriptions.push_back(ref.watch(currentProfileProvider, changed));
    m_subscriptions.push_back(ref.watch(groupsProvider, changed));
    m_subscriptions.push_back(ref.watch(coreErrorProvider, changed));
}

// Defined here because destroying the `unique_ptr` needs the complete `StepPictures`, which exists
// only in this source file.
CoreStatusDot::~CoreStatusDot() = default;

QSize CoreStatusDot::sizeHint() const {
    return {kDotSize + 2 * kTapMargin, kDotSize + 2 * kTapMargin};
}

bool CoreStatusDot::isPulsing() const {
    return dotAppearance(m_state).pulsePeriod.has_value();
}

std::chrono::milliseconds CoreStatusDot::pulsePeriod() const {
    return m_period;
}

// A steady dot is at full strength wherever the controller stands. For a pulsing one the eased
// value is mapped to 0.4 to 1.0: controller 0 gives 0.4, controller 1 gives 1.0.
qreal CoreStatusDot::pulse() const {
    if (!isPulsing())
        return 1.0;
    return motion::lerp(kPulseLow, 1.0, motion::curves::easeInOut.at(m_pulseController->value()));
}

KernelStatusText CoreStatusDot::statusText() const {
    return kernelStatusText(m_state, m_groupCount, m_coreError);
}

// Turns the current provider values into what the dot shows. `m_state` has to be set before the
// pulse is touched, because `runPulse()` and `pulse()` ask `isPulsing()`, which reads it.
void CoreStatusDot::rebuild() {
    ProviderContainer& ref = m_actions->ref();
    DotInputs inputs;
    inputs.coreStatus = ref.read(coreStatusProvider);
    inputs.started = ref.read(isStartProvider);
    inputs.initialised = ref.read(initProvider);
    inputs.hasProfile = ref.read(currentProfileProvider).has_value();
    inputs.groupCount = int(ref.read(groupsProvider).size());
    // Kept along with the state, so that the tooltip and a dialog opened later describe the same
    // reading as the dot.
    m_groupCount = inputs.groupCount;
    m_coreError = ref.read(coreErrorProvider);
    m_state = coreDotState(inputs);

    const DotAppearance look = dotAppearance(m_state);
    if (look.pulsePeriod) {
        // A new period takes over from where the pulse is; a pulse already running is not restarted.
        const bool newPeriod = m_period != *look.pulsePeriod;
        m_period = *look.pulsePeriod;
        // A running swing keeps its direction when the period changes: going from `connecting` to
        // `on` while dimming, it goes on dimming at 2400 ms. From `connecting` to `warning` both
        // periods are 1200 ms and nothing is restarted. A pulse at rest starts by its value, so
        // from 1.0 it dims first.
        if (newPeriod || !m_pulseController->isAnimating())
            runPulse(m_pulseController->isAnimating() ? m_pulseForwards : m_pulseController->value() < 1);
    } else {
        // Ends any swing at the top, so the next pulsing state begins at full strength instead of
        // jumping to a dimmer one.
        m_pulseController->setValue(1.0);
    }
    setToolTip(statusText().title);
    // Asked for even when the step is unchanged, as between `running` and `on` at full strength:
    // the colour, the glow or its strength may differ.
    update();
}

// Starts one swing; the `completed` handler calls it again for the way back. It does nothing for a
// steady state, which is what ends the chain.
void CoreStatusDot::runPulse(bool forwards) {
    if (!isPulsing())
        return;
    // With motion off a pulse has no end to jump to: the dot stays at full strength. (Restarting from
    // `completed` would otherwise complete again at once, without end.)
    if (!motion::shouldAnimate()) {
        m_pulseController->setValue(1.0);
        return;
    }
    // A hidden dot starts nothing. `showEvent()` makes the call again, and by then the widget
    // already counts as visible.
    if (!isVisible())
        return;
    // Remembered for `rebuild()`, which cannot tell the direction of a swing in progress from the
    // controller's value alone.
    m_pulseForwards = forwards;
    if (forwards)
        m_pulseController->forward(m_period);
    else
        m_pulseController->reverse(m_period);
}

void CoreStatusDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_pulseController->isAnimating())
        runPulse(m_pulseController->value() < 1);
}

void CoreStatusDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden, nothing ticks; the pulse picks up again when shown.
    m_pulseController->setValue(m_pulseController->value());
}

void CoreStatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap& beneath = m_beneath->picture();
    // The same rounding as in the `valueChanged` handler, so the step painted is the one the
    // repaint was asked for.
    const int step = qRound(pulse() * kPulseSteps);
    const StepPictures::Key key{m_state, devicePixelRatioF(), beneath.cacheKey()};
    // The painting function runs only when this step has no picture yet. It draws from the rounded
    // step, not the live pulse, so a cached picture does not depend on the moment it was made: a
    // pulse of 0.713 is step 36 and is painted at 0.72.
    painter.drawPixmap(0, 0, m_pictures->at(key, step, size(), [&](QPainter& onPicture) {
        onPicture.drawPixmap(0, 0, beneath);
        paintDot(onPicture, qreal(step) / kPulseSteps);
    }));
}

void CoreStatusDot::paintDot(QPainter& painter, qreal value) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const DotAppearance look = dotAppearance(m_state);
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = kDotSize / 2.0;

    if (look.glows) {
        // The glow breathes with the dot, from 0.24 (0.6 * 0.4) to 0.6. A steady glow stays at
        // 0.35.
        const qreal glowAlpha = isPulsing() ? 0.6 * value : 0.35;
        // A soft shadow in the state colour: spread 1, blur 6.
        const qreal outer = radius + 1 + 6;
        QRadialGradient glow(centre, outer);
        QColor inner = look.color;
        inner.setAlphaF(float(glowAlpha));
        QColor fade = look.color;
        fade.setAlphaF(0);
        glow.setColorAt(0, inner);
        // Full colour reaches 1 px past the dot's edge, and the fade takes the remaining 6 px. For
        // a radius of 5 the outer radius is 12 and this stop is at 6 / 12 = 0.5.
        glow.setColorAt((radius + 1) / outer, inner);
        glow.setColorAt(1, fade);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, outer, outer);
    }
    QColor fill = look.color;
    fill.setAlphaF(float(isPulsing() ? value : 1.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);
}

void CoreStatusDot::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release, and only with the pointer still inside, so a press can be called off by
    // dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        showStatusDialog();
}

void CoreStatusDot::showStatusDialog() {
    const KernelStatusText text = statusText();
    MessageOptions options;
    options.title = text.title;
    options.confirmText = QStringLiteral("知道了");
    options.cancelable = false;
    // Nothing waits for the dialog and its answer is not used. The text is a snapshot: a state
    // change while the dialog is open does not alter it.
    runDetached(m_actions->showMessage(text.text, options), QStringLiteral("kernel status"));
}

// ---- HeaderRefreshButton ----------------------------------------------------------------------------------

HeaderRefreshButton::HeaderRefreshButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_spinner(new SpinnerTurn(this)) {
    setObjectName(QStringLiteral("headerRefresh"));
    setAccessibleNameFollowingLanguage(this, [] { return appLocalizations().refresh(); });
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the pointer enters or leaves, which the hover part of the
    // state layer relies on.
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
}

// Disabling the button keeps a second click from starting another refresh while one runs. Repeated
// calls with the same value change nothing.
void HeaderRefreshButton::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    m_loading = loading;
    setEnabled(!loading);
    m_spinner->setActive(loading);
    update();
}

void HeaderRefreshButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TavoTheme& theme = currentTheme();
    const QColor color = dashboard::mutedText(theme);
    QPainterPath round;
    round.addEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    paintStateLayer(painter, round, color, *this);
    if (m_loading) {
        const qreal size = 18;
        const QRectF box(QRectF(rect()).center() - QPointF(size / 2, size / 2), QSizeF(size, size));
        paintSpinnerArc(painter, box, dashboard::accent(theme), 2, m_spinner->value(), SpinnerLook::open);
        return;
    }
    // The icon is rendered for the screen's pixel ratio but centred by its logical size: at a
    // ratio of 2, a 20 px icon holds 40 device pixels and still takes 20 here.
    const QPixmap icon = renderIcon(TavoIcons::refresh(color, 20), devicePixelRatioF());
    const QSizeF size = icon.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), icon);
}

// ---- HeaderView -------------------------------------------------------------------------------------------

const QString HeaderView::productName = QStringLiteral("Velyn");
const QString HeaderView::emptySubscription = QStringLiteral("订阅内容为空，请稍后重试");
const QString HeaderView::refreshedMessage = QStringLiteral("订阅已刷新");

namespace {

constexpr int kHeaderIconSize = 40;
constexpr qreal kHeaderIconRadius = 10;
constexpr int kTitleGap = 12;

// Shared by `nameWidth()` and `paintEvent()`; measuring with another font than the one painted
// would put the dot over the name or away from it.
TextStyle nameStyle() {
    TextStyle style = TavoTypography::title3();
    style.weight = 600;
    return style;
}

TextStyle versionStyle() {
    TextStyle style;
    style.size = 11;
    style.weight = 500;
    style.letterSpacing = 0.4;
    return style;
}

// The steps of a refresh, apart from the header: they speak only to the actions, which they keep.
QCoro::Task<void> refreshSteps(std::shared_ptr<DashboardActions> actions) {
    // Fetches, checks, then stores. An exception at any step leaves the coroutine and makes the
    // surrounding `loadingRun()` report a failure.
    QCoro::Task<std::optional<SubscriptionResponse>> fetching = actions->fetchSubscription();
    std::optional<SubscriptionResponse> response = co_await std::move(fetching);
    // No response and an empty one are treated alike. Throwing here means `keepSubscription()` is
    // not reached, so empty content never replaces the current profile.
    if (!response || response->content.isEmpty())
        throw UserFacingError(HeaderView::emptySubscription);
    // The call is made outside the await: its argument must not be a temporary of the awaiting expression.
    QCoro::Task<void> keeping = actions->keepSubscription(std::move(*response));
    co_await std::move(keeping);
}

} // namespace

// The prefix is raised along with the rest: "1.2.3-beta" becomes "V1.2.3-BETA".
QString HeaderView::versionLabel(const QString& version) {
    return (QStringLiteral("v") + version).toUpper();
}

// The later initialisers read `m_actions`, not the parameter, which has been moved from by then.
// The dot shares the same actions object.
HeaderView::HeaderView(std::shared_ptr<DashboardActions> actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_version(versionLabel(m_actions->version()))
    , m_dot(new CoreStatusDot(m_actions, this))
    , m_refresh(new HeaderRefreshButton(this)) {
    setObjectName(QStringLiteral("dashboardHeader"));
    const QPixmap source(QStringLiteral(":/assets/images/icon.png"));
    // Scaled to 80 px for a 40 px place, which keeps it sharp at a pixel ratio of 2. If the
    // resource cannot be loaded `m_icon` stays null and `paintEvent()` fills the shape with the
    // accent colour.
    if (!source.isNull())
        m_icon = source.scaled(kHeaderIconSize * 2, kHeaderIconSize * 2, Qt::KeepAspectRatio,
                               Qt::SmoothTransformation);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 8, 0, 8);
    layout->setSpacing(0);
    // Room for what is painted rather than laid out. Margin 4, icon 40 and gap 12 make 56, the x
    // at which `paintEvent()` starts the name; the two must change together.
    layout->addSpacing(kHeaderIconSize + kTitleGap);
    // The name's width, so that the dot sits right after it; it follows the text scale.
    m_nameSpace = new QSpacerItem(nameWidth(), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout->addSpacerItem(m_nameSpace);
    layout->addWidget(m_dot, 0, Qt::AlignTop);
    layout->addStretch(1);
    layout->addWidget(m_refresh, 0, Qt::AlignVCenter);

    connect(m_refresh, &QAbstractButton::clicked, this,
            [this] { runDetached(refresh(), QStringLiteral("header refresh")); });
    // The flag belongs to the `profiles` tag, not to this button, so other work run under that tag
    // also turns the spinner and disables the button.
    m_subscriptions.push_back(m_actions->ref().watch(
        loadingProvider(LoadingTag::profiles), [this](bool loading) { m_refresh->setLoading(loading); }));
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this, layout] {
        m_nameSpace->changeSize(nameWidth(), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        // Changing a spacer's size does not notify its layout; without this the dot would keep its
        // old place after a text scale change.
        layout->invalidate();
        update();
    });
}

int HeaderView::nameWidth() {
    const QFontMetricsF metrics(nameStyle().font(ThemeManager::instance().textScale()));
    // Rounded up so that the name is not cut short, plus 2 px of air: an advance of 51.3 gives 54.
    return int(std::ceil(metrics.horizontalAdvance(productName))) + 2;
}

HeaderView::~HeaderView() {
    // Comes before the members are destroyed, so a refresh still waiting can find out through its
    // watch that the header is gone.
    m_lifetime.end();
}

QSize HeaderView::sizeHint() const {
    // The height is the icon's 40 plus the layout's 8 above and 8 below.
    return {320, kHeaderIconSize + 16};
}

// The header may be destroyed while this waits. The actions are therefore copied into locals, and
// after the await nothing is read through `this`.
QCoro::Task<void> HeaderView::refresh() {
    const LifetimeWatch alive = m_lifetime.watch();
    std::shared_ptr<DashboardActions> actions = m_actions;
    std::function<QCoro::Task<void>()> steps = [actions] { return refreshSteps(actions); };
    QCoro::Task<bool> running = actions->loadingRun(std::move(steps), LoadingTag::profiles);
    const bool refreshed = co_await std::move(running);
    // Has to stand between the await and the notice, as the point where the coroutine learns
    // whether its header still exists.
    alive.check();
    // A failure has already been shown by `loadingRun()`, so only success is announced here. The
    // address check is asked for in both cases.
    if (refreshed)
        actions->showNotifier(refreshedMessage);
    actions->addCheckIp();
}

void HeaderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const TavoTheme& theme = currentTheme();
    const qreal scale = ThemeManager::instance().textScale();
    const QRectF iconBox(4, (height() - kHeaderIconSize) / 2.0, kHeaderIconSize, kHeaderIconSize);
    QPainterPath clip;
    clip.addRoundedRect(iconBox, kHeaderIconRadius, kHeaderIconRadius);
    if (!m_icon.isNull()) {
        // Saved and restored around the clip, which would otherwise also cut off the texts drawn
        // below.
        painter.save();
        painter.setClipPath(clip);
        painter.drawPixmap(iconBox, m_icon, QRectF(m_icon.rect()));
        painter.restore();
    } else {
        painter.fillPath(clip, dashboard::accent(theme));
    }

    const QFont nameFont = nameStyle().font(scale);
    const QFont versionFont = versionStyle().font(scale);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF versionMetrics(versionFont);
    // The two lines are centred as one block. With heights of 24 and 14 in a header of 56, the
    // block is 38 high and starts at 9. `drawText()` takes a baseline, hence the ascent added to
    // each line's top.
    const qreal blockHeight = nameMetrics.height() + versionMetrics.height();
    const qreal left = iconBox.right() + kTitleGap;
    const qreal top = (height() - blockHeight) / 2;
    painter.setFont(nameFont);
    painter.setPen(dashboard::primaryText(theme));
    painter.drawText(QPointF(left, top + nameMetrics.ascent()), productName);
    painter.setFont(versionFont);
    painter.setPen(dashboard::mutedText(theme));
    painter.drawText(QPointF(left, top + nameMetrics.height() + versionMetrics.ascent()), m_version);
}

} // namespace velyn

#include "moc_header_view.cpp"

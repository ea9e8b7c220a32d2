/*
 * Paints the start screen and decides when and to which page it gives way. Two controllers drive
 * the drawing: `m_entrance` runs once for the fade and the rise, while `m_progress` is started
 * again by `sweepProgress` at each completion as long as the page is visible. Three triggers lead
 * to `navigate`: the time limit, a change of `initProvider`, and the first paint when that
 * provider was already true at construction. They share `m_navigated`, which is set only once the
 * page is sure to leave, so later triggers find nothing to do. The destination is read from the
 * sign-in and account state at that moment.
 */
#include "splash_page.h"

#include "assets/asset_images.h"
#include "enum/enum_support.h"
#include "screen_services.h"
#include "state/account_providers.h"
#include "state/app_state_providers.h"
#include "state/state_container.h"
#include "theme/theme_manager.h"
#include "theme/typography.h"
#include "top_level_pages.h"
#include "widgets/accessibility/accessible_element.h"
#include "widgets/cards/soft_shadow.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/ui_clock.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velyn {

namespace {

// The splash's own colours: the accent is the theme's seed colour.
QColor mutedColor(const TavoTheme& theme) {
    return theme.isDark() ? QColor(0xFF95A0B2) : QColor(0xFF667085);
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Sizes in logical pixels, not scaled with the text. The line lies 56 above the bottom edge and
// its caption starts 1.5 + 12 = 13.5 lower, which leaves 42.5 for the caption.
constexpr qreal kLogoSize = 88;
constexpr qreal kLogoRadius = 22;
constexpr qreal kIconToTitle = 22;
constexpr qreal kTitleToTagline = 10;
constexpr qreal kTopMargin = 40;
constexpr qreal kBottomMargin = 56;
constexpr qreal kProgressWidth = 96;
constexpr qreal kProgressHeight = 1.5;
constexpr qreal kProgressToText = 12;
constexpr std::chrono::milliseconds kSweep{1500};
// The sweeping segment's share of the track.
constexpr qreal kSegment = 0.4;

TextStyle topStyle() {
    TextStyle style;
    style.size = 11;
    style.weight = 600;
    style.letterSpacing = 0.14;
    return style;
}

TextStyle titleStyle() {
    TextStyle style = TavoTypography::largeTitle();
    style.weight = 500;
    return style;
}

TextStyle taglineLeadStyle() {
    TextStyle style = TavoTypography::title3();
    style.weight = 400;
    return style;
}

TextStyle taglineEmStyle() {
    TextStyle style = TavoTypography::displayEm();
    // Takes the lead's size, so both halves of the tagline match although their styles differ.
    style.size = TavoTypography::title3().size;
    style.weight = 500;
    return style;
}

TextStyle bottomStyle() {
    TextStyle style;
    style.size = 10;
    return style;
}

// Draws one line of text centred on `centreX` with its box's top at `top`; gives the line's height.
qreal drawCentred(QPainter& painter, const QString& text, const TextStyle& style, qreal textScale,
                  qreal centreX, qreal top, const QColor& color) {
    const QFont font = style.font(textScale);
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(text);
    // The larger of the style's and the font's own height, so tall glyphs keep their room.
    // `paintEvent` works out the title's height by the same rule to centre the group; change both
    // together.
    const qreal lineHeight = std::max(style.lineHeight(textScale), metrics.height());
    painter.setFont(font);
    painter.setPen(color);
    // One pixel of slack on each side keeps rounding from cutting the outer glyphs: a text 80 wide
    // centred on 200 gets a box from 159 to 241.
    painter.drawText(QRectF(centreX - width / 2 - 1, top, width + 2, lineHeight), Qt::AlignCenter, text);
    return lineHeight;
}

// The progress line as assistive technology finds it: a busy progress bar named by its caption. The start
// sequence gives no share of its work, so its value is the indeterminate one (no range), as a screen
// reader expects of a line that only sweeps. It lies over the line and its caption and paints nothing.
class SplashProgress final : public QWidget, public AccessibleElement {
public:
    explicit SplashProgress(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("splashProgress"));
        // The element lies over the page, so mouse events pass through it to the page.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    AccessibleFacts accessibleFacts() const override {
        AccessibleFacts facts;
        facts.role = QAccessible::ProgressBar;
        facts.name = SplashPage::bottomText;
        facts.value = 0;
        facts.minimum = 0;
        facts.maximum = 0;
        facts.busy = true;
        return facts;
    }
};

} // namespace

const QString SplashPage::topText = QStringLiteral("ENCRYPTED  \u00B7  MULTI-REGION");
const QString SplashPage::productName = QStringLiteral("Velyn");
// The two trailing spaces are the gap before `taglineEm`: `paintEvent` moves on by the measured
// width, which includes them.
const QString SplashPage::taglineLead = QStringLiteral("始终在线  ");
const QString SplashPage::taglineEm = QStringLiteral("稳定不掉线");
const QString SplashPage::bottomText = QStringLiteral("正在准备安全通道");

SplashPage::SplashPage(ScreenServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_entrance(new motion::AnimationController(entranceDuration, this))
    , m_progress(new motion::AnimationController(kSweep, this))
    , m_timeout(new UiTimer(this)) {
    setObjectName(QStringLiteral("splash"));
    // Qt no longer clears the background, so `paintEvent` has to cover the whole widget; its
    // gradient does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_progressElement = new SplashProgress(this);
    // Asks for far more than the 88 px it is drawn at: 256 / 88 is about 2.9, so the logo is
    // scaled down, not up, on common high-density screens.
    m_icon = loadAssetIcon(QString::fromLatin1(appIconAssetPath)).pixmap(QSize(256, 256));

    connect(m_entrance, &motion::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    // A sweep changes only the line near the bottom, so the lower half is enough: at a height of
    // 800, y from 400 down, with the line at 744.
    connect(m_progress, &motion::AnimationController::valueChanged, this,
            [this] { update(rect().adjusted(0, height() / 2, 0, 0)); });
    // Closes the loop: each finished sweep asks for the next.
    connect(m_progress, &motion::AnimationController::completed, this, &SplashPage::sweepProgress);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));

    // The entrance and the time limit run from the page's first build.
    m_entrance->forward();
    m_timeout->setSingleShot(true);
    // `navigate` would refuse a second run by itself; the early return keeps the timeout line out
    // of the log once the page has left.
    connect(m_timeout, &UiTimer::timeout, this, [this] {
        if (m_navigated)
            return;
        m_services.printLine(QStringLiteral("[Velyn] Splash timeout \u2014 navigating now"));
        navigate();
    });
    m_timeout->start(timeout);

    ProviderContainer& ref = m_services.ref();
    // The callback captures `this`, so the page itself holds the subscription.
    m_subscriptions.push_back(ref.listen(initProvider, [this](bool previous, bool next) {
        m_services.printLine(QStringLiteral("[Velyn] initProvider changed: ") + boolText(previous) +
                             QStringLiteral(" -> ") + boolText(next));
        if (next)
            onInitReady();
    }));
    // The listener reports changes, so a value that is already true has to be read here. The flag
    // leaves the start of the delay to `paintEvent`.
    if (ref.read(initProvider) && !m_navigated) {
        m_services.printLine(QStringLiteral("[Velyn] initProvider already true on build"));
        // After the first frame has been drawn.
        m_readyAfterFirstFrame = true;
    }
}

SplashPage::~SplashPage() = default;

// With the 1400 ms entrance, the groups are fully opaque at 0.55 × 1400 = 770 ms and stay so.
qreal SplashPage::fadeAt(qreal entrance) {
    return motion::curves::easeOut.at(motion::interval(0.0, 0.55, entrance));
}

// Starts a little after the fade and ends after it: from 0.05 × 1400 = 70 ms to 0.65 × 1400 = 910
// ms.
qreal SplashPage::riseAt(qreal entrance) {
    return motion::curves::easeOutCubic.at(motion::interval(0.05, 0.65, entrance));
}

qreal SplashPage::entranceValue() const {
    return m_entrance->value();
}

qreal SplashPage::fade() const {
    return fadeAt(m_entrance->value());
}

qreal SplashPage::rise() const {
    return riseAt(m_entrance->value());
}

// May overlap the time limit: readiness at 2900 ms would navigate at 3200 ms, but the limit at
// 3000 ms comes first and the later call does nothing. With the page as context, the timer's call
// does not outlive it.
void SplashPage::onInitReady() {
    UiTimer::singleShot(readyDelay, this, [this] { navigate(); });
}

void SplashPage::navigate() {
    TopLevelPages* pages = TopLevelPages::of(this);
    // Returns before `m_navigated` is set, so a trigger that comes while the page is not the
    // current one does not use up the single navigation; a later trigger can still succeed.
    if (m_navigated || !pages || pages->current() != this)
        return;
    // Set before the switch, so a trigger that arrives during it is refused. `TopLevelPages::show`
    // removes the old page with `deleteLater`, so this object still exists when the call returns.
    m_navigated = true;
    const AuthStatus authStatus = m_services.authState().state();
    m_services.printLine(QStringLiteral("[Velyn] SplashPage._navigate: authStatus=") + enumText(authStatus));
    // Comes before the account state: without a sign-in the welcome page is next, even if the
    // state says expired or banned.
    if (authStatus != AuthStatus::authenticated) {
        pages->showWelcome();
        return;
    }
    switch (m_services.accountStatus().state()) {
    case AccountStatus::banned:
        pages->showInvalidAccount(InvalidAccountReason::banned);
        return;
    case AccountStatus::expired:
        pages->showInvalidAccount(InvalidAccountReason::expired);
        return;
    case AccountStatus::normal:
        pages->showHome();
        return;
    }
}

void SplashPage::sweepProgress() {
    // Restarting from `completed` with motion off would complete again at once, without end.
    if (!isVisible() || !motion::shouldAnimate())
        return;
    // A finished controller stands at its end, so it goes back to 0 before it can run forward
    // again.
    m_progress->setValue(0);
    m_progress->forward();
}

void SplashPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event may come while a sweep is running; that one is left to finish instead of
    // jumping back to the left.
    if (!m_progress->isAnimating())
        sweepProgress();
}

void SplashPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Over the line and its caption below it.
    const int lineTop = int(height() - kBottomMargin);
    // Starts 4 px above the line and reaches the bottom edge: at a height of 800 it covers y from
    // 740 to 800.
    m_progressElement->setGeometry(0, lineTop - 4, width(), int(kBottomMargin) + 4);
}

void SplashPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The progress line ticks only while it can be seen.
    m_progress->setValue(0);
}

void SplashPage::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    const qreal textScale = ThemeManager::instance().textScale();
    const QColor accent = theme.seed;
    const QColor muted = mutedColor(theme);
    const qreal w = width();
    const qreal h = height();
    const qreal centreX = w / 2;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // The soft vertical gradient in the theme's background tones.
    QLinearGradient background(0, 0, 0, h);
    background.setColorAt(0, theme.scheme.surface);
    background.setColorAt(1, theme.scheme.surfaceContainer);
    painter.fillRect(rect(), background);

    const qreal fadeValue = fade();
    // Set after the gradient, so the background is solid from the first frame and only what
    // follows fades in.
    painter.setOpacity(fadeValue);

    // Top.
    drawCentred(painter, topText, topStyle(), textScale, centreX, kTopMargin, muted);

    // Centre: icon, name and tagline, rising into place.
    const TextStyle title = titleStyle();
    const TextStyle lead = taglineLeadStyle();
    const TextStyle em = taglineEmStyle();
    const QFont leadFont = lead.font(textScale);
    const QFont emFont = em.font(textScale);
    const QFontMetricsF leadMetrics(leadFont);
    const QFontMetricsF emMetrics(emFont);
    // The heights are needed before anything is drawn, because the group is centred as a whole.
    const qreal titleHeight =
        std::max(title.lineHeight(textScale), QFontMetricsF(title.font(textScale)).height());
    const qreal taglineHeight =
        std::max({lead.lineHeight(textScale), leadMetrics.height(), emMetrics.height()});
    const qreal groupHeight = kLogoSize + kIconToTitle + titleHeight + kTitleToTagline + taglineHeight;
    // At a rise of 0.5 the group sits 0.5 × 18 = 9 px below its place, and at 1 exactly in it. The
    // top and bottom texts do not use this offset; they only fade.
    qreal y = (h - groupHeight) / 2 + (1.0 - rise()) * riseDistance;

    const QRectF iconBox(centreX - kLogoSize / 2, y, kLogoSize, kLogoSize);
    QColor shadowColor = accent;
    shadowColor.setAlphaF(0.28f);
    SoftShadow{shadowColor, QPointF(0, 10), 28}.paint(painter, iconBox, kLogoRadius);
    {
        // The rounded clip must end with the logo: without the restore, the name and the tagline
        // below would be cut away.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(iconBox, kLogoRadius, kLogoRadius);
        painter.setClipPath(clip);
        if (m_icon.isNull())
            painter.fillRect(iconBox, accent);
        else
            painter.drawPixmap(iconBox, m_icon, QRectF(m_icon.rect()));
        painter.restore();
    }
    y += kLogoSize + kIconToTitle;
    y += drawCentred(painter, productName, title, textScale, centreX, y, theme.text);
    y += kTitleToTagline;

    const qreal leadWidth = leadMetrics.horizontalAdvance(taglineLead);
    const qreal emWidth = emMetrics.horizontalAdvance(taglineEm);
    // Both halves share one baseline, taken from the larger ascent and descent. With a height of
    // 30, an ascent of 18 and a descent of 6, it lies (30 - 24) / 2 + 18 = 21 below `y`.
    const qreal ascent = std::max(leadMetrics.ascent(), emMetrics.ascent());
    const qreal baseline =
        y + (taglineHeight - (ascent + std::max(leadMetrics.descent(), emMetrics.descent()))) / 2 + ascent;
    qreal x = centreX - (leadWidth + emWidth) / 2;
    painter.setFont(leadFont);
    painter.setPen(muted);
    painter.drawText(QPointF(x, baseline), taglineLead);
    x += leadWidth;
    painter.setFont(emFont);
    painter.setPen(accent);
    painter.drawText(QPointF(x, baseline), taglineEm);

    // Bottom: the progress line and its caption.
    const qreal lineTop = h - kBottomMargin;
    const QRectF track(centreX - kProgressWidth / 2, lineTop, kProgressWidth, kProgressHeight);
    QColor trackColor = accent;
    trackColor.setAlphaF(0.15f);
    painter.fillRect(track, trackColor);
    // The resting place while no sweep runs, as with motion off: 0.3 to 0.7 of the track, 28.8 to
    // 67.2 of its 96 px.
    qreal start = 0.5 - kSegment / 2;
    if (m_progress->isAnimating()) {
        const qreal p = motion::curves::easeInOut.at(m_progress->value());
        // Runs from -0.4, just left of the track, to 1.0, just past its right end, so the segment
        // slides in and out completely.
        start = -kSegment + p * (1.0 + kSegment);
    }
    // Cuts the segment to the track. At p = 0.1 the start is -0.26 and the end 0.14, so only the
    // first 13.44 px are filled; at either end of a sweep nothing is left to draw.
    const qreal from = std::clamp(start, 0.0, 1.0);
    const qreal to = std::clamp(start + kSegment, 0.0, 1.0);
    if (to > from)
        painter.fillRect(QRectF(track.left() + from * kProgressWidth, lineTop, (to - from) * kProgressWidth,
                                kProgressHeight),
                         accent);
    drawCentred(painter, bottomText, bottomStyle(), textScale, centreX,
                lineTop + kProgressHeight + kProgressToText, muted);

    // Cleared first, so later paints do not start the delay again. `onInitReady` only sets a
    // timer, so the page change does not happen in the middle of painting.
    if (m_readyAfterFirstFrame) {
        m_readyAfterFirstFrame = false;
        onInitReady();
    }
}

} // namespace velyn

#include "moc_splash_page.cpp"

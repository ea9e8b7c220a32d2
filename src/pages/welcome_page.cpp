/*
 * Builds the welcome page's widgets once, then lets retranslate() fill in texts, fonts and
 * colours, at the end of construction and again on a language or theme change. The entrance is a
 * chain: the first showEvent() starts the delay timer, its timeout runs the animation controller,
 * and the controller's values go to applyEntrance(), which turns one progress number into the
 * column's opacity and the content's margins. With motion off or the page hidden at the timeout,
 * the chain is cut short and the resting state is applied directly. The gradient is painted from
 * the current theme on each repaint.
 */
#include "welcome_page.h"

#include "assets/asset_images.h"

#include "l10n/app_localizations.h"
#include "locale_switcher.h"
#include "sign_in/sign_in_parts.h"
#include "theme/theme_manager.h"
#include "theme/typography.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/scroll.h"
#include "widgets/ui_clock.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velyn {

namespace {

using namespace std::chrono_literals;

constexpr auto kEntranceDelay = 220ms;
constexpr auto kEntranceDuration = 1100ms;
constexpr int kRise = 24;         // how far below its place the content starts
constexpr int kWelcomeColumnWidth = 440; // the content's widest; a wide window centres it
constexpr int kMargin = 24;

QFont welcomeFont(qreal size, int weight) {
    QFont font;
    font.setPixelSize(qRound(size * ThemeManager::instance().textScale()));
    font.setWeight(QFont::Weight(weight));
    return font;
}

void setTextColor(QLabel& label, const QColor& color) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

// The program's icon at 32 px with rounded corners.
QPixmap roundedIcon(qreal devicePixelRatio) {
    const int side = 32;
    // Allocated in device pixels but painted in logical ones: at a ratio of 2 the pixmap is 64 by
    // 64, while the painter below still works in a 32 by 32 square.
    QPixmap result(QSize(side, side) * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined, and the corners outside the clip are not painted
    // later, so they must be cleared here.
    result.fill(Qt::transparent);
    const QPixmap source =
        loadAssetPixmap(QString::fromLatin1(appIconAssetPath), QSize(side, side) * devicePixelRatio);
    QPainter painter(&result);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 8, 8);
    painter.setClipPath(clip);
    painter.drawPixmap(QRectF(0, 0, side, side), source, QRectF(source.rect()));
    return result;
}

} // namespace

WelcomePage::WelcomePage(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_scroll(new QScrollArea(this))
    , m_content(new QWidget)
    , m_column(new QWidget(m_content))
    , m_entranceDelay(new UiTimer(this))
    , m_entrance(new motion::AnimationController(kEntranceDuration, this)) {
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the scroll area size the content to its viewport, which gives the wrapping labels their
    // width.
    m_scroll->setWidgetResizable(true);
    // The content wraps to the window; it never scrolls sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CommonScrollBar::install(*m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);

    const TavoTheme& theme = currentTheme();
    m_switcher = new LocaleSwitcher(
        services.state,
        LocaleSwitcher::Colors{theme.text, theme.scheme.onSurfaceVariant, theme.scheme.outlineVariant},
        m_column);

    // Header: icon and name on the left, the language menu on the right.
    auto* icon = new QLabel(m_column);
    icon->setFixedSize(32, 32);
    icon->setPixmap(roundedIcon(devicePixelRatioF()));
    auto* name = new QLabel(QStringLiteral("Velyn"), m_column);
    name->setTextFormat(Qt::PlainText);
    name->setFont(welcomeFont(16, 600));
    setTextColor(*name, theme.text);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(10);
    header->addWidget(icon);
    header->addWidget(name);
    header->addStretch(1);
    header->addWidget(m_switcher);

    m_kicker = new QLabel(m_column);
    m_kicker->setTextFormat(Qt::PlainText);
    m_headline = new QLabel(m_column);
    m_headline->setTextFormat(Qt::PlainText);
    m_headline->setWordWrap(true);
    m_pitch = new QLabel(m_column);
    // Only the page's own fixed texts are set here, escaped; nothing from outside reaches this label.
    m_pitch->setTextFormat(Qt::RichText);
    m_pitch->setWordWrap(true);
    m_buyLink = new signin::TextLink(m_column);
    m_buyLink->setPointSize(14);
    m_form = new LoginForm(services, m_column);

    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addSpacing(40);
    column->addWidget(m_kicker);
    column->addSpacing(12);
    column->addWidget(m_headline);
    column->addSpacing(14);
    column->addWidget(m_pitch);
    column->addSpacing(10);
    column->addWidget(m_buyLink, 0, Qt::AlignLeft);
    column->addSpacing(32);
    column->addWidget(m_form);
    m_column->setMaximumWidth(kWelcomeColumnWidth);
    m_column->setMinimumWidth(200);

    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    // The column fills a narrow window and stays at its widest in the middle of a wide one.
    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(1);
    // The stretch of 1000 against 1 on each side gives the column nearly all the width until it
    // reaches its maximum; the rest then goes to the sides. With 952 px inside the margins, the
    // column takes 440 and about 256 stays on each side.
    centred->addWidget(m_column, 1000);
    centred->addStretch(1);
    content->addLayout(centred);
    // Takes the spare height of a tall window, so the column stays at the top.
    content->addStretch(1);
    m_scroll->setWidget(m_content);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    // The callback is optional: calling an empty std::function would throw, so without one a click
    // does nothing.
    connect(m_buyLink, &QAbstractButton::clicked, this, [this] {
        if (m_services.openRegisterPage)
            m_services.openRegisterPage();
    });

    m_entranceDelay->setSingleShot(true);
    // A page hidden during the delay goes straight to its resting look. The entrance is not
    // started again on a later show, so the content would otherwise stay transparent.
    connect(m_entranceDelay, &UiTimer::timeout, this, [this] {
        if (isVisible())
            m_entrance->forward();
        else
            applyEntrance(1.0);
    });
    connect(m_entrance, &motion::AnimationController::valueChanged, this, &WelcomePage::applyEntrance);
    connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
            [this] { retranslate(); });
    // The theme's colours are copied into palettes and into the pitch's markup, so they have to be
    // set again; update() is for the gradient, which reads the theme when painting.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        retranslate();
        update();
    });
    retranslate();
    // Puts the content in its starting state before the first paint, so it does not flash at full
    // opacity during the delay.
    applyEntrance(0.0);
}

WelcomePage::~WelcomePage() {
    // The controller is a child, deleted by the base class's destructor when the WelcomePage part
    // is already gone. A value emitted that late must not reach applyEntrance().
    m_entrance->disconnect(this);
}

qreal WelcomePage::entranceValue() const {
    return m_entrance->value();
}

void WelcomePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again whenever the page is hidden and shown; only the first may start the
    // entrance.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (!motion::enabled()) {
        m_entrance->setValue(1.0);
        applyEntrance(1.0);
        return;
    }
    m_entranceDelay->start(kEntranceDelay);
}

// Fade and rise use different stretches of the same progress: the fade is over at 0.55, the rise
// runs from 0.1 to 0.75, so the content still moves a little when already opaque. The result
// depends on the value alone, so repeating a call is harmless.
void WelcomePage::applyEntrance(qreal value) {
    const qreal fade = motion::curves::easeOut.at(motion::interval(0.0, 0.55, value));
    const qreal rise = motion::curves::easeOutCubic.at(motion::interval(0.1, 0.75, value));
    if (fade >= 1.0) {
        // Resting: no offscreen effect once the content is fully there.
        m_column->setGraphicsEffect(nullptr);
    } else {
        // The effect is kept between steps and only its opacity changes; the column owns it, and
        // setting another or null deletes it.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_column->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(m_column);
            m_column->setGraphicsEffect(effect);
        }
        effect->setOpacity(fade);
    }
    // What the top margin gains the bottom one loses, so the content's height stays the same while
    // it moves: 48 and 0 at the start, 36 and 12 halfway up, 24 and 24 at rest.
    const int offset = qRound((1.0 - rise) * kRise);
    m_content->layout()->setContentsMargins(kMargin, kMargin + offset, kMargin, qMax(0, kMargin - offset));
}

void WelcomePage::retranslate() {
    const TavoTheme& theme = currentTheme();
    const QColor accent = signin::accentColor();

    m_kicker->setText(
        preLoginT(QStringLiteral("STREAM  ·  AI  ·  PLAY"), QStringLiteral("看片  ·  AI  ·  游戏")));
    QFont kicker = welcomeFont(12, 600);
    kicker.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    m_kicker->setFont(kicker);
    setTextColor(*m_kicker, theme.scheme.onSurfaceVariant);

    m_headline->setText(preLoginT(QStringLiteral("If it didn't open,\nit opens here."),
                                  QStringLiteral("打不开的，\n这里都能开。")));
    TextStyle title = TavoTypography::title1();
    title.weight = 500;
    m_headline->setFont(title.font(ThemeManager::instance().textScale()));
    setTextColor(*m_headline, theme.text);

    // The sentence is translated in three pieces so that the middle one can carry its own colour
    // and weight; the space between them belongs to the lead.
    const QString lead = preLoginT(QStringLiteral("Netflix, ChatGPT, Twitter — sign in and it "),
                                   QStringLiteral("Netflix、ChatGPT、Twitter —— 登录后 "));
    const QString strong = preLoginT(QStringLiteral("loads in seconds"), QStringLiteral("秒开"));
    const QString tail = preLoginT(QStringLiteral("."), QStringLiteral("。"));
    // Passing all four strings to one arg() call fills the places in a single pass, so a percent
    // sign with a digit inside a text is not taken for a place.
    m_pitch->setText(
        QStringLiteral("%1<span style=\"color:%2; font-weight:600\">%3</span>%4")
            .arg(lead.toHtmlEscaped(), accent.name(), strong.toHtmlEscaped(), tail.toHtmlEscaped()));
    m_pitch->setFont(welcomeFont(15, 400));
    setTextColor(*m_pitch, theme.scheme.onSurfaceVariant);

    m_buyLink->setText(preLoginT(QStringLiteral("New here? Buy a plan on our website →"),
                                 QStringLiteral("还没有账号？去官网购买（自动注册）→")));
    m_buyLink->updateGeometry();
}

// The pitch is returned as its HTML markup, accent colour included, so that entry can change with
// the theme as well as the language.
QStringList WelcomePage::fixedTexts() const {
    return {m_kicker->text(), m_headline->text(), m_pitch->text(), m_buyLink->text()};
}

void WelcomePage::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    QPainter painter(this);
    // Runs from the top left to the bottom right corner, so its angle follows the window's shape.
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0.0, theme.page);
    gradient.setColorAt(1.0,
                        theme.isDark() ? theme.scheme.surfaceContainer : theme.scheme.surfaceContainerLow);
    painter.fillRect(rect(), gradient);
}

} // namespace velyn

#include "moc_welcome_page.cpp"

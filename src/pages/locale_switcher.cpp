/*
 * Draws the language pill and the rows of its menu, and ties both to the stored locale setting.
 * The subscription copies the setting into the pill, openMenu builds its rows from that copy, and
 * a pressed row triggers its action, which writes the new code to the settings provider. The pill
 * does not change its own label on a choice: the new value has to come back through the
 * subscription. Both widgets paint themselves, so a size hint and its paint code use the same
 * constants and have to change together.
 */
#include "locale_switcher.h"

#include "common/locale.h"
#include "l10n/message_locale.h"
#include "l10n/message_registry.h"
#include "state/settings_providers.h"
#include "theme/theme_manager.h"
#include "widgets/cards/icon_glyph.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidgetAction>

#include <array>
#include <cmath>

namespace velyn {
namespace {

// The pill.
constexpr int kGlobeIconSize = 13;
constexpr int kIconGap = 5;
constexpr int kChevronGap = 2;
constexpr int kPaddingX = 10;
constexpr int kPaddingY = 5;
constexpr qreal kSwitcherBorderWidth = 0.7;
const TextStyle kLabelStyle{.size = 10.5, .weight = 600, .letterSpacing = 0.6, .height = 1.2};
const QString kTooltip = QStringLiteral("语言");

// The menu rows.
constexpr int kRowHeight = 48;
constexpr int kRowPaddingX = 12;
constexpr int kTickSize = 14;
constexpr int kTickGap = 8;
constexpr QRgb kTickDark = 0xFF4D96FF;
constexpr QRgb kTickLight = 0xFF1677FF;
constexpr int kRowHoverAlpha = 20;

// Built on first use and then kept for the rest of the program, so the span and the references
// handed out below stay valid. The entry without a code has to stay first, as currentLocaleChoice
// falls back on the front.
const std::array<LocaleChoice, 3>& choices() {
    static const std::array<LocaleChoice, 3> list{{
        {QStringLiteral("A"), std::nullopt, QStringLiteral("跟随系统")},
        {QStringLiteral("EN"), QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("中"), QStringLiteral("zh"), QStringLiteral("简体中文")},
    }};
    return list;
}

TextStyle rowLabelStyle() {
    return currentTheme().textTheme.bodyLarge;
}

} // namespace

std::span<const LocaleChoice> localeChoices() {
    return choices();
}

// Two empty optionals compare equal, so an unset language is found in the loop like any other; the
// line after the loop serves codes the list lacks.
const LocaleChoice& currentLocaleChoice(const std::optional<QString>& setting) {
    for (const LocaleChoice& choice : choices()) {
        if (choice.code == setting)
            return choice;
    }
    return choices().front();
}

// ---- LocaleMenuRow ----------------------------------------------------------------------------------------

LocaleMenuRow::LocaleMenuRow(const LocaleChoice& choice, bool ticked, QWidget* parent)
    : QWidget(parent)
    , m_choice(choice)
    , m_ticked(ticked) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize LocaleMenuRow::sizeHint() const {
    const qreal label = QFontMetricsF(rowLabelStyle().font(ThemeManager::instance().textScale()))
                            .horizontalAdvance(m_choice.menuLabel);
    // The tick's room is counted whether or not it is drawn, so the labels line up. A label 55.2
    // wide gives 2 * 12 + 14 + 8 + 56 = 102 by 48.
    return {2 * kRowPaddingX + kTickSize + kTickGap + int(std::ceil(label)), kRowHeight};
}

void LocaleMenuRow::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered || hasFocus()) {
        QColor hover = theme.text;
        hover.setAlpha(kRowHoverAlpha);
        painter.fillRect(rect(), hover);
    }
    const QRectF tick(kRowPaddingX, (height() - kTickSize) / 2.0, kTickSize, kTickSize);
    if (m_ticked)
        glyphs::check(painter, tick, QColor::fromRgba(theme.isDark() ? kTickDark : kTickLight));
    const TextStyle style = rowLabelStyle();
    painter.setFont(style.font(ThemeManager::instance().textScale()));
    painter.setPen(style.color.value_or(theme.text));
    // QRectF's right edge is x plus width, here 12 + 14 = 26, so the label starts at 34. A row 102
    // wide leaves it 102 - 26 - 8 - 12 = 56.
    const QRectF label(tick.right() + kTickGap, 0, width() - tick.right() - kTickGap - kRowPaddingX,
                       height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_choice.menuLabel);
}

void LocaleMenuRow::enterEvent(QEnterEvent*) {
    m_hovered = true;
    update();
}

void LocaleMenuRow::leaveEvent(QEvent*) {
    m_hovered = false;
    update();
}

void LocaleMenuRow::mouseReleaseEvent(QMouseEvent* event) {
    // A press keeps the mouse until its release, so the release can land outside: dragging off the
    // row before letting go chooses nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit chosen();
}

void LocaleMenuRow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit chosen();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// ---- LocaleSwitcher ---------------------------------------------------------------------------------------

LocaleSwitcher::LocaleSwitcher(ProviderContainer& container, Colors colors, QWidget* parent)
    : QWidget(parent)
    , m_container(container)
    , m_colors(colors) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(kTooltip);
    // The listener gets the whole settings object, so a change to another setting ends at the
    // comparison. A new choice can have a wider or narrower label, hence the new geometry before
    // the repaint.
    m_subscription = container.watch(appSettingProvider, [this](const AppSettingProps& settings) {
        if (settings.locale == m_setting)
            return;
        m_setting = settings.locale;
        updateGeometry();
        update();
    });
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        updateGeometry();
        update();
    });
}

LocaleSwitcher::~LocaleSwitcher() {
    // An open menu must not report its closing to a switcher half gone.
    if (m_menu) {
        m_menu->disconnect(this);
        delete m_menu;
    }
}

QFont LocaleSwitcher::labelFont() const {
    return kLabelStyle.font(ThemeManager::instance().textScale());
}

qreal LocaleSwitcher::labelWidth() const {
    return QFontMetricsF(labelFont()).horizontalAdvance(currentChoice().shortLabel);
}

QSize LocaleSwitcher::sizeHint() const {
    const qreal line = kLabelStyle.lineHeight(ThemeManager::instance().textScale());
    // The taller of text line and icon sets the height. A line of 12.6 and a label 14.3 wide give
    // 2 * 10 + 13 + 5 + 15 + 2 + 13 = 68 by 2 * 5 + 13 = 23.
    const int content = int(std::ceil(std::max<qreal>(line, kGlobeIconSize)));
    return {2 * kPaddingX + kGlobeIconSize + kIconGap + int(std::ceil(labelWidth())) + kChevronGap +
                kGlobeIconSize,
            2 * kPaddingY + content};
}

void LocaleSwitcher::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke lies half on each side of its path, so the path moves in by 0.35 to keep the whole
    // 0.7 line inside the widget.
    const qreal inset = kSwitcherBorderWidth / 2;
    const QRectF pill = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const qreal round = pill.height() / 2; // fully rounded
    QPainterPath outline;
    outline.addRoundedRect(pill, round, round);
    painter.strokePath(outline, QPen(m_colors.border, kSwitcherBorderWidth));

    const qreal iconTop = (height() - kGlobeIconSize) / 2.0;
    // x walks the same terms as sizeHint: the globe at 10, the label at 28 and, for a label 14.3
    // wide, the chevron at 28 + 15 + 2 = 45.
    qreal x = kPaddingX;
    glyphs::globe(painter, QRectF(x, iconTop, kGlobeIconSize, kGlobeIconSize), m_colors.icon);
    x += kGlobeIconSize + kIconGap;
    const qreal label = labelWidth();
    painter.setFont(labelFont());
    painter.setPen(m_colors.text);
    painter.drawText(QRectF(x, 0, std::ceil(label), height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, currentChoice().shortLabel);
    x += std::ceil(label) + kChevronGap;
    glyphs::expandMore(painter, QRectF(x, iconTop, kGlobeIconSize, kGlobeIconSize), m_colors.icon);
}

void LocaleSwitcher::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openMenu();
}

void LocaleSwitcher::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        openMenu();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

QMenu* LocaleSwitcher::menu() const {
    return m_menu;
}

void LocaleSwitcher::openMenu() {
    // Built afresh each time, so that its ticks show the setting as it is now.
    if (m_menu)
        m_menu->close();
    // Hiding a shown menu runs its aboutToHide handler at once, so the old one is scheduled for
    // deletion and m_menu is null before the new pointer is stored.
    m_menu = new QMenu(this);
    // The menu's surface in the theme's card colour, so that its rows read in either theme.
    const TavoTheme& theme = currentTheme();
    QPalette colors = m_menu->palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
        colors.setColor(role, theme.card);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        colors.setColor(role, theme.text);
    m_menu->setPalette(colors);
    // The handler knows its menu by the captured pointer, so an old menu's closing cannot clear
    // the pointer to a newer one. Deletion waits for the event loop, as the signal comes from
    // inside the menu's own hiding.
    connect(m_menu, &QMenu::aboutToHide, this, [this, menu = m_menu] {
        if (m_menu == menu)
            m_menu = nullptr;
        menu->deleteLater();
    });
    for (const LocaleChoice& choice : choices()) {
        const bool ticked = choice.code == m_setting;
        auto* row = new LocaleMenuRow(choice, ticked, m_menu);
        auto* action = new QWidgetAction(m_menu);
        action->setDefaultWidget(row);
        // The row paints the entry; the action's text and tick are what a screen reader finds of it, a
        // menu item named by its label and checked for the stored choice.
        action->setText(choice.menuLabel);
        action->setCheckable(true);
        action->setChecked(ticked);
        m_menu->addAction(action);
        // A press on the row and an activation through the menu end in the same triggered signal,
        // so the choice is stored in one place.
        connect(row, &LocaleMenuRow::chosen, action, &QAction::trigger);
        connect(action, &QAction::triggered, this, [this, code = choice.code] {
            if (m_menu)
                m_menu->close();
            // Last: the new language may rebuild the page that holds this pill.
            choose(code);
        });
    }
    m_menu->popup(mapToGlobal(QPoint(0, height())));
}

void LocaleSwitcher::choose(const std::optional<QString>& code) {
    // The update gets the settings by value, changes one field and hands them back. The lambda
    // holds its own copy of the code, and an empty one is stored as it is.
    m_container.notifier(appSettingProvider).update([code](AppSettingProps settings) {
        settings.locale = code;
        return settings;
    });
}

QWidget* makeLocaleSwitcherDemo(ProviderContainer& container, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* row = new QHBoxLayout(page);
    const TavoTheme& theme = currentTheme();
    row->addWidget(new LocaleSwitcher(container, {theme.text, theme.muted, theme.scheme.outline}, page));
    row->addStretch(1);
    return page;
}

} // namespace velyn

#include "moc_locale_switcher.cpp"

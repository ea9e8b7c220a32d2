/*
 * Lays out and paints the tab bar in either form and turns taps on its entries into tabTapped. A
 * tap does not move the selection here: the owner answers the signal with setSelected, which
 * passes the state on to the entries. The entries sit in one array used for layout, and the plain
 * items also in a second one whose slot stays null for a custom entry.
 */
#include "home/nav_bar.h"

#include "assets/asset_images.h"
#include "l10n/app_localizations.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/accessibility/choices.h"
#include "widgets/accessibility/painted_text.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace velyn::home {

CustomNavEntry::CustomNavEntry(QWidget* parent)
    : QWidget(parent) {
    // Reached with the Tab key, but a mouse click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
}

AccessibleFacts CustomNavEntry::accessibleFacts() const {
    AccessibleFacts facts;
    facts.role = QAccessible::PageTab;
    facts.selected = isSelected();
    // What it paints (its label, then a badge it shows); a tool tip says more.
    facts.name = paintedTexts(const_cast<CustomNavEntry*>(this)).join(QLatin1Char(' '));
    // A tool tip that merely repeats the painted text is left out, so a screen reader does not say
    // the same words twice.
    if (toolTip() != facts.name)
        facts.description = toolTip();
    return facts;
}

void CustomNavEntry::keyPressEvent(QKeyEvent* event) {
    if (isActivationKey(event)) {
        event->accept();
        emit tapped(); // last: the shell may rebuild anything now
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

// The labels are passed as functions and not as strings, so an item asks for its text again
// whenever it paints or is read out, and localized labels follow a language change.
HomeNavItem* makeItem(NavForm form, HomeTab tab, bool selected, QWidget* parent) {
    switch (tab) {
    case HomeTab::dashboard:
        return new HomeNavItem(
            form, [](std::optional<QColor> c, std::optional<qreal> s) { return TavoIcons::home(c, s); },
            TabAnimStyle::roofShake, [] { return appLocalizations().home(); }, selected, parent);
    case HomeTab::invitation:
        // The invitation tab's own entry (gift and badge) takes this place once that page exists; until
        // then a still icon under the entry's fixed label stands in.
        return new HomeNavItem(
            form, [](std::optional<QColor> c, std::optional<qreal> s) { return TavoIcons::user(c, s); },
            std::nullopt, [] { return QStringLiteral("邀请"); }, selected, parent);
    case HomeTab::settings:
        return new HomeNavItem(
            form, [](std::optional<QColor> c, std::optional<qreal> s) { return TavoIcons::settings(c, s); },
            TabAnimStyle::sliderPing, [] { return appLocalizations().settings(); }, selected, parent);
    }
    return nullptr;
}

} // namespace

HomeNavBar::HomeNavBar(NavForm form, HomeTab selected, QWidget* parent,
                       const NavEntryFactory& invitationEntry)
    : QWidget(parent)
    , m_form(form)
    , m_selected(selected) {
    const HomeShellStyle& style = homeShellStyle();
    for (int i = 0; i < kHomeTabCount; ++i) {
        const auto tab = HomeTab(i);
        if (tab == HomeTab::invitation && invitationEntry) {
            // The factory must return an entry, because the layout uses the pointer without a
            // check. The slot in m_items stays null, which is why item() must not be asked for
            // this tab.
            m_custom = invitationEntry(form, tab == selected, this);
            m_entries[std::size_t(i)] = m_custom;
            connect(m_custom, &CustomNavEntry::tapped, this, [this, tab] { emit tabTapped(tab); });
            continue;
        }
        m_items[std::size_t(i)] = makeItem(form, tab, tab == selected, this);
        m_entries[std::size_t(i)] = m_items[std::size_t(i)];
        connect(m_items[std::size_t(i)], &HomeNavItem::tapped, this, [this, tab] { emit tabTapped(tab); });
    }
    // Read as the list of page tabs it is, the current one selected.
    markAsChoiceGroup(this, QAccessible::PageTabList);
    // One dimension is fixed and the other is left to the surrounding layout.
    if (form == NavForm::sideBar) {
        setFixedWidth(style.sideBarWidth);
    } else {
        setFixedHeight(style.bottomBarHeight);
    }
    // This repaints the background and hairline; the plain items listen for theme changes
    // themselves.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

// Emits no signal, so the owner can call it while handling tabTapped without causing a loop.
void HomeNavBar::setSelected(HomeTab tab) {
    if (tab == m_selected)
        return;
    m_selected = tab;
    for (int i = 0; i < kHomeTabCount; ++i) {
        // A null slot belongs to the custom entry, which is told separately below.
        if (m_items[std::size_t(i)])
            m_items[std::size_t(i)]->setSelected(HomeTab(i) == tab);
    }
    if (m_custom)
        m_custom->setSelected(tab == HomeTab::invitation);
}

QRect HomeNavBar::appIconRect() const {
    const HomeShellStyle& style = homeShellStyle();
    return QRect((width() - style.appIconSize) / 2, style.sideBarTopPadding, style.appIconSize,
                 style.appIconSize);
}

void HomeNavBar::resizeEvent(QResizeEvent*) {
    const HomeShellStyle& style = homeShellStyle();
    if (m_form == NavForm::sideBar) {
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. With the default
        // sizes the icon covers rows 16 to 47, so the items start at 68, 130 and 192.
        int top = appIconRect().bottom() + 1 + style.appIconBottomGap;
        for (QWidget* item : m_entries) {
            item->setGeometry(0, top, style.sideBarWidth, style.sideBarItemHeight);
            top += style.sideBarItemHeight + style.sideBarItemSpacing;
        }
        return;
    }
    // Three equal shares; the last takes what rounding leaves.
    const int share = width() / kHomeTabCount;
    // A width of 400 gives shares of 133, 133 and 134, so no strip at the right edge is left
    // without an item.
    for (int i = 0; i < kHomeTabCount; ++i) {
        const int left = i * share;
        const int right = i == kHomeTabCount - 1 ? width() : left + share;
        m_entries[std::size_t(i)]->setGeometry(left, 0, right - left, height());
    }
}

void HomeNavBar::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    const HomeShellStyle& style = homeShellStyle();
    QPainter painter(this);
    painter.fillRect(rect(), HomeShellStyle::barBackground(theme));
    const qreal hairline = style.hairline;
    if (m_form == NavForm::sideBar)
        painter.fillRect(QRectF(width() - hairline, 0, hairline, height()),
                         HomeShellStyle::hairlineColour(theme));
    else
        painter.fillRect(QRectF(0, 0, width(), hairline), HomeShellStyle::hairlineColour(theme));

    const QRectF target = appIconRect();
    // The image is requested in device pixels and drawn into the logical rectangle, which keeps it
    // sharp on scaled displays. The bottom bar gets a null pixmap and so skips the drawing below.
    const QPixmap appIcon = m_form == NavForm::sideBar
                                ? loadAssetPixmap(QString::fromLatin1(appIconAssetPath),
                                                  (target.size() * devicePixelRatioF()).toSize())
                                : QPixmap();
    if (!appIcon.isNull()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath corners;
        corners.addRoundedRect(target, style.appIconRadius, style.appIconRadius);
        // The clip rounds the icon's corners. It stays set until the painter ends, so anything
        // painted over the whole bar has to come before it.
        painter.setClipPath(corners);
        painter.drawPixmap(target, appIcon, appIcon.rect());
    }
}

// Built on the first call and shared from then on, so references to it can be kept while the
// program runs.
const HomeShellStyle& homeShellStyle() {
    static const HomeShellStyle style;
    return style;
}

} // namespace velyn::home

#include "moc_nav_bar.cpp"

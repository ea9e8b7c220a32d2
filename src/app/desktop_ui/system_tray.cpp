/*
 * Puts the program's tray calls onto one QSystemTrayIcon and one QMenu, both made from the data
 * handed in and owned here. The icon object is created on first need by whichever setter comes
 * first, but it becomes visible only through setIcon. Clicks run the other way: Qt's activation
 * and menu signals are turned into calls on the listener, and are dropped while no listener is
 * set. A context menu is never edited in place; each new item list builds a whole new menu that
 * takes the old one's place.
 */
#include "desktop_ui/system_tray.h"

#include "assets/asset_images.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace velyn {

// An empty loader is replaced here, so setIcon can call m_loadIcon without testing it.
SystemTray::SystemTray(IconLoader loadIcon, QObject* parent)
    : QObject(parent)
    , m_loadIcon(loadIcon ? std::move(loadIcon) : IconLoader(&loadAssetIcon)) {}

// Defined here because the header only forward-declares QMenu and QSystemTrayIcon, and a
// unique_ptr needs the complete type to delete its object.
SystemTray::~SystemTray() = default;

void SystemTray::ensureIcon() {
    if (m_icon)
        return;
    m_icon = std::make_unique<QSystemTrayIcon>();
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // The listener is looked up at each click, so it may be set or changed after the
                // icon was made.
                if (!m_listener)
                    return;
                if (reason == QSystemTrayIcon::Trigger)
                    m_listener->onTrayIconMouseDown();
                if (reason == QSystemTrayIcon::Context)
                    m_listener->onTrayIconRightMouseDown();
            });
}

void SystemTray::setIcon(const QString& assetPath) {
    ensureIcon();
    m_icon->setIcon(m_loadIcon(assetPath));
    // Shown only once it has an image: an icon without one shows as an empty slot in the menu bar.
    if (!m_icon->icon().isNull())
        m_icon->show();
}

QIcon SystemTray::icon() const {
    return m_icon ? m_icon->icon() : QIcon();
}

void SystemTray::setToolTip(const QString& toolTip) {
    m_toolTip = toolTip;
    refreshToolTip();
}

void SystemTray::setTitle(const QString& title) {
    m_title = title;
    refreshToolTip();
}

void SystemTray::refreshToolTip() {
    ensureIcon();
    // The tooltip is always rebuilt from both stored parts, so the setters can come in either
    // order. With the tooltip "Velyn" and the title "Home" it reads "Velyn", a line break, then
    // "Home"; with an empty title it is just "Velyn".
    m_icon->setToolTip(m_title.isEmpty() ? m_toolTip : m_toolTip + QLatin1Char('\n') + m_title);
}

void SystemTray::fill(QMenu& menu, const QList<TrayMenuItem>& items) {
    for (const TrayMenuItem& item : items) {
        switch (item.kind) {
        case TrayMenuItem::Kind::separator:
            menu.addSeparator();
            continue;
        case TrayMenuItem::Kind::submenu:
            // Recursion handles nesting of any depth; addMenu makes the parent menu own the
            // submenu, so deleting the top menu frees the whole tree.
            fill(*menu.addMenu(item.label), item.submenu);
            continue;
        case TrayMenuItem::Kind::plain:
        case TrayMenuItem::Kind::check:
            break;
        }
        // Labels are names from outside (nodes, groups); a menu action shows them as plain text, but an
        // ampersand would still become a mnemonic.
        QString label = item.label;
        QAction* action = menu.addAction(label.replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setCheckable(item.kind == TrayMenuItem::Kind::check);
        action->setChecked(item.checked);
        action->setEnabled(!item.disabled);
        // The item is captured by value because the caller's list may be gone by the time of the
        // click. The signal is triggered and not toggled, so the setChecked call above does not
        // report a click.
        connect(action, &QAction::triggered, this, [this, item] {
            if (m_listener)
                m_listener->onTrayMenuItemClick(item);
        });
    }
}

void SystemTray::setContextMenu(const QList<TrayMenuItem>& items) {
    ensureIcon();
    auto menu = std::make_unique<QMenu>();
    fill(*menu, items);
    // The icon is pointed at the new menu before the old one is given up, so it does not refer to
    // a menu about to be deleted.
    m_icon->setContextMenu(menu.get());
    // The previous menu may be the one whose item is running right now.
    if (m_menu)
        m_menu.release()->deleteLater();
    m_menu = std::move(menu);
    m_items = items;
}

void SystemTray::popUpContextMenu() {
    if (m_menu)
        m_menu->popup(QCursor::pos());
}

void SystemTray::destroy() {
    if (m_icon)
        m_icon->hide();
    // The icon goes before the menu it refers to. A later setter would create a fresh icon through
    // ensureIcon.
    m_icon.reset();
    if (m_menu)
        m_menu.release()->deleteLater();
}

} // namespace velyn

#include "moc_system_tray.cpp"

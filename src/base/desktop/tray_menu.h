#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace velyn {

// One entry of the tray's menu as the tray layer takes it. Separators are disabled items.
struct TrayMenuItem {
    enum class Kind { plain, check, separator, submenu };

    Kind kind = Kind::plain;
    QString label;
    bool checked = false;
    bool disabled = false;
    QList<TrayMenuItem> submenu;
    std::function<void()> action;

    static TrayMenuItem plain(QString label, std::function<void()> action) {
        return {Kind::plain, std::move(label), false, false, {}, std::move(action)};
    }
    static TrayMenuItem check(QString label, bool checked, std::function<void()> action) {
        return {Kind::check, std::move(label), checked, false, {}, std::move(action)};
    }
    static TrayMenuItem separator() { return {Kind::separator, {}, false, true, {}, {}}; }
    static TrayMenuItem group(QString label, QList<TrayMenuItem> items) {
        return {Kind::submenu, std::move(label), false, false, std::move(items), {}};
    }
};

// What the tray layer reports.
class TrayListener {
public:
    virtual ~TrayListener() = default;
    virtual void onTrayIconMouseDown() {}
    virtual void onTrayIconRightMouseDown() {}
    // An item of the last menu sent was chosen.
    virtual void onTrayMenuItemClick(const TrayMenuItem& item) = 0;
};

// The status-bar icon with its title, tooltip and context menu.
class TrayPlatform {
public:
    virtual ~TrayPlatform() = default;
    // An image among the program's assets; not a template image, left of the title, 18 pixels.
    virtual void setIcon(const QString& assetPath) = 0;
    virtual void setToolTip(const QString& toolTip) = 0;
    // Replaces the whole menu; it is kept to resolve later clicks.
    virtual void setContextMenu(const QList<TrayMenuItem>& items) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void popUpContextMenu() = 0;
    virtual void destroy() = 0;
    virtual void setListener(TrayListener* listener) = 0;
};

} // namespace velyn

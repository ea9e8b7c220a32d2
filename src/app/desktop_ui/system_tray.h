#pragma once

#include "desktop/tray_menu.h"

#include <QIcon>
#include <QObject>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace velyn {

// The tray layer on Qt's system tray icon. Qt has no text beside a tray icon, so the title is shown as
// the tooltip's second part.
class SystemTray final : public QObject, public TrayPlatform {
    Q_OBJECT
public:
    using IconLoader = std::function<QIcon(const QString& assetPath)>;

    // Without a loader, icons come from the program's compiled-in assets.
    explicit SystemTray(IconLoader loadIcon = {}, QObject* parent = nullptr);
    ~SystemTray() override;

    void setIcon(const QString& assetPath) override;
    void setToolTip(const QString& toolTip) override;
    void setContextMenu(const QList<TrayMenuItem>& items) override;
    void setTitle(const QString& title) override;
    void popUpContextMenu() override;
    void destroy() override;
    void setListener(TrayListener* listener) override { m_listener = listener; }

    QMenu* menu() const { return m_menu.get(); }
    // The icon shown; null before the first setIcon.
    QIcon icon() const;
    QString title() const { return m_title; }

private:
    void ensureIcon();
    void fill(QMenu& menu, const QList<TrayMenuItem>& items);
    void refreshToolTip();

    IconLoader m_loadIcon;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
    QList<TrayMenuItem> m_items;
    TrayListener* m_listener = nullptr;
    QString m_toolTip;
    QString m_title;
};

} // namespace velyn

#pragma once

#include <QPixmap>
#include <QWidget>

namespace velyn {

// The line icons of the core settings and resources pages, drawn on the program's 24-unit stroke grid.
enum class SettingIcon {
    info,        // log level
    computer,    // user agent
    timer,       // keep-alive interval
    timeline,    // test address
    target,      // ports
    list,        // hosts
    waterDrop,   // IPv6
    hub,         // allow LAN
    compress,    // unified delay
    dns,         // append system DNS
    molecule,    // find process
    doubleArrow, // TCP concurrent
    memoryChip,  // geo low-memory loader
    edit,
    sync,
};

// The SVG body of the icon (its elements inside the common template).
QString settingIconBody(SettingIcon icon);

// One icon in the theme's muted colour, repainted when the theme changes.
class SettingIconView final : public QWidget {
    Q_OBJECT
public:
    explicit SettingIconView(SettingIcon icon, qreal size = 22, QWidget* parent = nullptr);

    SettingIcon icon() const { return m_icon; }
    // Drawn in this colour instead of the theme's muted one.
    void setColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingIcon m_icon;
    qreal m_size;
    QColor m_color;
    QPixmap m_cache;
    QColor m_cachedColor;
    qreal m_cachedRatio = 0;
};

} // namespace velyn

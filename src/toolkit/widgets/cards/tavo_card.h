#pragma once

#include "theme/tavo_theme.h"
#include "widgets/cards/soft_shadow.h"

#include <QMargins>
#include <QWidget>

#include <functional>

namespace velyn {

// The dashboard's plain rounded panel. In the light theme it stands on a soft shadow, which it paints
// itself into a fixed margin around the panel (`kShadowRoom`, the same in both themes so that a theme
// switch moves nothing); layouts that line panels up count that margin in. With a tap action, a tap
// anywhere on the panel (or Space or Enter while it has the focus) runs it, without a press highlight.
class TavoCard final : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `child`, which sits inside `padding` within the panel.
    TavoCard(QWidget* child, QMargins padding, std::function<void()> onTap = {}, QWidget* parent = nullptr);

    static constexpr qreal kRadius = 14;
    static constexpr QMargins kShadowRoom{8, 6, 8, 10};
    static QColor fillColor(const TavoTheme& theme);
    // None in the dark theme.
    static std::optional<SoftShadow> shadow(const TavoTheme& theme);

    QWidget* child() const { return m_child; }
    // The panel within the widget.
    QRect panelRect() const { return rect().marginsRemoved(kShadowRoom); }
    bool isTappable() const { return bool(m_onTap); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyTheme();

    QWidget* m_child;
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

} // namespace velyn

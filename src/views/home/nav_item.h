#pragma once

#include "home/animated_tab_icon.h"
#include "home/home_style.h"
#include "widgets/accessibility/accessible_element.h"
#include "widgets/motion/animation_controller.h"

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

namespace velyn::home {

// Where an item sits: the side bar of the wide layout or the bottom bar of the narrow one.
enum class NavForm { sideBar, bottomBar };

// One tab entry of a bar: the animated icon above the label in capitals, in the accent colour while its tab
// is selected and in grey otherwise. In the side bar a selected item sits on a rounded tinted fill that fades
// in and out, and a press spreads a ripple; in the bottom bar the item's whole share of the bar takes taps.
class HomeNavItem final : public QWidget, public AccessibleElement {
    Q_OBJECT
public:
    HomeNavItem(NavForm form, IconBuilder icon, std::optional<TabAnimStyle> style,
                std::function<QString()> label, bool selected, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    NavForm form() const { return m_form; }
    QString labelText() const;
    AnimatedTabIcon& icon() const { return *m_icon; }
    // How far the side bar's selection fill has faded in (0..1).
    qreal indicatorValue() const { return m_indicator.value(); }

    QSize sizeHint() const override;

    // A tab named by its label, selected while its tab shows.
    AccessibleFacts accessibleFacts() const override;
    bool hasAccessiblePress() const override { return true; }
    void accessiblePress() override { emit tapped(); }

signals:
    void tapped();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void followTheme();
    int iconSize() const;
    qreal labelSize() const;
    QRectF labelRect() const;
    // The part that shows the selection and takes taps: 48 px of the side bar's column, or the whole item.
    QRectF faceRect() const;

    NavForm m_form;
    std::function<QString()> m_label;
    bool m_selected;
    AnimatedTabIcon* m_icon;
    motion::AnimationController m_indicator;
    motion::AnimationController m_ripple;
    QPointF m_rippleCentre;
    bool m_pressed = false;
};

} // namespace velyn::home

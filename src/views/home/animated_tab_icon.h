#pragma once

#include "theme/tavo_icons.h"
#include "widgets/motion/animation_controller.h"

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <optional>

namespace velyn::home {

// How a tab's icon moves when its tab becomes selected.
enum class TabAnimStyle { roofShake, sliderPing };

// Where the icon stands at animation value v (0..1): turned by `angle` radians and scaled by `scale` about
// `pivot`, given as a fraction of the icon's square (0.5, 0.5 is its centre).
struct TabIconPose {
    qreal angle = 0;
    qreal scale = 1;
    QPointF pivot{0.5, 0.5};
};
TabIconPose tabIconPose(TabAnimStyle style, qreal v);

// The elastic ease-out with period 0.4 that the settings icon springs back with.
qreal elasticOut(qreal t);

// A tab's icon: drawn by its builder in the item's colour (which follows changes over 220 ms) and swung or
// pinged once each time it becomes selected. Nothing moves on deselection: the pose stays where it ended.
class AnimatedTabIcon final : public QWidget {
    Q_OBJECT
public:
    // Without a style the icon keeps still (an entry that brings its own motion). The widget is larger
    // than the icon by a margin on every side, so that a swing or a ping is not cut at its edges.
    AnimatedTabIcon(IconBuilder icon, std::optional<TabAnimStyle> style, int size, bool selected,
                    QColor colour, QWidget* parent = nullptr);

    static int marginFor(int size) { return (size + 3) / 4; }

    void setSelected(bool selected);
    void setColour(QColor colour);

    bool isSelected() const { return m_selected; }
    // The animation's value and whether it runs, for the shell's tests.
    qreal value() const { return m_value.value(); }
    bool isAnimating() const { return m_value.isAnimating(); }
    QColor shownColour() const;

    QSize sizeHint() const override;

signals:
    // The shown colour moved; an item draws its label in it.
    void shownColourChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void play();

    IconBuilder m_icon;
    std::optional<TabAnimStyle> m_style;
    int m_size;
    bool m_selected;
    QColor m_fromColour;
    QColor m_toColour;
    motion::AnimationController m_value;
    motion::AnimationController m_colour;
};

} // namespace velyn::home

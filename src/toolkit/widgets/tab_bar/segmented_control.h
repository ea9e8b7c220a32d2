#pragma once

#include "widgets/tab_bar/frame_animation.h"
#include "widgets/tab_bar/segment_geometry.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velyn {

class UiTimer;

// What one option shows: its label as plain text, optionally in its own size and colour (the owner may
// colour the selected option's label to suit the thumb).
struct TabSegmentContent {
    QString label;
    std::optional<double> fontSize; // the control's own size when absent
    std::optional<QColor> color;    // the theme's text colour when absent
};

// The sliding segmented control, keyed by int ids: equally wide segments in one rounded strip with a thumb
// under the selected one. The user taps a segment, or presses on the selected one and drags the thumb to
// another; the choice goes to the owner's callback, and the control shows whatever selection the owner passes
// back. `CommonTabBar<K>` puts typed keys on top.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    struct Option {
        int id = 0;
        TabSegmentContent content;
    };

    explicit SegmentedControl(QWidget* parent = nullptr);
    ~SegmentedControl() override;

    // The options in display order for left-to-right text (mirrored under Qt::RightToLeft).
    void setOptions(QList<Option> options);
    void setDisabledIds(QSet<int> ids);
    // The owner's selection. Passing it (again or anew) is the owner's answer to a choice: outside a thumb
    // drag the thumb slides to it when it differs from the one shown.
    void setSelectedId(std::optional<int> id);
    void setOnSelectedId(std::function<void(int)> onSelected);
    void setThumbColor(const QColor& color);
    void setPadding(const QMargins& padding);

    const QList<Option>& options() const { return m_options; }
    const QSet<int>& disabledIds() const { return m_disabled; }
    std::optional<int> selectedId() const { return m_selected; }
    // The segment under the thumb: the owner's selection, or where a thumb drag has moved it.
    std::optional<int> highlightedId() const { return m_highlighted; }
    std::optional<int> pressedId() const { return m_pressed; }
    bool isThumbDragging() const;
    bool isAnimating() const;

    // What is drawn now, for tests and screenshots, in widget coordinates.
    double thumbScale() const;
    double contentScale(int id) const;
    double contentOpacity(int id) const;
    int contentWeight(int id) const;
    QRectF segmentRectForId(int id) const;
    std::optional<QRectF> thumbRect();

    // The press action of an option's accessible button: reports it as a tap would, unless it is disabled.
    void chooseFromAccessibility(int id);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct TextLook {
        double size = 0;
        int weight = 0;
        QColor color;
        bool operator==(const TextLook&) const = default;
    };
    // The animated presentation of one option's content.
    struct SegmentAnimation {
        bool dims = false;
        bool shrinks = false;
        Tween scale{1};
        Tween opacity{1};
        TextLook lookFrom;
        TextLook lookTo;
        Tween lookProgress{1};
        TextLook lookAt(qint64 now) const;
    };
    struct Metrics {
        double widestContent = 0;
        double height = 0;
    };
    enum class Gesture { none, pressed, dragging };

    int count() const { return static_cast<int>(m_options.size()); }
    int indexOf(std::optional<int> id) const;
    bool isDisabled(std::optional<int> id) const;
    bool isRightToLeft() const { return layoutDirection() == Qt::RightToLeft; }
    const Metrics& metrics() const;
    QRectF stripRect() const;
    double currentSegmentWidth() const;
    QRectF segmentRectAt(int index) const;
    std::optional<int> idAtX(double x) const;
    TextLook targetLook(const Option& option) const;
    QFont fontFor(const TextLook& look) const;

    // Gesture steps: a press may become a tap or a drag; a drag that began on the highlighted segment drags
    // the thumb. Each returns the choice to report, which the caller hands over last, once the control's own
    // state is settled (the owner may answer at once).
    void onDown(QPointF position);
    void onUpdate(QPointF position);
    std::optional<int> onEnd();
    std::optional<int> onTapUp(QPointF position);
    void onCancel();
    void startDrag();
    void report(std::optional<int> choice);

    void setPressed(std::optional<int> id);
    void moveHighlight(std::optional<int> id);
    void playThumbScale(bool expanding);
    void syncSegments();
    void invalidateMetrics();
    void nextFrame(qint64 now);
    bool isMoving(qint64 now) const;
    std::optional<QRectF> thumbFrame(qint64 now);

    void paintThumb(QPainter& painter, const QRectF& rect) const;
    void paintSegment(QPainter& painter, const Option& option, int index, qint64 now) const;

    QList<Option> m_options;
    QSet<int> m_disabled;
    std::optional<int> m_selected;
    std::optional<int> m_highlighted;
    std::optional<int> m_pressed;
    std::function<void(int)> m_onSelected;
    QColor m_thumbColor;
    QMargins m_padding;

    Gesture m_gesture = Gesture::none;
    QPointF m_pressPosition;
    // Unset between gestures; otherwise whether the current one began on the highlighted segment.
    std::optional<bool> m_dragBeganOnSelection;
    bool m_dragBeganOnDisabled = false;

    Tween m_thumbClock{0};
    Tween m_thumbScale{1};
    segmented::ThumbSlide m_slide;
    QHash<int, SegmentAnimation> m_segments;
    mutable std::optional<Metrics> m_metrics;

    UiTimer* m_longPress = nullptr;
    FrameTicker m_ticker;
};

} // namespace velyn

#pragma once

#include <QVariantAnimation>

#include <QPointer>
#include <QScrollBar>
#include <QVariantAnimation>

#include <functional>
#include <optional>

class QAbstractScrollArea;

namespace velyn {

class UiTimer;

// The program's vertical scroll bar: 6 wide, a thumb with radius 6 and no track, shown only while the list
// scrolls (or the pointer drags it), draggable.
class CommonScrollBar final : public QScrollBar {
    Q_OBJECT
public:
    static constexpr int kThickness = 6;

    explicit CommonScrollBar(QWidget* parent = nullptr);

    // Gives a scroll area this bar for its vertical axis and none for the horizontal one.
    static CommonScrollBar* install(QAbstractScrollArea& area);

    QSize sizeHint() const override { return {kThickness, kThickness}; }
    // The thumb's rectangle in the bar (empty when nothing scrolls).
    QRect thumbRect() const;
    bool isThumbShown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    void reveal();

    UiTimer* m_hideTimer = nullptr;
    bool m_shown = false;
    std::optional<int> m_dragOffset;
};

// Keeps a growing list pinned to its end while enabled: switched on, it scrolls to the end at once
// (ignoring its own scroll notices); new data while on scrolls there after the list's layout, over 200 ms
// easing out. A scroll by the user tells `onCancelToEnd`.
class ScrollToEndBox final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDuration{200};

    ScrollToEndBox(QAbstractScrollArea& area, std::function<void()> onCancelToEnd);

    // The parameters of a build: the data the list shows now and whether to keep to the end. `sameData`
    // says whether the data equals, element by element, what the previous call gave.
    void update(bool enable, bool sameData);
    template <typename List> void update(bool enable, const List& dataSource) {
        const bool same = m_hasData && m_lastSize == qsizetype(dataSource.size()) && m_equals &&
                          m_equals(static_cast<const void*>(&dataSource));
        remember(dataSource);
        update(enable, same);
    }

    bool isEnabled() const { return m_enable; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

private:
    template <typename List> void remember(const List& dataSource) {
        m_hasData = true;
        m_lastSize = dataSource.size();
        m_equals = [copy = dataSource](const void* other) {
            return std::equal(copy.begin(), copy.end(), static_cast<const List*>(other)->begin());
        };
    }
    void fastToEnd();
    void tryToEnd();
    void animateToEnd();

    QPointer<QAbstractScrollArea> m_area;
    std::function<void()> m_onCancelToEnd;
    QVariantAnimation m_animation;
    bool m_enable = false;
    bool m_isFastToEnd = false;
    bool m_pending = false;
    bool m_hasData = false;
    qsizetype m_lastSize = 0;
    std::function<bool(const void*)> m_equals;
};

} // namespace velyn

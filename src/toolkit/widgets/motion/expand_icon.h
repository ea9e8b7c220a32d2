#pragma once

#include <QWidget>

#include <chrono>

namespace velyn::motion {

class AnimationController;

// The expand-more chevron that turns half a turn while its flag is set. A change of the flag while the
// chevron turns reverses it from where it is.
class CommonExpandIcon final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds duration{200};
    static constexpr int size = 24;

    // Created expanded, it shows turned without animating.
    explicit CommonExpandIcon(bool expand = false, QWidget* parent = nullptr);

    bool expand() const { return m_expand; }
    void setExpand(bool expand);

    // The current turn in full turns: 0 collapsed, 0.5 expanded.
    qreal turns() const;
    bool isTurning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimationController* m_turn;
    bool m_expand;
};

} // namespace velyn::motion

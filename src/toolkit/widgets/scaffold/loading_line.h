#pragma once

#include <QWidget>

namespace velyn {

namespace motion {
class AnimationController;
}

// The thin indeterminate progress line under an app bar: a primary segment sweeping across a faint track.
// It ticks only while it is shown and loading; with motion off it rests as a full line.
class LoadingLine final : public QWidget {
    Q_OBJECT
public:
    explicit LoadingLine(QWidget* parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    bool isSweeping() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void sweep();

    motion::AnimationController* m_clock;
    bool m_loading = false;
};

} // namespace velyn

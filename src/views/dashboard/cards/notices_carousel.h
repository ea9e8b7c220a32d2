#pragma once

#include "common/notifier.h"

#include <QFont>
#include <QHash>
#include <QStringList>
#include <QWidget>

#include <chrono>

namespace velyn {

class DashboardCardServices;
class UiTimer;

namespace motion {
class AnimationController;
}

// The one-line strip of the backend's short notices ("tips" of the client information). With two or more it
// shows the next one every 5 s and on a tap, wrapping to the first, cross-fading in 350 ms; a new list starts
// again at the first with a fresh period. With none (or before the first list) it is hidden and takes no
// space. The notices are outside text: drawn as plain text, at most two lines, ending in an ellipsis.
class NoticesCarousel final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRotation{5000};
    static constexpr std::chrono::milliseconds kFade{350};

    explicit NoticesCarousel(DashboardCardServices& services, QWidget* parent = nullptr);
    ~NoticesCarousel() override;

    const QStringList& notices() const { return m_notices; }
    bool isLoaded() const { return m_loaded; }
    int index() const { return m_index; }
    // The notice shown now; empty when there is none.
    QString currentText() const;
    bool isRotating() const;
    bool isFading() const;
    // The box of the notice within the widget.
    QRectF boxRect() const;
    // The lines the current notice is drawn on at the widget's width.
    QStringList currentLines() const;

    // Moves on to the next notice when there are two or more: what a tap does.
    void advance();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void apply();
    void markLoaded(QStringList notices);
    void updateShown();
    void showIndex(int index);
    void paintRow(QPainter& painter, const QRectF& box, const QString& text, qreal opacity) const;
    qreal textWidthFor(qreal boxWidth) const;

    DashboardCardServices& m_services;
    QStringList m_notices;
    bool m_loaded = false;
    int m_index = 0;
    QString m_fadingFrom;
    bool m_pressed = false;
    UiTimer* m_rotation;
    motion::AnimationController* m_fade;
    Subscription m_clientInfo;
    // The wrapped lines of the notices painted at the last text width and font: a fade repaints both rows
    // every frame, and wrapping is the costly part of it.
    mutable QHash<QString, QStringList> m_paintedLines;
    mutable qreal m_paintedWidth = -1;
    mutable QFont m_paintedFont;
};

} // namespace velyn

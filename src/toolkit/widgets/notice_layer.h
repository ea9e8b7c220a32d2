#pragma once

#include "widgets/cards/soft_shadow.h"

#include "models/view_state.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/switcher_box.h"

#include <QWidget>

namespace velyn {

class OverlayButton;
class OverlayHost;
class StatusManager;

// The card of one notice: the text (at most three lines) and, when the notice has one, its action button.
// A horizontal drag past a third of its width swipes it away.
class NoticeCard final : public QWidget {
    Q_OBJECT
public:
    NoticeCard(const CommonMessage& message, StatusManager& status, QWidget* parent = nullptr);

    const CommonMessage& message() const { return m_message; }
    // The lines shown at the card's width.
    QStringList displayedLines() const;
    OverlayButton* actionButton() const { return m_action; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    qreal textWidth(int cardWidth) const;
    QStringList linesAt(int cardWidth) const;
    void runAction();

    CommonMessage m_message;
    StatusManager& m_status;
    OverlayButton* m_action = nullptr;
    std::optional<qreal> m_dragStartX;
    int m_restX = 0;
};

// The notice layer: the shown notice's card near the top right of the overlay, switched with a cross-fade
// and its height changes smoothed, standing on its elevation shadow, which the layer paints around it.
class NoticeLayer final : public QWidget {
    Q_OBJECT
public:
    // Room around the card for its shadow.
    static constexpr QMargins kShadowRoom{18, 14, 18, 22};

    NoticeLayer(OverlayHost& host, StatusManager& status);

    // The card on screen, or none.
    NoticeCard* card() const;
    // Where the card lies in the overlay (the layer without its shadow room).
    QRect cardArea() const { return geometry().marginsRemoved(kShadowRoom); }
    // The card's shadow: elevation 10.
    static SoftShadow shadow();
    // The width a card takes in an overlay of `available` width.
    static int cardWidth(int available);

signals:
    // The region the layer covers changed (or it was shown or hidden).
    void cardAreaChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void relayout();
    void setLayerHeight(int height);
    int cardHeight() const;

    OverlayHost& m_host;
    StatusManager& m_status;
    motion::FadeThroughBox* m_box = nullptr;
    motion::AnimationController m_heightProgress;
    int m_fromHeight = 0;
    int m_targetHeight = 0;
};

} // namespace velyn

#pragma once

#include "widgets/modal_layer.h"

#include <QCoroTask>

#include <any>
#include <optional>

class QScrollArea;

namespace velyn {

// Text laid out on lines of a fixed height (a multiple of the font size), wrapped at the widget's width:
// the help sheet's bodies, whose line height a label cannot set. Plain text only.
class SpacedText final : public QWidget {
    Q_OBJECT
public:
    SpacedText(QString text, QFont font, QColor color, qreal lineHeight, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setColor(QColor color);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
    qreal m_lineHeight;
};

// The modal sheet that explains rule, global and TUN mode: it slides up from the bottom, as tall as its
// content (scrolling beyond 90 % of the window), top corners rounded by 20, on the sheet background of the
// theme; it closes when dragged down or tapped outside.
class ModeHelpSheetLayer final : public ModalLayer {
    Q_OBJECT
public:
    static constexpr qreal kMaxShare = 0.9;
    static constexpr qreal kRadius = 20;
    static constexpr int kSideMargin = 22;

    ModeHelpSheetLayer();

    QWidget* panel() const { return ModalLayer::content(); }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The sheet's height at the layer's present size.
    int sheetHeight() const;

    // Moves the sheet down by `dy` while dragged (up is limited to its open place).
    void dragBy(qreal dy);
    // Ends a drag: a sheet pulled down by more than a quarter of its height closes, else it springs back.
    void endDrag();
    qreal dragOffset() const { return m_dragOffset; }

protected:
    void placeContent(qreal t) override;

private:
    QScrollArea* m_scroll = nullptr;
    qreal m_dragOffset = 0;
};

// Opens the mode help over the window that holds `context`; ends when it closes (dismissed: none).
QCoro::Task<std::optional<std::any>> showModeHelpSheet(QWidget& context);

} // namespace velyn

#pragma once

#include <QWidget>

#include <QCoroTask>

#include <any>
#include <optional>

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

// Opens the sheet that explains rule, global and TUN mode over the window that holds `context`: a bottom
// sheet as tall as its content (scrolling beyond 90 % of the window) on the theme's sheet background,
// which closes when pulled down or tapped outside. Ends when it closes (dismissed: none).
QCoro::Task<std::optional<std::any>> showModeHelpSheet(QWidget& context);

} // namespace velyn

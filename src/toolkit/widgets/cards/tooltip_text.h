#pragma once

#include "theme/tavo_theme.h"

#include <QString>
#include <QWidget>

namespace velyn {

// One line of text, cut with an ellipsis when it does not fit. Only a cut text offers its whole content as
// a tooltip (above the text when there is room); a text that fits has none.
class TooltipText final : public QWidget {
    Q_OBJECT
public:
    explicit TooltipText(QString text = {}, TextStyle style = {}, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(QString text);
    const TextStyle& style() const { return m_style; }
    // The style's colour wins; without one the text takes the palette's window-text colour.
    void setStyle(TextStyle style);

    // The text's width on one unbounded line, at the theme's text scale.
    qreal naturalWidth() const;
    bool isCut() const;
    // The tooltip's text: the whole text while it is cut, empty otherwise.
    QString tooltipText() const { return isCut() ? m_text : QString(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;
    QString shownLine() const;
    void showTooltip();

    QString m_text;
    TextStyle m_style;
};

} // namespace velyn

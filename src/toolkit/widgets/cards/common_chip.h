#pragma once

#include "enum/enums.h"
#include "theme/tavo_theme.h"
#include "widgets/cards/icon_glyph.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velyn {

struct CommonChipOptions {
    ChipType type = ChipType::action;
    IconGlyph avatar;               // shown before the label
    std::optional<TextStyle> style; // the label's; the theme's labelLarge when not given
};

// A compact chip: an action chip runs its action when pressed anywhere; a delete chip runs it only from
// its delete mark. Its tap target is the chip itself, not enlarged.
class CommonChip final : public QWidget {
    Q_OBJECT
public:
    using Options = CommonChipOptions;

    CommonChip(QString label, std::function<void()> onPressed, Options options = {},
               QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    ChipType type() const { return m_options.type; }
    // Where a press runs the action: the whole chip, or the delete mark of a delete chip.
    QRect hitRect() const;
    QRect deleteMarkRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TextStyle labelStyle() const;
    QFont labelFont() const;
    qreal labelWidth() const;
    void setHovered(bool hovered);
    void run();

    QString m_label;
    std::function<void()> m_onPressed;
    Options m_options;
    bool m_hovered = false; // over the hit rect
    bool m_pressed = false;
};

} // namespace velyn

#pragma once

#include <QAbstractButton>

namespace velyn {

// The text buttons of dialogs, sheets and notices, painted from the theme in effect. Icon buttons are the
// bars' `AppBarButton`.
class OverlayButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Variant {
        text,  // a dialog action: the label in the primary colour, no fill
        tonal, // the compact tonal button of a notice (the compact filled button's size and radius)
    };

    OverlayButton(Variant variant, const QString& text, QWidget* parent = nullptr);

    Variant variant() const { return m_variant; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:

    Variant m_variant;
    bool m_hovered = false;
};

} // namespace velyn

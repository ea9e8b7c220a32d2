#pragma once

#include <QPushButton>

namespace velyn {

// The small buttons of an editor's app bar: a label or an icon on a pill, filled in the primary colour or
// tonal (the secondary container). They take the compact button themes for their size and paint their
// own container, which the stock button look has no tonal variant of.
class CompactButton final : public QPushButton {
    Q_OBJECT
public:
    enum class Fill { filled, tonal };

    // A label.
    CompactButton(Fill fill, const QString& text, QWidget* parent = nullptr);
    // An icon: the body of a stroke icon on the 24-unit grid; `name`, when given, is its accessible name and
    // tooltip.
    CompactButton(Fill fill, QString iconBody, const QString& name, QWidget* parent = nullptr);

    Fill fill() const { return m_fill; }
    bool isIconButton() const { return !m_iconBody.isEmpty(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The stroke icons of the editor bar.
    static QString deleteIcon();
    static QString replayIcon();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal iconSize() const;

    Fill m_fill;
    QString m_iconBody;
};

} // namespace velyn

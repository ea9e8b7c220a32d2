#pragma once

#include <QString>
#include <QWidget>

namespace velyn {

// What a list shows when it has nothing to show: a picture and a label, placed a quarter of the way from
// the centre towards the top of the free area, so that the eye finds it above the middle.
class NullStatus final : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `illustration` (any widget; usually one of the empty-state pictures).
    NullStatus(QString label, QWidget* illustration, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    QWidget* illustration() const { return m_illustration; }
    // The picture's and the label's block within the widget.
    QRect blockRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont labelFont() const;
    QColor labelColor() const;
    QRect labelRect(const QRect& block) const;
    QSize blockSize(int availableWidth) const;

    QString m_label;
    QWidget* m_illustration;
};

} // namespace velyn

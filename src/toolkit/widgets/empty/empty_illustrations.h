#pragma once

#include "theme/color_scheme.h"
#include "widgets/empty/star_border.h"

#include <QPainterPath>
#include <QWidget>

namespace velyn {

class ThemeAwareSvg;

// An empty-state picture: a theme-recoloured drawing on a rounded star of a scheme colour. The three
// pictures below differ only in their look.
class EmptyIllustration : public QWidget {
    Q_OBJECT
public:
    struct Look {
        StarShape star;
        QColor ColorScheme::*background;
        QString assetPath;
    };

    explicit EmptyIllustration(const Look& look, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    ThemeAwareSvg* drawing() const { return m_drawing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Look m_look;
    ThemeAwareSvg* m_drawing;
    QPainterPath m_star; // fitted to the current size
};

class LogEmptyIllustration final : public EmptyIllustration {
    Q_OBJECT
public:
    explicit LogEmptyIllustration(QWidget* parent = nullptr);
};

class DataEmptyIllustration final : public EmptyIllustration {
    Q_OBJECT
public:
    explicit DataEmptyIllustration(QWidget* parent = nullptr);
};

class ConnectionEmptyIllustration final : public EmptyIllustration {
    Q_OBJECT
public:
    explicit ConnectionEmptyIllustration(QWidget* parent = nullptr);
};

} // namespace velyn

/*
 * Paints a star behind a child drawing that covers the whole widget. Each look supplies the star's
 * shape, the scheme colour and the drawing; resizing refits the star, and painting only fills the
 * stored path.
 */
#include "widgets/empty/empty_illustrations.h"

#include "theme/theme_manager.h"
#include "widgets/empty/theme_aware_svg.h"

#include <QPainter>

namespace velyn {
namespace {

const EmptyIllustration::Look kLogLook{
    {.points = 5, .innerRadiusRatio = 0.8, .pointRounding = 0.7, .valleyRounding = 0.1, .squash = 0.5},
    &ColorScheme::primaryContainer,
    QStringLiteral("assets/images/empty/log.svg"),
};
// An inner ratio of 1 puts all six corners on one circle, so the base is a hexagon whose corners
// alternate between two roundings.
const EmptyIllustration::Look kDataLook{
    {.points = 3, .innerRadiusRatio = 1.0, .pointRounding = 0.3, .valleyRounding = 0.5, .squash = 0.2},
    &ColorScheme::secondaryContainer,
    QStringLiteral("assets/images/empty/data.svg"),
};
// The turn of 45 degrees moves the four points from the axes onto the diagonals, and a squash of 1
// stretches the star to fill both width and height.
const EmptyIllustration::Look kConnectionLook{
    {.points = 4,
     .innerRadiusRatio = 0.1,
     .pointRounding = 1.0,
     .valleyRounding = 0,
     .rotation = 45,
     .squash = 1.0},
    &ColorScheme::secondaryContainer,
    QStringLiteral("assets/images/empty/connection.svg"),
};

} // namespace

EmptyIllustration::EmptyIllustration(const Look& look, QWidget* parent)
    : QWidget(parent)
    , m_look(look)
    , m_drawing(new ThemeAwareSvg(look.assetPath, this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A repaint is enough here, since the star's path depends on the size and not on the theme.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

QSize EmptyIllustration::sizeHint() const {
    return m_drawing->sizeHint();
}

void EmptyIllustration::resizeEvent(QResizeEvent*) {
    m_drawing->setGeometry(rect());
    m_star = starBorderPath(m_look.star, QRectF(rect()));
}

void EmptyIllustration::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The look holds a pointer to a scheme member, so the colour is read from the current scheme
    // at each paint.
    painter.fillPath(m_star, currentTheme().scheme.*m_look.background);
}

LogEmptyIllustration::LogEmptyIllustration(QWidget* parent)
    : EmptyIllustration(kLogLook, parent) {}

DataEmptyIllustration::DataEmptyIllustration(QWidget* parent)
    : EmptyIllustration(kDataLook, parent) {}

ConnectionEmptyIllustration::ConnectionEmptyIllustration(QWidget* parent)
    : EmptyIllustration(kConnectionLook, parent) {}

} // namespace velyn

#include "moc_empty_illustrations.cpp"

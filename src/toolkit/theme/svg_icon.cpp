/*
 * Turns an icon's SVG text into pictures and paints them. renderIconImage parses and draws afresh
 * on each call, while renderIcon, toIcon and drawIcon take their images from an IconCache. SvgIcon
 * uses no cache: it keeps its own parsed renderer and draws vectors in paintEvent.
 */
#include "theme/svg_icon.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace velyn {

namespace {

void paintIcon(QPainter& painter, const IconSvg& icon, const QRectF& target) {
    QSvgRenderer renderer(icon.text.toUtf8());
    if (renderer.isValid())
        renderer.render(&painter, target);
}

// Rounds up so that no part of the icon is cut off, and never below 1, since a QImage without
// pixels cannot be painted on: 18 at ratio 1.25 is 22.5 and gives 23.
int pixels(qreal size) {
    return std::max(1, int(std::ceil(size)));
}

} // namespace

QImage renderIconImage(const IconSvg& icon, qreal devicePixelRatio) {
    const int side = pixels(icon.size * devicePixelRatio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the icon covers only some of them.
    image.fill(Qt::transparent);
    // Set before the painter opens, so that painting is in logical units: an 18-unit icon at ratio
    // 2 fills 36 pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIcon(painter, icon, QRectF(0, 0, icon.size, icon.size));
    return image;
}

QPixmap renderIcon(const IconSvg& icon, qreal devicePixelRatio) {
    return QPixmap::fromImage(IconCache::shared().image(icon, devicePixelRatio));
}

QIcon toIcon(const IconSvg& icon) {
    QIcon result;
    for (const qreal ratio : {1.0, 2.0})
        result.addPixmap(renderIcon(icon, ratio));
    return result;
}

void drawIcon(QPainter& painter, const IconBuilder& build, const QRectF& box, const QColor& color,
              IconCache& cache) {
    const qreal side = std::min(box.width(), box.height());
    // A painter scaled to nothing (a sign growing in from zero) shows nothing.
    if (!build || side <= 0 || color.alpha() == 0 || !painter.transform().isInvertible())
        return;
    QColor opaque = color;
    opaque.setAlpha(255);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const QImage image = cache.image(build(opaque, side), ratio);
    painter.save();
    // Multiplied into the opacity the caller set, not put in its place: 0.5 with a
    // half-transparent colour gives about 0.25.
    painter.setOpacity(painter.opacity() * color.alphaF());
    // Filtered only when the painter scales or turns the picture (an animated sign): at a plain offset the
    // picture is copied pixel for pixel.
    if (painter.transform().type() > QTransform::TxTranslate)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Centres the square: in a 30 by 20 box the side is 20 and the picture starts 5 from the left
    // edge.
    painter.drawImage(QPointF(box.center().x() - side / 2, box.center().y() - side / 2), image);
    painter.restore();
}

SvgIcon::SvgIcon(IconSvg icon, QWidget* parent)
    : QWidget(parent)
    , m_icon(std::move(icon))
    , m_renderer(std::make_unique<QSvgRenderer>()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    parseIcon();
}

SvgIcon::~SvgIcon() = default;

// Empty text leaves the previous drawing in the renderer, so paintEvent has to test the text as
// well as the renderer.
void SvgIcon::parseIcon() {
    if (!m_icon.text.isEmpty())
        m_renderer->load(m_icon.text.toUtf8());
}

void SvgIcon::setIcon(IconSvg icon) {
    if (icon == m_icon)
        return;
    // Compared before the move below overwrites the old size.
    const bool resized = icon.size != m_icon.size;
    m_icon = std::move(icon);
    parseIcon();
    if (resized)
        updateGeometry();
    update();
}

QSize SvgIcon::sizeHint() const {
    return {pixels(m_icon.size), pixels(m_icon.size)};
}

void SvgIcon::paintEvent(QPaintEvent*) {
    if (m_icon.text.isEmpty() || !m_renderer->isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square((width() - m_icon.size) / 2, (height() - m_icon.size) / 2, m_icon.size, m_icon.size);
    m_renderer->render(&painter, square);
}

} // namespace velyn

#include "moc_svg_icon.cpp"

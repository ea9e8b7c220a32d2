/*
 * Produces a shadow by drawing the rounded panel as an 8-bit mask, blurring the mask and using it
 * as the alpha of a solid colour. SoftShadow::paint asks for the finished pixmap, and the work is
 * done only when QPixmapCache does not hold it. The mask has a margin of reach() on each side and
 * paint moves the image back by the same amount, so both must use the same value for the shadow to
 * line up with the panel.
 */
#include "widgets/cards/soft_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velyn {
namespace {

constexpr int kBoxPasses = 3;
// Beyond three deviations the Gaussian's tail is below one 8-bit step of any shadow.
constexpr qreal kReachInDeviations = 3;

// One box blur of `radius` along a line of `count` samples `stride` apart; edges clamp.
void boxBlurLine(uchar* line, int count, int stride, int radius, std::vector<int>& scratch) {
    // The results overwrite the line while later windows still need the old samples, so these are
    // copied first.
    scratch.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[size_t(i)] = line[i * stride];
    const int window = 2 * radius + 1;
    const auto at = [&](int i) { return scratch[size_t(std::clamp(i, 0, count - 1))]; };
    int sum = 0;
    // Fills the window of sample 0, counting the edge sample again for places outside. For 10, 0,
    // 0 and radius 1 the sum is 20, and the line becomes 7, 3, 0.
    for (int i = -radius; i <= radius; ++i)
        sum += at(i);
    for (int i = 0; i < count; ++i) {
        // Adding half the window rounds to the nearest value; an average of bytes cannot exceed
        // 255.
        line[i * stride] = uchar((sum + window / 2) / window);
        // Sliding by one sample takes one addition and one subtraction, so the cost per sample
        // does not grow with the radius.
        sum += at(i + radius + 1) - at(i - radius);
    }
}

QPixmap shadowPixmap(const SoftShadow& shadow, QSizeF panel, qreal cornerRadius, qreal dpr) {
    const qreal reach = shadow.reach();
    // Holds each input that shapes the image. The offset is left out because it only moves the
    // result; a new field that changes the look has to be added here.
    const QString key = QStringLiteral("velyn-soft-shadow:%1x%2:%3:%4:%5:%6")
                            .arg(panel.width())
                            .arg(panel.height())
                            .arg(cornerRadius)
                            .arg(shadow.blurRadius)
                            .arg(shadow.color.rgba())
                            .arg(dpr);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    const QSizeF logical = panel + QSizeF(2 * reach, 2 * reach);
    // Sized in device pixels: a blur radius of 8 reaches 12, so a 100 by 50 panel at ratio 2 needs
    // 248 by 148.
    QImage alpha((logical * dpr).toSize(), QImage::Format_Alpha8);
    // A new QImage holds uninitialised pixels.
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(dpr, dpr);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(reach, reach), panel), cornerRadius, cornerRadius);
        painter.fillPath(shape, Qt::black);
    }
    blurAlpha(alpha, shadow.blurRadius / 2 * dpr);

    QImage colored(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    colored.fill(shadow.color);
    {
        QPainter painter(&colored);
        // Keeps the colour in proportion to the mask's alpha, so the shadow colour's own
        // transparency still counts.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, alpha);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(colored));
    pixmap.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

qreal SoftShadow::reach() const {
    return std::ceil(blurRadius / 2 * kReachInDeviations);
}

void SoftShadow::paint(QPainter& painter, const QRectF& panel, qreal cornerRadius) const {
    if (!color.isValid() || color.alpha() == 0 || panel.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal spread = reach();
    painter.drawPixmap(panel.topLeft() + offset - QPointF(spread, spread),
                       shadowPixmap(*this, panel.size(), cornerRadius, dpr));
}

// For sigma 4 the root is sqrt(65), about 8.06, so the radius rounds from 3.53 to 4 and each box
// is 9 wide. A tiny positive sigma still blurs with radius 1.
void blurAlpha(QImage& alpha, qreal sigma) {
    Q_ASSERT(alpha.format() == QImage::Format_Alpha8);
    if (sigma <= 0 || alpha.isNull())
        return;
    // The box width whose three passes give the Gaussian's variance: n * (w^2 - 1) / 12 = sigma^2.
    const int radius =
        std::max(1, int(std::lround((std::sqrt(12 * sigma * sigma / kBoxPasses + 1) - 1) / 2)));
    std::vector<int> scratch;
    const int width = alpha.width();
    const int height = alpha.height();
    // Rows may be padded, so stepping down a column takes the bytes per line, not the width.
    const int stride = int(alpha.bytesPerLine());
    uchar* bits = alpha.bits();
    for (int pass = 0; pass < kBoxPasses; ++pass) {
        for (int y = 0; y < height; ++y)
            boxBlurLine(bits + y * stride, width, 1, radius, scratch);
        for (int x = 0; x < width; ++x)
            boxBlurLine(bits + x, height, stride, radius, scratch);
    }
}

} // namespace velyn

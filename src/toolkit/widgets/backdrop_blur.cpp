#include "widgets/backdrop_blur.h"

#include <QtGlobal>

#include <array>
#include <cmath>
#include <vector>

namespace velyn {

namespace {

// The widths of three successive box blurs whose result approximates a Gaussian of `sigma`.
std::array<int, 3> boxRadii(qreal sigma) {
    constexpr int kPasses = 3;
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / kPasses + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const qreal m =
        (12 * sigma * sigma - kPasses * lower * lower - 4 * kPasses * lower - 3 * kPasses) / (-4 * lower - 4);
    const int smallCount = int(std::lround(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < kPasses; ++i)
        radii[i] = ((i < smallCount ? lower : upper) - 1) / 2;
    return radii;
}

// Index of position `i` in a line of `n` pixels, reflected at both ends.
inline int mirrored(int i, int n) {
    if (n == 1)
        return 0;
    const int period = 2 * (n - 1);
    i %= period;
    if (i < 0)
        i += period;
    return i < n ? i : period - i;
}

// One box pass over `count` lines of `length` pixels; pixel j of line k sits at base + k*lineStep +
// j*pixelStep (in pixels of four bytes).
void boxPass(const quint32* in, quint32* out, int length, int count, qsizetype lineStep, qsizetype pixelStep,
             int radius) {
    if (radius <= 0) {
        for (int k = 0; k < count; ++k)
            for (int j = 0; j < length; ++j)
                out[k * lineStep + j * pixelStep] = in[k * lineStep + j * pixelStep];
        return;
    }
    const int width = 2 * radius + 1;
    for (int k = 0; k < count; ++k) {
        const quint32* line = in + k * lineStep;
        quint32* target = out + k * lineStep;
        std::array<int, 4> sum{};
        const auto add = [&](quint32 px, int sign) {
            sum[0] += sign * int(px & 0xFF);
            sum[1] += sign * int((px >> 8) & 0xFF);
            sum[2] += sign * int((px >> 16) & 0xFF);
            sum[3] += sign * int(px >> 24);
        };
        for (int j = -radius; j <= radius; ++j)
            add(line[mirrored(j, length) * pixelStep], 1);
        for (int j = 0; j < length; ++j) {
            target[j * pixelStep] = quint32(sum[0] / width) | quint32(sum[1] / width) << 8 |
                                    quint32(sum[2] / width) << 16 | quint32(sum[3] / width) << 24;
            add(line[mirrored(j + radius + 1, length) * pixelStep], 1);
            add(line[mirrored(j - radius, length) * pixelStep], -1);
        }
    }
}

} // namespace

QImage gaussianBlurred(const QImage& source, qreal sigma) {
    // Premultiplied, so that transparent pixels do not bleed their colour.
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    if (w == 0 || h == 0 || sigma <= 0)
        return image;
    const qsizetype stride = image.bytesPerLine() / 4;
    std::vector<quint32> scratch(size_t(stride) * size_t(h));
    auto* pixels = reinterpret_cast<quint32*>(image.bits());
    for (const int radius : boxRadii(sigma)) {
        boxPass(pixels, scratch.data(), w, h, stride, 1, radius);
        boxPass(scratch.data(), pixels, h, w, 1, stride, radius);
    }
    return image;
}

QImage blurredBackdrop(const QImage& snapshot, qreal sigma) {
    if (snapshot.isNull())
        return {};
    // A blur this wide leaves nothing of the detail lost at a quarter of the resolution, and costs a
    // sixteenth.
    constexpr int kReduction = 4;
    const qreal ratio = snapshot.devicePixelRatio();
    const QImage reduced = snapshot.scaled(std::max(1, snapshot.width() / kReduction),
                                           std::max(1, snapshot.height() / kReduction), Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation);
    QImage blurred = gaussianBlurred(reduced, sigma * ratio / kReduction);
    blurred.setDevicePixelRatio(ratio / kReduction);
    return blurred;
}

} // namespace velyn

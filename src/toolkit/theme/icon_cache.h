#pragma once

#include "theme/tavo_icons.h"

#include <QCache>
#include <QImage>
#include <QString>

#include <functional>

namespace velyn {

// The pictures of stroke icons already drawn, so that a repaint parses no SVG: each icon (its text, which
// holds shape and colour, and the square it is laid into) is rendered once per device pixel ratio and kept
// while it is among the `capacity` most recently asked for.
class IconCache {
public:
    using Render = std::function<QImage(const IconSvg& icon, qreal devicePixelRatio)>;

    // Room for every icon of a few screens in both themes at two pixel ratios; an entry is a few KiB.
    static constexpr qsizetype kSharedCapacity = 256;

    IconCache(qsizetype capacity, Render render);
    IconCache(const IconCache&) = delete;
    IconCache& operator=(const IconCache&) = delete;

    // The one the program's widgets draw from, rendering with renderIconImage.
    static IconCache& shared();

    QImage image(const IconSvg& icon, qreal devicePixelRatio);
    qsizetype count() const { return m_images.count(); }

private:
    QCache<QString, QImage> m_images;
    Render m_render;
};

} // namespace velyn

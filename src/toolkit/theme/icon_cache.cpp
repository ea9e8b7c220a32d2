#include "theme/icon_cache.h"

#include "theme/svg_icon.h"

namespace velyn {

IconCache::IconCache(qsizetype capacity, Render render)
    : m_images(capacity)
    , m_render(std::move(render)) {}

IconCache& IconCache::shared() {
    // Images, not pixmaps: they need no running application, so the cache may outlive it at exit.
    static IconCache cache(kSharedCapacity, renderIconImage);
    return cache;
}

QImage IconCache::image(const IconSvg& icon, qreal devicePixelRatio) {
    // The square is part of the key: a screen may lay one text into squares of other sizes.
    const QString key = QString::number(devicePixelRatio) + QLatin1Char('|') + QString::number(icon.size) +
                        QLatin1Char('|') + icon.text;
    if (const QImage* kept = m_images.object(key))
        return *kept;
    QImage drawn = m_render(icon, devicePixelRatio);
    m_images.insert(key, new QImage(drawn));
    return drawn;
}

} // namespace velyn

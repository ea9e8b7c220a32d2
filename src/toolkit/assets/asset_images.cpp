#include "assets/asset_images.h"

#include <QFile>
#include <QHash>
#include <QImageReader>

namespace velyn {

namespace {

constexpr int kLargestIconSide = 256;

QImage readScaled(const QString& resource, QSize pixels) {
    QImageReader reader(resource);
    // The decoder scales while it reads: the full-size image never exists.
    if (pixels.isValid() && reader.size().isValid() && reader.size() != pixels)
        reader.setScaledSize(pixels);
    return reader.read();
}

} // namespace

QString assetResourcePath(const QString& assetPath) {
    return QStringLiteral(":/") + assetPath;
}

QIcon loadAssetIcon(const QString& assetPath) {
    // Images are used from the main thread only; an icon is implicitly shared, so one copy serves all.
    static QHash<QString, QIcon> loaded;
    if (const auto found = loaded.constFind(assetPath); found != loaded.constEnd())
        return *found;
    const QString resource = assetResourcePath(assetPath);
    // QIcon accepts a missing file and stays non-null; the caller should see that nothing was found.
    if (!QFile::exists(resource))
        return QIcon();
    const QSize size = QImageReader(resource).size();
    QIcon icon;
    if (!size.isValid() || std::max(size.width(), size.height()) <= kLargestIconSide) {
        icon = QIcon(resource);
    } else {
        const QSize largest = size.scaled(kLargestIconSide, kLargestIconSide, Qt::KeepAspectRatio);
        const QImage image = readScaled(resource, largest);
        for (int side = largest.width(); side >= 16; side /= 2) {
            icon.addPixmap(QPixmap::fromImage(
                side == largest.width() ? image
                                        : image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
    }
    loaded.insert(assetPath, icon);
    return icon;
}

QPixmap loadAssetPixmap(const QString& assetPath, QSize pixels) {
    static QHash<QString, QPixmap> loaded;
    const QString key = QStringLiteral("%1@%2x%3").arg(assetPath).arg(pixels.width()).arg(pixels.height());
    if (const auto found = loaded.constFind(key); found != loaded.constEnd())
        return *found;
    const QString resource = assetResourcePath(assetPath);
    if (!QFile::exists(resource))
        return QPixmap();
    const QPixmap pixmap = QPixmap::fromImage(readScaled(resource, pixels));
    loaded.insert(key, pixmap);
    return pixmap;
}

} // namespace velyn

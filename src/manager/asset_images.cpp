#include "manager/asset_images.h"

#include <QFile>

namespace velyn {

QString assetResourcePath(const QString& assetPath) {
    return QStringLiteral(":/") + assetPath;
}

QIcon loadAssetIcon(const QString& assetPath) {
    const QString resource = assetResourcePath(assetPath);
    // QIcon accepts a missing file and stays non-null; the caller should see that nothing was found.
    return QFile::exists(resource) ? QIcon(resource) : QIcon();
}

} // namespace velyn

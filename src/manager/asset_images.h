#pragma once

#include <QIcon>
#include <QString>

namespace velyn {

// The program's own images are compiled into the library as Qt resources under their asset paths
// (assets/images/images.qrc), so they load the same wherever the program is started from.
inline constexpr const char* appIconAssetPath = "assets/images/icon.png";

// ":/" followed by the asset path.
QString assetResourcePath(const QString& assetPath);
// The image at an asset path as an icon; a null icon when there is no such asset.
QIcon loadAssetIcon(const QString& assetPath);

} // namespace velyn

#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace velyn {

// The program's own images are compiled into the library as Qt resources under their asset paths
// (assets/images/images.qrc), so they load the same wherever the program is started from.
inline constexpr const char* appIconAssetPath = "assets/images/icon.png";

// ":/" followed by the asset path.
QString assetResourcePath(const QString& assetPath);

// The image at an asset path as an icon; a null icon when there is no such asset. Large images are held
// at most 256 px wide (with smaller sizes made from that), never whole: the program's icon is 1024 px,
// 4 MB decoded, and is shown nowhere bigger than the splash's 96 px.
QIcon loadAssetIcon(const QString& assetPath);

// The image at an asset path decoded straight to `pixels` (device pixels, so callers multiply by their
// device pixel ratio); a null pixmap when there is no such asset. Decoded once per size and kept.
QPixmap loadAssetPixmap(const QString& assetPath, QSize pixels);

} // namespace velyn

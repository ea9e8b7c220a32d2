#pragma once

#include "common/view_constants.h"

#include <QImage>

namespace velyn {

// The blur of what lies behind a modal layer: a Gaussian of sigma 5 (logical pixels) with mirrored edges.
inline constexpr qreal kBackdropBlurSigma = commonFilter.sigmaX;

// A Gaussian blur of `source` with the given sigma in the image's own pixels, edges mirrored. Three box
// passes per axis stand in for the true kernel (within a few per cent of it), so the cost does not grow
// with the sigma.
QImage gaussianBlurred(const QImage& source, qreal sigma);

// The blurred backdrop of a snapshot with a device pixel ratio: computed at a reduced resolution (a blur
// this wide hides the lost detail) and carrying the ratio that draws it back at the snapshot's logical size.
QImage blurredBackdrop(const QImage& snapshot, qreal sigma = kBackdropBlurSigma);

} // namespace velyn

/*
 * Supplies one equal inset for all four sides; later text scale changes leave it unchanged.
 */
#include "common/view_constants.h"

#include "common/extensions.h"

namespace velyn {

QMarginsF baseInfoEdgeInsets() {
    static const QMarginsF insets = [] {
        const double inset = mAp(16);
        return QMarginsF(inset, inset, inset, inset);
    }();
    return insets;
}

} // namespace velyn

/*
 * Draws identities from one atomic counter, so threads never share one.
 */
#include "common/fixed_list.h"

#include <atomic>

namespace velyn::detail {

quint64 nextFixedListIdentity() {
    static std::atomic<quint64> counter{0};
    return ++counter;
}

} // namespace velyn::detail

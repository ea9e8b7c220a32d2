/*
 * Recognises OwnerGone by rethrowing the held exception and catching it by type, since an
 * exception_ptr cannot be inspected directly.
 */
#include "common/lifetime.h"

namespace velyn {

bool isOwnerGone(const std::exception_ptr& failure) noexcept {
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const OwnerGone&) {
        return true;
    } catch (...) {
        return false;
    }
}

void rethrowIfOwnerGone() {
    if (isOwnerGone(std::current_exception()))
        throw;
}

} // namespace velyn

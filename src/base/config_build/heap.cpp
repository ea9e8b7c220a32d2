#include "config_build/heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velyn {

void releaseFreedHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace velyn

/*
 * Returns freed heap memory to the system through glibc's malloc_trim; elsewhere the release does
 * nothing.
 */
#include "config_build/heap.h"

#include <QThreadPool>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velyn {

void releaseFreedHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void releaseFreedHeapSoon() {
    QThreadPool::globalInstance()->start([] { releaseFreedHeap(); });
}

} // namespace velyn

#pragma once

namespace velyn {

// Hands the pages that the allocator holds free back to the system. Building and applying a configuration
// parses the whole subscription and leaves a heap full of freed holes that the allocator would otherwise
// keep for the life of the process; a client that runs for weeks in the background should not.
void releaseFreedHeap();
// The same on a pool thread, for a caller on the UI thread: handing the heap back walks every arena, which
// takes milliseconds on a large heap. The job holds nothing, so nothing waits for it.
void releaseFreedHeapSoon();

} // namespace velyn

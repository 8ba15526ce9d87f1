// The allocator's settings for a tool that takes and frees buffers of many megabytes.
#pragma once

namespace posix {

// Large buffers are mapped and unmapped on their own, so that memory freed by one entry goes
// back to the system instead of staying in the heap.
void ReturnLargeBuffersToTheSystem();

}  // namespace posix

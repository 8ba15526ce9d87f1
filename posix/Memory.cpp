#include "Memory.h"

#include <malloc.h>

namespace posix {

void ReturnLargeBuffersToTheSystem() {
  // A fixed threshold (glibc would otherwise raise it to the size of every large buffer freed).
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

}  // namespace posix

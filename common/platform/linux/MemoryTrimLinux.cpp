/*
 * Asks glibc's allocator to give free heap memory back to the system.
 */
#include "common/platform/MemoryTrim.h"

#include <malloc.h>

namespace platform {

void trimMemory()
{
    ::malloc_trim(0);
}

} // namespace platform

#include "common/platform/MemoryTrim.h"

#include <windows.h>

namespace platform {

// Both sizes at -1 take the process's pages out of its working set; they come back on use.
void trimMemory()
{
    ::SetProcessWorkingSetSize(::GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

} // namespace platform

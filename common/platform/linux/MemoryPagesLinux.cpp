/*
 * Returns to the kernel only the whole pages inside a range; partial pages at its ends stay.
 */
#include "../MemoryPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

void releasePages(void *begin, std::size_t size)
{
    static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // Page 4096, begin 5000, size 10000: from 8192, to 12288, one page.
    const auto from = (std::uintptr_t(begin) + page - 1) / page * page;
    const auto to = (std::uintptr_t(begin) + size) / page * page;
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}

} // namespace platform

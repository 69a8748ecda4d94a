#pragma once

#include <cstddef>

namespace platform {

// Tells the system that the whole pages inside [begin, begin + size) of a heap block the caller owns will not
// be read again, so they stop counting as resident. The block stays allocated (and is freed as usual); what
// those pages then hold is unspecified. Failures are ignored.
void releasePages(void *begin, std::size_t size);

} // namespace platform

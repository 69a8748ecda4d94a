#pragma once

namespace platform {

// Gives unused heap memory back to the system. Failures are ignored.
void trimMemory();

} // namespace platform

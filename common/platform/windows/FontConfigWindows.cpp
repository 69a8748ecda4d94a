#include "common/platform/FontConfig.h"

namespace platform {

// Windows keeps its fonts' configuration in the system: nothing to read ahead.
FontConfigLoad::FontConfigLoad() = default;

FontConfigLoad::~FontConfigLoad() = default;

void FontConfigLoad::wait() {}

} // namespace platform

#include "common/platform/FontConfig.h"

#include <fontconfig/fontconfig.h>

namespace platform {

// Qt's font database starts with the same FcInit(), which finds the configuration made here.
FontConfigLoad::FontConfigLoad() : m_thread([] { FcInit(); }) {}

FontConfigLoad::~FontConfigLoad()
{
    wait();
}

void FontConfigLoad::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace platform

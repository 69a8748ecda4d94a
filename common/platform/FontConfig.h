#pragma once

#include <thread>

namespace platform {

// Reads the system's font configuration on a thread of its own while the program starts, so that the first
// widget with text does not wait for it. The configuration is the one the toolkit reads itself: made once,
// it is shared. wait() (also the destructor) returns once it is read; where the system keeps no such
// configuration, nothing is read.
class FontConfigLoad
{
public:
    FontConfigLoad();
    ~FontConfigLoad();
    FontConfigLoad(const FontConfigLoad &) = delete;
    FontConfigLoad &operator=(const FontConfigLoad &) = delete;

    void wait();

private:
    std::thread m_thread;
};

} // namespace platform

#pragma once

#include "client/app/Services.h"

// Installs a services object for a scope and puts back the one installed before.
class ScopedServices
{
public:
    explicit ScopedServices(Services &installed) : m_previous(installServices(&installed)) {}
    ~ScopedServices() { installServices(m_previous); }
    ScopedServices(const ScopedServices &) = delete;
    ScopedServices &operator=(const ScopedServices &) = delete;

private:
    Services *m_previous;
};

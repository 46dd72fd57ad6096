#include "platform/backend.h"
#include "platform/clock.h"

#include <windows.h>

uint64_t monotonicNanoseconds()
{
    LARGE_INTEGER frequency{}, counter{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    const uint64_t f = static_cast<uint64_t>(frequency.QuadPart);
    const uint64_t c = static_cast<uint64_t>(counter.QuadPart);
    // Whole seconds and the rest apart, so that the product cannot overflow.
    return (c / f) * 1000000000u + (c % f) * 1000000000u / f;
}

uint32_t systemTickCount()
{
    return GetTickCount();   // wraps every 49.7 days, as the animation expects
}

#include "platform/clock.h"

#include <windows.h>

#include <utility>

namespace {
std::function<uint32_t()>& tickSource()
{
    static std::function<uint32_t()> source;
    return source;
}
}  // namespace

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

uint32_t tickCount()
{
    if (tickSource()) return tickSource()();
    return GetTickCount();   // wraps every 49.7 days, as the animation expects
}

void setTickSource(std::function<uint32_t()> source)
{
    tickSource() = std::move(source);
}

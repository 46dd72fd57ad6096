/*
 * Reads the system's monotonic clock in nanoseconds and derives from it the millisecond tick count
 * used by the backend.
 */
#include "platform/backend.h"
#include "platform/clock.h"

#include <time.h>

uint64_t monotonicNanoseconds()
{
    timespec ts{};
    // CLOCK_MONOTONIC does not follow changes to the wall clock, so successive readings never go
    // backwards.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint32_t systemTickCount()
{
    return static_cast<uint32_t>(monotonicNanoseconds() / 1000000u);   // wraps every 49.7 days
}

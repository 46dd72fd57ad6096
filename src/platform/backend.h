// What each backend gives the layer's shared code (not for use above src/platform/).
#pragma once

#include <cstdint>

// Milliseconds of the system's tick count, wrapping every 49.7 days.
uint32_t systemTickCount();
// Sleeps `ms` milliseconds for real.
void systemSleepMs(uint32_t ms);

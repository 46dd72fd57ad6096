/*
 * Covers the replaceable time sources: a SimulatedClock installed as the tick source, its 32-bit
 * wrap, and a sleep hook that takes pauses in place of sleepMs. Both clock tests put the real
 * source back before ending, then measure a real 20 ms sleep. The last test checks that the
 * executable path is absolute and names the test binary, and that the reported physical memory is
 * above zero.
 */
#include "platform/clock.h"

#include "platform/system.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Clock, SimulatedClockReplacesTheTickAndWraps)
{
    // Starts 16 ticks below 2^32, so advancing by 0x20 wraps to 0x10.
    SimulatedClock clock(0xFFFFFFF0u);
    clock.install();
    EXPECT_EQ(tickCount(), 0xFFFFFFF0u);
    clock.advance(0x20);
    EXPECT_EQ(tickCount(), 0x10u) << "the tick count wraps at 2^32";
    EXPECT_EQ(static_cast<uint32_t>(tickCount() - 0xFFFFFFF0u), 0x20u) << "differences survive the wrap";
    setTickSource(nullptr);
    const uint32_t a = tickCount();
    sleepMs(20);
    const uint32_t elapsed = tickCount() - a;
    // The real sleep is checked with one millisecond of slack below the 20 asked for.
    EXPECT_GE(elapsed, 19u);
}

TEST(Clock, SleepHookTakesThePauseInsteadOfWaiting)
{
    std::vector<uint32_t> pauses;
    setSleepHook([&pauses](uint32_t ms) { pauses.push_back(ms); });
    const uint32_t a = tickCount();
    sleepMs(20);
    sleepMs(5000);
    EXPECT_LT(static_cast<uint32_t>(tickCount() - a), 1000u) << "the hook does not wait";
    EXPECT_EQ(pauses, (std::vector<uint32_t>{20, 5000}));
    // An empty function removes the hook.
    setSleepHook({});
    const uint32_t b = tickCount();
    sleepMs(20);
    EXPECT_GE(static_cast<uint32_t>(tickCount() - b), 19u) << "the real sleep is back";
    EXPECT_EQ(pauses.size(), 2u);
}

TEST(System, ExecutablePathIsAbsoluteAndResolved)
{
    const std::string exe = executablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/');
    EXPECT_NE(exe.find("platform_tests"), std::string::npos) << exe;
    EXPECT_GT(totalPhysicalMemory32(), 0u);
}

}  // namespace

// The tick count and the pause, with the replacements the tests and the recorder put in their place
// (a simulated clock); alike in every backend, which gives the real ones (platform/backend.h).
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/system.h"

#include <utility>

namespace {
std::function<uint32_t()>& tickSource()
{
    static std::function<uint32_t()> source;
    return source;
}
std::function<void(uint32_t)> sleepHook;
}  // namespace

uint32_t tickCount()
{
    if (tickSource()) return tickSource()();
    return systemTickCount();
}

void setTickSource(std::function<uint32_t()> source)
{
    tickSource() = std::move(source);
}

void setSleepHook(std::function<void(uint32_t)> hook)
{
    sleepHook = std::move(hook);
}

void sleepMs(uint32_t ms)
{
    if (sleepHook) {
        sleepHook(ms);
        return;
    }
    systemSleepMs(ms);
}

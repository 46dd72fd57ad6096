// What the application and its timers do alike in every backend; the event loop, the error box
// and the timers' clock are the backend's.
#include "platform/application.h"

#include <cstdio>
#include <cstdlib>

void Application::idleOnce(bool& done)
{
    if (!idle_) return;
    try {
        idle_(done);
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

int Application::addPoller(std::function<void()> poller)
{
    const int id = nextTimerId_++;
    pollers_[id] = std::move(poller);
    return id;
}

void Application::runPollers()
{
    // A poller may end the run or remove itself (never another one): step on before calling it.
    for (auto it = pollers_.begin(); it != pollers_.end() && !terminated_;) {
        const auto current = it++;
        current->second();
    }
}

int Application::registerTimer(Timer* timer)
{
    const int id = nextTimerId_++;
    timers_[id] = timer;
    return id;
}

void Timer::setInterval(uint32_t ms)
{
    interval_ = ms;
    if (enabled_) restart();
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == enabled_) return;
    enabled_ = enabled;
    restart();
}

void Timer::fire()
{
    if (enabled_ && onTimer) onTimer();
}

void Application::endSession()
{
    terminate();
    static bool ending = false;   // the way out may get the notice again for another of our windows
    if (!ending) {
        ending = true;
        if (onSessionEnd) onSessionEnd();
    }
    std::fflush(nullptr);
    std::exit(0);
}

#include "platform/application.h"

#include "platform/quitsignal.h"
#include "platform/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include <signal.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

Application* Application::current_ = nullptr;

namespace {
Uint32 timerEventType()
{
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}
}  // namespace

void Application::postQuit()
{
    // SDL's event queue takes events from any thread.
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

namespace {
bool waylandMayBeChosen()
{
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return strncasecmp(driver, "wayland", 7) == 0;
    // SDL tries X11 first and falls through to Wayland only where there is no X display.
    const char* x = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return !(x && *x) && wayland && *wayland;
}

// SDL's Wayland driver crashes while it starts on some compositors (weston's headless back end
// among them), taking the program with it. Where it may be chosen, it is first started in a child
// process; when that does not come up, X11 is used instead (XWayland, where there is one), and the
// user is told why.
void avoidBrokenWayland()
{
    if (!waylandMayBeChosen()) return;
    const pid_t child = fork();
    if (child == 0) {
        const int rc = SDL_Init(SDL_INIT_VIDEO) == 0 ? 0 : 1;
        _exit(rc);   // no SDL_Quit: nothing of the child's may touch the parent's connection
    }
    if (child < 0) return;
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {   // up to 5 s
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child || r < 0) ended = true;
        else usleep(10000);
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    const char* x = getenv("DISPLAY");
    if (x && *x)
        std::fprintf(stderr, "The Wayland display could not be opened; using the X display %s (XWayland) instead.\n", x);
    else
        std::fprintf(stderr, "The Wayland display could not be opened, and there is no X display (DISPLAY) to use "
                             "instead.\n");
    setenv("SDL_VIDEODRIVER", "x11", 1);
}
}  // namespace

Application::Application()
{
    avoidBrokenWayland();
    // SDL turns SIGINT and SIGTERM into a quit event; the loop handles that like a close request.
    // The saver's entry hands both to the quit watch instead (platform/quitsignal.h), which posts
    // the same event through postQuit and also ends the error box and the settings dialog.
    SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER);
    current_ = this;
}

Application::~Application()
{
    if (current_ == this) current_ = nullptr;
    // A SIGTERM after the run (xscreensaver's, sent after the run already ended on its window's
    // destruction) still meets the quit watch, which lives as long as the process: exit code 0.
    SDL_Quit();
}

bool Application::openDisplay()
{
    if (!hasDisplay_) hasDisplay_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return hasDisplay_;
}

void Application::run()
{
    while (!terminated_) {
        SDL_Event event;
        runPollers();
        if (terminated_) break;
        const int wait = pollers_.empty() ? 100 : 50;   // ms
        if (idle_) {
            while (!terminated_ && SDL_PollEvent(&event)) dispatch(event);
            if (terminated_) break;
            bool done = true;
            idleOnce(done);
            if (done && !terminated_) {
                if (pollers_.empty() ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, wait)) dispatch(event);
            }
        } else if (SDL_WaitEventTimeout(&event, wait)) {
            dispatch(event);
        }
    }
}

void Application::processMessages()
{
    runPollers();
    SDL_Event event;
    while (!terminated_ && SDL_PollEvent(&event)) dispatch(event);
}

void Application::showError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", title_.c_str(), message.c_str());
    // Once the session asked us to quit, a box would only hold the program up.
    if (!hasDisplay_ || !errorBoxes_ || quitSignalled()) return;
    // On X11 SDL shows the box in a forked child and waits for it: the guard ends that child at a
    // quit signal and when this process dies.
    ForkedChildGuard guard;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title_.c_str(), message.c_str(), nullptr);
}

void Application::dispatch(const SDL_Event& event)
{
    if (event.type == timerEventType()) {
        const auto it = timers_.find(event.user.code);
        if (it != timers_.end()) it->second->fire();
        return;
    }
    if (event.type == SDL_QUIT) {
        if (onQuit) onQuit();
        else terminate();
        return;
    }
    uint32_t windowId = 0;
    switch (event.type) {
    case SDL_KEYDOWN: windowId = event.key.windowID; break;
    case SDL_MOUSEBUTTONDOWN: windowId = event.button.windowID; break;
    case SDL_MOUSEMOTION: windowId = event.motion.windowID; break;
    case SDL_WINDOWEVENT: windowId = event.window.windowID; break;
    default: return;
    }
    const auto it = windows_.find(windowId);
    if (it == windows_.end()) return;
    SaverWindow* w = it->second;
    switch (event.type) {
    case SDL_KEYDOWN:
        if (w->onKeyDown) w->onKeyDown(event.key.keysym.sym);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (w->onMouseDown) w->onMouseDown(event.button.button);
        break;
    case SDL_MOUSEMOTION:
        if (w->onMouseMove) w->onMouseMove(event.motion.x, event.motion.y);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && w->onResize)
            w->onResize(event.window.data1, event.window.data2);
        else if (event.window.event == SDL_WINDOWEVENT_CLOSE && w->onClose)
            w->onClose();
        else if (event.window.event == SDL_WINDOWEVENT_EXPOSED && w->hasPicture())
            w->repaint();
        break;
    }
}

// ---- Timer -----------------------------------------------------------------------------------

namespace {
Uint32 pushTimerEvent(Uint32 interval, void* param)
{
    // On SDL's timer thread: only post an event; the timer's handler runs in the loop.
    SDL_Event event{};
    event.type = timerEventType();
    event.user.code = static_cast<Sint32>(reinterpret_cast<intptr_t>(param));
    SDL_PushEvent(&event);
    return interval;
}
}  // namespace

Timer::Timer(Application& app) : app_(app), id_(app.registerTimer(this)) {}

Timer::~Timer()
{
    setEnabled(false);
    app_.unregisterTimer(id_);
}

void Timer::restart()
{
    if (sdlTimer_) SDL_RemoveTimer(sdlTimer_);
    sdlTimer_ = 0;
    if (enabled_ && interval_ > 0)
        sdlTimer_ = SDL_AddTimer(interval_, pushTimerEvent, reinterpret_cast<void*>(static_cast<intptr_t>(id_)));
}


#include "platform/application.h"

#include "platform/window.h"
#include "platform/win32/text.h"

#include <windows.h>

#include <cstdio>

Application* Application::current_ = nullptr;

namespace {
DWORD guiThread = 0;   // the thread that made the application, whose loop postQuit reaches
}  // namespace

namespace {

// A message-only window of the loop's thread: the timers' messages arrive there with the timer's
// own number, so the loop finds the timer without a table of the system's numbers.
HWND timerWindow = nullptr;
std::map<int, Timer*> liveTimers;   // by the timer's number, which is also the system timer's

LRESULT CALLBACK timerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        const auto it = liveTimers.find(static_cast<int>(wParam));
        if (it != liveTimers.end()) it->second->fire();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND messageWindow()
{
    if (!timerWindow) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = timerProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"CaldriseTimers";
        RegisterClassW(&wc);
        timerWindow = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      wc.hInstance, nullptr);
    }
    return timerWindow;
}

}  // namespace

Application::Application()
{
    current_ = this;
    guiThread = GetCurrentThreadId();
    messageWindow();
}

Application::~Application()
{
    if (current_ == this) current_ = nullptr;
    if (timerWindow) {
        DestroyWindow(timerWindow);
        timerWindow = nullptr;
    }
}

bool Application::openDisplay()
{
    // The desktop of the interactive window station; a service's invisible one has no size.
    if (!hasDisplay_) hasDisplay_ = GetSystemMetrics(SM_CXSCREEN) > 0;
    return hasDisplay_;
}

namespace {
// Dispatches the waiting messages; false when the quit message was among them.
bool pumpMessages(const bool& terminated)
{
    MSG message;
    while (!terminated && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return false;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}
}  // namespace

void Application::run()
{
    while (!terminated_) {
        runPollers();
        if (terminated_) break;
        if (!pumpMessages(terminated_)) {
            if (onQuit) onQuit();
            else terminate();
            continue;
        }
        if (terminated_) break;
        if (idle_) {
            bool done = true;
            idleOnce(done);
            // The idle work is done until the next message (or the pollers' next turn).
            if (done && !terminated_) {
                if (pollers_.empty()) WaitMessage();
                else MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            }
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        }
    }
}

void Application::processMessages()
{
    runPollers();
    if (!pumpMessages(terminated_)) {
        if (onQuit) onQuit();
        else terminate();
    }
}

void Application::showError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", title_.c_str(), message.c_str());
    if (hasDisplay_ && errorBoxes_) MessageBoxW(nullptr, widen(message).c_str(), widen(title_).c_str(), MB_OK | MB_ICONERROR);
}

void Application::postQuit()
{
    // From any thread: the loop of the GUI thread sees WM_QUIT and calls onQuit.
    if (current_) PostThreadMessageW(guiThread, WM_QUIT, 0, 0);
}

// ---- Timer -----------------------------------------------------------------------------------

Timer::Timer(Application& app) : app_(app), id_(app.registerTimer(this))
{
    liveTimers[id_] = this;
}

Timer::~Timer()
{
    setEnabled(false);
    liveTimers.erase(id_);
    app_.unregisterTimer(id_);
}

void Timer::restart()
{
    if (sdlTimer_) KillTimer(messageWindow(), static_cast<UINT_PTR>(id_));
    sdlTimer_ = 0;
    if (enabled_ && interval_ > 0)
        sdlTimer_ = SetTimer(messageWindow(), static_cast<UINT_PTR>(id_), interval_, nullptr) ? 1 : 0;
}


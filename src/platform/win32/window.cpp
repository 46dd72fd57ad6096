#include "platform/window.h"

#include "platform/application.h"
#include "platform/exception.h"
#include "platform/win32/text.h"
#include "platform/win32/win32.h"

#include <windows.h>
#include <windowsx.h>

#include <vector>

namespace {

constexpr wchar_t kClassName[] = L"CaldriseSaverWindow";

HWND handleOf(const SaverWindow& window) { return static_cast<HWND>(window.nativeHandle()); }

// The first window of the run that is the program's own: the sound device's cooperative level
// is set for it.
HWND mainWindow = nullptr;

bool cursorHidden = false;   // the cursor is the process's, like its show count
DWORD registerClassError = 0;   // for the message of a window that could not be made

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* w = reinterpret_cast<SaverWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!w) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (w->onKeyDown) {
            w->onKeyDown(static_cast<int>(wParam));   // virtual-key codes: Escape is 27 here too
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        if (w->onMouseDown) w->onMouseDown(1);
        return 0;
    case WM_MBUTTONDOWN:
        if (w->onMouseDown) w->onMouseDown(2);
        return 0;
    case WM_RBUTTONDOWN:
        if (w->onMouseDown) w->onMouseDown(3);
        return 0;
    case WM_MOUSEMOVE:
        if (w->onMouseMove) w->onMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_SIZE:
        if (w->onResize && wParam != SIZE_MINIMIZED) w->onResize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CLOSE:
        if (w->onClose) w->onClose();
        return 0;   // the owner of the object destroys the window
    case WM_QUERYENDSESSION:
        return TRUE;   // a saver never holds the session up; another program may still refuse
    case WM_ENDSESSION:
        if (wParam && Application::current()) Application::current()->endSession();
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && cursorHidden) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        if (w->hasPicture()) w->repaint();
        return 0;
    }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void registerClass()
{
    static bool registered = false;
    if (registered) return;
    WNDCLASSW wc{};
    // Its own device context: the GL context keeps using the one its pixel format was set on.
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));   // the arrow, until hideCursor
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    registered = RegisterClassW(&wc) != 0;
    if (!registered) registerClassError = GetLastError();
}

// Sets the closest pixel format to the request on the window's device context, trying smaller
// depth buffers when the driver refuses a depth; answers the depth that was set, -1 for none.
int setPixelFormat(HDC dc, const GLPixelRequest& pixels)
{
    const int depths[] = {pixels.depthBits, 24, 16, 0};
    for (int depth : depths) {
        if (depth > pixels.depthBits) continue;
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (pixels.doubleBuffer ? PFD_DOUBLEBUFFER : 0);
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = static_cast<BYTE>(pixels.colorBits);
        pfd.cAlphaBits = static_cast<BYTE>(pixels.alphaBits);
        pfd.cDepthBits = static_cast<BYTE>(depth);
        pfd.cStencilBits = static_cast<BYTE>(pixels.stencilBits);
        pfd.iLayerType = PFD_MAIN_PLANE;
        const int format = ChoosePixelFormat(dc, &pfd);
        if (format == 0) continue;
        if (!SetPixelFormat(dc, format, &pfd)) continue;
        PIXELFORMATDESCRIPTOR got{};
        DescribePixelFormat(dc, format, sizeof got, &got);
        return got.cDepthBits;
    }
    return -1;
}

}  // namespace

void* win32MainWindow()
{
    return mainWindow;
}

unsigned long rootWindowId()
{
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(GetDesktopWindow()));
}

SaverWindow::SaverWindow(Application& app, const std::string& caption, const GLPixelRequest& pixels,
                         int width, int height)
    : app_(app)
{
    if (!app.openDisplay()) throw Exception("Cannot open the display: the desktop has no size");
    registerClass();
    if (width <= 0 || height <= 0) {
        width = GetSystemMetrics(SM_CXSCREEN);
        height = GetSystemMetrics(SM_CYSCREEN);
    }
    SetLastError(0);
    HWND hwnd = CreateWindowExW(0, kClassName, widen(caption).c_str(), WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                0, 0, width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) {
        const DWORD error = GetLastError();
        throw Exception("Cannot create the window: error " + std::to_string(error) +
                        (registerClassError ? ", class registration error " + std::to_string(registerClassError) : ""));
    }
    native_ = hwnd;
    if (!mainWindow) mainWindow = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const int depth = setPixelFormat(GetDC(hwnd), pixels);
    glCapable_ = depth >= 0;
    depthBits_ = depth < 0 ? 0 : depth;
    id_ = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
    app_.registerWindow(id_, this);
}

SaverWindow::SaverWindow(Application& app, unsigned long foreignId) : app_(app), foreign_(true)
{
    if (!app.openDisplay()) throw Exception("Cannot open the display: the desktop has no size");
    HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(foreignId));
    if (!IsWindow(hwnd)) throw Exception("Cannot use the window: it does not exist");
    native_ = hwnd;
    // Its pixel format is set once, for good: ours only where the owner has not set one.
    HDC dc = GetDC(hwnd);
    int format = GetPixelFormat(dc);
    if (format == 0) {
        const int depth = setPixelFormat(dc, GLPixelRequest{32, 24, 0, 0, true});
        glCapable_ = depth >= 0;
        depthBits_ = depth < 0 ? 0 : depth;
    } else {
        PIXELFORMATDESCRIPTOR got{};
        DescribePixelFormat(dc, format, sizeof got, &got);
        glCapable_ = (got.dwFlags & PFD_SUPPORT_OPENGL) != 0;
        depthBits_ = got.cDepthBits;
    }
    visible_ = IsWindowVisible(hwnd) != 0;
    id_ = static_cast<uint32_t>(foreignId);
    app_.registerWindow(id_, this);
}

// Foreign windows need no watch here: IsWindow answers for a destroyed one at any time.
struct ForeignWindowWatch {};

namespace {
BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    auto* rects = reinterpret_cast<std::vector<RECT>*>(data);
    if (info.dwFlags & MONITORINFOF_PRIMARY) rects->insert(rects->begin(), info.rcMonitor);
    else rects->push_back(info.rcMonitor);
    return TRUE;
}

// The monitors' rectangles on the virtual desktop, the primary one first.
std::vector<RECT> monitorRects()
{
    std::vector<RECT> rects;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&rects));
    return rects;
}
}  // namespace

int monitorCount()
{
    const size_t n = monitorRects().size();
    return n > 0 ? static_cast<int>(n) : 1;
}

bool monitorStandsApart(int monitor)
{
    const std::vector<RECT> rects = monitorRects();
    if (monitor <= 0 || monitor >= static_cast<int>(rects.size())) return false;
    RECT common;
    return !IntersectRect(&common, &rects[0], &rects[static_cast<size_t>(monitor)]);
}

SaverWindow::SaverWindow(Application& app, const std::string& caption, MonitorCover cover) : app_(app)
{
    if (!app.openDisplay()) throw Exception("Cannot open the display: the desktop has no size");
    registerClass();
    const std::vector<RECT> rects = monitorRects();
    if (cover.monitor <= 0 || cover.monitor >= static_cast<int>(rects.size()))
        throw Exception("Cannot find the monitor " + std::to_string(cover.monitor));
    const RECT r = rects[static_cast<size_t>(cover.monitor)];
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, kClassName, widen(caption).c_str(), WS_POPUP, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) throw Exception("Cannot create the window: error " + std::to_string(GetLastError()));
    native_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    id_ = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
    app_.registerWindow(id_, this);
}

bool SaverWindow::exists()
{
    return !foreign_ || IsWindow(handleOf(*this));
}

bool SaverWindow::whileHeld(const std::function<bool()>& step)
{
    return exists() && step();
}

SaverWindow::~SaverWindow()
{
    app_.unregisterWindow(id_);
    HWND hwnd = handleOf(*this);
    if (foreign_ || !hwnd) return;   // another program's window stays its owner's
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (mainWindow == hwnd) mainWindow = nullptr;
    DestroyWindow(hwnd);
}

void SaverWindow::makeFullScreen()
{
    if (foreign_) return;   // the owner decides the size of its window
    // A top-most popup over the whole of the monitor it stands on (the primary one for the
    // saver's own window).
    HWND hwnd = handleOf(*this);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &info)) {
        const RECT& r = info.rcMonitor;
        SetWindowPos(hwnd, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
    } else {
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                     SWP_NOACTIVATE);
    }
}

void SaverWindow::makeBorderless()
{
    if (foreign_) return;
    HWND hwnd = handleOf(*this);
    SetWindowLongPtrW(hwnd, GWL_STYLE, (GetWindowLongPtrW(hwnd, GWL_STYLE) & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void SaverWindow::makeResizable()
{
    if (foreign_) return;
    HWND hwnd = handleOf(*this);
    int width = 0, height = 0;
    clientSize(width, height);
    SetWindowLongPtrW(hwnd, GWL_STYLE, (GetWindowLongPtrW(hwnd, GWL_STYLE) & ~WS_POPUP) | WS_OVERLAPPEDWINDOW);
    setClientSize(width, height);
}

void SaverWindow::hideCursor()
{
    if (!cursorHidden) ShowCursor(FALSE);
    cursorHidden = true;
    SetCursor(nullptr);
}

void SaverWindow::show()
{
    if (foreign_) {
        visible_ = true;   // shown and stacked by its owner
        return;
    }
    HWND hwnd = handleOf(*this);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);   // painted black by the class's brush before anything is drawn
    visible_ = true;
}

void SaverWindow::hide()
{
    visible_ = false;
    if (!foreign_) ShowWindow(handleOf(*this), SW_HIDE);
}

void SaverWindow::focus()
{
    if (foreign_) return;   // input belongs to the owner
    HWND hwnd = handleOf(*this);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
}

void SaverWindow::setCaption(const std::string& caption)
{
    if (foreign_) return;
    SetWindowTextW(handleOf(*this), widen(caption).c_str());
}

std::string SaverWindow::caption() const
{
    HWND hwnd = handleOf(*this);
    const int n = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), n + 1);
    return narrow(text.data(), got);
}

void SaverWindow::clientSize(int& width, int& height) const
{
    RECT r{};
    GetClientRect(handleOf(*this), &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
}

void SaverWindow::setClientSize(int width, int height)
{
    if (foreign_) return;
    HWND hwnd = handleOf(*this);
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SaverWindow::paintPicture()
{
    if (picture_.empty() || pictureWidth_ <= 0 || pictureHeight_ <= 0) return;
    HWND hwnd = handleOf(*this);
    HDC dc = GetDC(hwnd);
    drawRgb(dc, 0, 0, pictureWidth_, pictureHeight_, picture_.data());
    ReleaseDC(hwnd, dc);
}

void SaverWindow::paintBlack()
{
    // The class's black brush erases the window on every paint; this is for a repaint in between.
    // A foreign window keeps the background its owner gave it.
    if (foreign_) return;
    HWND hwnd = handleOf(*this);
    RECT r{};
    GetClientRect(hwnd, &r);
    HDC dc = GetDC(hwnd);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(hwnd, dc);
}

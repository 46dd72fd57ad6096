#include "platform/window.h"

#include "platform/application.h"
#include "platform/exception.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

// Windows of other programs that this process draws into, and those of them found destroyed.
// Their owner destroys them when it likes, often while a frame of ours is on its way (xscreensaver
// sends SIGTERM and destroys the window at about the same time), so a request about such a window
// can fail at any moment. Xlib's default handler would print the error and exit with 1; here the
// failure only means that the window is gone. Ids stay listed for the life of the process: a
// request about them can still be in flight after the wrapper is deleted.
std::set<unsigned long> foreignWindows;
std::set<unsigned long> goneWindows;
XErrorHandler previousErrorHandler = nullptr;

int foreignWindowError(Display* display, XErrorEvent* error)
{
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
        foreignWindows.count(error->resourceid)) {
        goneWindows.insert(error->resourceid);
        return 0;
    }
    return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

// Installed after SDL's own handler, to which every other error goes. SDL puts Xlib's default
// back when the display closes, so it is installed again for each new display.
void watchForeignWindowErrors(unsigned long window)
{
    foreignWindows.insert(window);
    goneWindows.erase(window);
    const XErrorHandler previous = XSetErrorHandler(foreignWindowError);
    if (previous != foreignWindowError) previousErrorHandler = previous;
}

Display* displayOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

}  // namespace

// A connection of its own on which the foreign window's DestroyNotify arrives: SDL selects no
// events on a window it did not make, and would drop this one.
struct ForeignWindowWatch {
    Display* display = nullptr;
    unsigned long window = 0;

    explicit ForeignWindowWatch(unsigned long id) : display(XOpenDisplay(nullptr)), window(id)
    {
        if (!display) return;
        XSelectInput(display, window, StructureNotifyMask);
        XSync(display, False);   // a window already gone shows up as an error here
    }
    ~ForeignWindowWatch()
    {
        if (display) XCloseDisplay(display);
    }
    void readEvents()
    {
        if (!display) return;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window) goneWindows.insert(window);
        }
    }
};

unsigned long rootWindowId()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    const unsigned long root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

SaverWindow::SaverWindow(Application& app, const std::string& caption, const GLPixelRequest& pixels,
                         int width, int height)
    : app_(app)
{
    if (!app.openDisplay()) throw Exception(std::string("Cannot open the display: ") + SDL_GetError());
    SDL_Rect bounds{0, 0, 800, 600};
    SDL_GetDisplayBounds(0, &bounds);
    if (width > 0 && height > 0) {
        bounds.w = width;
        bounds.h = height;
    }
    // The closest pixel format that works: the requested depth first, then less.
    const int channel = pixels.colorBits >= 24 ? 8 : 5;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, pixels.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, pixels.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, pixels.doubleBuffer ? 1 : 0);
    const int depths[] = {pixels.depthBits, 24, 16, 0};
    for (int depth : depths) {
        if (depth > pixels.depthBits) continue;
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
        window_ = SDL_CreateWindow(caption.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (window_) {
            glCapable_ = true;
            depthBits_ = depth;
            break;
        }
    }
    if (!window_)
        window_ = SDL_CreateWindow(caption.c_str(), bounds.x, bounds.y, bounds.w, bounds.h, SDL_WINDOW_HIDDEN);
    if (!window_) throw Exception(std::string("Cannot create the window: ") + SDL_GetError());
    id_ = SDL_GetWindowID(window_);
    app_.registerWindow(id_, this);
    paintBlack();
}

int monitorCount()
{
    const int n = SDL_GetNumVideoDisplays();
    return n > 0 ? n : 1;
}

bool monitorStandsApart(int monitor)
{
    SDL_Rect primary{}, other{}, common{};
    if (monitor <= 0 || SDL_GetDisplayBounds(0, &primary) != 0 || SDL_GetDisplayBounds(monitor, &other) != 0)
        return false;
    return SDL_IntersectRect(&primary, &other, &common) == SDL_FALSE;
}

SaverWindow::SaverWindow(Application& app, const std::string& caption, MonitorCover cover) : app_(app)
{
    if (!app.openDisplay()) throw Exception(std::string("Cannot open the display: ") + SDL_GetError());
    SDL_Rect bounds{0, 0, 800, 600};
    if (SDL_GetDisplayBounds(cover.monitor, &bounds) != 0)
        throw Exception(std::string("Cannot find the monitor: ") + SDL_GetError());
    window_ = SDL_CreateWindow(caption.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (!window_) throw Exception(std::string("Cannot create the window: ") + SDL_GetError());
    id_ = SDL_GetWindowID(window_);
    app_.registerWindow(id_, this);
    paintBlack();
}

SaverWindow::SaverWindow(Application& app, unsigned long foreignId) : app_(app), foreign_(true)
{
    if (!app.openDisplay()) throw Exception(std::string("Cannot open the display: ") + SDL_GetError());
    // The visual is the owner's. SDL picks the GL configuration that matches it among those with at
    // least the sizes asked for, so ask for what nearly every GL visual has: 8-bit channels, a
    // 24-bit depth buffer, double buffering.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    watchForeignWindowErrors(foreignId);
    window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(foreignId)));
    if (!window_) throw Exception(std::string("Cannot use the window: ") + SDL_GetError());
    glCapable_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL) != 0;
    depthBits_ = glCapable_ ? 24 : 0;
    // Mapped by its owner; shown as far as this run is concerned.
    visible_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0;
    id_ = SDL_GetWindowID(window_);
    app_.registerWindow(id_, this);
    watch_ = std::make_unique<ForeignWindowWatch>(foreignId);
    // Destroyed before SDL read its attributes, the window was wrapped with whatever they were:
    // the wrapper only answers that the window no longer exists.
    if (Display* display = displayOf(window_)) XSync(display, False);
}

SaverWindow::~SaverWindow()
{
    app_.unregisterWindow(id_);
    Display* display = foreign_ ? displayOf(window_) : nullptr;
    // For a foreign window SDL only lets go of it; the X window stays its owner's.
    if (window_) SDL_DestroyWindow(window_);
    // The errors of requests still in flight about a window already gone arrive now, while the
    // handler that expects them is installed: SDL closes its display with Xlib's default handler.
    if (display) XSync(display, False);
}

bool SaverWindow::whileHeld(const std::function<bool()>& step)
{
    Display* display = foreign_ ? displayOf(window_) : nullptr;
    if (!display) return step();
    // With the server grabbed the owner's requests wait, so the window cannot go between the look
    // and the step. SDL reads the window's attributes without checking that the read succeeded;
    // on a window already gone it would go on with garbage.
    XGrabServer(display);
    XWindowAttributes attributes;
    const bool there = XGetWindowAttributes(display, watch_->window, &attributes) != 0 && exists();
    const bool done = there && step();
    XUngrabServer(display);
    XSync(display, False);
    return done;
}

bool SaverWindow::exists()
{
    if (!foreign_) return true;
    if (watch_) watch_->readEvents();
    return !goneWindows.count(watch_ ? watch_->window : 0);
}

void SaverWindow::makeFullScreen()
{
    if (foreign_) return;   // the owner decides the size of its window
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SaverWindow::makeBorderless()
{
    if (foreign_) return;
    SDL_SetWindowBordered(window_, SDL_FALSE);
}

void SaverWindow::makeResizable()
{
    if (foreign_) return;
    SDL_SetWindowResizable(window_, SDL_TRUE);
}

void SaverWindow::hideCursor()
{
    SDL_ShowCursor(SDL_DISABLE);
}

void SaverWindow::show()
{
    if (foreign_) {
        visible_ = true;   // mapped and stacked by its owner
        return;
    }
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    visible_ = true;
    paintBlack();
}

void SaverWindow::hide()
{
    if (foreign_) {
        visible_ = false;
        return;
    }
    SDL_HideWindow(window_);
    visible_ = false;
}

void SaverWindow::focus()
{
    if (foreign_) return;   // input belongs to the owner
    SDL_RaiseWindow(window_);
}

void SaverWindow::setCaption(const std::string& caption)
{
    if (foreign_) return;   // the owner's title (or the root window's) is not ours to change
    SDL_SetWindowTitle(window_, caption.c_str());
}

std::string SaverWindow::caption() const
{
    return SDL_GetWindowTitle(window_);
}

void SaverWindow::clientSize(int& width, int& height) const
{
    SDL_GetWindowSize(window_, &width, &height);
}

void SaverWindow::setClientSize(int width, int height)
{
    if (foreign_) return;
    SDL_SetWindowSize(window_, width, height);
}

void SaverWindow::paintPicture()
{
    if (picture_.empty() || pictureWidth_ <= 0 || pictureHeight_ <= 0) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, xwindow, &attributes)) return;
    // Drawn with the window's own visual, whatever its depth and channel order.
    XImage* image = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                                 nullptr, static_cast<unsigned>(pictureWidth_),
                                 static_cast<unsigned>(pictureHeight_), 32, 0);
    if (!image) return;
    image->data = static_cast<char*>(malloc(static_cast<size_t>(image->bytes_per_line) * pictureHeight_));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    const auto place = [](uint8_t value, unsigned long mask) -> unsigned long {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const unsigned long max = mask >> shift;
        return ((static_cast<unsigned long>(value) * max + 127) / 255) << shift;
    };
    const uint8_t* p = picture_.data();
    for (int y = 0; y < pictureHeight_; ++y) {
        for (int x = 0; x < pictureWidth_; ++x, p += 3) {
            XPutPixel(image, x, y,
                      place(p[0], image->red_mask) | place(p[1], image->green_mask) | place(p[2], image->blue_mask));
        }
    }
    GC gc = XCreateGC(display, xwindow, 0, nullptr);
    XPutImage(display, xwindow, gc, image, 0, 0, 0, 0, static_cast<unsigned>(pictureWidth_),
              static_cast<unsigned>(pictureHeight_));
    XFreeGC(display, gc);
    XDestroyImage(image);   // frees the pixel memory too
    XFlush(display);
}

void SaverWindow::paintBlack()
{
    // The X server paints the window's background itself on every expose, so the window is black
    // from the moment it is mapped, before any GL context draws into it. A foreign window keeps
    // the background its owner gave it (the root window's would outlive the run).
    if (foreign_) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    XSetWindowBackground(display, xwindow, BlackPixel(display, DefaultScreen(display)));
    XClearWindow(display, xwindow);
    XFlush(display);
}

/*
 * Opens a second connection to the X display and covers each screen other than the default one
 * with a black, borderless window whose pointer is invisible. The windows are made unmapped;
 * show() maps and raises them, hide() unmaps them. While any cover exists, the application's
 * poller drains this connection and passes key presses, button presses and pointer motion to the
 * handlers.
 */
#include "platform/screencovers.h"

#include "platform/application.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

ScreenCovers::ScreenCovers(Application& app) : app_(app)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    display_ = display;
    const int own = DefaultScreen(display);
    // At most 16 screens get a cover; any screens beyond that stay uncovered.
    for (int s = 0; s < ScreenCount(display) && count_ < 16; ++s) {
        if (s == own) continue;
        Screen* screen = ScreenOfDisplay(display, s);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(display, s);
        attributes.override_redirect = True;   // no window manager frames or moves it
        attributes.event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask;
        // An invisible pointer: a cursor of an empty 1x1 bitmap.
        const char empty = 0;
        const Pixmap blank = XCreateBitmapFromData(display, RootWindow(display, s), &empty, 1, 1);
        XColor black{};
        // The mask bitmap is all clear, so the cursor paints no pixel; the server keeps its own
        // copy, so the pixmap can be freed at once.
        attributes.cursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
        XFreePixmap(display, blank);
        windows_[count_++] = XCreateWindow(display, RootWindow(display, s), 0, 0,
                                           static_cast<unsigned>(WidthOfScreen(screen)),
                                           static_cast<unsigned>(HeightOfScreen(screen)), 0,
                                           CopyFromParent, InputOutput, CopyFromParent,
                                           CWBackPixel | CWOverrideRedirect | CWEventMask | CWCursor,
                                           &attributes);
    }
    XFlush(display);
    // The poller is registered only when at least one window was made, since the connection gets
    // events only from those windows.
    if (count_ > 0) poller_ = app_.addPoller([this] { poll(); });
}

ScreenCovers::~ScreenCovers()
{
    // The poller is removed before the display is closed, so poll() never runs on a closed
    // connection.
    if (poller_) app_.removePoller(poller_);
    Display* display = static_cast<Display*>(display_);
    if (!display) return;
    for (int i = 0; i < count_; ++i) XDestroyWindow(display, windows_[i]);
    XCloseDisplay(display);   // frees the cursors with the connection
}

void ScreenCovers::show()
{
    Display* display = static_cast<Display*>(display_);
    if (!display) return;
    for (int i = 0; i < count_; ++i) XMapRaised(display, windows_[i]);
    XFlush(display);
}

void ScreenCovers::hide()
{
    Display* display = static_cast<Display*>(display_);
    if (!display) return;
    for (int i = 0; i < count_; ++i) XUnmapWindow(display, windows_[i]);
    XFlush(display);
}

void ScreenCovers::poll()
{
    Display* display = static_cast<Display*>(display_);
    while (display && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case KeyPress:
            // Keysym index 0 gives the unshifted symbol, whatever modifiers are held.
            if (onKeyDown) onKeyDown(static_cast<int>(XLookupKeysym(&event.xkey, 0)));
            break;
        case ButtonPress:
            if (onMouseDown) onMouseDown(static_cast<int>(event.xbutton.button));
            break;
        case MotionNotify:
            // The covers sit at (0, 0) on their root, so these coordinates are also the screen's.
            if (onMouseMove) onMouseMove(event.xmotion.x, event.xmotion.y);
            break;
        default:
            break;
        }
    }
}

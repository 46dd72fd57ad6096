// The roles on the Linux desktop beside the three switches: xscreensaver's hack, drawn into a
// window that xscreensaver owns, and a plain window for trying the show out.
#include "host/form.h"
#include "host/options.h"

#include "glview/glv.h"

#include "platform/exception.h"
#include "platform/system.h"
#include "platform/window.h"

#include <cerrno>
#include <cstdlib>

bool parseWindowId(const std::string& text, unsigned long& id)
{
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.c_str() + (hex ? 2 : 0);
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(begin, &end, hex ? 16 : 10);
    // X ids are 29 bits; anything wider is not a window.
    if (end == begin || *end != '\0' || errno == ERANGE || value == 0 || value > 0x1FFFFFFFull) return false;
    id = static_cast<unsigned long>(value);
    return true;
}

void TForm1::startDesktopRole(const HackOptions& options)
{
    const DesktopRole role = options.role;
    role_ = role;
    if (options.sound >= 0) sound.checked = options.sound == 1;   // this run only; nothing is stored
    frameDelayMs_ = static_cast<uint32_t>((options.delayUs + 999) / 1000);
    // xscreensaver shows no dialogs: a box in its window would wait for ever.
    if (role != DesktopRole::Window) app_.setErrorBoxes(false);
    if (role == DesktopRole::Window) {
        // A normal window: resizable, with its close box; Escape closes it too, other input
        // does not, and the display mode stays the desktop's.
        window_ = std::make_unique<SaverWindow>(app_, app_.title(), GLPixelRequest{}, 1024, 768);
        window_->makeResizable();
        window_->onKeyDown = [this](int key) { FormKeyDown(key); };
        window_->onClose = [this] { close(); };
    } else {
        unsigned long id = 0;
        if (role == DesktopRole::WindowId) {
            const std::string& text = options.windowId;
            if (!parseWindowId(text, id)) throw Exception(formatMessage("'%s' is not a valid window id", text));
        } else {
            // xscreensaver names its window in the environment; without it, the root window.
            const std::string named = environmentValue("XSCREENSAVER_WINDOW");
            if (!named.empty() && !parseWindowId(named, id))
                throw Exception(formatMessage("'%s' is not a valid window id", named));
            if (named.empty()) id = rootWindowId();
        }
        // xscreensaver owns input, the screen and the display mode: no window of our own, no
        // mode change (the desktop resolution), no exit on input. SIGTERM ends the run.
        window_ = std::make_unique<SaverWindow>(app_, id);
        // xscreensaver may already have taken its window back (deactivated at once): nothing to
        // draw into and nobody to show a message to.
        if (!window_->exists()) {
            close();
            return;
        }
    }
    res.itemIndex = 0;   // the desktop resolution, for this run only; nothing is stored
    window_->show();
    visible = true;
    app_.onQuit = [this] { close(); };
    startShow();
    if (shell.saver && shell.view) shell.view->showFrameRate = options.frameRate;
    // A failed qualification's status log stays up for as long as the host shows the window.
    if (role == DesktopRole::Window) return;
    stop.setEnabled(false);
    if (!app_.hasIdleHandler()) {
        app_.setIdleHandler([this](bool& done) {
            done = false;
            if (!window_->exists()) close();
            else sleepMs(50);
        });
    }
}

// Black windows over the display's other X screens (a server with several screens, each its own
// root window, where the saver's window can only be on the default one). Input on them reaches the
// handlers below through the application's loop, so that the saver ends on it as on its own window.
#pragma once

#include <functional>

class Application;

class ScreenCovers {
public:
    // Opens its own connection to the display; covers nothing where there is one screen or none.
    explicit ScreenCovers(Application& app);
    ~ScreenCovers();
    ScreenCovers(const ScreenCovers&) = delete;
    ScreenCovers& operator=(const ScreenCovers&) = delete;

    int count() const { return count_; }   // screens covered
    void show();   // mapped, raised, the pointer hidden over them
    void hide();

    std::function<void(int key)> onKeyDown;
    std::function<void(int button)> onMouseDown;
    std::function<void(int x, int y)> onMouseMove;

private:
    void poll();

    Application& app_;
    void* display_ = nullptr;   // the X connection
    unsigned long windows_[16] = {};
    int count_ = 0;
    int poller_ = 0;
};

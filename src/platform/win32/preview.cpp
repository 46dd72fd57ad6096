#include "platform/preview.h"

#include "platform/win32/win32.h"

#include <windows.h>

struct PreviewConnection {
    HWND window = nullptr;
};

PreviewTarget::PreviewTarget(unsigned long window) : x_(std::make_unique<PreviewConnection>())
{
    // The handle of the host's window as the command line gave it; drawing into a handle that is
    // not (or no longer) a window fails quietly.
    x_->window = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
}

PreviewTarget::~PreviewTarget() = default;

void PreviewTarget::draw(int x, int y, int width, int height, const uint8_t* rgb)
{
    if (!IsWindow(x_->window)) return;
    HDC dc = GetDC(x_->window);
    if (!dc) return;
    drawRgb(dc, x, y, width, height, rgb);
    ReleaseDC(x_->window, dc);
}

bool PreviewTarget::alive()
{
    // The window belongs to another thread or process: its messages are not ours to read, only
    // whether it still exists.
    return IsWindow(x_->window) != FALSE;
}

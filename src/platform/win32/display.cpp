#include "platform/display.h"

#include "platform/display_recovery.h"
#include "platform/window.h"
#include "platform/win32/win32.h"

#include <windows.h>

namespace {
bool changed = false;   // this run switched the mode and has not given it back yet

bool modeAt(int index, DEVMODEW& dm)
{
    dm = DEVMODEW{};
    dm.dmSize = sizeof dm;
    return EnumDisplaySettingsW(nullptr, static_cast<DWORD>(index), &dm) != FALSE;
}
}  // namespace

bool enumerateDisplayMode(int index, ScreenMode& mode)
{
    DEVMODEW dm;
    if (index < 0 || !modeAt(index, dm)) return false;
    mode.width = static_cast<int>(dm.dmPelsWidth);
    mode.height = static_cast<int>(dm.dmPelsHeight);
    mode.bitsPerPixel = static_cast<int>(dm.dmBitsPerPel);
    // 0 and 1 stand for the hardware's default rate.
    mode.frequency = dm.dmDisplayFrequency > 1 ? static_cast<int>(dm.dmDisplayFrequency) : 0;
    return true;
}

bool changeDisplayMode(SaverWindow& window, const ScreenMode& mode)
{
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmPelsWidth = static_cast<DWORD>(mode.width);
    dm.dmPelsHeight = static_cast<DWORD>(mode.height);
    dm.dmBitsPerPel = static_cast<DWORD>(mode.bitsPerPixel);
    dm.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    if (mode.frequency > 0) {
        dm.dmDisplayFrequency = static_cast<DWORD>(mode.frequency);
        dm.dmFields |= DM_DISPLAYFREQUENCY;
    }
    // For this run only: the system gives the desktop its registered mode back when the process
    // ends, however it ends.
    if (ChangeDisplaySettingsW(&dm, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) return false;
    changed = true;
    if (!window.visible()) window.show();
    window.makeFullScreen();   // the popup covers the display in its new size
    return true;
}

void restoreDisplayMode()
{
    if (!changed) return;
    changed = false;
    // No mode: back to the one stored in the registry, the desktop's.
    ChangeDisplaySettingsW(nullptr, CDS_FULLSCREEN);
}

// The system itself returns the desktop mode when a process that changed it with the full-screen
// flag ends, killed or not, so nothing is recorded and nothing needs recovering.
std::string desktopModeRecordPath()
{
    return {};
}

void recordDesktopMode(int, int, int) {}

void forgetDesktopMode() {}

bool recoverDesktopMode()
{
    return false;
}

// Display modes through EnumDisplaySettings and ChangeDisplaySettings, on an X server with several
// modes (Xorg with the dummy driver) under Wine.
#include "platform/application.h"
#include "platform/display.h"
#include "platform/window.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Current {
    int width = 0, height = 0;
};

Current currentMode()
{
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &dm);
    return {static_cast<int>(dm.dmPelsWidth), static_cast<int>(dm.dmPelsHeight)};
}

TEST(DisplayModes, EnumeratedChangedForTheRunAndRestored)
{
    std::vector<ScreenMode> modes;
    ScreenMode mode;
    for (int i = 0; enumerateDisplayMode(i, mode); ++i) modes.push_back(mode);
    ASSERT_FALSE(modes.empty());
    const Current desktop = currentMode();
    const ScreenMode* smaller = nullptr;
    for (const ScreenMode& m : modes) {
        if (m.width < desktop.width && m.height < desktop.height && m.bitsPerPixel == 32) {
            smaller = &m;
            break;
        }
    }
    ASSERT_NE(smaller, nullptr) << "the server offers no mode smaller than the desktop's";

    Application app;
    ASSERT_TRUE(app.openDisplay());
    SaverWindow window(app, "Mode test");
    window.makeFullScreen();
    window.show();
    ASSERT_TRUE(changeDisplayMode(window, *smaller));
    const Current changed = currentMode();
    EXPECT_EQ(changed.width, smaller->width);
    EXPECT_EQ(changed.height, smaller->height);
    int w = 0, h = 0;
    window.clientSize(w, h);
    EXPECT_EQ(w, smaller->width) << "the window covers the display in its new mode";
    EXPECT_EQ(h, smaller->height);

    restoreDisplayMode();
    const Current back = currentMode();
    EXPECT_EQ(back.width, desktop.width);
    EXPECT_EQ(back.height, desktop.height);
    restoreDisplayMode();   // nothing left to restore: no change
    EXPECT_EQ(currentMode().width, desktop.width);

    ScreenMode none;
    none.width = 12345;
    none.height = 17;
    none.bitsPerPixel = 32;
    EXPECT_FALSE(changeDisplayMode(window, none)) << "a mode the display does not have";
    EXPECT_EQ(currentMode().width, desktop.width);
}

}  // namespace

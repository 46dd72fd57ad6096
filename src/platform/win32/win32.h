// What the Win32 backend's files share.
#pragma once

#include <windows.h>

#include <cstdint>

// The program's first own window (the saver's), or null: the sound device cooperates with it.
void* win32MainWindow();

// Draws rows of red-green-blue bytes, top row first, at (x, y) of the device context.
void drawRgb(HDC dc, int x, int y, int width, int height, const uint8_t* rgb);

// What the Win32 backend's files share.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct IDirectSound;
// Makes the sound device's DirectSound object for the default device (DirectSoundCreate). Tests
// put a wrapper here to have the device refuse a step of its opening, which no driver under test
// does by itself.
extern HRESULT (*win32DirectSoundCreate)(IDirectSound** device);

// The program's first own window (the saver's), or null: the sound device cooperates with it.
void* win32MainWindow();

// The header of a top-down 24-bit DIB (blue-green-red, rows padded to four bytes), and the
// length of its rows in bytes.
BITMAPINFO topDownDib24(int width, int height);
size_t dib24Stride(int width);

// Draws rows of red-green-blue bytes, top row first, at (x, y) of the device context.
void drawRgb(HDC dc, int x, int y, int width, int height, const uint8_t* rgb);

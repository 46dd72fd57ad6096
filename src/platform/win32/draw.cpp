/*
 * Turns rows of red, green, blue bytes into a 24-bit device-independent bitmap and paints it on a
 * device context. topDownDib24 describes the bitmap, dib24Stride gives each row's padded length,
 * and drawRgb repacks the pixels through both.
 */
#include "platform/win32/win32.h"

#include <vector>

BITMAPINFO topDownDib24(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;   // negative: the top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

size_t dib24Stride(int width)
{
    // Rows are padded to a multiple of four bytes. For example, width 5 gives 15 + 3 = 18, and
    // masking the low two bits leaves 16.
    return (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
}

void drawRgb(HDC dc, int x, int y, int width, int height, const uint8_t* rgb)
{
    // The input is tightly packed, width * 3 bytes per row. The copy uses the padded stride
    // because SetDIBitsToDevice expects it.
    if (width <= 0 || height <= 0) return;
    const size_t stride = dib24Stride(width);
    std::vector<uint8_t> rows(stride * height);
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = rgb + static_cast<size_t>(row) * width * 3;
        uint8_t* out = rows.data() + row * stride;
        for (int col = 0; col < width; ++col, in += 3, out += 3) {
            // A 24-bit DIB stores each pixel as blue, green, red, so the first and third bytes
            // swap places.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    BITMAPINFO info = topDownDib24(width, height);
    SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                      static_cast<UINT>(height), rows.data(), &info, DIB_RGB_COLORS);
}

/*
 * Copies the primary screen into a memory bitmap, then reads it back as top-down rows of blue,
 * green, red bytes with the row padding removed. It uses the DIB helpers that drawing also uses.
 */
#include "platform/screen.h"

#include "platform/win32/win32.h"

#include <windows.h>

bool captureDesktop(int& width, int& height, std::vector<uint8_t>& bgr)
{
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    if (w <= 0 || h <= 0) return false;
    HDC screen = GetDC(nullptr);
    if (!screen) return false;
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    bool ok = false;
    if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY) != FALSE;
        SelectObject(memory, old);
        if (ok) {
            BITMAPINFO info = topDownDib24(w, h);
            const size_t stride = dib24Stride(w);
            std::vector<uint8_t> rows(stride * h);
            // GetDIBits returns the number of lines it copied. Any count other than h counts as a
            // failure, and width, height and bgr are then left untouched.
            ok = GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), rows.data(), &info, DIB_RGB_COLORS) == h;
            if (ok) {
                width = w;
                height = h;
                bgr.resize(static_cast<size_t>(w) * h * 3);
                // Drops the padding from each row. With w = 5, the rows sit 16 bytes apart in the
                // buffer but 15 apart in bgr.
                for (int y = 0; y < h; ++y)
                    memcpy(bgr.data() + static_cast<size_t>(y) * w * 3, rows.data() + y * stride,
                           static_cast<size_t>(w) * 3);
            }
        }
    }
    // Cleanup runs on every path once GetDC has succeeded, whether the blit or the read worked or
    // not.
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

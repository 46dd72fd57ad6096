// JPEG decoding for the archive's image entries. Every decoder failure becomes the program's
// Exception with the decoder's message number, "JPEG error #%d"; the decoder never ends the
// process.
//
// Pictures are bounded by what the show can use, not by what a header claims: a forged header
// could otherwise ask for gigabytes before the data runs out. The limits fit an 8192 x 4096
// world map, the largest picture worth making for the earth, and nothing bigger.
#pragma once

#include "assets/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

constexpr int kJpegMaxSide = 8192;                        // pixels, either side
constexpr int64_t kJpegMaxPixels = int64_t{8192} * 4096;  // 32 Mi pixels: 96 MiB decoded in colour
// What one decode may use by default, the bitmap and the decoder's working memory together: a
// picture at the limits fits even from a progressive stream with full-resolution colour, which
// holds 6 bytes of coefficients a pixel (192 MiB) besides its 96 MiB of pixels while it decodes.
constexpr size_t kJpegMemoryLimit = size_t{320} << 20;

// Decodes a whole JPEG stream at full size: colour pictures become 24-bit blue-green-red
// bitmaps, greyscale pictures 8-bit ones. A stream that ends before its picture does is an
// error too (the decoder's "premature end" warning number), not a picture with a grey tail.
// Refuses, before allocating anything for the pixels, a picture beyond kJpegMaxSide or
// kJpegMaxPixels, and one whose bitmap and decoding together would need more than memoryLimit
// bytes.
std::unique_ptr<Bitmap> decodeJpeg(const uint8_t* data, size_t size, size_t memoryLimit);
std::unique_ptr<Bitmap> decodeJpeg(const uint8_t* data, size_t size);   // within kJpegMemoryLimit

// What a JPEG stream's header says, without decoding the picture.
struct JpegInfo {
    int width;
    int height;
    int components;   // 1 for greyscale, 3 for colour
};
JpegInfo readJpegInfo(const uint8_t* data, size_t size);

// The bytes of the bitmap the picture decodes into.
inline size_t jpegBitmapBytes(const JpegInfo& info)
{
    return static_cast<size_t>(info.width) * static_cast<size_t>(info.height) * (info.components == 1 ? 1u : 3u);
}

// Why a picture of this size is refused whatever the memory, or empty when it is not.
std::string jpegSizeProblem(const JpegInfo& info);

// A byte count for messages: "256 MiB", "48 KiB", "100 bytes", rounded down.
std::string memorySizeText(size_t bytes);

// The packer's PPM and PGM reader. A picture it accepts, written again with 255 levels, reads back
// pixel for pixel; and it encodes as the JPEG entry the saver decodes, at the same size.

#include "fuzz_check.h"

#include "imagefile.h"
#include "jpegencode.h"

#include "assets/jpeg.h"

#include "platform/exception.h"

namespace {

// With the 64 by 64 limit, a 64 x 64 picture (4096 pixels) still makes the JPEG round trip, while
// a 65 x 64 one (4160) is only read and rewritten.
constexpr int kMaxEncodedPixels = 64 * 64;   // larger pictures are only read: encoding is slow

// Writes binary PNM with no comment line and 255 levels: P5 for an 8-bit picture, P6 otherwise,
// rows from the top.
std::vector<uint8_t> pnmBytes(const Bitmap& picture)
{
    const bool grey = picture.bitsPerPixel == 8;
    const std::string header = std::string(grey ? "P5" : "P6") + "\n" + std::to_string(picture.width) + " " +
                               std::to_string(picture.height) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Bitmap::Colour c = picture.colourAt(x, y);
            // A grey picture keeps only the red channel as its level.
            if (grey) out.push_back(c.red);
            else out.insert(out.end(), {c.red, c.green, c.blue});
        }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<Bitmap> picture;
    try {
        // Every refusal must begin with this name and a colon, which the catch checks over exactly
        // its ten characters.
        picture = readPnm(bytes, "fuzz.ppm");
    } catch (const Exception& e) {
        fuzzCheck(e.message().compare(0, 10, "fuzz.ppm: ") == 0, "refused without naming the file: " + e.message());
        return 0;
    }
    // The expected depth comes from the input's second byte: "P6" means 24 bits, and any other
    // accepted input, including one under two bytes, means 8-bit grey.
    const bool colour = size >= 2 && data[1] == '6';
    fuzzCheck(picture->width > 0 && picture->height > 0 && picture->bitsPerPixel == (colour ? 24 : 8),
              "a picture of " + std::to_string(picture->width) + " x " + std::to_string(picture->height) + " at " +
                  std::to_string(picture->bitsPerPixel) + " bits");

    // The whole pixel buffers are compared, so row stride and padding must come out the same as
    // well.
    const auto again = readPnm(pnmBytes(*picture), "again.ppm");
    fuzzCheck(again->width == picture->width && again->height == picture->height && again->pixels == picture->pixels,
              "the picture written with 255 levels reads back otherwise");

    if (picture->width * picture->height <= kMaxEncodedPixels) {
        // JPEG is lossy, so only width, height and depth are compared, not the pixels.
        const std::vector<uint8_t> jpeg = encodeJpeg(*picture, 90);
        const auto decoded = decodeJpeg(jpeg.data(), jpeg.size());
        fuzzCheck(decoded->width == picture->width && decoded->height == picture->height &&
                      decoded->bitsPerPixel == picture->bitsPerPixel,
                  "the JPEG entry made from the picture decodes at another size");
    }
    return 0;
}

// The archive's JPEG decoder on its own (the archive target reaches it only through a correct size
// field), with the header reader and the texture conversion of what it decodes.

#include "fuzz_check.h"

#include "assets/bitmap.h"
#include "assets/jpeg.h"
#include "assets/texture.h"

#include "platform/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<Bitmap> picture;
    try {
        picture = decodeJpeg(data, size);
    } catch (const Exception&) {
        return 0;
    }
    fuzzCheck(picture->width > 0 && picture->height > 0, "a decoded picture without pixels");
    fuzzCheck(picture->bitsPerPixel == 24 || picture->bitsPerPixel == 8, "a decoded picture of " +
                                                                             std::to_string(picture->bitsPerPixel) + " bits");
    fuzzCheck(picture->pixels.size() == picture->stride() * static_cast<size_t>(picture->height),
              "the pixel buffer does not fit the size");

    // Whatever decodes has a header that says what came out.
    const JpegInfo info = readJpegInfo(data, size);
    fuzzCheck(info.width == picture->width && info.height == picture->height &&
                  (info.components == 1) == (picture->bitsPerPixel == 8),
              "readJpegInfo says " + std::to_string(info.width) + " x " + std::to_string(info.height) + ", " +
                  std::to_string(info.components) + " components; decoded " + std::to_string(picture->width) + " x " +
                  std::to_string(picture->height) + " at " + std::to_string(picture->bitsPerPixel) + " bits");

    Texture texture(picture.get(), false, static_cast<int>(size % 6));
    fuzzCheck(texture.pixels.size() == static_cast<size_t>(picture->width) * picture->height * 4,
              "texture buffer does not fit the picture");
    texture.makeNormalMap();
    return 0;
}

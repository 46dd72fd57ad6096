// The archive's JPEG decoder on its own (the archive target reaches it only through a correct size
// field), with the header reader and the texture conversion of what it decodes.

#include "fuzz_check.h"

#include "assets/bitmap.h"
#include "assets/jpeg.h"
#include "assets/jpegroute.h"
#include "assets/texture.h"

#include "platform/exception.h"

#include <cstring>
#include <vector>

namespace {

// A second decoding straight through the library, to learn what the decoder's contract turns on:
// whether the stream ended before its picture did, either at the end of the data or at a marker
// inside a scan (the library then fills the rest of the picture with grey and only warns).
struct EndProbe {
    JpegErrorRoute route;
    jpeg_decompress_struct cinfo;
    bool endedEarly = false;

    EndProbe()
    {
        std::memset(&cinfo, 0, sizeof cinfo);
        cinfo.err = installJpegErrorRoute(route);
        route.manager.emit_message = [](j_common_ptr c, int level) {
            if (level < 0 && (c->err->msg_code == JWRN_JPEG_EOF || c->err->msg_code == JWRN_HIT_MARKER))
                static_cast<EndProbe*>(c->client_data)->endedEarly = true;
        };
        cinfo.client_data = this;
    }
    ~EndProbe() { jpeg_destroy_decompress(&cinfo); }
    EndProbe(const EndProbe&) = delete;
    EndProbe& operator=(const EndProbe&) = delete;
};

// Holds no object with a destructor: the library's error jumps back over this frame.
bool probeEnd(EndProbe& probe, const uint8_t* data, size_t size, JSAMPLE* row)
{
    if (setjmp(probe.route.jump)) return false;
    jpeg_create_decompress(&probe.cinfo);
    probe.cinfo.client_data = &probe;
    jpeg_mem_src(&probe.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&probe.cinfo, TRUE);
    jpeg_start_decompress(&probe.cinfo);
    while (probe.cinfo.output_scanline < probe.cinfo.output_height) jpeg_read_scanlines(&probe.cinfo, &row, 1);
    jpeg_finish_decompress(&probe.cinfo);
    return true;
}

}  // namespace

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

    // "A stream that ends before its picture does is an error, not a picture with a grey tail."
    EndProbe probe;
    std::vector<JSAMPLE> row(static_cast<size_t>(picture->width) * 4);
    probeEnd(probe, data, size, row.data());
    fuzzCheck(!probe.endedEarly, "a stream that ends before its picture does decoded into a picture of " +
                                     std::to_string(picture->width) + " x " + std::to_string(picture->height));

    Texture texture(picture.get(), false, static_cast<int>(size % 6));
    fuzzCheck(texture.pixels.size() == static_cast<size_t>(picture->width) * picture->height * 4,
              "texture buffer does not fit the picture");
    texture.makeNormalMap();
    return 0;
}

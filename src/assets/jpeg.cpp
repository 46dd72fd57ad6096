#include "assets/jpeg.h"

#include "assets/jpegroute.h"

#include "platform/exception.h"

#include <cstring>

namespace {

// The decoder's state lives in the caller's frame, outside the function that calls setjmp, so
// nothing in it is left indeterminate by the jump.
struct DecodeJob {
    JpegErrorRoute route;
    jpeg_decompress_struct cinfo;
    JpegInfo info = {0, 0, 0};
    std::unique_ptr<Bitmap> picture;

    DecodeJob()
    {
        std::memset(&cinfo, 0, sizeof cinfo);   // jpeg_destroy_decompress is safe on it even if creation failed
        cinfo.err = installJpegErrorRoute(route);
    }
    ~DecodeJob() { jpeg_destroy_decompress(&cinfo); }
    DecodeJob(const DecodeJob&) = delete;
    DecodeJob& operator=(const DecodeJob&) = delete;
};

// Drive the decoder, one stage each. They return false when the decoder raised an error (its
// number is in the route), and hold no object with a destructor, so the decoder's jump back
// skips nothing.
bool readHeader(DecodeJob& job, const uint8_t* data, size_t size)
{
    if (setjmp(job.route.jump)) return false;
    jpeg_create_decompress(&job.cinfo);
    jpeg_mem_src(&job.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&job.cinfo, TRUE);
    job.info = {static_cast<int>(job.cinfo.image_width), static_cast<int>(job.cinfo.image_height),
                job.cinfo.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3};
    return true;
}

bool readPixels(DecodeJob& job)
{
    if (setjmp(job.route.jump)) return false;
    // Default settings (full size, full colour), except that colour comes out in the bitmap's
    // blue-green-red order straight away.
    const bool grey = job.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    job.cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_start_decompress(&job.cinfo);
    job.picture.reset(new Bitmap(static_cast<int>(job.cinfo.output_width), static_cast<int>(job.cinfo.output_height),
                                 grey ? 8 : 24));
    while (job.cinfo.output_scanline < job.cinfo.output_height) {
        JSAMPROW row = job.picture->row(static_cast<int>(job.cinfo.output_scanline));
        jpeg_read_scanlines(&job.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&job.cinfo);
    return true;
}

Exception needsMoreMemory(const JpegInfo& info, size_t memoryLimit)
{
    return Exception("Picture of " + std::to_string(info.width) + " x " + std::to_string(info.height) +
                     " pixels needs more than the " + memorySizeText(memoryLimit) + " left to decode it");
}

}  // namespace

std::unique_ptr<Bitmap> decodeJpeg(const uint8_t* data, size_t size, size_t memoryLimit)
{
    DecodeJob job;
    if (!readHeader(job, data, size)) throw Exception(jpegErrorMessage(job.route.code));
    // Refused on the header's word, before anything is allocated for the pixels.
    const std::string problem = jpegSizeProblem(job.info);
    if (!problem.empty()) throw Exception(problem);
    const size_t bitmapBytes = jpegBitmapBytes(job.info);
    if (bitmapBytes >= memoryLimit) throw needsMoreMemory(job.info, memoryLimit);
    // What the decoder may take besides the bitmap: a progressive stream keeps every coefficient
    // of the picture (2 bytes each) until its last scan, and the library refuses to go past
    // this limit instead of allocating.
    job.cinfo.mem->max_memory_to_use = static_cast<long>(memoryLimit - bitmapBytes);
    if (!readPixels(job)) {
        if (job.route.code == JERR_NO_BACKING_STORE || job.route.code == JERR_OUT_OF_MEMORY)
            throw needsMoreMemory(job.info, memoryLimit);
        throw Exception(jpegErrorMessage(job.route.code));
    }
    return std::move(job.picture);
}

std::unique_ptr<Bitmap> decodeJpeg(const uint8_t* data, size_t size)
{
    return decodeJpeg(data, size, kJpegMemoryLimit);
}

JpegInfo readJpegInfo(const uint8_t* data, size_t size)
{
    DecodeJob job;
    if (!readHeader(job, data, size)) throw Exception(jpegErrorMessage(job.route.code));
    return job.info;
}

std::string jpegSizeProblem(const JpegInfo& info)
{
    const std::string size = std::to_string(info.width) + " x " + std::to_string(info.height);
    if (info.width > kJpegMaxSide || info.height > kJpegMaxSide)
        return "Picture of " + size + " pixels is larger than " + std::to_string(kJpegMaxSide) + " pixels a side";
    if (static_cast<int64_t>(info.width) * info.height > kJpegMaxPixels)
        return "Picture of " + size + " pixels has more than the " + std::to_string(kJpegMaxPixels) +
               " pixels of " + std::to_string(kJpegMaxSide) + " x " + std::to_string(kJpegMaxPixels / kJpegMaxSide);
    return {};
}

std::string memorySizeText(size_t bytes)
{
    if (bytes >= (size_t{1} << 20)) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (size_t{1} << 10)) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

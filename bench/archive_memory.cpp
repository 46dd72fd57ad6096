// What hostile archives cost: writes archives whose pictures claim more than they hold, and
// loads one archive the way the saver does, so that bench/archive-memory can measure the peak
// memory of each load in a process of its own.
//
//   archive_memory write FOLDER   writes the archives below into FOLDER
//   archive_memory load FILE      reads FILE as the saver reads Caldrise.dat; prints the outcome
#include "assets/datfile.h"
#include "assets/datformat.h"

#include "platform/exception.h"

#include "archive_bytes.h"
#include "jpeg_fixtures.h"
#include "jpegencode.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An archive of `count` entries of one kind of picture.
std::vector<uint8_t> archiveOf(const std::vector<uint8_t>& jpeg, int count)
{
    ArchiveBytes a;
    a.int32(count);
    for (int i = 0; i < count; ++i) a.name("picture" + std::to_string(i) + ".bmp");
    for (int i = 0; i < count; ++i) a.image(jpeg);
    return a.bytes;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

int write(const std::string& folder)
{
    // A 16 x 16 picture whose header claims 16384 x 16384, cut before its end: about 700 bytes.
    std::vector<uint8_t> cutShort = withDeclaredSize(encodeJpeg(solidPicture(16, 16, 200, 60, 20), 90), 16384, 16384);
    cutShort.resize(cutShort.size() - 4);
    std::vector<uint8_t> cutShortAtLimit = withDeclaredSize(encodeJpeg(solidPicture(16, 16, 200, 60, 20), 90), 8192, 4096);
    cutShortAtLimit.resize(cutShortAtLimit.size() - 4);
    // Whole, valid, flat pictures from progressive streams: the largest side the old reader took,
    // and the largest picture the limits take.
    const std::vector<uint8_t> progressive = flatProgressiveJpeg(16384, 16384);
    const std::vector<uint8_t> progressiveAtLimit = flatProgressiveJpeg(8192, 4096);
    // A valid 2048 x 2048 picture (12 MiB decoded) in a few kilobytes.
    const std::vector<uint8_t> flat2k = encodeJpeg(solidPicture(2048, 2048, 20, 90, 200), 75);

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } archives[] = {
        {"cut-short.dat", archiveOf(cutShort, 1)},
        {"progressive.dat", archiveOf(progressive, 1)},
        {"progressive-at-limit.dat", archiveOf(progressiveAtLimit, 1)},
        {"cut-short-at-limit.dat", archiveOf(cutShortAtLimit, 1)},
        {"hundred-cut-short.dat", archiveOf(cutShort, 100)},
        {"hundred-progressive-at-limit.dat", archiveOf(progressiveAtLimit, 100)},
        {"hundred-progressive.dat", archiveOf(progressive, 100)},
        {"hundred-2k.dat", archiveOf(flat2k, 100)},
    };
    for (const auto& a : archives) {
        const std::string path = folder + "/" + a.name;
        if (!writeFile(path, a.bytes)) {
            std::fprintf(stderr, "archive_memory: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s %zu\n", a.name, a.bytes.size());
    }
    return 0;
}

int load(const std::string& file)
{
    try {
        const DatFile archive(file);
        size_t pictures = 0, bytes = 0;
        for (int i = 0; i < DatFile::kSlots; ++i)
            if (const Bitmap* b = archive.image(i)) {
                ++pictures;
                bytes += b->pixels.size();
            }
        std::printf("loaded: %zu pictures, %zu MiB of pixels\n", pictures, bytes >> 20);
    } catch (const Exception& e) {
        std::string message = e.message();
        for (char& c : message)
            if (c == '\n') c = '|';
        std::printf("refused: %s\n", message.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "write") == 0) return write(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "load") == 0) return load(argv[2]);
    std::fprintf(stderr, "usage: archive_memory write FOLDER | load FILE\n");
    return 2;
}

/*
 * Tests the archive reader and writer, the JPEG limits and the file source. Most tests build
 * archive bytes with ArchiveBytes: a 32-bit entry count, one 64-byte name field per entry, then
 * payloads in entry order for image and mesh entries, while entries of other kinds carry none.
 * They load the bytes from a MemorySource named test.dat, or from a file in a temporary folder,
 * and check either the pictures and meshes that come back or the exact error text. An error has
 * two lines: the reason, then the file and, when one was being read, the entry, which `at` builds.
 */
#include "assets/datfile.h"
#include "assets/datformat.h"
#include "assets/jpeg.h"
#include "assets/stream.h"

#include "platform/exception.h"

#include "archive_bytes.h"
#include "jpeg_fixtures.h"
#include "jpegencode.h"

#ifndef _WIN32
#include "../platform/fifo.h"
#endif
#include "../platform/temp_folder.h"

#include <gtest/gtest.h>

#include <jerror.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Encoded at quality 100 so the decoded colour stays near the requested one, within the ±3 that
// expectColour allows; 16 x 8 unless a size is given.
std::vector<uint8_t> solidJpeg(uint8_t red, uint8_t green, uint8_t blue, int width = 16, int height = 8)
{
    return encodeJpeg(solidPicture(width, height, red, green, blue), 100);
}

// The archives below come from memory under this file name, which failures name on their
// second line.
const char* const kFile = "test.dat";

// The source is a local that is gone when this returns, yet the tests go on to use the archive, so
// what they check is read while the DatFile is constructed.
std::unique_ptr<DatFile> load(const std::vector<uint8_t>& bytes, size_t memoryLimit = kDatMemoryLimit)
{
    MemorySource source(bytes, kFile);
    return std::make_unique<DatFile>(source, memoryLimit);
}

// Returns the first line and the second line of the Exception's message, or the marker "(loaded)"
// when construction succeeds; the loaded archive is dropped at once. Exceptions of other types are
// not caught and fail the test.
std::string loadError(const std::vector<uint8_t>& bytes, size_t memoryLimit = kDatMemoryLimit)
{
    try {
        load(bytes, memoryLimit);
    } catch (const Exception& e) {
        return e.message();
    }
    return "(loaded)";
}

// The second line of a failure: the file, and the entry when one was being read.
std::string at(const std::string& entry = "")
{
    // For example at("a.bmp") gives "\ntest.dat, entry \"a.bmp\"" and at() gives "\ntest.dat",
    // which is how a failure with no entry reads.
    return std::string("\n") + kFile + (entry.empty() ? "" : ", entry \"" + entry + "\"");
}

// The colour of a picture's centre pixel, for pictures of one colour (JPEG rounding allowed).
void expectColour(const Bitmap* picture, int red, int green, int blue, const std::string& what)
{
    // In this void helper ASSERT only returns from the helper, so the caller's later checks still
    // run after a null picture.
    ASSERT_NE(picture, nullptr) << what;
    // The centre of the default 16 x 8 picture is (8, 4); only one-colour pictures are checked, so
    // any single pixel stands for the whole picture.
    const Bitmap::Colour c = picture->colourAt(picture->width / 2, picture->height / 2);
    EXPECT_NEAR(c.red, red, 3) << what;
    EXPECT_NEAR(c.green, green, 3) << what;
    EXPECT_NEAR(c.blue, blue, 3) << what;
}

// The kind is the text after the first dot, compared without case, so "a.b.bmp" has kind "b.bmp"
// and none. A name without a dot is its own kind text, so "bmp" is an image. A trailing space or
// an empty name gives none.
TEST(DatFormat, KindIsTheTextAfterTheFirstDotInAnyLetterCase)
{
    const struct {
        const char* name;
        DatKind kind;
    } cases[] = {
        {"earth.bmp", DatKind::image}, {"Earth.BMP", DatKind::image}, {"x.Bmp", DatKind::image},
        {".bmp", DatKind::image},      {"bmp", DatKind::image},       {"ship.off", DatKind::mesh},
        {"SHIP.OFF", DatKind::mesh},   {"a.b.bmp", DatKind::none},    {"earth.bmp.txt", DatKind::none},
        {"readme.txt", DatKind::none}, {"notes", DatKind::none},      {"", DatKind::none},
        {"earth.bmp ", DatKind::none},
    };
    for (const auto& c : cases) EXPECT_EQ(datKindOf(c.name), c.kind) << "kind of \"" << c.name << "\"";
    EXPECT_EQ(datKindText("a.b.bmp"), "b.bmp");
    EXPECT_EQ(datKindText("notes"), "notes");
}

// One archive with every sort of entry; the lookups and slots follow from the entry positions.
class MixedArchive : public ::testing::Test {
protected:
    // Payloads in entry order: red Earth.BMP, the ship.off mesh, blue earth.bmp, green 8 x 4
    // lens0.bmp, white bmp; the three entries of other kinds in between add no bytes.
    void SetUp() override
    {
        ArchiveBytes a;
        a.int32(8)
            .name("Earth.BMP")
            .name("ship.off")
            .name("earth.bmp")   // the same name again, another picture
            .name("readme.txt")
            .name("notes")
            .name("a.b.bmp")
            .name("lens0.bmp", 0xee)   // bytes after the NUL are ignored
            .name("bmp");
        a.image(solidJpeg(250, 0, 0));
        // The mesh payload: point count 2 and face count 1, six floats (two points of x, y, z),
        // then twelve face bytes, which the mesh reports as twelve face values for its one face.
        a.int32(2).int32(1).floats({1, 2, 3, -4, 5.5f, 6}).raw({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});
        a.image(solidJpeg(0, 0, 250));
        // readme.txt, notes and a.b.bmp carry nothing: the next payload follows at once.
        a.image(solidJpeg(0, 250, 0, 8, 4));
        a.image(solidJpeg(250, 250, 250));
        // gtest builds a fresh fixture for each TEST_F, so the releases in one test leave the
        // pictures of the others in place.
        archive = load(a.bytes);
    }
    std::unique_ptr<DatFile> archive;
};

// The first of two matching names answers. A name must match whole, so "earth" and "earth.bmp "
// miss. Entries that hold no picture answer null like absent ones.
TEST_F(MixedArchive, LookupsCompareWholeNamesWithoutCaseAndTheFirstMatchWins)
{
    expectColour(archive->getBitmap("earth.bmp"), 250, 0, 0, "earth.bmp: the first of the two");
    expectColour(archive->getBitmap("EARTH.BMP"), 250, 0, 0, "EARTH.BMP");
    expectColour(archive->getBitmap("lens0.bmp"), 0, 250, 0, "lens0.bmp, after three entries without data");
    expectColour(archive->getBitmap("BMP"), 250, 250, 250, "an image entry named bmp, without a dot");
    EXPECT_EQ(archive->getBitmap("lens0.bmp")->width, 8);
    for (const char* missing : {"earth", "ship.off", "readme.txt", "notes", "a.b.bmp", "earth.bmp ", "", "lens1.bmp"})
        EXPECT_EQ(archive->getBitmap(missing), nullptr) << "lookup of \"" << missing << "\"";
}

// Slots are entry positions: image(i) is non-null only for the four image entries and mesh(i) only
// for slot 1. Indices before 0 or past the last entry give null.
TEST_F(MixedArchive, SlotsFollowEntryPositions)
{
    const std::vector<std::string> names = {"Earth.BMP", "ship.off", "earth.bmp", "readme.txt",
                                            "notes",     "a.b.bmp",  "lens0.bmp", "bmp"};
    EXPECT_EQ(archive->names(), names);
    const bool hasImage[] = {true, false, true, false, false, false, true, true};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(archive->image(i) != nullptr, hasImage[i]) << "image slot " << i;
        EXPECT_EQ(archive->mesh(i) != nullptr, i == 1) << "mesh slot " << i;
    }
    expectColour(archive->image(2), 0, 0, 250, "the duplicate's own slot");
    EXPECT_EQ(archive->image(8), nullptr);
    EXPECT_EQ(archive->image(-1), nullptr);
    EXPECT_EQ(archive->image(100), nullptr);

    const DatMesh* mesh = archive->mesh(1);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->pointCount, 2);
    EXPECT_EQ(mesh->faceCount, 1);
    ASSERT_EQ(mesh->points.size(), 2u);
    // points[1] is the second triple of the floats, (−4, 5.5, 6).
    EXPECT_EQ(mesh->points[1].x, -4);
    EXPECT_EQ(mesh->points[1].y, 5.5f);
    ASSERT_EQ(mesh->faces.size(), 12u);
    EXPECT_EQ(mesh->faces[0], 10);
    EXPECT_EQ(mesh->faces[11], 21);
}

// The release uses the same lookup as getBitmap, so "EARTH.bmp" frees slot 0 alone. The first
// match keeps answering after its picture is gone, so the lookup then gives null instead of
// falling through to slot 2. The entry list keeps all eight names.
TEST_F(MixedArchive, ReleasingAPictureFreesOnlyTheOneTheLookupAnswers)
{
    EXPECT_TRUE(archive->releaseBitmap("EARTH.bmp"));
    EXPECT_EQ(archive->image(0), nullptr) << "the first earth.bmp is gone";
    EXPECT_EQ(archive->getBitmap("earth.bmp"), nullptr) << "its entry answers as one without an image";
    expectColour(archive->image(2), 0, 0, 250, "the duplicate keeps its own picture");
    EXPECT_FALSE(archive->releaseBitmap("earth.bmp")) << "nothing left to free";

    EXPECT_FALSE(archive->releaseBitmap("ship.off")) << "a mesh entry has no picture";
    EXPECT_NE(archive->mesh(1), nullptr) << "and keeps its mesh";
    EXPECT_FALSE(archive->releaseBitmap("lens1.bmp")) << "no such entry";
    expectColour(archive->getBitmap("lens0.bmp"), 0, 250, 0, "the other pictures stay");
    EXPECT_EQ(archive->names().size(), 8u);
}

// A blue 16 x 16 picture whose top 8 rows are made red, and a grey one of value 77.
TEST(DatFile, DecodesColourAsBlueGreenRedTopRowFirstAndGreyAsEightBits)
{
    Bitmap picture = solidPicture(16, 16, 0, 0, 255);
    for (int y = 0; y < 8; ++y)   // top half red
        for (int x = 0; x < 16; ++x) {
            picture.row(y)[x * 3 + 0] = 0;
            picture.row(y)[x * 3 + 2] = 255;
        }
    Bitmap grey(16, 16, 8);
    std::fill(grey.pixels.begin(), grey.pixels.end(), 77);

    ArchiveBytes a;
    a.int32(2).name("colour.bmp").name("grey.bmp").image(encodeJpeg(picture, 100)).image(encodeJpeg(grey, 100));
    const auto archive = load(a.bytes);

    // The colour picture decodes to 24 bits, with 48 bytes a row (16 pixels × 3) in blue, green,
    // red order. Row 2 reads red, so row 0 is the top of the picture.
    const Bitmap* colour = archive->getBitmap("colour.bmp");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->bitsPerPixel, 24);
    EXPECT_EQ(colour->stride(), 48u);
    EXPECT_GT(colour->row(2)[2], 240) << "red byte last in the top rows";
    EXPECT_LT(colour->row(2)[0], 15) << "blue byte first";
    EXPECT_GT(colour->row(13)[0], 240) << "blue in the bottom rows";

    // Grey stays one byte a pixel: 16 × 16 = 256 bytes. colourAt reports its value in the green
    // channel.
    const Bitmap* g = archive->getBitmap("grey.bmp");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->bitsPerPixel, 8);
    EXPECT_EQ(g->pixels.size(), 256u);
    EXPECT_NEAR(g->colourAt(5, 5).green, 77, 2);
}

// A count of 0 is a valid archive; every lookup, the empty name included, gives null.
TEST(DatFile, EmptyArchiveAnswersNothing)
{
    const auto archive = load(ArchiveBytes().int32(0).bytes);
    EXPECT_TRUE(archive->names().empty());
    EXPECT_EQ(archive->getBitmap("earth.bmp"), nullptr);
    EXPECT_EQ(archive->getBitmap(""), nullptr);
}

// 100 entries is the most the archive takes; 99 data-less names are followed by one image, which
// lands in slot 99.
TEST(DatFile, AHundredEntriesFitTheTables)
{
    ArchiveBytes a;
    a.int32(100);
    for (int i = 0; i < 99; ++i) a.name("n" + std::to_string(i) + ".txt");
    a.name("last.bmp").image(solidJpeg(0, 250, 0));
    const auto archive = load(a.bytes);
    EXPECT_EQ(archive->names().size(), 100u);
    expectColour(archive->image(99), 0, 250, 0, "slot 99");
}

// Offsets in the whole archive: 4 bytes of count, 64 of name field, 4 of image size, then the
// JPEG. A cut inside the count names no entry, and every later cut names a.bmp. All of them report
// the same stream error.
TEST(DatFile, DataThatEndsEarlyIsAStreamReadError)
{
    const std::vector<uint8_t> jpeg = solidJpeg(250, 0, 0);
    ArchiveBytes whole;
    whole.int32(1).name("a.bmp").image(jpeg);
    const struct {
        size_t keep;
        const char* where;
        const char* entry;   // named on the second line
    } cuts[] = {
        {2, "inside the count", ""},
        {4 + 64, "before the image size", "a.bmp"},
        {4 + 64 + 2, "inside the image size", "a.bmp"},
        {whole.bytes.size() - 1, "one byte short of the image", "a.bmp"},
        {4 + 64 + 4 + jpeg.size() / 2, "half the image", "a.bmp"},
    };
    for (const auto& cut : cuts) {
        const std::vector<uint8_t> bytes(whole.bytes.begin(), whole.bytes.begin() + cut.keep);
        EXPECT_EQ(loadError(bytes), "Stream read error" + at(cut.entry)) << "cut " << cut.where;
    }
    // The mesh entry gets a point count of 0 but no face count, so the read fails while on b.off.
    EXPECT_EQ(loadError(ArchiveBytes().int32(2).name("a.bmp").name("b.off").image(jpeg).int32(0).bytes),
              "Stream read error" + at("b.off"))
        << "a mesh without its face count";
}

// 101 name fields are written, so the count alone is the fault. With 0x7fffffff entries the count
// limit is reported before any name field is read.
TEST(DatFile, BrokenArchivesAreRejectedWithTheReason)
{
    ArchiveBytes tooMany;
    tooMany.int32(101);
    for (int i = 0; i < 101; ++i) tooMany.name("n.txt");
    const std::vector<uint8_t> jpeg = solidJpeg(1, 2, 3);

    const struct {
        std::vector<uint8_t> bytes;
        std::string error;   // both lines
    } cases[] = {
        {tooMany.bytes, "Archive has 101 entries, more than the 100 it can hold" + at()},
        {ArchiveBytes().int32(-1).bytes, "Archive has a negative entry count (-1)" + at()},
        {ArchiveBytes().int32(3).name("a.txt").name("b.txt").bytes, "Archive names 3 entries but holds only 2 name fields" + at()},
        {ArchiveBytes().int32(0x7fffffff).bytes, "Archive has 2147483647 entries, more than the 100 it can hold" + at()},
        {ArchiveBytes().int32(1).name("a.txt").name("b.txt").bytes,
         "Archive holds 64 bytes after its last entry; its entry count (1) does not match the data" + at()},
        {ArchiveBytes().int32(1).name("a.bmp").image(jpeg).int32(0).bytes,
         "Archive holds 4 bytes after its last entry; its entry count (1) does not match the data" + at()},
        {ArchiveBytes().int32(2).name("a.txt").name(std::string(64, 'x')).bytes,
         "Archive entry 1 has a name field without its NUL" + at()},
        {ArchiveBytes().int32(1).name("a.bmp").int32(0).bytes, "Image entry \"a.bmp\" has a size of 0 bytes" + at("a.bmp")},
        {ArchiveBytes().int32(1).name("a.bmp").int32(-7).raw(jpeg).bytes, "Image entry \"a.bmp\" has a size of -7 bytes" + at("a.bmp")},
        {ArchiveBytes().int32(1).name("a.bmp").int32(0x7fffffff).raw(jpeg).bytes, "Stream read error" + at("a.bmp")},
        {ArchiveBytes().int32(1).name("m.off").int32(-1).int32(0).bytes,
         "Mesh entry \"m.off\" has a negative count: -1 points and 0 faces" + at("m.off")},
        {ArchiveBytes().int32(1).name("m.off").int32(0).int32(-2).bytes,
         "Mesh entry \"m.off\" has a negative count: 0 points and -2 faces" + at("m.off")},
        {ArchiveBytes().int32(1).name("m.off").int32(1).int32(1).floats({1, 2, 3}).bytes,
         "Mesh entry \"m.off\" claims 1 points and 1 faces, more than the 12 bytes that follow" + at("m.off")},
        {ArchiveBytes().int32(1).name("m.off").int32(0x7fffffff).int32(0x7fffffff).bytes,
         "Mesh entry \"m.off\" claims 2147483647 points and 2147483647 faces, more than the 0 bytes that follow" +
             at("m.off")},
    };
    for (const auto& c : cases) EXPECT_EQ(loadError(c.bytes), c.error);
}

// Libjpeg failures come out as "JPEG error #" with the library's code. The end-of-data warning
// JWRN_JPEG_EOF fails the load like an error.
TEST(DatFile, UndecodablePayloadsRaiseTheDecodersNumberAndTheProcessGoesOn)
{
    const std::vector<uint8_t> jpeg = solidJpeg(250, 0, 0);
    std::vector<uint8_t> badPrecision = jpeg;
    // The start-of-frame segment: FF C0, length (2 bytes), then the sample precision.
    for (size_t i = 0; i + 4 < badPrecision.size(); ++i)
        if (badPrecision[i] == 0xff && badPrecision[i + 1] == 0xc0) {
            badPrecision[i + 4] = 9;
            break;
        }
    // Half the bytes keep the start marker and header, so the decoder runs out of data instead of
    // finding no start marker.
    const std::vector<uint8_t> cutShort(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);

    const struct {
        std::vector<uint8_t> payload;
        int code;
        const char* what;
    } cases[] = {
        {{'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'}, JERR_NO_SOI, "not a JPEG stream"},
        {{0xff, 0xd8}, JWRN_JPEG_EOF, "a start marker and nothing else"},
        {cutShort, JWRN_JPEG_EOF, "a stream that ends inside the picture"},
        {badPrecision, JERR_BAD_PRECISION, "9-bit samples"},
    };
    // The same good picture then loads, which shows that each failure left the decoder usable for
    // the next archive.
    for (const auto& c : cases)
        EXPECT_EQ(loadError(ArchiveBytes().int32(1).name("x.bmp").image(c.payload).bytes),
                  "JPEG error #" + std::to_string(c.code) + at("x.bmp"))
            << c.what;
    // The failures above left the decoder usable.
    const auto archive = load(ArchiveBytes().int32(1).name("x.bmp").image(jpeg).bytes);
    expectColour(archive->getBitmap("x.bmp"), 250, 0, 0, "decoded after the failures");
}

// The archive is read from a real file. The lookup "A.bmp" matches a.bmp without case. A missing
// file gives a one-line message naming the path, with no second line.
TEST(DatFile, OpensFilesByNameAndSaysWhichOneIsMissing)
{
    TempFolder folder;
    const std::string path = folder.file("caldrise-datfile-test.dat");
    const std::vector<uint8_t> bytes = ArchiveBytes().int32(1).name("a.bmp").image(solidJpeg(0, 0, 250)).bytes;
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const DatFile archive(path);
    expectColour(archive.getBitmap("A.bmp"), 0, 0, 250, "from the file");
    std::filesystem::remove(path);

    try {
        DatFile missing(path);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Cannot open file " + path);
    }
}

// From a file, the second line carries the full path instead of test.dat. The cases are a second
// payload that is no JPEG, an image size of 100 over 2 bytes, and two names counted with one field
// present, which reads in the singular.
TEST(DatFile, FailuresFromAFileNameItAndTheEntryOnTheSecondLine)
{
    TempFolder folder;
    const std::string path = folder.file("logo.dat");
    const std::vector<uint8_t> jpeg = solidJpeg(0, 0, 250);
    const struct {
        std::vector<uint8_t> bytes;
        std::string error;
    } cases[] = {
        {ArchiveBytes().int32(2).name("a.bmp").name("logo1.bmp").image(jpeg).image({1, 2, 3}).bytes,
         "JPEG error #" + std::to_string(JERR_NO_SOI) + "\n" + path + ", entry \"logo1.bmp\""},
        {ArchiveBytes().int32(2).name("a.bmp").name("smoke.bmp").image(jpeg).int32(100).raw({1, 2}).bytes,
         "Stream read error\n" + path + ", entry \"smoke.bmp\""},
        {ArchiveBytes().int32(2).name("a.bmp").bytes, "Archive names 2 entries but holds only 1 name field\n" + path},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file. The temporary stream is flushed and closed at the
        // end of this statement, before the archive opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        try {
            DatFile archive(path);
            ADD_FAILURE() << "loaded; expected " << c.error;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.error);
        }
    }
}

#ifndef _WIN32   // FIFOs and /dev/null are POSIX
// A FIFO, a device or a folder in place of a data file is refused at once as a file that cannot
// be opened: opening a FIFO for reading would otherwise wait for a writer, with the saver's
// input unanswered.
TEST(FileSource, RefusesWhatIsNotARegularFileWithoutWaiting)
{
    // A FIFO with no writer, a folder, /dev/null and a missing path must all give the same
    // one-line message. readerWaited tells whether an open blocked on the FIFO.
    TempFolder folder;
    UnwrittenFifo fifo(folder.file("caldrise.str"));
    ASSERT_TRUE(fifo.made());
    std::filesystem::create_directory(folder.file("Caldrise.dat"));
    for (const std::string& path : {fifo.path(), folder.file("Caldrise.dat"), std::string("/dev/null"),
                                    folder.file("missing.dat")}) {
        std::string error = "(opened)";
        try {
            FileSource file(path);
        } catch (const Exception& e) {
            error = e.message();
        }
        EXPECT_EQ(error, "Cannot open file " + path);
    }
    EXPECT_FALSE(fifo.readerWaited()) << "the FIFO's open waited for a writer";

    // DatFile opens its path the same way, so a FIFO as the archive is refused without blocking
    // too.
    UnwrittenFifo logo(folder.file("logo.dat"));
    std::string error = "(loaded)";
    try {
        DatFile archive(logo.path());
    } catch (const Exception& e) {
        error = e.message();
    }
    EXPECT_EQ(error, "Cannot open file " + logo.path());
    EXPECT_FALSE(logo.readerWaited()) << "the archive's open waited for a writer";
}
#endif

// The limits are 8192 pixels a side and 8192 × 4096 = 33554432 pixels in all. 5792² = 33547264
// fits and 5793² = 33558849 does not. The side is checked first, so 16384 x 16384 reports the
// side; 8192 x 4097 passes the side check and fails on the pixel count.
TEST(Jpeg, PictureSizeLimitsFitAnEightKWorldMapAndNothingLarger)
{
    const struct {
        int width, height;
        const char* problem;   // in the message; empty for a picture within the limits
    } cases[] = {
        {8192, 4096, ""},
        {4096, 8192, ""},
        {5792, 5792, ""},   // 33 547 264 pixels
        {8192, 1, ""},
        {8193, 1, "is larger than 8192 pixels a side"},
        {1, 8193, "is larger than 8192 pixels a side"},
        {16384, 16384, "is larger than 8192 pixels a side"},
        {8192, 4097, "has more than the 33554432 pixels of 8192 x 4096"},
        {5793, 5793, "has more than the 33554432 pixels of 8192 x 4096"},
    };
    for (const auto& c : cases) {
        const std::string problem = jpegSizeProblem({c.width, c.height, 3});
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        if (*c.problem == 0)
            EXPECT_EQ(problem, "") << size;
        else
            EXPECT_EQ(problem, "Picture of " + size + " pixels " + std::string(c.problem)) << size;
    }
    // Bytes kept for a decoded picture: 8192 × 4096 × 3 is 96 MiB, and a one-component picture is
    // a third of that, 32 MiB.
    EXPECT_EQ(jpegBitmapBytes({8192, 4096, 3}), size_t{96} << 20);
    EXPECT_EQ(jpegBitmapBytes({8192, 4096, 1}), size_t{32} << 20);
}

// A header that claims a huge picture is refused on its word, before pixels are allocated (such
// an entry of 700 bytes took 768 MiB before failing on its missing data).
TEST(DatFile, PicturesLargerThanTheLimitsAreRefusedNamingTheEntry)
{
    // withDeclaredSize changes the size a small valid picture's header states. The first entry
    // decodes, and the refusal names huge.bmp with the size taken from the header. The progressive
    // case checks that stream kind too.
    const std::vector<uint8_t> small = solidJpeg(250, 0, 0);
    const struct {
        std::vector<uint8_t> payload;
        std::string error;
    } cases[] = {
        {withDeclaredSize(small, 16384, 16384), "Picture of 16384 x 16384 pixels is larger than 8192 pixels a side"},
        {withDeclaredSize(small, 8192, 8192),
         "Picture of 8192 x 8192 pixels has more than the 33554432 pixels of 8192 x 4096"},
        {flatProgressiveJpeg(16384, 16384), "Picture of 16384 x 16384 pixels is larger than 8192 pixels a side"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loadError(ArchiveBytes().int32(2).name("a.bmp").name("huge.bmp").image(small).image(c.payload).bytes),
                  c.error + at("huge.bmp"));
}

// The archive's memory limit counts the pictures it keeps, and a progressive stream's
// coefficients while it decodes. Pictures of 64 x 64 keep 12 KiB each.
TEST(DatFile, MemoryLimitCountsWhatTheArchiveKeepsAndWhatDecodingNeeds)
{
    // Each 64 x 64 picture keeps 64 × 64 × 3 = 12288 bytes, 12 KiB. Four take 48 KiB, within 60.
    // Under 44 KiB three (36 KiB) fit and the fourth does not, so d.bmp is named; under 8 KiB even
    // the first fails.
    const std::vector<uint8_t> jpeg = solidJpeg(0, 250, 0, 64, 64);
    ArchiveBytes four;
    four.int32(4).name("a.bmp").name("b.bmp").name("c.bmp").name("d.bmp");
    for (int i = 0; i < 4; ++i) four.image(jpeg);

    EXPECT_EQ(loadError(four.bytes, 60 << 10), "(loaded)") << "48 KiB of pictures within 60 KiB";
    EXPECT_EQ(loadError(four.bytes, 44 << 10), "Archive needs more than 44 KiB to hold its pictures" + at("d.bmp"))
        << "the fourth picture does not fit";
    EXPECT_EQ(loadError(four.bytes, 8 << 10), "Archive needs more than 8 KiB to hold its pictures" + at("a.bmp"));

    // 128 x 128 from a progressive stream: 48 KiB of pixels and 96 KiB of coefficients.
    const std::vector<uint8_t> progressive = flatProgressiveJpeg(128, 128);
    // 48 KiB of pixels and 96 KiB of coefficients make 144 KiB, within 200 KiB.
    const auto archive = load(ArchiveBytes().int32(1).name("p.bmp").image(progressive).bytes, 200 << 10);
    expectColour(archive->getBitmap("p.bmp"), 128, 128, 128, "the flat progressive picture");
    // Under 120 KiB the message gives what is left as the limit less the payload's own bytes, so
    // the stored stream counts against the limit while it decodes.
    EXPECT_EQ(loadError(ArchiveBytes().int32(1).name("p.bmp").image(progressive).bytes, 120 << 10),
              "Picture of 128 x 128 pixels needs more than the " +
                  memorySizeText((120 << 10) - progressive.size()) + " left to decode it" + at("p.bmp"));
    // The same picture from a baseline stream decodes a few rows at a time and fits.
    EXPECT_EQ(loadError(ArchiveBytes().int32(1).name("p.bmp").image(solidJpeg(9, 9, 9, 128, 128)).bytes, 120 << 10),
              "(loaded)");

    ArchiveBytes mesh;
    // 1000 points of 12 bytes each, no faces. Under 8 KiB the mesh is refused with the same
    // pictures message, naming m.off, so mesh data counts against the same limit.
    mesh.int32(1).name("m.off").int32(1000).int32(0).raw(std::vector<uint8_t>(12000, 0));
    EXPECT_EQ(loadError(mesh.bytes, 8 << 10), "Archive needs more than 8 KiB to hold its pictures" + at("m.off"));
}

TEST(DatFormat, WriterLaysOutTheBytesTheReaderReads)
{
    const std::vector<uint8_t> jpeg = solidJpeg(250, 0, 0);
    // A mesh payload: counts of 1 point and 0 faces, then three floats, 12 bytes after the 8 bytes
    // of counts.
    const std::vector<uint8_t> mesh = ArchiveBytes().int32(1).int32(0).floats({1, 2, 3}).bytes;
    const std::vector<DatEntry> entries = {{"Earth.BMP", jpeg}, {"notes", {}}, {"ship.off", mesh}};
    const std::vector<uint8_t> expected =
        ArchiveBytes().int32(3).name("Earth.BMP").name("notes").name("ship.off").image(jpeg).raw(mesh).bytes;
    // The entries come out in entry order: count, names, then payloads. "notes" has an empty
    // payload and adds no bytes.
    EXPECT_EQ(writeDatArchive(entries), expected);

    // Reading the written bytes back gives each entry's name and exact payload, so the two
    // directions agree.
    MemorySource source(expected);
    const std::vector<DatEntry> read = readDatEntries(source);
    ASSERT_EQ(read.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read[i].name, entries[i].name);
        EXPECT_EQ(read[i].payload, entries[i].payload) << entries[i].name;
    }
}

TEST(DatFormat, WriterRefusesWhatTheReaderWouldReject)
{
    const std::vector<uint8_t> mesh = ArchiveBytes().int32(1).int32(0).floats({1, 2, 3}).bytes;
    const struct {
        std::vector<DatEntry> entries;
        const char* error;
    } cases[] = {
        {std::vector<DatEntry>(101, DatEntry{"n.txt", {}}), "An archive holds at most 100 entries, not 101"},
        {{{std::string(64, 'a') + ".txt", {}}}, "is longer than 63 characters"},
        {{{std::string("a\0b.txt", 7), {}}}, "holds a NUL"},
        {{{"a.bmp", {}}}, "Image entry \"a.bmp\" has no data"},
        {{{"m.off", std::vector<uint8_t>(mesh.begin(), mesh.end() - 1)}}, "claims 1 points and 0 faces"},
        {{{"m.off", ArchiveBytes().raw(mesh).int32(0).bytes}}, "holds 16 bytes after its counts instead of 12"},
        {{{"a.txt", {1}}}, "is of kind \"txt\", which carries no data"},
    };
    // The errors are matched by a part of their text. A name of 68 characters passes the limit of
    // 63, which leaves room for the NUL in the 64-byte field. The mesh cases are one byte short,
    // or 4 bytes over at 16 where 12 are expected. An entry of a kind that carries no data may not
    // be given any.
    for (const auto& c : cases) {
        std::string error = "(written)";
        try {
            writeDatArchive(c.entries);
        } catch (const Exception& e) {
            error = e.message();
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error;
    }
}

// Only the header is read: the width, height and component count of a 40 x 24 colour stream. Three
// junk bytes have no start marker, and with no file the message has no second line.
TEST(Jpeg, HeaderInfoWithoutDecoding)
{
    const JpegInfo info = readJpegInfo(solidJpeg(1, 2, 3, 40, 24).data(), solidJpeg(1, 2, 3, 40, 24).size());
    EXPECT_EQ(info.width, 40);
    EXPECT_EQ(info.height, 24);
    EXPECT_EQ(info.components, 3);
    try {
        const uint8_t junk[] = {1, 2, 3};
        readJpegInfo(junk, sizeof junk);
        ADD_FAILURE() << "junk had a header";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "JPEG error #" + std::to_string(JERR_NO_SOI));
    }
}

}  // namespace

// caldrise-record run as a program: its stills show what the intro draws, the same arguments give
// the same bytes, the frame, still, sheet, sound and video options write the files they promise,
// and bad command lines are refused with a message that names what is wrong. The PNG files are
// read back here with zlib, chunk CRCs checked, independently of the recorder's writer; the sheet's
// shrinking and the PNG encoding are also tested on their own.
#include "jpegencode.h"
#include "png.h"
#include "sheet.h"

#include "assets/bitmap.h"
#include "assets/datformat.h"
#include "../platform/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Red + green + blue of a pixel.
int level(const Picture& picture, int x, int y)
{
    const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
    return p[0] + p[1] + p[2];
}

std::vector<uint8_t> fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The predictor of PNG's Paeth filter: of left, up and upper left, the one nearest to
// left + up - upper left.
int paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Reads an 8-bit RGB, non-interlaced PNG, which is what the recorder writes, undoing any of the
// five row filters; anything else fails the test. `name` says which file in messages.
Picture readPngBytes(const std::vector<uint8_t>& bytes, const std::string& name)
{
    Picture picture;
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_GE(bytes.size(), 8u) << name;
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin())) {
        ADD_FAILURE() << name << " is not a PNG";
        return picture;
    }
    std::vector<uint8_t> packed;
    bool ended = false;
    for (size_t at = 8; at + 12 <= bytes.size() && !ended;) {
        const uint32_t length = be32(&bytes[at]);
        if (at + 12 + length > bytes.size()) break;
        const std::string type(bytes.begin() + at + 4, bytes.begin() + at + 8);
        const uint8_t* data = &bytes[at + 8];
        const uint32_t crc = static_cast<uint32_t>(crc32(0, &bytes[at + 4], length + 4));
        EXPECT_EQ(crc, be32(data + length)) << "CRC of " << type;
        if (type == "IHDR") {
            picture.width = static_cast<int>(be32(data));
            picture.height = static_cast<int>(be32(data + 4));
            EXPECT_EQ(data[8], 8) << "bit depth";
            EXPECT_EQ(data[9], 2) << "colour type RGB";
            EXPECT_EQ(data[12], 0) << "interlace";
        } else if (type == "IDAT") {
            packed.insert(packed.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    EXPECT_TRUE(ended) << name << " has no IEND";
    const size_t stride = static_cast<size_t>(picture.width) * 3;
    std::vector<uint8_t> raw((stride + 1) * static_cast<size_t>(picture.height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    EXPECT_EQ(rawSize, raw.size());
    picture.rgb.assign(stride * static_cast<size_t>(picture.height), 0);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* in = raw.data() + y * (stride + 1);
        uint8_t* row = picture.rgb.data() + y * stride;
        const uint8_t* up = y > 0 ? row - stride : nullptr;
        EXPECT_LE(in[0], 4) << "filter of row " << y;
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= 3 ? row[i - 3] : 0, b = up ? up[i] : 0, c = up && i >= 3 ? up[i - 3] : 0;
            const int predicted = in[0] == 1 ? a : in[0] == 2 ? b : in[0] == 3 ? (a + b) / 2 : in[0] == 4 ? paeth(a, b, c) : 0;
            row[i] = static_cast<uint8_t>(in[1 + i] + predicted);
        }
    }
    return picture;
}

Picture readPng(const fs::path& path)
{
    return readPngBytes(fileBytes(path), path.string());
}

Bitmap solid(int width, int height, uint8_t level)
{
    Bitmap b(width, height);
    std::fill(b.pixels.begin(), b.pixels.end(), level);
    return b;
}

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test runs in a process of its own, side by side with the others: a folder of its own.
        ASSERT_FALSE(scratch.path().empty());
        folder = scratch.path();
        data = folder / "data";
        fs::create_directories(data);
        // The fixture logo: white in its top half, black below.
        Bitmap logo(512, 256);
        for (int y = 0; y < 128; ++y) std::fill(logo.row(y), logo.row(y) + logo.stride(), 255);
        const std::vector<DatEntry> entries = {{"logo1.bmp", encodeJpeg(logo, 95)},
                                               {"smoke.bmp", encodeJpeg(solid(64, 64, 128), 95)},
                                               {"shine.bmp", encodeJpeg(solid(64, 64, 200), 95)}};
        const std::vector<uint8_t> bytes = writeDatArchive(entries);
        std::ofstream(data / "logo.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Runs the recorder; `environment` goes before it on the shell's command line. The most memory
    // the run held at once, in bytes, goes to `peakBytes` when asked.
    int record(const std::string& arguments, const std::string& environment = "", uint64_t* peakBytes = nullptr)
    {
        const std::string command = environment + " '" + RECORDER_PATH + "' " + arguments + " >'" +
                                    (folder / "stdout").string() + "' 2>'" + (folder / "stderr").string() + "'";
        const pid_t child = fork();
        if (child == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
        // The shell's figure covers the recorder it waited for; Linux counts it in KiB.
        if (peakBytes) *peakBytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() const { return text(folder / "stderr"); }
    std::string out() const { return text(folder / "stdout"); }
    static std::string text(const fs::path& path)
    {
        const std::vector<uint8_t> b = fileBytes(path);
        return std::string(b.begin(), b.end());
    }
    static std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }
    static size_t filesIn(const fs::path& dir)
    {
        size_t n = 0;
        for (const auto& entry : fs::directory_iterator(dir)) n += entry.is_regular_file();
        return n;
    }
    // The build's own data folder, beside the recorder, as caldrise-forge makes it.
    static bool buildHasData()
    {
        const fs::path folder = fs::path(RECORDER_PATH).parent_path() / "Caldrise";
        return fs::exists(folder / "logo.dat") && fs::exists(folder / "Caldrise.dat");
    }
    std::string withFixture() const { return "--data '" + data.string() + "' --size 256x192 "; }

    TempFolder scratch;
    fs::path folder, data;
};

// At intro clock 6 the line has passed and the particles have died: the logo alone is left, its
// bright top half above the picture's middle, its black bottom half and everything around black.
TEST_F(RecordTest, IntroStillShowsTheUncoveredLogo)
{
    const fs::path out = folder / "logo.png";
    ASSERT_EQ(record(withFixture() + "--intro-still 6 --out '" + out.string() + "'"), 0) << err();
    const Picture p = readPng(out);
    ASSERT_EQ(p.width, 256);
    ASSERT_EQ(p.height, 192);
    // The camera looks up at the logo from below: its top half lies just above the middle row.
    EXPECT_GT(level(p, 128, 96 - 12), 600) << "logo's bright half at the centre column";
    EXPECT_LT(level(p, 128, 96 + 16), 60) << "logo's black half";
    for (const auto& [x, y] : {std::pair{2, 2}, {253, 2}, {2, 189}, {253, 189}, {128, 10}, {128, 180}})
        EXPECT_LT(level(p, x, y), 30) << "outside the logo at " << x << "," << y;
}

TEST_F(RecordTest, DefaultDataFolderStillIsNotBlackWhereTheLogoIs)
{
    if (!buildHasData()) GTEST_SKIP() << "the build has made no data folder beside the recorder";
    const fs::path out = folder / "default.png";
    ASSERT_EQ(record("--size 256x192 --intro-still 5 --out '" + out.string() + "'"), 0) << err();
    const Picture p = readPng(out);
    ASSERT_EQ(p.width, 256);
    int lit = 0;
    for (int y = 192 / 3; y < 2 * 192 / 3; ++y)
        for (int x = 256 / 4; x < 3 * 256 / 4; ++x) lit += level(p, x, y) > 150;
    EXPECT_GT(lit, 100) << "bright pixels in the logo's part of the picture";
}

TEST_F(RecordTest, SameArgumentsGiveTheSameBytes)
{
    const fs::path a = folder / "a.png", b = folder / "b.png", c = folder / "c.png";
    ASSERT_EQ(record(withFixture() + "--intro-still 2.5 --out '" + a.string() + "'"), 0) << err();
    ASSERT_EQ(record(withFixture() + "--intro-still 2.5 --out '" + b.string() + "'"), 0) << err();
    ASSERT_EQ(record(withFixture() + "--intro-still 2.6 --out '" + c.string() + "'"), 0) << err();
    EXPECT_EQ(fileBytes(a), fileBytes(b)) << "two runs of the same still";
    EXPECT_NE(fileBytes(a), fileBytes(c)) << "a later intro clock is another picture";
}

TEST_F(RecordTest, IntroFramesAreWrittenNumberedForTheirClockRange)
{
    const fs::path dir = folder / "frames";
    fs::create_directories(dir);
    // 0.5 intro clock units = 600 ms = 18 frames at 30 per second.
    ASSERT_EQ(record(withFixture() + "--frames '" + dir.string() + "' --from 1 --to 1.5 --intro"), 0) << err();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 17u);
    ASSERT_LE(names.size(), 19u);
    EXPECT_EQ(names.front(), "frame-000000.png");
    const Picture first = readPng(dir / names.front());
    EXPECT_EQ(first.width, 256);
    EXPECT_EQ(first.height, 192);
    EXPECT_NE(fileBytes(dir / names.front()), fileBytes(dir / names.back())) << "the intro moves";
}

// Files are compressed beside the rendering; one that cannot be written still ends the run with
// its name, and the frames before it are complete.
TEST_F(RecordTest, FrameThatCannotBeWrittenEndsTheRun)
{
    const fs::path dir = folder / "frames";
    fs::create_directories(dir / "frame-000005.png");   // a folder where the sixth frame's file goes
    EXPECT_EQ(record(withFixture() + "--frames " + quoted(dir) + " --from 1 --to 1.5 --intro"), 1);
    EXPECT_NE(err().find("Cannot write " + (dir / "frame-000005.png").string()), std::string::npos) << err();
    for (int i = 0; i < 5; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", i);
        EXPECT_EQ(readPng(dir / name).width, 256) << name;
    }
}

TEST_F(RecordTest, SceneStillHasTheAskedSize)
{
    if (!buildHasData()) GTEST_SKIP() << "the build has made no data folder beside the recorder";
    const fs::path out = folder / "scene.png";
    ASSERT_EQ(record("--size 160x120 --still 0.5 --out '" + out.string() + "'"), 0) << err();
    const Picture p = readPng(out);
    EXPECT_EQ(p.width, 160);
    EXPECT_EQ(p.height, 120);
}

// Every refusal exits 2 before anything is rendered, names the option and what is wrong with it,
// and points to --help.
TEST_F(RecordTest, BadCommandLinesSayWhatIsWrong)
{
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"", "nothing to render"},
        {"--no-such-option", "unknown option '--no-such-option'"},
        {"still.png", "unexpected argument 'still.png'"},
        {"--still", "--still wants a scene clock value"},
        {"--still x", "--still wants a scene clock value such as 10.4, got 'x'"},
        {"--still nan", "got 'nan'"},
        {"--still -1", "--still -1 is out of range"},
        {"--size abc --still 1", "--size wants WIDTHxHEIGHT such as 1024x768, got 'abc'"},
        {"--size 0x10 --still 1", "--size 0x10 is out of range"},
        {"--size 9000x100 --still 1", "--size 9000x100 is out of range"},
        {"--fps 0 --still 1", "--fps 0 is out of range"},
        {"--fps 2.5 --still 1", "--fps wants a whole number"},
        {"--still 1 --bench", "--still and --bench cannot be used together"},
        {"--frames d --still 1", "--frames and --still cannot be used together"},
        {"--still 1 --still 2", "--still is given twice"},
        {"--frames d --from 2 --to 1", "--to 1 comes before --from 2"},
        {"--frames d --from 1", "--frames needs --to"},
        {"--sound a.wav --to 1 --intro --with-intro", "--intro and --with-intro cannot be used together"},
        {"--intro-still 11", "--intro-still 11 is out of range"},
        {"--frames d --to 11 --intro", "--to 11 is out of range"},
        {"--stills 1,,2 --out-dir d", "--stills wants scene clock values separated by commas"},
        {"--stills 1,1.0 --out-dir d", "--stills lists 1 twice"},
        {"--stills 1,2", "--stills needs --out-dir"},
        {"--size 160x120 --stills 1 --sheet s.png --thumb 200x100", "--thumb 200x100 is larger than the stills"},
        {"--stills 1 --sheet s.png --columns 0", "--columns 0 is out of range"},
        {"--stills 1 --out-dir d --columns 3", "--columns goes with --sheet"},
        {"--bench --out x.png", "--out goes with --still or --intro-still"},
        {"--still 2 --from 1", "--from goes with --frames, --sound or --mp4"},
        {"--bench=1", "--bench takes no value"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(record(c.args), 2) << "arguments: " << c.args;
        const std::string message = err();
        EXPECT_EQ(message.rfind("caldrise-record: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.says), std::string::npos)
            << "arguments: " << c.args << "\nexpected the message to say: " << c.says << "\nit said: " << message;
        EXPECT_NE(message.find("--help"), std::string::npos) << "a hint to --help after: " << message;
        EXPECT_TRUE(out().empty()) << "nothing on stdout for: " << c.args;
    }
}

TEST_F(RecordTest, HelpGoesToStdoutAndSucceeds)
{
    ASSERT_EQ(record("--still x --help"), 0) << "--help wins over anything else on the line";
    for (const char* option : {"--size", "--fps", "--still", "--stills", "--out-dir", "--sheet", "--frames", "--sound",
                               "--mp4", "--with-intro", "--intro-still", "--bench"})
        EXPECT_NE(out().find(option), std::string::npos) << "usage mentions " << option;
    EXPECT_TRUE(err().empty()) << err();
}

// A wrong path or a missing ffmpeg ends the run at once with the reason, instead of after a render.
TEST_F(RecordTest, OutputsThatCannotBeMadeFailBeforeRendering)
{
    const fs::path nowhere = folder / "no-such-folder";
    for (const std::string& args : {"--still 1 --out " + quoted(nowhere / "a.png"),
                                    "--to 1 --sound " + quoted(nowhere / "a.wav"),
                                    "--stills 1 --sheet " + quoted(nowhere / "sheet.png")}) {
        EXPECT_EQ(record(args), 1) << args;
        EXPECT_NE(err().find("there is no folder " + nowhere.string()), std::string::npos) << args << ": " << err();
    }
    fs::create_directories(folder / "empty-path");
    const fs::path video = folder / "show.mp4";
    EXPECT_EQ(record("--to 1 --mp4 " + quoted(video), "PATH=" + quoted(folder / "empty-path")), 1);
    EXPECT_NE(err().find("--mp4 needs ffmpeg on the PATH"), std::string::npos) << err();
    EXPECT_FALSE(fs::exists(video));
}

TEST_F(RecordTest, StillsInOnePassAreTheStillsRenderedAlone)
{
    if (!buildHasData()) GTEST_SKIP() << "the build has made no data folder beside the recorder";
    const fs::path dir = folder / "stills";
    ASSERT_EQ(record("--size 160x120 --stills 1,0.5 --out-dir " + quoted(dir)), 0) << err();
    EXPECT_EQ(filesIn(dir), 2u);
    for (const std::string clock : {"0.5", "1"}) {
        const fs::path alone = folder / ("alone-" + clock + ".png");
        ASSERT_EQ(record("--size 160x120 --still " + clock + " --out " + quoted(alone)), 0) << err();
        const std::vector<uint8_t> inPass = fileBytes(dir / ("still-" + clock + ".png"));
        EXPECT_FALSE(inPass.empty()) << "still-" << clock << ".png";
        EXPECT_EQ(inPass, fileBytes(alone)) << "the still at scene clock " << clock;
    }
    EXPECT_NE(fileBytes(dir / "still-0.5.png"), fileBytes(dir / "still-1.png")) << "two clocks, two pictures";
}

// Landmarks of the show in stills of the build's own data (10 frames a second, to keep the runs
// short): the first caption's line is dark before clock 5 and lit after it starts typing; the
// interlude's sky is blue and brighter towards the bottom; in the closing still the sun's glow is
// white at the sun's projected place, and the sky away from the flare is dark.
TEST_F(RecordTest, ShowStillsHaveTheirLandmarks)
{
    if (!buildHasData()) GTEST_SKIP() << "the build has made no data folder beside the recorder";
    const fs::path dir = folder / "show";
    ASSERT_EQ(record("--size 640x480 --fps 10 --stills 4.9,6.5 --out-dir " + quoted(dir)), 0) << err();
    // The caption line: glyphs about 8 pixels high, their baseline 4 % of the height above the
    // bottom edge, from the left edge on.
    auto captionPixels = [](const Picture& p) {
        int lit = 0;
        for (int y = 430; y < 472; ++y)
            for (int x = 0; x < 320; ++x) lit += level(p, x, y) > 300;
        return lit;
    };
    EXPECT_EQ(captionPixels(readPng(dir / "still-4.9.png")), 0) << "nothing typed before clock 5";
    EXPECT_GT(captionPixels(readPng(dir / "still-6.5.png")), 100) << "30 characters typed at clock 6.5";

    ASSERT_EQ(record("--size 320x240 --fps 10 --stills 26,30.5 --out-dir " + quoted(dir)), 0) << err();
    const Picture sky = readPng(dir / "still-26.png");
    auto mean = [](const Picture& p, int channel, int y0, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < p.width; ++x) sum += p.rgb[(static_cast<size_t>(y) * p.width + x) * 3 + channel];
        return sum / ((y1 - y0) * p.width);
    };
    for (const auto& [y0, y1] : {std::pair{0, 40}, {200, 240}})
        EXPECT_GT(mean(sky, 2, y0, y1), mean(sky, 0, y0, y1) + 30) << "blue sky in rows " << y0 << " to " << y1;
    EXPECT_GT(mean(sky, 2, 200, 240), mean(sky, 2, 0, 40) + 10) << "paler towards the bottom";

    // The final camera: eye (0, 0, −12), target (0, 0, 5), up (0.5, 1, 0); the sun at (10, 1, 10),
    // drawn 0.12 higher like everything after the earth, turned by a few ten-thousandths of a radian.
    const double s[3] = {-2 / std::sqrt(5.0), 1 / std::sqrt(5.0), 0}, u[3] = {1 / std::sqrt(5.0), 2 / std::sqrt(5.0), 0};
    const double d[3] = {10, 1.12, 22};
    const double halfHeight = std::tan(25 * M_PI / 180);
    const double nx = (s[0] * d[0] + s[1] * d[1]) / d[2] / (halfHeight * 4 / 3);
    const double ny = (u[0] * d[0] + u[1] * d[1]) / d[2] / halfHeight;
    const int sunX = static_cast<int>((nx + 1) / 2 * 320), sunY = static_cast<int>((1 - ny) / 2 * 240);
    const Picture still = readPng(dir / "still-30.5.png");
    int brightest = 0;
    for (int y = sunY - 2; y <= sunY + 2; ++y)
        for (int x = sunX - 2; x <= sunX + 2; ++x) brightest = std::max(brightest, level(still, x, y));
    EXPECT_GT(brightest, 700) << "the sun's core near " << sunX << "," << sunY;
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 300; x < 320; ++x) dark += level(still, x, y) < 60;
    EXPECT_EQ(dark, 400) << "the sky far from the sun and its ring";
}

// Every frame is finished before the next, kept or not: the off-screen driver would otherwise queue
// the unread frames' drawing, about 1.1 GB by this still at this size, against under 200 MB
// finished. The bound leaves room for normal growth and still catches the queue.
TEST_F(RecordTest, MemoryStaysBoundedWhenNoFrameIsReadBack)
{
    if (!buildHasData()) GTEST_SKIP() << "the build has made no data folder beside the recorder";
    constexpr uint64_t kBound = 600ull << 20;
    uint64_t peak = 0;
    ASSERT_EQ(record("--size 320x240 --fps 10 --still 30 --out " + quoted(folder / "late.png"), "", &peak), 0) << err();
    EXPECT_GT(peak, 0u) << "the run's peak memory was measured";
    EXPECT_LT(peak, kBound) << "peak memory of 1000 frames, of which one was read back: " << (peak >> 20) << " MiB";
}

// What a viewer sees of the earth: the pixels whose line of sight meets the earth's sphere (radius
// 40 about (0, −40, 0)) through the camera of the still, a 50° vertical field of view, less a disc
// about the picture's middle where the station and its glow may stand.
struct EarthColours {
    long pixels = 0, blue = 0, white = 0;
};

EarthColours earthColours(const Picture& p, const double eye[3], const double target[3], const double up[3])
{
    auto normalise = [](double v[3]) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int k = 0; k < 3; ++k) v[k] /= l;
    };
    auto cross = [](const double a[3], const double b[3], double out[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    double forward[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]}, side[3], top[3];
    normalise(forward);
    cross(forward, up, side);
    normalise(side);
    cross(side, forward, top);
    const double halfHeight = std::tan(25 * M_PI / 180), halfWidth = halfHeight * p.width / p.height;
    EarthColours counts;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double nx = (2.0 * (x + 0.5) / p.width - 1) * halfWidth, ny = (1 - 2.0 * (y + 0.5) / p.height) * halfHeight;
            if (std::hypot(nx / halfWidth, ny / halfHeight) < 0.35) continue;
            double d[3];
            for (int k = 0; k < 3; ++k) d[k] = forward[k] + nx * side[k] + ny * top[k];
            normalise(d);
            // The ray eye + s·d meets the sphere where s² + 2s(d·o) + |o|² − 40² = 0, o = eye − centre.
            const double o[3] = {eye[0], eye[1] + 40, eye[2]};
            const double b = d[0] * o[0] + d[1] * o[1] + d[2] * o[2];
            const double c = o[0] * o[0] + o[1] * o[1] + o[2] * o[2] - 40.0 * 40.0;
            if (b * b - c <= 0 || -b - std::sqrt(b * b - c) <= 0) continue;
            const uint8_t* px = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
            const int r = px[0], g = px[1], bl = px[2];
            const int redGreen = std::max(r, g);
            ++counts.pixels;
            counts.blue += bl >= redGreen + 40 && bl * 10 >= redGreen * 14;
            counts.white += std::min({r, g, bl}) >= 130 && std::max({r, g, bl}) - std::min({r, g, bl}) <= 60;
        }
    return counts;
}

// The earth of the build's own data as the scene draws it: in the orbit at clock 14 and in the
// closing still, most of the earth in view is clearly blue ocean (blue well above red and green,
// not a grey or lavender haze), and some of it is near-white cloud.
TEST_F(RecordTest, RenderedEarthShowsBlueOceanAndWhiteCloud)
{
    if (!buildHasData()) GTEST_SKIP() << "the build has made no data folder beside the recorder";
    const fs::path dir = folder / "earth";
    ASSERT_EQ(record("--size 256x192 --fps 10 --stills 14,30.5 --out-dir " + quoted(dir)), 0) << err();
    const struct {
        const char* still;
        double eye[3], target[3], up[3];
    } stills[] = {
        // The orbit's camera at (0, 0, −10) on the station's glide, which has reached (0.2, 0.2, −6).
        {"still-14.png", {0, 0, -10}, {0.2, 0.2, -6}, {0, 1, 0}},
        {"still-30.5.png", {0, 0, -12}, {0, 0, 5}, {0.5, 1, 0}},
    };
    for (const auto& s : stills) {
        const EarthColours c = earthColours(readPng(dir / s.still), s.eye, s.target, s.up);
        ASSERT_GT(c.pixels, 256 * 192 / 5) << s.still << ": too little earth in view to judge";
        EXPECT_GE(c.blue, c.pixels * 3 / 10) << s.still << ": " << c.blue << " of " << c.pixels << " earth pixels are blue ocean";
        EXPECT_GE(c.white, c.pixels / 400) << s.still << ": " << c.white << " of " << c.pixels << " earth pixels are white cloud";
    }
}

// The sheet holds each still shrunk to the thumbnail size, in clock order, in rows of the asked
// number of columns, with equal gaps between and around the cells.
TEST_F(RecordTest, ContactSheetHoldsTheShrunkStillsInClockOrder)
{
    if (!buildHasData()) GTEST_SKIP() << "the build has made no data folder beside the recorder";
    const fs::path dir = folder / "stills", sheetFile = folder / "sheet.png";
    ASSERT_EQ(record("--size 160x120 --stills 1.5,0.5,1 --out-dir " + quoted(dir) + " --sheet " + quoted(sheetFile) +
                     " --columns 2 --thumb 40x30"),
              0)
        << err();
    const Picture sheet = readPng(sheetFile);
    constexpr int kWidth = 40, kHeight = 30, kColumns = 2, kRows = 2;
    const int gap = (sheet.width - kColumns * kWidth) / (kColumns + 1);
    ASSERT_GT(gap, 0);
    ASSERT_EQ(sheet.width, kColumns * kWidth + (kColumns + 1) * gap) << "equal gaps across";
    const int cellHeight = (sheet.height - (kRows + 1) * gap) / kRows;
    ASSERT_EQ(sheet.height, kRows * cellHeight + (kRows + 1) * gap) << "equal gaps down";
    ASSERT_GE(cellHeight, kHeight);

    const char* const clocks[] = {"0.5", "1", "1.5"};
    for (int i = 0; i < 3; ++i) {
        const Picture thumbnail = boxShrink(readPng(dir / (std::string("still-") + clocks[i] + ".png")), kWidth, kHeight);
        const int left = gap + (i % kColumns) * (kWidth + gap), top = gap + (i / kColumns) * (cellHeight + gap);
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    differing += sheet.rgb[(static_cast<size_t>(top + y) * sheet.width + left + x) * 3 + c] !=
                                 thumbnail.rgb[(static_cast<size_t>(y) * kWidth + x) * 3 + c];
        EXPECT_EQ(differing, 0) << "cell " << i << " should hold the still at scene clock " << clocks[i];
    }
    // The ground around the cells and in the empty fourth cell is one colour that is not black, so
    // that black pictures stand apart from it.
    const int emptyCell = gap + kWidth + gap + kWidth / 2;
    EXPECT_EQ(level(sheet, 0, 0), level(sheet, emptyCell, sheet.height - gap - cellHeight / 2));
    EXPECT_GT(level(sheet, 0, 0), 0);
}

Picture filled(int width, int height, uint8_t value)
{
    return {width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, value)};
}

// The writer's files decode to the pixels it was given, through a reader of its own: the row
// filter's differences wrap around 256 and start afresh on each row and at each row's first pixel.
TEST(PngEncoding, FilesDecodeToTheirPixels)
{
    Picture noise = filled(7, 5, 0);
    uint32_t seed = 1;
    for (uint8_t& v : noise.rgb) v = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    Picture stripes = filled(6, 4, 0);   // 255 beside 0 in every channel, and rows unlike each other
    for (size_t i = 0; i < stripes.rgb.size(); ++i) stripes.rgb[i] = (i / 3 + i / 18) % 2 ? 255 : 0;
    Picture ramp = filled(300, 2, 0);
    for (size_t i = 0; i < ramp.rgb.size(); ++i) ramp.rgb[i] = static_cast<uint8_t>(i * 7);
    const struct {
        const char* name;
        Picture picture;
    } cases[] = {{"one pixel", filled(1, 1, 200)}, {"one column", filled(1, 9, 77)}, {"noise", noise},
                 {"stripes", stripes}, {"ramp", ramp}, {"black", filled(64, 48, 0)}};
    for (const auto& c : cases) {
        std::vector<uint8_t> file;
        ASSERT_TRUE(encodePng(file, c.picture.width, c.picture.height, c.picture.rgb)) << c.name;
        const Picture decoded = readPngBytes(file, c.name);
        EXPECT_EQ(decoded.width, c.picture.width) << c.name;
        EXPECT_EQ(decoded.height, c.picture.height) << c.name;
        EXPECT_EQ(decoded.rgb, c.picture.rgb) << c.name;
    }
}

TEST(BoxShrink, EveryGreyLevelStaysItselfAtAnyRatio)
{
    const struct {
        int fromWidth, fromHeight, toWidth, toHeight;
    } ratios[] = {{16, 12, 5, 4}, {16, 12, 8, 6}, {7, 5, 3, 2}, {9, 9, 9, 9}};
    for (const auto& r : ratios)
        for (int v = 0; v < 256; ++v) {
            const Picture shrunk = boxShrink(filled(r.fromWidth, r.fromHeight, static_cast<uint8_t>(v)), r.toWidth, r.toHeight);
            ASSERT_EQ(shrunk.rgb, filled(r.toWidth, r.toHeight, static_cast<uint8_t>(v)).rgb)
                << "level " << v << ", " << r.fromWidth << "x" << r.fromHeight << " to " << r.toWidth << "x" << r.toHeight;
        }
}

TEST(BoxShrink, EachOutputPixelAveragesTheLightOfTheAreaItCovers)
{
    // Four 2 × 2 quadrants of distinct colours halve to their four colours.
    Picture quadrants = filled(4, 4, 0);
    const uint8_t colours[4][3] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {90, 90, 90}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::copy(colours[(y / 2) * 2 + x / 2], colours[(y / 2) * 2 + x / 2] + 3, &quadrants.rgb[(y * 4 + x) * 3]);
    const Picture halved = boxShrink(quadrants, 2, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::equal(colours[i], colours[i] + 3, &halved.rgb[i * 3])) << "quadrant " << i;

    // White beside black: half of white's light, which is level 188, not level 128.
    Picture pair = filled(2, 1, 0);
    std::fill(pair.rgb.begin(), pair.rgb.begin() + 3, 255);
    EXPECT_NEAR(boxShrink(pair, 1, 1).rgb[0], 188, 1);

    // White, black, black into two: the first pixel covers the white one and half the middle one
    // (two thirds of white's light, level 213); the second sees only black.
    Picture three = filled(3, 1, 0);
    std::fill(three.rgb.begin(), three.rgb.begin() + 3, 255);
    const Picture two = boxShrink(three, 2, 1);
    EXPECT_NEAR(two.rgb[0], 213, 1);
    EXPECT_EQ(two.rgb[3], 0);
}

struct Wav {
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<uint8_t> data;
};

// Reads a RIFF WAV file's format and data chunks; a data chunk that does not match its announced
// size fails the test.
Wav readWav(const fs::path& path)
{
    Wav wav;
    const std::vector<uint8_t> b = fileBytes(path);
    const auto le = [&b](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint32_t(b[at + i]) << (8 * i);
        return v;
    };
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
        ADD_FAILURE() << path << " is not a WAV file";
        return wav;
    }
    EXPECT_EQ(le(4, 4), b.size() - 8) << "RIFF size";
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const uint32_t size = le(at + 4, 4);
        if (id == "fmt ") {
            wav.format = static_cast<uint16_t>(le(at + 8, 2));
            wav.channels = static_cast<uint16_t>(le(at + 10, 2));
            wav.rate = le(at + 12, 4);
            wav.bits = static_cast<uint16_t>(le(at + 22, 2));
        } else if (id == "data") {
            EXPECT_EQ(at + 8 + size, b.size()) << "data chunk size";
            wav.data.assign(b.begin() + at + 8, b.begin() + std::min(b.size(), at + 8 + size));
        }
        at += 8 + size;
    }
    return wav;
}

bool endsWith(const std::vector<uint8_t>& whole, const std::vector<uint8_t>& tail)
{
    return tail.size() <= whole.size() && std::equal(tail.begin(), tail.end(), whole.end() - tail.size());
}

// One frame's sound, in bytes of 16-bit stereo at 48000 frames a second.
constexpr size_t shareBytes(int fps) { return 48000 / fps * 4; }

TEST_F(RecordTest, SoundIsTheMixOfTheRecordedFramesAndTheSameEveryRun)
{
    if (!buildHasData()) GTEST_SKIP() << "the build has made no data folder beside the recorder";
    const fs::path framesA = folder / "a", framesC = folder / "c";
    ASSERT_EQ(record("--size 160x120 --to 1 --frames " + quoted(framesA) + " --sound " + quoted(folder / "a.wav")), 0) << err();
    // Nothing but progress lines, which a run slower than two seconds (a loaded machine) shows.
    {
        std::istringstream lines(err());
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(line.rfind("caldrise-record: ", 0), 0u) << "not a progress line: " << line;
    }
    ASSERT_EQ(record("--size 160x120 --to 1 --sound " + quoted(folder / "b.wav")), 0) << err();
    ASSERT_EQ(record("--size 160x120 --from 0.5 --to 1 --frames " + quoted(framesC) + " --sound " + quoted(folder / "c.wav")), 0)
        << err();

    const Wav a = readWav(folder / "a.wav");
    EXPECT_EQ(a.format, 1) << "PCM";
    EXPECT_EQ(a.channels, 2);
    EXPECT_EQ(a.bits, 16);
    EXPECT_EQ(a.rate, 48000u);
    EXPECT_EQ(a.data.size(), filesIn(framesA) * shareBytes(30)) << "one frame's share of sound per frame recorded";
    EXPECT_TRUE(std::any_of(a.data.begin(), a.data.end(), [](uint8_t v) { return v != 0; }))
        << "the scene's loops fade in from its first frame";
    EXPECT_EQ(fileBytes(folder / "a.wav"), fileBytes(folder / "b.wav")) << "the same run again, without frames";

    const Wav c = readWav(folder / "c.wav");
    EXPECT_EQ(c.data.size(), filesIn(framesC) * shareBytes(30));
    EXPECT_LT(c.data.size(), a.data.size());
    EXPECT_TRUE(endsWith(a.data, c.data)) << "a range that starts late sounds as the end of a run from the start";
}

TEST_F(RecordTest, WholeShowPutsTheIntroFirstWithSilenceUnderIt)
{
    if (!buildHasData()) GTEST_SKIP() << "the build has made no data folder beside the recorder";
    // 10 frames a second keeps the intro's frames few.
    const fs::path whole = folder / "whole", scene = folder / "scene";
    ASSERT_EQ(record("--size 160x120 --fps 10 --with-intro --to 0.3 --frames " + quoted(whole) + " --sound " +
                     quoted(folder / "whole.wav")),
              0)
        << err();
    ASSERT_EQ(record("--size 160x120 --fps 10 --to 0.3 --frames " + quoted(scene) + " --sound " + quoted(folder / "scene.wav")),
              0)
        << err();
    const size_t wholeFrames = filesIn(whole), sceneFrames = filesIn(scene);
    ASSERT_GT(wholeFrames, sceneFrames);
    const size_t introFrames = wholeFrames - sceneFrames;
    EXPECT_NEAR(static_cast<double>(introFrames), 120, 2) << "twelve seconds of intro";
    char last[32];
    std::snprintf(last, sizeof last, "frame-%06zu.png", wholeFrames - 1);
    EXPECT_TRUE(fs::exists(whole / last)) << "numbered on from the intro into the scene: " << last;

    const Wav w = readWav(folder / "whole.wav"), s = readWav(folder / "scene.wav");
    ASSERT_EQ(w.data.size(), wholeFrames * shareBytes(10));
    ASSERT_EQ(s.data.size(), sceneFrames * shareBytes(10));
    const size_t introBytes = introFrames * shareBytes(10);
    EXPECT_TRUE(std::all_of(w.data.begin(), w.data.begin() + introBytes, [](uint8_t v) { return v == 0; }))
        << "the intro plays no sound";
    EXPECT_TRUE(endsWith(w.data, s.data)) << "after the intro, the scene's sound as a scene-only run has it";
}

TEST_F(RecordTest, Mp4HoldsVideoAndSound)
{
    if (!buildHasData()) GTEST_SKIP() << "the build has made no data folder beside the recorder";
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    const fs::path video = folder / "show.mp4";
    ASSERT_EQ(record("--size 160x120 --to 0.5 --mp4 " + quoted(video)), 0) << err();
    const std::vector<uint8_t> bytes = fileBytes(video);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 8), "ftyp");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("vide"), std::string::npos) << "a video track";
    EXPECT_NE(text.find("soun"), std::string::npos) << "a sound track";
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().string().find("-part"), std::string::npos) << "left behind: " << entry.path();
}

}  // namespace

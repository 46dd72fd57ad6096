// The data files caldrise-forge made in the build's data folder, read back with the program's own
// archive reader and JPEG decoder, and the forge run again to see it repeat itself byte for byte.

#include "preview_banner.h"

#include "assets/bitmap.h"
#include "assets/datformat.h"
#include "assets/jpeg.h"
#include "assets/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kDataDir = FORGE_DATA_DIR;

struct Archive {
    std::vector<std::string> names;
    std::map<std::string, std::unique_ptr<Bitmap>> images;
};

Archive load(const std::string& file)
{
    Archive a;
    FileSource source(kDataDir + "/" + file);
    for (const DatEntry& e : readDatEntries(source)) {
        a.names.push_back(e.name);
        if (datKindOf(e.name) == DatKind::image) a.images[e.name] = decodeJpeg(e.payload.data(), e.payload.size());
    }
    return a;
}

class ForgeData : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scene = new Archive(load("Caldrise.dat"));
        logo = new Archive(load("logo.dat"));
    }
    static void TearDownTestSuite()
    {
        delete scene;
        delete logo;
    }
    static const Bitmap& image(const Archive& a, const std::string& name)
    {
        const auto it = a.images.find(name);
        if (it == a.images.end()) throw std::runtime_error("no image " + name);
        return *it->second;
    }
    static Archive* scene;
    static Archive* logo;
};
Archive* ForgeData::scene = nullptr;
Archive* ForgeData::logo = nullptr;

bool powerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

int red(const Bitmap& b, int x, int y) { return b.colourAt(x, y).red; }

const std::vector<std::string> kSceneNames = {"lcloud.bmp", "earth.bmp",  "earthBump.bmp", "hull.bmp",
                                              "foil.bmp",   "cloud.bmp",  "font.bmp",      "lens0.bmp",
                                              "lens1.bmp",  "lens4.bmp",  "lens5.bmp",     "lens6.bmp"};
const std::vector<std::string> kLogoNames = {"logo1.bmp", "smoke.bmp", "shine.bmp"};

TEST_F(ForgeData, ArchivesHoldTheNamedColourImages)
{
    const struct {
        const Archive* archive;
        const std::vector<std::string>* names;
    } cases[] = {{scene, &kSceneNames}, {logo, &kLogoNames}};
    for (const auto& c : cases) {
        EXPECT_EQ(*c.names, c.archive->names);
        for (const std::string& name : *c.names) {
            EXPECT_EQ(DatKind::image, datKindOf(name)) << name;
            const Bitmap& b = image(*c.archive, name);
            EXPECT_EQ(24, b.bitsPerPixel) << name << " should be a colour JPEG";
            EXPECT_TRUE(powerOfTwo(b.width) && powerOfTwo(b.height)) << name << " is " << b.width << "x" << b.height;
        }
    }
}

TEST_F(ForgeData, SizesTheSaverDrawsWith)
{
    const struct {
        const Archive* archive;
        const char* name;
        int width, height;
    } cases[] = {{logo, "logo1.bmp", 512, 256}, {scene, "earth.bmp", 1024, 1024}, {scene, "earthBump.bmp", 1024, 1024}};
    for (const auto& c : cases) {
        const Bitmap& b = image(*c.archive, c.name);
        EXPECT_EQ(c.width, b.width) << c.name;
        EXPECT_EQ(c.height, b.height) << c.name;
    }
    // The font is one row of 64 cells, each twice as high as wide (the glyph quad is 0.04 × 0.08).
    const Bitmap& font = image(*scene, "font.bmp");
    EXPECT_EQ(0, font.width % 64);
    EXPECT_EQ(2 * (font.width / 64), font.height);
}

// The caption characters and their cells; all other cells stay empty.
const std::vector<std::pair<char, int>> kGlyphCells = [] {
    std::vector<std::pair<char, int>> cells;
    for (char c = '1'; c <= '9'; ++c) cells.push_back({c, c - '1'});
    cells.push_back({'0', 9});
    for (char c = 'a'; c <= 'z'; ++c) cells.push_back({c, 10 + c - 'a'});
    cells.push_back({':', 56});
    cells.push_back({',', 58});
    cells.push_back({'.', 59});
    cells.push_back({'-', 60});
    return cells;
}();

// The brightest red in a rectangle of the picture.
int maxRed(const Bitmap& b, int x0, int y0, int x1, int y1)
{
    int m = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) m = std::max(m, red(b, x, y));
    return m;
}

TEST_F(ForgeData, EachGlyphStaysInsideItsCell)
{
    const Bitmap& font = image(*scene, "font.bmp");
    const int w = font.width / 64, h = font.height;
    const int rim = 2;   // pixels at each side of a cell that must stay dark, so mipmaps keep cells apart
    const int dark = 40;  // JPEG ringing stays below this
    std::vector<bool> used(64, false);
    for (const auto& [ch, cell] : kGlyphCells) {
        used[cell] = true;
        const int x0 = cell * w;
        EXPECT_GT(maxRed(font, x0 + rim, rim, x0 + w - rim, h - rim), 200) << "no glyph for '" << ch << "' in cell " << cell;
        const int edge = std::max({maxRed(font, x0, 0, x0 + rim, h), maxRed(font, x0 + w - rim, 0, x0 + w, h),
                                   maxRed(font, x0, 0, x0 + w, rim), maxRed(font, x0, h - rim, x0 + w, h)});
        EXPECT_LT(edge, dark) << "'" << ch << "' reaches the border of cell " << cell;
    }
    for (int cell = 0; cell < 64; ++cell) {
        if (!used[cell]) {
            EXPECT_LT(maxRed(font, cell * w, 0, cell * w + w, h), dark) << "cell " << cell << " should be empty";
        }
    }

    // Upright: the full stop and the comma sit in the lower half of the picture (v = 0 at the bottom).
    for (const int cell : {58, 59}) {
        EXPECT_GT(maxRed(font, cell * w, h / 2, cell * w + w, h), 200) << "cell " << cell;
        EXPECT_LT(maxRed(font, cell * w, 0, cell * w + w, h / 3), dark) << "cell " << cell;
    }
}

TEST_F(ForgeData, SpritesFadeToBlackAtTheirBorders)
{
    // The brightest red each must reach somewhere, so none is empty: the glows are bright at their
    // centre, while the aperture's ghost is a faint veil by design.
    const struct {
        const char* name;
        int peak;
    } cases[] = {{"lens0.bmp", 150}, {"lens1.bmp", 150}, {"lens4.bmp", 100},
                 {"lens5.bmp", 150}, {"lens6.bmp", 150}, {"smoke.bmp", 150}};
    for (const auto& c : cases) {
        const Archive& a = std::string(c.name) == "smoke.bmp" ? *logo : *scene;
        const Bitmap& b = image(a, c.name);
        const int frame = 4;
        const int border = std::max({maxRed(b, 0, 0, b.width, frame), maxRed(b, 0, b.height - frame, b.width, b.height),
                                     maxRed(b, 0, 0, frame, b.height), maxRed(b, b.width - frame, 0, b.width, b.height)});
        EXPECT_LE(border, 6) << c.name << " shows an edge";
        EXPECT_GT(maxRed(b, 0, 0, b.width, b.height), c.peak) << c.name << " has no bright shape";
    }
}

// ---- the fire as it samples its sprites and its flame texture ----------------------------------

// One channel of a repeating picture at texture coordinates (s, t), bilinear, 0 … 1; t = 0 is the
// picture's bottom row, as the textures are uploaded.
double wrappedAt(const Bitmap& b, double s, double t, int channel)
{
    const double x = s * b.width - 0.5, y = (1.0 - t) * b.height - 0.5;
    const double fx = std::floor(x), fy = std::floor(y);
    const double tx = x - fx, ty = y - fy;
    auto at = [&](double px, double py) -> double {
        const int ix = static_cast<int>(((static_cast<long>(px) % b.width) + b.width) % b.width);
        const int iy = static_cast<int>(((static_cast<long>(py) % b.height) + b.height) % b.height);
        const Bitmap::Colour c = b.colourAt(ix, iy);
        return (channel == 0 ? c.red : channel == 1 ? c.green : c.blue) / 255.0;
    };
    return (at(fx, fy) * (1 - tx) + at(fx + 1, fy) * tx) * (1 - ty) + (at(fx, fy + 1) * (1 - tx) + at(fx + 1, fy + 1) * tx) * ty;
}

// The red light one flame cone adds, averaged over the cone where it shows: at grid point (u, v)
// the cone samples (0.1 (u² + v²) − speed·t + phase, 0.1 v) and adds its texel's red times its red
// (alpha from red) times its alpha 1 − (u² + v²).
double flameLight(const Bitmap& texture, double speed, double phase, double t)
{
    double light = 0.0, weight = 0.0;
    for (double u = -1.0; u < 1.0; u += 0.05)
        for (double v = -1.0; v < 1.0; v += 0.05) {
            const double r = u * u + v * v;
            if (r >= 1.0) continue;
            const double red = wrappedAt(texture, 0.1 * r - speed * t + phase, 0.1 * v, 0);
            light += red * red * (1.0 - r);
            weight += 1.0;
        }
    return light / weight;
}

TEST_F(ForgeData, FlamesNeitherVanishNorBlowOutAtAnyMoment)
{
    const Bitmap& clouds = image(*scene, "lcloud.bmp");
    // The orbit's seven cones (phases 0 … 6, flowing 0.5 per clock unit, on the scene clock) and
    // the ground view's trails (phases 0 … 2, flowing 0.2 per unit, on the clock less 25), at every
    // quarter unit they are drawn. Phases are whole numbers, so all flames of a kind look alike.
    const struct {
        const char* what;
        double speed, from, to, clockOffset;
        int phases;
    } flames[] = {{"orbit flame", 0.5, 18.0, 25.0, 0.0, 7}, {"interlude trail", 0.2, 25.0, 30.0, 25.0, 3}};
    for (const auto& f : flames)
        for (double clock = f.from; clock <= f.to; clock += 0.25)
            for (int phase = 0; phase < f.phases; ++phase) {
                const double light = flameLight(clouds, f.speed, phase, clock - f.clockOffset);
                // Below 0.02 a trail is a faint ghost on the sky; above 0.09 the five trails of a
                // fragment, piled up, clip to white.
                EXPECT_GT(light, 0.02) << f.what << " " << phase << " vanishes at clock " << clock;
                EXPECT_LT(light, 0.09) << f.what << " " << phase << " blows out at clock " << clock;
            }
}

TEST_F(ForgeData, FlameBandIsStreakedAlongTheFlow)
{
    // The band the flames sample (rows within a tenth of the height of the wrap edge): its light
    // changes slowly along the rows, the way the texture flows along a flame, and fast across
    // them, so the flames show streaks running their length.
    const Bitmap& clouds = image(*scene, "lcloud.bmp");
    const int rows = clouds.height / 10;
    double along = 0.0, across = 0.0;
    long count = 0;
    for (int y = 0; y < clouds.height; ++y) {
        if (y >= rows && y < clouds.height - rows - 1) continue;
        const int below = (y + 1) % clouds.height;
        for (int x = 0; x + 1 < clouds.width; ++x) {
            along += std::abs(red(clouds, x + 1, y) - red(clouds, x, y));
            across += std::abs(red(clouds, x, below) - red(clouds, x, y));
            ++count;
        }
    }
    EXPECT_GT(across / count, 2.0 * along / count) << "across the rows " << across / count << ", along " << along / count;
    // The band lies on the earth's cloud layers too, where the bump light turns each step across
    // its rows into a streak of light or shadow: the steps stay gentle.
    EXPECT_LT(across / count, 1.8) << "mean red step across the band's rows";
}

// The light a sprite adds, drawn in a colour (r, g, b) with its red as alpha, at each pixel: the
// sum over the channels of colour × texel × red.
double addedLight(const Bitmap& b, int x, int y, const double colour[3])
{
    const Bitmap::Colour c = b.colourAt(x, y);
    return c.red / 255.0 * (colour[0] * c.red + colour[1] * c.green + colour[2] * c.blue) / 255.0;
}

TEST_F(ForgeData, GlowSpriteIsALargeFirePuffAndAFaintBlueHalo)
{
    const Bitmap& glow = image(*scene, "lens0.bmp");
    const int n = glow.width;
    const double fire[3] = {1.0, 0.6, 0.3};            // a glow puff's colour
    const double halo[3] = {0.122, 0.571, 0.955};       // the sun's wide halo, flare element 1
    // The fire's light within each distance from the centre (in half-sizes), and the halo's.
    std::vector<double> fireWithin(21, 0.0), haloWithin(21, 0.0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double dx = (x + 0.5) / (n / 2) - 1.0, dy = (y + 0.5) / (n / 2) - 1.0;
            const int ring = std::min(20, static_cast<int>(std::ceil(std::sqrt(dx * dx + dy * dy) * 20)));
            fireWithin[ring] += addedLight(glow, x, y, fire);
            haloWithin[ring] += addedLight(glow, x, y, halo);
        }
    for (int i = 1; i <= 20; ++i) {
        fireWithin[i] += fireWithin[i - 1];
        haloWithin[i] += haloWithin[i - 1];
    }
    const double quad = static_cast<double>(n) * n;
    // A puff is a fireball, not a speck, even at the break-up's smallest puff size: half its
    // light lies further out than a third of its half-size, and over its quad it adds a good deal
    // of light (a sprite with a narrower, fainter shoulder gave 0.07 and the break-up was a line
    // of dots).
    size_t half = 0;
    while (fireWithin[half] < 0.5 * fireWithin[20]) ++half;
    EXPECT_GE(half / 20.0, 0.33) << "half the puff's light within " << half / 20.0 << " of its half-size";
    EXPECT_GT(fireWithin[20] / quad, 0.12) << "the puff's mean light over its quad";
    // On the sun the same sprite is the halo 18 units across each way, where it must stay faint:
    // the light it adds in the halo's blue is well under the fire's (a grey sprite would give
    // 0.87 of it: the halo's colour sums to that much of the fire's).
    EXPECT_LT(haloWithin[20] / fireWithin[20], 0.6) << "the halo's light against the puff's";
}

// ---- the sun as the flare draws it -----------------------------------------------------------------

// One channel of a sprite at texture coordinates (u, v), bilinear, 0 … 1; black outside.
double spriteAt(const Bitmap& b, double u, double v, int channel)
{
    const double x = u * b.width - 0.5, y = v * b.height - 0.5;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double tx = x - x0, ty = y - y0;
    auto at = [&](int px, int py) -> double {
        if (px < 0 || py < 0 || px >= b.width || py >= b.height) return 0.0;
        const Bitmap::Colour c = b.colourAt(px, py);
        return (channel == 0 ? c.red : channel == 1 ? c.green : c.blue) / 255.0;
    };
    return (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) + (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
}

// The glow's four sprites on the sun, each drawn twice and added with its red as alpha and its
// colour times the element's colour, clamped as the frame buffer clamps it. Returns the brightest
// channel and the dimmest, averaged round the circle of radius r (scene units) about the sun.
struct GlowSample {
    double brightest, dimmest;
};
GlowSample glowAt(const std::map<std::string, const Bitmap*>& sprites, double r)
{
    const struct {
        const char* sprite;
        double halfSize, alpha;
        int row;   // the element's row of the flare table: its colour is 0.5 + 0.5 sin(2·row + 2 − channel)
    } glow[] = {{"lens0.bmp", 5, 0.2, 0}, {"lens0.bmp", 18, 0.5, 1}, {"lens1.bmp", 2, 0.2, 2}, {"lens6.bmp", 5, 0.7, 3}};
    const int angles = 72;
    double brightest = 0.0, dimmest = 0.0;
    for (int a = 0; a < angles; ++a) {
        const double theta = 2.0 * M_PI * (a + 0.5) / angles;
        double sum[3] = {0, 0, 0};
        for (const auto& e : glow) {
            const Bitmap& b = *sprites.at(e.sprite);
            const double u = 0.5 + 0.5 * r / e.halfSize * std::cos(theta), v = 0.5 + 0.5 * r / e.halfSize * std::sin(theta);
            const double alpha = spriteAt(b, u, v, 0);
            for (int c = 0; c < 3; ++c)
                sum[c] += 2.0 * e.alpha * (0.5 + 0.5 * std::sin(2.0 * e.row + 2.0 - c)) * spriteAt(b, u, v, c) * alpha;
        }
        for (double& s : sum) s = std::min(1.0, s);
        brightest += *std::max_element(sum, sum + 3) / angles;
        dimmest += *std::min_element(sum, sum + 3) / angles;
    }
    return {brightest, dimmest};
}

TEST_F(ForgeData, SunIsASmallWhiteCoreInASoftGlare)
{
    std::map<std::string, const Bitmap*> sprites;
    for (const char* name : {"lens0.bmp", "lens1.bmp", "lens6.bmp"}) sprites[name] = &image(*scene, name);
    const double step = 0.02;   // scene units; a pixel is about 0.05 in the closing shot
    std::vector<GlowSample> profile;
    for (double r = 0.0; r < 18.0; r += step) profile.push_back(glowAt(sprites, r));

    // White where every channel saturates: at the centre, and no further out than 0.8 units (a
    // sixth of the sun sprite's half-size), so the sun is a point of light, not a disc.
    EXPECT_GE(profile[0].dimmest, 0.99) << "the sun has no white core";
    size_t white = 0;
    while (white < profile.size() && profile[white].dimmest >= 0.99) ++white;
    EXPECT_LE(white * step, 0.8) << "the saturated core reaches " << white * step << " units";

    // Softness: wherever the glare is clearly visible it may fall off no faster than the cube of
    // the distance. A disc with an edge drops by half within a few per cent of its radius.
    for (size_t i = 1; i + 1 < profile.size(); ++i) {
        const double a = profile[i].brightest, b = profile[i + 1].brightest;
        if (b < 0.1) break;
        const double logSlope = std::log(a / b) / std::log(static_cast<double>(i + 1) / i);
        EXPECT_LT(logSlope, 3.0) << "the glow's edge at " << i * step << " units: " << a << " to " << b;
        if (logSlope >= 3.0) break;
    }
    EXPECT_GT(profile[static_cast<size_t>(1.0 / step)].brightest, 0.25) << "no glare round the core";
}

// ---- the earth's relief ----------------------------------------------------------------------------

// Counts of marked pixels in square windows of a wrapping n × n mask, from a summed-area table.
class WindowCounts {
public:
    WindowCounts(const std::vector<bool>& mask, int n) : n_(n), sums_(static_cast<size_t>(n + 1) * (n + 1), 0)
    {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                sums_[idx(x + 1, y + 1)] = mask[static_cast<size_t>(y) * n + x] + sums_[idx(x, y + 1)] + sums_[idx(x + 1, y)] - sums_[idx(x, y)];
    }
    // Marked pixels within `radius` of (x, y) (a square), wrapping at the edges.
    int around(int x, int y, int radius) const
    {
        int count = 0;
        for (const auto& [x0, x1] : spans(x - radius, x + radius + 1))
            for (const auto& [y0, y1] : spans(y - radius, y + radius + 1))
                count += sums_[idx(x1, y1)] - sums_[idx(x0, y1)] - sums_[idx(x1, y0)] + sums_[idx(x0, y0)];
        return count;
    }

private:
    size_t idx(int x, int y) const { return static_cast<size_t>(y) * (n_ + 1) + x; }
    std::vector<std::pair<int, int>> spans(int a, int b) const
    {
        if (a < 0) return {{a + n_, n_}, {0, b}};
        if (b > n_) return {{a, n_}, {0, b - n_}};
        return {{a, b}};
    }
    int n_;
    std::vector<int> sums_;
};

TEST_F(ForgeData, EarthReliefIsGentleFlatAtSeaAndFollowsTheLand)
{
    const Bitmap& earth = image(*scene, "earth.bmp");
    const Bitmap& bump = image(*scene, "earthBump.bmp");
    ASSERT_EQ(earth.width, bump.width);
    ASSERT_EQ(earth.height, bump.height);
    const int n = bump.width;
    ASSERT_EQ(n, bump.height);
    auto h = [&](int x, int y) { return static_cast<int>(red(bump, (x + n) % n, (y + n) % n)); };

    // Land and sea as earth.bmp paints them: the sea is clearly bluer than it is red.
    std::vector<bool> land(static_cast<size_t>(n) * n), sea(land.size());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const Bitmap::Colour c = earth.colourAt(x, y);
            land[static_cast<size_t>(y) * n + x] = c.blue < c.red + 20;
            sea[static_cast<size_t>(y) * n + x] = c.blue > c.red + 40;
        }
    const WindowCounts landNear(land, n), seaNear(sea, n);

    std::map<int, int> openSea;   // heights of the sea far from any coast
    long pixels = 0, steep = 0, sloped = 0, inland = 0, raisedInland = 0, raised = 0, raisedOffshore = 0;
    double inlandSum = 0.0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const size_t i = static_cast<size_t>(y) * n + x;
            // The normal map tilts by atan(d / 51) for a difference d between a pixel's neighbours.
            const int d = std::max(std::abs(h(x + 1, y) - h(x - 1, y)), std::abs(h(x, y + 1) - h(x, y - 1)));
            ++pixels;
            steep += d > 9;    // over 10 degrees: black even where the light is highest
            sloped += d >= 2;
            if (sea[i] && landNear.around(x, y, 16) == 0) ++openSea[h(x, y)];
        }
    int seaLevel = 0, seaCount = 0;
    for (const auto& [level, count] : openSea)
        if (count > seaCount) seaLevel = level, seaCount = count;
    long openSeaTotal = 0, openSeaFlat = 0;
    for (const auto& [level, count] : openSea) {
        openSeaTotal += count;
        if (std::abs(level - seaLevel) <= 1) openSeaFlat += count;
    }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const size_t i = static_cast<size_t>(y) * n + x;
            const bool isRaised = h(x, y) > seaLevel + 3;
            raised += isRaised;
            raisedOffshore += isRaised && landNear.around(x, y, 12) == 0;
            if (land[i] && seaNear.around(x, y, 12) == 0) {
                ++inland;
                raisedInland += isRaised;
                inlandSum += h(x, y) - seaLevel;
            }
        }
    ASSERT_GT(openSeaTotal, pixels / 10) << "hardly any open sea in earth.bmp";
    EXPECT_GE(openSeaFlat, openSeaTotal * 999 / 1000) << "the open sea of earthBump should be flat at " << seaLevel;
    EXPECT_LE(steep, pixels / 1000) << "slopes of more than 10 degrees turn black under the grazing light";
    EXPECT_GE(sloped, pixels * 3 / 100) << "earthBump has hardly any relief";
    ASSERT_GT(inland, pixels / 20) << "hardly any land in earth.bmp";
    EXPECT_GE(raisedInland, inland * 9 / 10) << "the land of earth.bmp should stand above the sea of earthBump";
    EXPECT_GE(inlandSum / inland, 8.0) << "the land's relief is too low to show";
    EXPECT_LE(raisedOffshore, raised / 200) << "relief far out at sea, where earth.bmp has no land";
}

// The earth as the blending shows it: a texel of earth.bmp covers the atmosphere's glow behind it
// by its red and adds its colour times the bump light f, so the picture shows
// red·min(1, f·colour) + (1 − red)·glow. Under the grazing light most of the earth in view gets
// f of 0.05 or less (dusk and night), so what shows there is mostly the glow let through: the rim's
// pale blue (0.5, 0.5, 1) at its strongest. Dimming it does not make it bluer, only greyer, so the
// glow is the sea's blue and the sea lets most of it through.
TEST_F(ForgeData, EarthShowsDeepBlueSeaAndLandThroughTheBlending)
{
    const Bitmap& earth = image(*scene, "earth.bmp");
    const int n = earth.width;
    const double glow[3] = {0.5, 0.5, 1.0};
    auto shown = [&](Bitmap::Colour c, double f, double out[3]) {
        const double rgb[3] = {c.red / 255.0, c.green / 255.0, c.blue / 255.0};
        for (int k = 0; k < 3; ++k) out[k] = rgb[0] * std::min(1.0, f * rgb[k]) + (1.0 - rgb[0]) * glow[k];
    };
    double sea[2][3] = {}, land[2][3] = {};
    long seaCount = 0, landCount = 0;
    for (int y = 0; y < n; y += 2)
        for (int x = 0; x < n; x += 2) {
            const Bitmap::Colour c = earth.colourAt(x, y);
            const bool isSea = c.blue > c.red + 40, isLand = c.blue < c.red + 20;
            if (!isSea && !isLand) continue;
            for (const int lit : {0, 1}) {
                double out[3];
                shown(c, lit ? 1.0 : 0.05, out);
                for (int k = 0; k < 3; ++k) (isSea ? sea : land)[lit][k] += out[k];
            }
            (isSea ? seaCount : landCount) += 1;
        }
    ASSERT_GT(seaCount, 0);
    ASSERT_GT(landCount, 0);
    for (int lit : {0, 1})
        for (int k = 0; k < 3; ++k) {
            sea[lit][k] /= seaCount;
            land[lit][k] /= landCount;
        }
    // At dusk the sea lets through most of the glow, and is bluer than the glow alone; the land
    // less than a quarter of it, a dark land mass beside the sea.
    EXPECT_GT(sea[0][2], 0.8 * glow[2]) << "the sea at dusk lets through this much of the glow's blue";
    EXPECT_GT(sea[0][2] - sea[0][0], 0.8 * (glow[2] - glow[0])) << "the sea at dusk is as blue as the glow";
    EXPECT_LT(land[0][2], 0.25 * glow[2]) << "the land at dusk lets through this much of the glow's blue";
    // Where the light reaches, the sea is blue with more green than red, the land green or brown.
    EXPECT_GT(sea[1][2], sea[1][1] + 0.1);
    EXPECT_GT(sea[1][1], sea[1][0] + 0.03);
    EXPECT_GT(land[1][1], land[1][2] + 0.1) << "lit land should be green or brown, not blue";
    EXPECT_GT(land[1][0], land[1][2] + 0.1) << "lit land should be green or brown, not blue";
}

TEST_F(ForgeData, OrbitalCloudsAreWhite)
{
    // White wherever they are dense, up to the faint warmth of the belt the flames sample.
    const Bitmap& clouds = image(*scene, "lcloud.bmp");
    long dense = 0, white = 0;
    for (int y = 0; y < clouds.height; y += 2)
        for (int x = 0; x < clouds.width; x += 2) {
            const Bitmap::Colour c = clouds.colourAt(x, y);
            if (c.red < 100) continue;
            ++dense;
            white += c.green >= 0.8 * c.red && c.blue >= 0.45 * c.red && c.green >= c.blue;
        }
    ASSERT_GT(dense, 0);
    EXPECT_GE(white, dense * 99 / 100);
}

// Mean red difference between columns a and b (or rows, when `rows`).
double lineDifference(const Bitmap& bm, int a, int b, bool rows)
{
    const int n = rows ? bm.width : bm.height;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const Bitmap::Colour p = rows ? bm.colourAt(i, a) : bm.colourAt(a, i);
        const Bitmap::Colour q = rows ? bm.colourAt(i, b) : bm.colourAt(b, i);
        sum += std::abs(p.red - q.red) + std::abs(p.green - q.green) + std::abs(p.blue - q.blue);
    }
    return sum / n;
}

TEST_F(ForgeData, RepeatingTexturesContinueAcrossTheirEdges)
{
    for (const char* name : {"earth.bmp", "earthBump.bmp", "lcloud.bmp", "cloud.bmp", "hull.bmp", "foil.bmp"}) {
        const Bitmap& b = image(*scene, name);
        for (const bool rows : {false, true}) {
            const int n = rows ? b.height : b.width;
            // The wrap from the last line to the first should look like any step between
            // neighbouring lines inside the picture, not like a jump between unrelated ones.
            double inside = 0.0;
            for (int i = 0; i + 1 < n; ++i) inside += lineDifference(b, i, i + 1, rows);
            inside /= n - 1;
            const double seam = lineDifference(b, n - 1, 0, rows);
            EXPECT_LT(seam, 2.5 * inside + 1.5) << name << (rows ? " top to bottom" : " left to right") << ": seam " << seam
                                                << ", neighbouring lines " << inside;
        }
    }
}

double brightness(Bitmap::Colour c)
{
    return std::sqrt(c.red * c.red + c.green * c.green + c.blue * c.blue) / 255.0;
}

TEST_F(ForgeData, LogoIsBrightOnBlack)
{
    const Bitmap& b = image(*logo, "logo1.bmp");
    int bright = 0, black = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const double v = brightness(b.colourAt(x, y));
            bright += v > 0.2;   // where the intro's sweep spawns sparks
            black += v < 0.05;
        }
    const double total = static_cast<double>(b.width) * b.height;
    EXPECT_GT(bright / total, 0.05) << "too little of the logo would spark";
    EXPECT_LT(bright / total, 0.5);
    EXPECT_GT(black / total, 0.4) << "the logo should stand on black";
    // The sweep crosses bright parts across the picture's width, not in one place only.
    int columnsWithSparks = 0;
    for (int x = 0; x < b.width; x += 16) {
        bool any = false;
        for (int y = 0; y < b.height && !any; ++y) any = brightness(b.colourAt(x, y)) > 0.2;
        columnsWithSparks += any;
    }
    EXPECT_GT(columnsWithSparks, b.width / 16 * 2 / 3);
}

TEST(ForgeBanner, DarkSkyWithBrightLetteringAndFire)
{
    ASSERT_EQ(140, kPreviewBannerWidth);
    ASSERT_EQ(70, kPreviewBannerHeight);
    auto pixel = [](int x, int y) { return &kPreviewBanner[(y * kPreviewBannerWidth + x) * 3]; };
    double topRow = 0.0;
    for (int x = 0; x < kPreviewBannerWidth; ++x) topRow += pixel(x, 0)[0] + pixel(x, 0)[1] + pixel(x, 0)[2];
    EXPECT_LT(topRow / (3 * kPreviewBannerWidth), 50.0) << "the sky should be dark";
    int white = 0, fire = 0;
    for (int y = 0; y < kPreviewBannerHeight; ++y)
        for (int x = 0; x < kPreviewBannerWidth; ++x) {
            const unsigned char* p = pixel(x, y);
            white += p[0] > 200 && p[1] > 200 && p[2] > 170;
            fire += p[0] > 150 && p[0] > p[2] + 100;
        }
    EXPECT_GT(white, 150) << "no lettering";
    EXPECT_GT(fire, 20) << "no fire streak";
}

// ---- determinism ---------------------------------------------------------------------------------

std::string makeTempFolder()
{
    char pattern[] = "/tmp/forge-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "";
}

std::map<std::string, std::string> readFolder(const std::string& folder)
{
    std::map<std::string, std::string> files;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return files;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::ifstream in(folder + "/" + name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[name] = bytes.str();
    }
    closedir(dir);
    return files;
}

std::map<std::string, std::string> forgeInto(const std::string& folder)
{
    const std::string command = std::string("'") + FORGE_EXE + "' '" + folder + "' --mesh-header '" + folder +
                                "/mesh.h' --mesh-source '" + folder + "/mesh.cpp' --banner-header '" + folder +
                                "/banner.h' --banner-source '" + folder + "/banner.cpp'";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return readFolder(folder);
}

TEST(ForgeRun, SameSourceGivesTheSameBytes)
{
    const std::string a = makeTempFolder(), b = makeTempFolder();
    ASSERT_FALSE(a.empty() || b.empty());
    const auto first = forgeInto(a), second = forgeInto(b);
    for (const char* name : {"Caldrise.dat", "logo.dat", "banner.h", "banner.cpp"})
        EXPECT_EQ(1u, first.count(name)) << name << " was not written";
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) {
        const auto other = second.find(name);
        ASSERT_NE(other, second.end()) << name;
        EXPECT_TRUE(bytes == other->second) << name << " differs between two runs";
    }
    std::system(("rm -rf '" + a + "' '" + b + "'").c_str());
}

}   // namespace

// The product archive's pictures. How each is used decides how it is made:
//   earth.bmp    repeats 2.5 times across the earth patch and is blended over the atmosphere's
//                glow with its red channel as alpha: the sea is nearly transparent, the land opaque;
//   earthBump    the same terrain's heights in red, turned into a normal map by the saver;
//   lcloud.bmp   cloud density in red (alpha), also a normal map, and the texture of the flames;
//   cloud.bmp    the sky clouds of the ground view, stretched five- and tenfold across;
//   hull, foil   the station's opaque surfaces;
//   font.bmp     64 glyph cells in one row, coverage in red, the bottom of the picture at v = 0;
//   lens*.bmp    flare and glow sprites, shape in red, black at their borders.
// Everything that repeats is made from noise whose lattice repeats with the picture.

#include "forge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kPi = 3.14159265f;

// Lattice coordinates of a pixel's centre, for noise that repeats `period` cells across.
inline float cell(int px, int size, int period) { return (px + 0.5f) / size * period; }

struct Rgb {
    float r, g, b;
};
inline Rgb mixRgb(Rgb a, Rgb b, float t) { return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)}; }

// ---- earth ---------------------------------------------------------------------------------------

constexpr int kEarthSize = 1024;
constexpr int kEarthPeriod = 3;       // continents: three lattice cells across one repeat
constexpr float kOceanShare = 0.70f;  // an ocean planet: seven tenths water

struct Terrain {
    std::vector<float> relief;      // warped noise, sea level at seaLevel
    std::vector<float> mountains;   // ridged chains, 0 … 1
    std::vector<float> moisture;    // −1 … 1
    std::vector<float> height;      // smooth land height, 0 at the coast and on the sea, about 0 … 1
    std::vector<float> rugged;      // the same before most of the smoothing, for the colours only
    float seaLevel = 0.0f;
};

// A separable Gaussian blur of an n × n field that wraps at its edges, as the textures do.
void blurWrapped(std::vector<float>& field, int n, float sigma)
{
    const int radius = static_cast<int>(std::ceil(3.0f * sigma));
    std::vector<float> kernel(2 * radius + 1);
    float sum = 0.0f;
    for (int k = -radius; k <= radius; ++k) sum += kernel[k + radius] = std::exp(-0.5f * k * k / (sigma * sigma));
    for (float& k : kernel) k /= sum;
    std::vector<float> line(n);
    for (int pass = 0; pass < 2; ++pass)
        for (int a = 0; a < n; ++a) {
            auto at = [&](int b) -> float& {
                const int w = (b % n + n) % n;
                return pass == 0 ? field[static_cast<size_t>(a) * n + w] : field[static_cast<size_t>(w) * n + a];
            };
            for (int b = 0; b < n; ++b) {
                float v = 0.0f;
                for (int k = -radius; k <= radius; ++k) v += kernel[k + radius] * at(b + k);
                line[b] = v;
            }
            for (int b = 0; b < n; ++b) at(b) = line[b];
        }
}

const Terrain& earthTerrain()
{
    static Terrain t;
    if (!t.relief.empty()) return t;
    const int n = kEarthSize, p = kEarthPeriod;
    t.relief.resize(static_cast<size_t>(n) * n);
    t.mountains.resize(t.relief.size());
    t.moisture.resize(t.relief.size());
    std::vector<float> hills(t.relief.size());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = cell(x, n, p), v = cell(y, n, p);
            // Warping by periodic offsets keeps the tiling and bends coasts into bays and capes.
            const float wx = tileFbm(u, v, p, 4, 0.5f, 11);
            const float wy = tileFbm(u, v, p, 4, 0.5f, 12);
            const size_t i = static_cast<size_t>(y) * n + x;
            // Only the broad octaves are warped: warping the fine ones stretches them into streaks.
            t.relief[i] = tileFbm(u + 0.7f * wx, v + 0.7f * wy, p, 5, 0.55f, 1) +
                          0.22f * tileFbm(16 * u, 16 * v, 16 * p, 4, 0.55f, 2);
            t.mountains[i] = tileRidged(2 * u + 0.15f * wx, 2 * v + 0.15f * wy, 2 * p, 5, 5);
            t.moisture[i] = tileFbm(2 * u, 2 * v, 2 * p, 5, 0.5f, 7);
            hills[i] = tileFbm(4 * u, 4 * v, 4 * p, 4, 0.55f, 3);
        }
    std::vector<float> sorted = t.relief;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(kOceanShare * sorted.size()), sorted.end());
    t.seaLevel = sorted[static_cast<size_t>(kOceanShare * sorted.size())];

    // The land's height: a slow rise inland from the coast, rolling hills and the mountain chains,
    // then blurred so that no slope is steeper than the bump lighting can show: its light grazes
    // the ground, and any slope of more than a few degrees turned away from it is black.
    t.height.resize(t.relief.size());
    for (size_t i = 0; i < t.height.size(); ++i) {
        const float above = t.relief[i] - t.seaLevel;
        if (above <= 0.0f) continue;
        const float m = t.mountains[i];
        t.height[i] = 0.2f * smoothstep(0.0f, 0.5f, above) + 0.2f * (0.5f + 0.5f * hills[i]) * smoothstep(0.0f, 0.15f, above) +
                      0.5f * m * m * smoothstep(0.05f, 0.35f, above);
    }
    t.rugged = t.height;
    blurWrapped(t.rugged, n, 1.0f);
    blurWrapped(t.height, n, 4.0f);
    return t;
}

float heightAt(const Terrain& t, int x, int y)
{
    const int n = kEarthSize;
    return t.height[static_cast<size_t>((y + n) % n) * n + (x + n) % n];
}

float ruggedAt(const Terrain& t, int x, int y)
{
    const int n = kEarthSize;
    return t.rugged[static_cast<size_t>((y + n) % n) * n + (x + n) % n];
}

Picture makeEarth()
{
    const Terrain& t = earthTerrain();
    const int n = kEarthSize;
    Picture pic(n, n);
    // Colours are chosen for their red as much as for their hue: red is the opacity over the
    // atmosphere's glow, and the bump light grazes the earth so low that over most of the earth in
    // view it adds next to nothing (none at all in the closing still). What shows there is the glow
    // let through: blue, at its bluest (twice as blue as red) at the horizon. Darkening it only
    // makes a grey slate of it, so the sea is nearly transparent and lets the glow through as the
    // ocean's blue, the shallows more than the deep; what light does reach it adds blue. The land
    // is nearly opaque, a dark land mass against the sea, in its own colours wherever the light
    // catches it.
    const Rgb deep{0.16f, 0.34f, 0.92f}, open{0.12f, 0.40f, 0.96f}, shelf{0.06f, 0.52f, 0.94f};
    const Rgb beach{0.90f, 0.84f, 0.64f}, grass{0.78f, 0.86f, 0.44f}, forest{0.72f, 0.82f, 0.40f};
    const Rgb desert{0.94f, 0.78f, 0.52f}, rock{0.82f, 0.76f, 0.68f}, snow{0.96f, 0.97f, 0.99f};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const size_t i = static_cast<size_t>(y) * n + x;
            const float above = t.relief[i] - t.seaLevel;
            const float grain = tileFbm(cell(x, n, 32), cell(y, n, 32), 32, 3, 0.5f, 9);
            Rgb c;
            if (above < 0.0f) {
                const float depth = -above;
                c = mixRgb(open, deep, smoothstep(0.05f, 0.4f, depth));
                c = mixRgb(c, shelf, 1.0f - smoothstep(0.0f, 0.06f, depth));
                c = mixRgb(c, {c.r * 1.06f, c.g * 1.04f, c.b}, 0.5f + 0.5f * grain);
            } else {
                const float m = t.mountains[i] * t.mountains[i] * smoothstep(0.05f, 0.35f, above);
                const float wet = t.moisture[i] + 0.3f * tileFbm(cell(x, n, 48), cell(y, n, 48), 48, 3, 0.5f, 8);
                c = mixRgb(grass, forest, smoothstep(0.0f, 0.4f, wet));
                c = mixRgb(c, desert, smoothstep(-0.05f, -0.4f, wet));
                c = mixRgb(c, rock, smoothstep(0.25f, 0.55f, m));
                c = mixRgb(c, snow, smoothstep(0.7f, 0.85f, m));
                c = mixRgb(c, beach, 1.0f - smoothstep(0.0f, 0.012f, above));
                // Some shading of the rugged relief, lit from the side the bump lighting lights
                // (slopes that face the top of the picture): far away, where mipmaps flatten the
                // normal map, it keeps the texture of the terrain.
                const float slope = ruggedAt(t, x, y + 1) - ruggedAt(t, x, y - 1);
                const float shade = 1.0f + 0.1f * grain + std::max(-0.2f, std::min(0.2f, 10.0f * slope));
                c = {clamp01(c.r * shade), clamp01(c.g * shade), clamp01(c.b * shade)};
            }
            pic.set(x, y, c.r, c.g, c.b);
        }
    return pic;
}

constexpr float kBumpSea = 0.1f;           // the flat sea's height in earthBump
constexpr float kBumpSteepLevels = 4.0f;   // 99% of the land's slopes below atan(4/51), 4.5°

Picture makeEarthBump()
{
    const Terrain& t = earthTerrain();
    const int n = kEarthSize;
    // Scale the land so its steeper slopes stay gentle: the normal map tilts by atan(Δ / 51) for a
    // difference Δ (in 8-bit levels) between a pixel's two neighbours.
    std::vector<float> steep;
    for (int y = 0; y < n; y += 2)
        for (int x = 0; x < n; x += 2) {
            const float gx = heightAt(t, x + 1, y) - heightAt(t, x - 1, y), gy = heightAt(t, x, y + 1) - heightAt(t, x, y - 1);
            if (heightAt(t, x, y) > 0.0f) steep.push_back(std::sqrt(gx * gx + gy * gy));
        }
    const size_t k = steep.size() * 99 / 100;
    std::nth_element(steep.begin(), steep.begin() + static_cast<long>(k), steep.end());
    float maxH = 0.0f;
    for (float h : t.height) maxH = std::max(maxH, h);
    const float scale = std::min((1.0f - kBumpSea) / maxH, (kBumpSteepLevels / 255.0f) / steep[k]);
    Picture pic(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) pic.setGrey(x, y, kBumpSea + scale * heightAt(t, x, y));
    return pic;
}

// ---- clouds --------------------------------------------------------------------------------------

// The flames of the fire sample this picture too, with t = 0.1·v: only the rows within a tenth of
// the picture's height of its wrap edge (the top and bottom rows, which meet where it repeats),
// but every column, as their texture flows along them. Plain clouds leave stretches of that band
// empty, and a flame that samples one vanishes; so the band carries a belt of cloud drawn out
// along the rows, dense in every column, and no denser than overlapping flames can bear before
// they blow out to white.
constexpr float kFlameBand = 0.1f;   // of the picture's height, at each side of the wrap edge

// How much of the flame streaks a row carries: 1 across the band, fading out beyond it.
float flameBandWeight(int y, int n)
{
    const float fromEdge = std::min(y + 0.5f, n - y - 0.5f) / n;
    return 1.0f - smoothstep(kFlameBand + 0.015f, kFlameBand + 0.08f, fromEdge);
}

Picture makeOrbitalClouds()
{
    const int n = 1024, p = 4;
    Picture pic(n, n);
    for (int y = 0; y < n; ++y) {
        const float band = flameBandWeight(y, n);
        for (int x = 0; x < n; ++x) {
            const float u = cell(x, n, p), v = cell(y, n, p);
            const float wx = tileFbm(u, v, p, 5, 0.5f, 21);
            const float wy = tileFbm(u, v, p, 5, 0.5f, 22);
            const float body = tileFbm(u + 1.1f * wx, v + 1.1f * wy, p, 7, 0.5f, 23);
            const float cover = smoothstep(-0.12f, 0.45f, body);
            // Billows: rounded lumps whose sides face every way, so the grazing bump light lights
            // one side of each and the clouds read as heaps rather than flat sheets.
            float billow = 0.0f, amplitude = 0.5f;
            for (int o = 0; o < 3; ++o) {
                const int q = 16 << o;
                billow += amplitude * (1.0f - std::fabs(1.4f * tileNoise(cell(x, n, q) + 0.5f * wx, cell(y, n, q) + 0.5f * wy, q, 24 + o)));
                amplitude *= 0.5f;
            }
            float d = cover * (0.45f + 0.75f * billow);
            if (band > 0.0f) {
                // A belt of broken cloud drawn out along the rows, four times as long as it is
                // thick (cells of 171 by 43 pixels), bent by the clouds' own warp. Every column
                // crosses some five of its cells in the band, which evens out its density, and
                // a floor keeps the thinnest parts from going empty. Its contrast stays low: the
                // belt lies on the earth's cloud layers too, where the bump light turns every step
                // across its rows into a bright or dark streak.
                const float belt = tileFbm(cell(x, n, 6) + 0.8f * wx, cell(y, n, 24) + 1.6f * wy, 6, 24, 3, 0.5f, 31);
                const float flame = 0.19f + 0.22f * smoothstep(-0.45f, 0.5f, belt);
                d = mix(d, flame, band);
            }
            // The belt is lit a little warm, as cloud is by a low sun, and so the flames it
            // makes keep more green than blue and read as fire against a blue sky.
            pic.set(x, y, d, d * (1.0f - 0.16f * band), d * (1.0f - 0.5f * band));
        }
    }
    return pic;
}

// The ground view stretches this picture across its cloud dome five and ten times as much as down
// it (and a view takes in only a few dozen of its columns), so its clouds are drawn narrow and tall:
// on the dome they come out as heaps about as wide as high.
Picture makeSkyClouds()
{
    const int n = 512, px = 64, py = 16;   // lattice cells across and down: 8 by 32 pixels
    Picture pic(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = cell(x, n, px), v = cell(y, n, py);
            const float body = tileFbm(u, v, px, py, 5, 0.5f, 41);
            // Red is the opacity and the two drifting layers multiply, so each layer covers more
            // than half the sky. The colour is blended in by its own red: where green and blue
            // fell below the sky's, thin cloud would darken the sky in a rim round every cloud,
            // and where they stood far above red it would turn cyan; so they start at about the
            // sky's own and rise to white with the density.
            const float d = smoothstep(-0.25f, 0.35f, body);
            pic.set(x, y, d, 0.45f + 0.55f * std::pow(d, 0.8f), 0.62f + 0.38f * std::pow(d, 0.6f));
        }
    return pic;
}

// ---- station surfaces ----------------------------------------------------------------------------

Picture makeHull()
{
    const int n = 512, plate = 128;
    Picture pic(n, n);
    Random random(0x48554C4C);
    // Each 128-pixel square is one plate or two half plates; tones vary by plate.
    float tone[4][4][2];
    bool split[4][4];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            split[j][i] = random.uniform() < 0.5f;
            tone[j][i][0] = random.range(0.74f, 0.92f);
            tone[j][i][1] = random.range(0.74f, 0.92f);
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int i = x / plate, j = y / plate;
            int lx = x % plate, ly = y % plate, w = plate, h = plate, half = 0;
            if (split[j][i]) {
                half = ly >= plate / 2;
                ly %= plate / 2;
                h = plate / 2;
            }
            const float edge = static_cast<float>(std::min(std::min(lx, w - 1 - lx), std::min(ly, h - 1 - ly)));
            float v = tone[j][i][half];
            v += 0.05f * tileFbm(cell(x, n, 32), cell(y, n, 32), 32, 3, 0.5f, 51);
            v -= 0.08f * clamp01(tileFbm(cell(x, n, 4), cell(y, n, 4), 4, 5, 0.6f, 52));   // grime
            // Bevel: lit from the top left.
            if (edge < 4.0f) v += (lx < 4 || ly < 4) ? 0.08f : -0.10f;
            if (edge < 1.5f) v = 0.35f;   // the seam
            // Rivets along the edges, 6 pixels in, every 16 pixels.
            const bool onRivetRow = std::abs(edge - 8.0f) < 3.0f;
            if (onRivetRow) {
                const int along = (lx < 10 || lx > w - 11) ? ly : lx;
                const float dx = static_cast<float>(along % 16) - 8.0f;
                const float dy = edge - 8.0f;
                const float r = std::sqrt(dx * dx + dy * dy);
                if (r < 2.2f) v = 0.55f + 0.35f * clamp01(0.6f - 0.25f * (dx + dy));
            }
            // A hatch outline on some plates.
            if (!split[j][i] && (i + j) % 3 == 0) {
                const int hx = std::abs(lx - plate / 2), hy = std::abs(ly - plate / 2);
                const int ring = std::max(hx, hy);
                if (ring == 30 || ring == 31) v *= 0.55f;
                if (ring == 32) v += 0.06f;
            }
            pic.set(x, y, v, v * 0.99f, v * 0.96f);
        }
    return pic;
}

// The foil texture lies over every surface of the station, not only the panels: the station is
// drawn with both textures on at once, multiplied, and with unit 1's coordinates drifting through
// the last cloud layer's matrix. So it is a light, even sheet of crinkled insulation blanket with
// quilting seams, which dims nothing much and gives the panels' blue material a grid of cells.
Picture makeFoil()
{
    const int n = 512, quilt = 64;
    Picture pic(n, n);
    Random random(0x464F494C);
    float tone[8][8];
    for (auto& row : tone)
        for (float& t : row) t = random.range(0.94f, 1.0f);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int lx = x % quilt, ly = y % quilt;
            const float crinkle = tileRidged(cell(x, n, 24), cell(y, n, 24), 24, 4, 61);
            float lum = tone[y / quilt][x / quilt] * (0.80f + 0.20f * crinkle);
            // Quilting: a soft dark seam round each square, and a stitch in the middle of it.
            const int edge = std::min(std::min(lx, quilt - 1 - lx), std::min(ly, quilt - 1 - ly));
            lum *= 0.62f + 0.38f * smoothstep(0.0f, 2.5f, static_cast<float>(edge));
            const float sx = static_cast<float>(lx) - quilt / 2 + 0.5f, sy = static_cast<float>(ly) - quilt / 2 + 0.5f;
            lum *= 1.0f - 0.25f * std::exp(-(sx * sx + sy * sy) / 3.0f);
            pic.set(x, y, lum, 0.97f * lum, 0.90f * lum);
        }
    return pic;
}

// ---- caption font --------------------------------------------------------------------------------

constexpr int kFontCellWidth = 32;   // pixels; the glyph quad is 0.04 wide by 0.08 high
constexpr int kFontHeight = 64;
constexpr int kFontPadding = 3;      // empty pixels round each glyph so mipmaps keep cells apart

Picture makeFont(const ForgeFonts& fonts)
{
    Picture pic(kFontCells * kFontCellWidth, kFontHeight);
    const std::string chars = "1234567890abcdefghijklmnopqrstuvwxyz:,.-";
    const std::string font = fonts.file("DejaVuSansMono-Bold.ttf");
    const int size = 44;   // pixels per em: the mono advance (0.6 em) fills the padded cell
    std::vector<Lettering> glyphs;
    int ascent = 0, descent = 0;
    for (char ch : chars) {
        glyphs.push_back(renderLettering(font, size, std::string(1, ch)));
        const Lettering& g = glyphs.back();
        ascent = std::max(ascent, g.baseline);
        descent = std::max(descent, g.height - g.baseline);
    }
    // One baseline for every glyph, the tallest and deepest centred in the cell.
    const int baseline = (kFontHeight - ascent - descent) / 2 + ascent;
    for (size_t k = 0; k < chars.size(); ++k) {
        const Lettering& g = glyphs[k];
        const int c = captionCell(chars[k]);
        const int left = c * kFontCellWidth + (kFontCellWidth - g.width) / 2;
        const int top = baseline - g.baseline;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const int px = left + x, py = top + y;
                const int inCell = px - c * kFontCellWidth;
                if (inCell < kFontPadding || inCell >= kFontCellWidth - kFontPadding || py < kFontPadding ||
                    py >= kFontHeight - kFontPadding)
                    continue;   // never ink the padding, whatever the font does
                pic.setGrey(px, py, g.at(x, y));
            }
    }
    return pic;
}

// ---- flare sprites -------------------------------------------------------------------------------
//
// A sprite's red channel is its alpha and its colour is multiplied by the element's colour, so
// under the additive blend a grey sprite adds its value squared. The shapes below are written as
// the light they should add and stored as its square root. The glow elements pile up on the sun
// (two passes each), so only a small core may reach white: everything around it has to fall off
// smoothly, or the clamped sum shows a hard disc.

constexpr int kSpriteSize = 512;

// Falls smoothly from 1 at the centre to 0 at 0.93 half-sizes with no step in its slope anywhere:
// a glow multiplied by it never shows a ring where it ends.
float glowFalloff(float d)
{
    const float q = d / 0.93f;
    return q < 1.0f ? (1.0f - q * q) * (1.0f - q * q) : 0.0f;
}

// Calls light(dx, dy, d) with the pixel's offset from the centre in half-sizes (−1 … 1) and its
// distance; stores the square root of the light, faded to nothing before the border so the
// sprite's quad never shows an edge.
// `tint(d)` gives the green and blue of the sprite's colour relative to its red, which the
// element's colour multiplies; grey sprites leave both at 1.
struct Tint {
    float green, blue;
};
template <typename Light, typename TintAt>
Picture makeSprite(Light light, TintAt tint)
{
    const int n = kSpriteSize;
    Picture pic(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = (x + 0.5f) / (n / 2) - 1.0f, dy = (y + 0.5f) / (n / 2) - 1.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float window = 1.0f - smoothstep(0.86f, 0.97f, d);
            const float v = std::sqrt(clamp01(light(dx, dy, d) * window));
            const Tint t = tint(d);
            pic.set(x, y, v, v * t.green, v * t.blue);
        }
    return pic;
}

template <typename Light>
Picture makeSprite(Light light)
{
    return makeSprite(light, [](float) { return Tint{1.0f, 1.0f}; });
}

// A line of light through the centre at `angle`: `width` across (half-sizes), fading along its length.
float spike(float dx, float dy, float d, float angle, float width, float length)
{
    const float across = std::fabs(dx * std::sin(angle) - dy * std::cos(angle));
    return std::exp(-(across * across) / (width * width)) * std::exp(-d / length);
}

// lens0 plays two parts. On the sun it is the wide blue halo (half-size 18), a warm glow (5) and
// two ring ghosts, where a hot point in a faint glow is right and a bright middle would tint the
// sun blue. In the fire it is every glow puff (half-sizes 0.1 to 3, coloured (1, 0.6, 0.3)), which
// needs light across most of its quad or the puffs shrink to specks. Colour parts the two: the
// wide shoulder is red with some green and hardly any blue, so under the halo's blue (0.12, 0.57,
// 0.96) little of it shows, while under the fire's orange it is a large hot glow, red at the rim
// and orange to yellow where puffs overlap.
float glowCore(float d) { return (0.75f * std::exp(-(d * d) / (0.035f * 0.035f)) + 0.3f * std::exp(-d / 0.2f)) * glowFalloff(d); }
float glowShoulder(float d) { return 0.9f * std::exp(-(d * d) / (0.6f * 0.6f)) * glowFalloff(d); }
constexpr Tint kShoulderTint{0.22f, 0.03f};

Picture makeGlow()
{
    return makeSprite([](float, float, float d) { return glowCore(d) + glowShoulder(d); },
                      [](float d) {
                          const float core = glowCore(d), shoulder = glowShoulder(d), sum = core + shoulder;
                          if (!(sum > 0.0f)) return Tint{1.0f, 1.0f};
                          return Tint{(core + kShoulderTint.green * shoulder) / sum, (core + kShoulderTint.blue * shoulder) / sum};
                      });
}

// lens1: a thin faint ring (a halo of the lens round the sun's core).
Picture makeRing()
{
    return makeSprite([](float, float, float d) {
        const float ring = std::exp(-std::pow((d - 0.72f) / 0.09f, 2.0f));
        const float halo = 0.1f * std::exp(-std::pow((d - 0.66f) / 0.12f, 2.0f));
        return 0.32f * ring + halo;
    });
}

// lens4: the aperture's ghost, a hexagon of faint light, a little brighter towards its soft rim.
Picture makeHexGhost()
{
    return makeSprite([](float dx, float dy, float) {
        // Distance to a regular hexagon's edges: the largest projection on its three edge normals.
        float hd = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float a = kPi / 6.0f + k * kPi / 3.0f;
            hd = std::max(hd, std::fabs(dx * std::cos(a) + dy * std::sin(a)));
        }
        const float inside = 1.0f - smoothstep(0.62f, 0.72f, hd);
        return inside * (0.035f + 0.165f * std::pow(smoothstep(0.1f, 0.66f, hd), 2.0f));
    });
}

// lens5: a small starburst ghost: a soft core with thin rays.
Picture makeStarburst()
{
    struct Ray {
        float angle, length, width, strength;
    };
    std::vector<Ray> rays;
    Random random(0x53544152);
    for (int k = 0; k < 24; ++k) {
        const bool major = k < 6;
        const float base = major ? k * kPi / 3.0f : random.range(0.0f, 2.0f * kPi);
        rays.push_back({base + random.range(-0.05f, 0.05f), major ? random.range(0.16f, 0.22f) : random.range(0.06f, 0.14f),
                        major ? 0.012f : random.range(0.006f, 0.010f), major ? 0.45f : random.range(0.10f, 0.25f)});
    }
    return makeSprite([rays](float dx, float dy, float d) {
        float v = 0.0f;
        for (const Ray& r : rays) v += r.strength * spike(dx, dy, d, r.angle, r.width, r.length);
        return (v + 0.8f * std::exp(-(d * d) / (0.05f * 0.05f)) + 0.12f * std::exp(-d / 0.15f)) * glowFalloff(d);
    });
}

// lens6: the sun. A core that the two passes drive past white over a few pixels only, then light
// falling off as a power of the distance (the glare of a lens never ends in an edge), with faint
// diffraction spikes: three lines through the centre and some finer rays.
Picture makeSun()
{
    struct Ray {
        float angle, length, width, strength;
    };
    std::vector<Ray> rays;
    Random random(0x53554E21);
    const float tilt = 0.3f;
    for (int k = 0; k < 18; ++k) {
        const bool major = k < 6;
        const float base = major ? tilt + k * kPi / 3.0f : random.range(0.0f, 2.0f * kPi);
        rays.push_back({base, major ? 0.22f : random.range(0.08f, 0.18f), major ? 0.007f : 0.005f,
                        major ? 0.22f : random.range(0.04f, 0.10f)});
    }
    // White in the core; the glare round it a little warmer than the element's yellow, which
    // the wide blue halo on the sun would otherwise turn greenish.
    return makeSprite(
        [rays](float dx, float dy, float d) {
            float v = 1.05f / (1.0f + std::pow(d / 0.1f, 1.25f));
            for (const Ray& r : rays) v += r.strength * spike(dx, dy, d, r.angle, r.width, r.length);
            return v * glowFalloff(d);
        },
        [](float d) {
            const float core = std::exp(-(d * d) / (0.06f * 0.06f));
            return Tint{mix(0.86f, 1.0f, core), mix(0.8f, 1.0f, core)};
        });
}

}   // namespace

std::vector<ForgedImage> forgeSceneImages(const ForgeFonts& fonts)
{
    std::vector<ForgedImage> images;
    images.push_back({"lcloud.bmp", makeOrbitalClouds()});
    images.push_back({"earth.bmp", makeEarth()});
    images.push_back({"earthBump.bmp", makeEarthBump()});
    images.push_back({"hull.bmp", makeHull()});
    images.push_back({"foil.bmp", makeFoil()});
    images.push_back({"cloud.bmp", makeSkyClouds()});
    images.push_back({"font.bmp", makeFont(fonts)});
    images.push_back({"lens0.bmp", makeGlow()});
    images.push_back({"lens1.bmp", makeRing()});
    images.push_back({"lens4.bmp", makeHexGhost()});
    images.push_back({"lens5.bmp", makeStarburst()});
    images.push_back({"lens6.bmp", makeSun()});
    return images;
}

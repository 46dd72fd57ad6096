/*
 * Shrinks RGB pictures by area averaging in linear light, and tiles thumbnails with numeric
 * captions into a grid. boxShrink gets per-axis tap lists from footprints. It sums every source
 * row horizontally into a double buffer, then sums those rows vertically, decoding sRGB through a
 * table and encoding once at the end. contactSheet sizes the sheet from the first thumbnail and
 * fills it with the ground grey. It copies each thumbnail into its cell and draws its caption
 * below with the 3 × 5 dot font.
 */
#include "sheet.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kGap = 8;                // pixels between and around the thumbnails
constexpr int kGlyphScale = 2;         // pixels per font dot
constexpr int kCaptionHeight = 5 * kGlyphScale + 6;   // pixels: the text and a margin above it
constexpr uint8_t kGround = 48;        // grey level of the gaps
constexpr uint8_t kInk = 220;          // grey level of the captions

// One source pixel's part of one output pixel.
struct Tap {
    int source;
    double weight;
};

// The taps of every output pixel along one axis: output i covers [i·from/to, (i+1)·from/to) in
// source pixels. Counted in units of 1/to source pixel, so the overlaps are exact integers.
std::vector<std::vector<Tap>> footprints(int from, int to)
{
    // Example, from 5 to 2: output 0 spans [0, 5) in half pixels and gets sources 0, 1, 2 with
    // 2/5, 2/5, 1/5; output 1 spans [5, 10) and gets 2, 3, 4 with 1/5, 2/5, 2/5. The overlaps add
    // up to `from`, so each output's weights sum to 1.
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        const int64_t begin = static_cast<int64_t>(i) * from, end = begin + from;
        // Starts at the source pixel holding `begin` and stops at the first one starting at or
        // after `end`.
        for (int64_t s = begin / to; s * to < end; ++s) {
            const int64_t overlap = std::min(end, (s + 1) * to) - std::max(begin, s * to);
            if (overlap > 0)
                taps[static_cast<size_t>(i)].push_back({static_cast<int>(s), static_cast<double>(overlap) / from});
        }
    }
    return taps;
}

double toLinear(double level)
{
    const double c = level / 255.0;
    // The sRGB decoding curve, from an 8-bit level to linear light in 0..1.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

uint8_t fromLinear(double linear)
{
    const double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    // Rounds to the nearest level and clamps into 0..255, so sums that drift just past 1.0 cannot
    // wrap.
    return static_cast<uint8_t>(std::clamp(std::lround(c * 255.0), 0L, 255L));
}

// 3 × 5 dots, rows top first, the leftmost dot the highest bit.
struct Glyph {
    char c;
    uint8_t rows[5];
};
const Glyph kFont[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {'-', {0, 0, 7, 0, 0}},
};

void drawText(Picture& p, int x, int y, const std::string& text)
{
    for (char c : text) {
        const Glyph* g = nullptr;
        for (const Glyph& candidate : kFont)
            if (candidate.c == c) g = &candidate;
        if (g) {
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col) {
                    // `4 >> col` picks bit 4 for the leftmost column and bit 1 for the rightmost.
                    if (!(g->rows[row] & (4 >> col))) continue;
                    for (int dy = 0; dy < kGlyphScale; ++dy)
                        for (int dx = 0; dx < kGlyphScale; ++dx) {
                            const int px = x + col * kGlyphScale + dx, py = y + row * kGlyphScale + dy;
                            // Dots off the picture are dropped, so captions near an edge are
                            // clipped rather than written out of bounds.
                            if (px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
                            uint8_t* dot = &p.rgb[(static_cast<size_t>(py) * p.width + px) * 3];
                            dot[0] = dot[1] = dot[2] = kInk;
                        }
                }
        }
        // Advances three dots of glyph plus one of space, 8 pixels at scale 2, even for characters
        // the font lacks, which leave a blank.
        x += 4 * kGlyphScale;
    }
}

}  // namespace

Picture boxShrink(const Picture& source, int width, int height)
{
    // All 256 levels are decoded once, so the inner loops only look them up.
    double linear[256];
    for (int i = 0; i < 256; ++i) linear[i] = toLinear(i);

    // The horizontal pass runs over every source row, then the vertical pass reads only that
    // narrowed buffer, which is cheaper than applying both axes to each output pixel.
    const std::vector<std::vector<Tap>> across = footprints(source.width, width);
    const std::vector<std::vector<Tap>> down = footprints(source.height, height);
    // Across first: the source's rows at the output's width, in linear light.
    std::vector<double> rows(static_cast<size_t>(source.height) * width * 3, 0.0);
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* in = &source.rgb[static_cast<size_t>(y) * source.width * 3];
        double* out = &rows[static_cast<size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x)
            for (const Tap& t : across[static_cast<size_t>(x)])
                for (int c = 0; c < 3; ++c) out[3 * x + c] += t.weight * linear[in[3 * t.source + c]];
    }
    Picture shrunk;
    shrunk.width = width;
    shrunk.height = height;
    shrunk.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (const Tap& t : down[static_cast<size_t>(y)])
                    sum += t.weight * rows[(static_cast<size_t>(t.source) * width + x) * 3 + c];
                // Encoded back to sRGB only after the full weighted sum, so averaging happens in
                // linear light.
                shrunk.rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = fromLinear(sum);
            }
    return shrunk;
}

Picture contactSheet(const std::vector<Picture>& thumbnails, const std::vector<std::string>& captions, int columns)
{
    Picture sheet;
    // No thumbnails gives a 0 × 0 picture with no pixels.
    if (thumbnails.empty()) return sheet;
    const int count = static_cast<int>(thumbnails.size());
    // Zero or negative columns become one column, and more columns than thumbnails become a single
    // row.
    columns = std::clamp(columns, 1, count);
    // Rounds up: 7 thumbnails in 3 columns make 3 rows.
    const int rows = (count + columns - 1) / columns;
    // Every cell takes the first thumbnail's size; larger ones are cut to it by the copy limits
    // below.
    const int cellWidth = thumbnails[0].width, cellHeight = thumbnails[0].height + kCaptionHeight;
    // A gap on both sides of every cell: 3 columns of 64 pixels give 3·64 + 4·8 = 224.
    sheet.width = columns * cellWidth + (columns + 1) * kGap;
    sheet.height = rows * cellHeight + (rows + 1) * kGap;
    sheet.rgb.assign(static_cast<size_t>(sheet.width) * sheet.height * 3, kGround);
    for (int i = 0; i < count; ++i) {
        const Picture& t = thumbnails[static_cast<size_t>(i)];
        const int left = kGap + (i % columns) * (cellWidth + kGap);
        const int top = kGap + (i / columns) * (cellHeight + kGap);
        for (int y = 0; y < t.height && y < cellHeight; ++y) {
            const uint8_t* in = &t.rgb[static_cast<size_t>(y) * t.width * 3];
            std::copy(in, in + std::min(t.width, cellWidth) * 3,
                      &sheet.rgb[(static_cast<size_t>(top + y) * sheet.width + left) * 3]);
        }
        // Captions may be fewer than thumbnails; the rest stay uncaptioned.
        if (static_cast<size_t>(i) < captions.size())
            drawText(sheet, left, top + t.height + kCaptionHeight - 5 * kGlyphScale - 1, captions[static_cast<size_t>(i)]);
    }
    return sheet;
}

// The program's icon for Windows: the sun rising over the earth's limb, seen through a round
// window, at the sizes the shell asks for. Drawn here like every other picture of ours.

#include "forge.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265f;

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// The icon at one point, (u, v) in 0 … 1 across and down.
Rgba iconAt(float u, float v)
{
    const float cx = u - 0.5f, cy = v - 0.5f;
    if (std::sqrt(cx * cx + cy * cy) > 0.48f) return {};
    // Space, a little lighter towards the sun.
    const float sx = u - 0.5f, sy = v - 0.56f;
    const float sunD = std::sqrt(sx * sx + sy * sy);
    Rgba p{0.02f, 0.03f, 0.09f, 1.0f};
    // The earth: a large disc whose limb crosses the window a little below its middle.
    const float ex = u - 0.5f, ey = v - 1.62f;
    const float limb = std::sqrt(ex * ex + ey * ey) - 1.05f;   // < 0 on the earth
    if (limb < 0.0f) {
        const float depth = clamp01(-limb / 0.35f);
        p.r = mix(0.16f, 0.03f, depth);
        p.g = mix(0.42f, 0.12f, depth);
        p.b = mix(0.80f, 0.34f, depth);
    }
    // The atmosphere's glow along the limb, brightest under the sun.
    const float air = std::exp(-(limb * limb) / (0.018f * 0.018f)) * (0.45f + 0.55f * std::exp(-sunD / 0.25f));
    p.r += 0.35f * air;
    p.g += 0.65f * air;
    p.b += 0.95f * air;
    // The sun: a white core in warm glare, with six thin rays.
    float sun = 1.0f / (1.0f + std::pow(sunD / 0.045f, 2.2f));
    const float angle = std::atan2(sy, sx);
    for (int k = 0; k < 6; ++k) {
        const float a = 0.3f + k * kPi / 3.0f;
        const float across = std::fabs(std::sin(angle - a)) * sunD;
        if (std::cos(angle - a) > 0.0f) sun += 0.5f * std::exp(-(across * across) / (0.012f * 0.012f)) * std::exp(-sunD / 0.16f);
    }
    p.r += 1.00f * sun;
    p.g += 0.92f * sun;
    p.b += 0.75f * sun;
    p.r = clamp01(p.r);
    p.g = clamp01(p.g);
    p.b = clamp01(p.b);
    return p;
}

// One image of the icon: a 32-bit DIB, bottom row first, with its 1-bit mask (unused under the
// alpha channel, but part of the format).
std::vector<uint8_t> iconImage(int size)
{
    constexpr int kSamples = 4;   // a side: 16 samples a pixel smooth the window's rim
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgba sum;
            for (int j = 0; j < kSamples; ++j)
                for (int i = 0; i < kSamples; ++i) {
                    const Rgba s = iconAt((x + (i + 0.5f) / kSamples) / size, (y + (j + 0.5f) / kSamples) / size);
                    sum.r += s.r * s.a;
                    sum.g += s.g * s.a;
                    sum.b += s.b * s.a;
                    sum.a += s.a;
                }
            const float n = kSamples * kSamples;
            const float a = sum.a / n;
            const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); };
            uint8_t* out = &pixels[(static_cast<size_t>(size - 1 - y) * size + x) * 4];
            // Not premultiplied: the colour of the covered part.
            out[0] = a > 0 ? byte(sum.b / sum.a) : 0;
            out[1] = a > 0 ? byte(sum.g / sum.a) : 0;
            out[2] = a > 0 ? byte(sum.r / sum.a) : 0;
            out[3] = byte(a);
        }
    const int maskStride = ((size + 31) / 32) * 4;
    std::vector<uint8_t> image(40);
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);                       // BITMAPINFOHEADER
    put32(4, static_cast<uint32_t>(size));
    put32(8, static_cast<uint32_t>(2 * size));   // the colours and the mask
    image[12] = 1;                      // planes
    image[14] = 32;                     // bits a pixel
    put32(20, static_cast<uint32_t>(pixels.size() + static_cast<size_t>(maskStride) * size));
    image.insert(image.end(), pixels.begin(), pixels.end());
    image.resize(image.size() + static_cast<size_t>(maskStride) * size, 0);
    return image;
}

}   // namespace

bool forgeIcon(const std::string& path)
{
    const int sizes[] = {16, 24, 32, 48, 64};
    std::vector<std::vector<uint8_t>> images;
    for (int s : sizes) images.push_back(iconImage(s));
    std::vector<uint8_t> file;
    const auto put16 = [&](uint32_t v) {
        file.push_back(static_cast<uint8_t>(v));
        file.push_back(static_cast<uint8_t>(v >> 8));
    };
    const auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const size_t count = images.size();
    put16(0);   // ICONDIR: reserved, type 1 (icon), count
    put16(1);
    put16(static_cast<uint32_t>(count));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * count);
    for (size_t i = 0; i < count; ++i) {
        file.push_back(static_cast<uint8_t>(sizes[i]));   // width, height (0 would mean 256)
        file.push_back(static_cast<uint8_t>(sizes[i]));
        file.push_back(0);   // no palette
        file.push_back(0);
        put16(1);    // planes
        put16(32);   // bits a pixel
        put32(static_cast<uint32_t>(images[i].size()));
        put32(offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());

    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "caldrise-forge: cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

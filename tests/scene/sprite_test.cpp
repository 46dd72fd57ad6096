// The sprite crop's margins, against a model of the GL's sampling: mipmap levels of 2 × 2 blocks,
// the linear filter's two texels per axis, the repeat wrap. Whatever a cropped-away fragment
// samples at any level the crop was made for must be black.
#include "scene/sprite.h"

#include "assets/bitmap.h"
#include "assets/texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Whether the linear filter at coordinate s reads a lit texel of level n.
bool readsLit(const std::vector<bool>& base, int n, double s)
{
    const int size = static_cast<int>(base.size()), block = 1 << n, levelSize = size / block;
    const auto lit = [&](int i) {
        i = ((i % levelSize) + levelSize) % levelSize;   // repeat
        for (int k = 0; k < block; ++k)
            if (base[i * block + k]) return true;
        return false;
    };
    const int i = static_cast<int>(std::floor(s * levelSize - 0.5));
    return lit(i) || lit(i + 1);
}

TEST(SpriteCrop, NothingCroppedAwayReadsALitTexelAtAnyLevelUpToTheCropsOwn)
{
    const struct {
        uint32_t size, first, last;
        bool cropped;   // whether the crop at level 0 leaves anything out
    } cases[] = {
        {64, 20, 40, true},  {64, 2, 61, true},   {64, 1, 40, false}, {64, 20, 62, false},
        {512, 18, 493, true}, {512, 100, 101, true}, {128, 42, 73, true}, {8, 3, 4, true},
    };
    for (const auto& c : cases) {
        std::vector<bool> base(c.size, false);
        for (uint32_t i = c.first; i <= c.last; ++i) base[i] = true;
        LitTexels lit;
        lit.lit = true;
        lit.width = lit.height = c.size;
        lit.x0 = lit.y0 = c.first;
        lit.x1 = lit.y1 = c.last;
        for (int level = 0; level <= 4 && (1u << level) <= c.size; ++level) {
            const SpriteCrop crop = spriteCrop(lit, level);
            EXPECT_FLOAT_EQ(crop.s0, crop.t0);
            EXPECT_FLOAT_EQ(crop.s1, crop.t1);
            if (level == 0) {
                EXPECT_EQ(crop.s0 > 0.0f || crop.s1 < 1.0f, c.cropped) << c.size << " " << c.first;
            }
            const int steps = 64 * static_cast<int>(c.size);
            for (int k = 0; k <= steps; ++k) {
                const double s = static_cast<double>(k) / steps;
                if (s >= crop.s0 && s <= crop.s1) continue;
                for (int n = 0; n <= level; ++n)
                    ASSERT_FALSE(readsLit(base, n, s)) << "size " << c.size << ", lit " << c.first << "-" << c.last
                                                       << ", crop for level " << level << ", s " << s << " at level " << n;
            }
        }
    }
}

TEST(SpriteCrop, LitTexelsAreThoseNotBlackInEveryChannel)
{
    const auto texture = [](int width, int height, int x, int y, int channel) {
        Bitmap picture(width, height);
        for (int r = 0; r < height; ++r)
            for (int i = 0; i < 3 * width; ++i) picture.row(r)[i] = 0;
        if (x >= 0) picture.row(y)[3 * x + channel] = 1;
        return std::make_unique<Texture>(&picture, true, 1);   // alpha from red
    };
    // Blue, green or red (the last also as alpha): any of them makes a texel lit.
    for (int channel = 0; channel < 3; ++channel) {
        const LitTexels lit = litTexels(*texture(16, 8, 5, 2, channel));
        ASSERT_TRUE(lit.lit) << "channel " << channel;
        EXPECT_EQ(lit.x0, 5u);
        EXPECT_EQ(lit.x1, 5u);
        EXPECT_EQ(lit.x0, lit.x1);
        EXPECT_EQ(lit.y0, lit.y1);
        EXPECT_EQ(lit.width, 16u);
        EXPECT_EQ(lit.height, 8u);
    }
    EXPECT_FALSE(litTexels(*texture(16, 8, -1, 0, 0)).lit) << "all black";
    EXPECT_FALSE(litTexels(*texture(12, 8, 5, 2, 2)).lit) << "a side not a power of two";
}

}  // namespace

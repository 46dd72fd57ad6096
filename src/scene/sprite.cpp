// Sprite quads and their crop to the lit texels; see sprite.h.
#include "scene/sprite.h"

#include "scene/state.h"

#include "assets/texture.h"

#include <algorithm>
#include <cmath>

namespace {

bool powerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

// The deepest mipmap level a crop is made for: beyond it the margin eats most of the saving.
constexpr int kDeepestCropLevel = 4;

// One axis of the crop: lit texels [first, last] of `size`, levels 0 … level. At level n a texel
// is lit where its 2^n × 2^n block holds a lit texel; the linear filter at coordinate s reads the
// two texels about s·size/2^n − 0.5, so it finds only black below (i0 − 0.5) and above (i1 + 1.5)
// level-n texels; a texel more is kept on each side. A lit texel on or next to the border would
// reach the far side through the repeat wrap: that axis is not cropped.
void cropAxis(uint32_t first, uint32_t last, uint32_t size, int level, float& lo, float& hi)
{
    double low = 1.0, high = 0.0;
    for (int n = 0; n <= level; ++n) {
        const uint32_t block = 1u << n;
        if (block > size) break;
        const double levelSize = size / block;
        const double i0 = first / block, i1 = last / block;
        if (i0 < 2.0 || i1 + 3.0 > levelSize) {
            lo = 0.0f;
            hi = 1.0f;
            return;
        }
        low = std::min(low, (i0 - 1.5) / levelSize);
        high = std::max(high, (i1 + 2.5) / levelSize);
    }
    lo = static_cast<float>(low);
    hi = static_cast<float>(high);
}

// Window position of a point through the current matrices; false when it lies behind the eye.
bool toWindow(const float* m, const float* p, const int* viewport, const Vector3D& x, float& wx, float& wy, float& w)
{
    float e[4];
    for (int r = 0; r < 4; ++r) e[r] = m[r] * x.x + m[4 + r] * x.y + m[8 + r] * x.z + m[12 + r];
    float c[4];
    for (int r = 0; r < 4; ++r) c[r] = p[r] * e[0] + p[4 + r] * e[1] + p[8 + r] * e[2] + p[12 + r] * e[3];
    if (!(c[3] > 0.0f)) return false;
    w = c[3];
    wx = viewport[0] + (c[0] / c[3] * 0.5f + 0.5f) * viewport[2];
    wy = viewport[1] + (c[1] / c[3] * 0.5f + 0.5f) * viewport[3];
    return true;
}

// An upper bound on the mipmap level a quad's fragments sample, from its corners on the window:
// texels per pixel at a corner from its two edges (the parallelogram they span), scaled by how
// much nearer the nearest corner is than the farthest (perspective shrinks texels towards the
// far side), doubled for slack; the level above that, as trilinear filtering reads two levels.
// −1 when the quad reaches behind the eye or is seen edge-on.
int deepestLevel(const Vector3D corners[4], uint32_t width, uint32_t height)
{
    float m[16], p[16];
    int viewport[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetIntegerv(GL_VIEWPORT, viewport);
    float x[4], y[4], w[4];
    for (int i = 0; i < 4; ++i)
        if (!toWindow(m, p, viewport, corners[i], x[i], y[i], w[i])) return -1;
    const float wMin = std::min({w[0], w[1], w[2], w[3]}), wMax = std::max({w[0], w[1], w[2], w[3]});
    double rho = 0.0;
    for (int i = 0; i < 4; ++i) {
        // Corners 0 → 1 run along s, 1 → 2 along t; at each corner the edge along s and along t.
        const int sa = (i == 0 || i == 1) ? 0 : 3, sb = (i == 0 || i == 1) ? 1 : 2;
        const int ta = (i == 1 || i == 2) ? 1 : 0, tb = (i == 1 || i == 2) ? 2 : 3;
        const double ex = x[sb] - x[sa], ey = y[sb] - y[sa];   // one s (width texels)
        const double fx = x[tb] - x[ta], fy = y[tb] - y[ta];   // one t (height texels)
        const double area = std::fabs(ex * fy - ey * fx);
        if (!(area > 1e-6)) return -1;
        // |grad u| = width·|f| / area, |grad v| = height·|e| / area.
        const double gu = width * std::hypot(fx, fy) / area, gv = height * std::hypot(ex, ey) / area;
        rho = std::max(rho, std::hypot(gu, gv));
    }
    rho *= 2.0 * static_cast<double>(wMax) / static_cast<double>(wMin);
    if (!(rho < 1e9)) return -1;
    const int level = rho <= 1.0 ? 0 : static_cast<int>(std::floor(std::log2(rho))) + 1;
    return level > kDeepestCropLevel ? -1 : level;
}

}  // namespace

bool cropSpriteQuads = false;
LitTexels lensLitTexels[kLensTextures];

void findLitSprites()
{
    for (int i = 0; i < kLensTextures; ++i) lensLitTexels[i] = lensTextures[i] ? litTexels(*lensTextures[i]) : LitTexels();
}

LitTexels litTexels(const Texture& texture)
{
    LitTexels box;
    if (!powerOfTwo(texture.width) || !powerOfTwo(texture.height)) return box;
    box.width = texture.width;
    box.height = texture.height;
    const uint8_t* px = texture.pixels.data();
    for (uint32_t y = 0; y < texture.height; ++y)
        for (uint32_t x = 0; x < texture.width; ++x, px += 4) {
            if ((px[0] | px[1] | px[2] | px[3]) == 0) continue;
            if (!box.lit) {
                box.lit = true;
                box.x0 = box.x1 = x;
                box.y0 = box.y1 = y;
            }
            box.x0 = std::min(box.x0, x);
            box.x1 = std::max(box.x1, x);
            box.y0 = std::min(box.y0, y);
            box.y1 = std::max(box.y1, y);
        }
    return box;
}

SpriteCrop spriteCrop(const LitTexels& lit, int level)
{
    SpriteCrop crop;
    if (!lit.lit) return crop;
    cropAxis(lit.x0, lit.x1, lit.width, level, crop.s0, crop.s1);
    cropAxis(lit.y0, lit.y1, lit.height, level, crop.t0, crop.t1);
    return crop;
}

void drawSpriteQuad(const Vector3D& centre, const Vector3D& u, const Vector3D& v, float h, const LitTexels* lit)
{
    // Texture (s, t) ↦ centre + (u·(2s − 1) + v·(2t − 1))·h, which gives the four corners above.
    Vector3D corners[4] = {centre - (u + v) * h, centre + (u - v) * h, centre + (u + v) * h, centre - (u - v) * h};
    SpriteCrop crop;
    if (lit && lit->lit && cropSpriteQuads && skipInvisibleDraws) {
        const int level = deepestLevel(corners, lit->width, lit->height);
        if (level >= 0) crop = spriteCrop(*lit, level);
    }
    const float st[4][2] = {{crop.s0, crop.t0}, {crop.s1, crop.t0}, {crop.s1, crop.t1}, {crop.s0, crop.t1}};
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        const float s = st[i][0], t = st[i][1];
        const Vector3D c = (s == 0.0f && t == 0.0f) || (s == 1.0f && t == 1.0f) || (s == 0.0f && t == 1.0f) ||
                                   (s == 1.0f && t == 0.0f)
                               ? corners[i]
                               : centre + (u * (2.0f * s - 1.0f) + v * (2.0f * t - 1.0f)) * h;
        glTexCoord2f(s, t);
        glVertex3f(c.x, c.y, c.z);
    }
    glEnd();
}

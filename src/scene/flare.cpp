// The lens flare: what a camera lens makes of the sun. The glow is four sprites stacked on the
// sun, the ring six more spaced along the line from the sun through the middle of the view
// (lineStep = half the difference of the view and sun directions, so the ring crosses the
// picture as the sun moves away from its centre). Every sprite takes its shape from its red
// channel as alpha and is added (source alpha, one); each element is drawn twice, the ring's
// second pass 15 further along the line. The ring fades with `facing` (the sun's nearness to the
// view's centre); in the orbit also both halves fade with K, which hides the flare while the sun
// stands behind the earth.
//
// Entry state: unit 0 active with the identity texture matrix, unit 1's texturing off, blending
// (source alpha, one), lighting and depth testing off; culling on (orbit) or off (interlude). Left
// behind: the last sprite bound on unit 0 with 2D texturing on, the last element's colour.
//
// A sprite whose alpha is 0 or below adds nothing, so its quad is not sent: the sprites are
// large and the renderer may be bound by fill rate. Its texture is still bound, as always. Of the
// quads that are sent, the fragments of black texels are rejected (fill.h).
#include "scene/flare.h"

#include "scene/fill.h"
#include "scene/sprite.h"
#include "scene/state.h"

#include "assets/texture.h"

#include <GL/gl.h>

#include <cmath>

namespace {

struct FlareRow {
    int sprite;        // lensTextures index
    float offset;      // along the flare line, in lineSteps
    float halfSize;    // scene units
    float alpha;
};
// One table for both sequences; the values are the same.
const FlareRow kFlare[10] = {
    {0, 0.0f, 5.0f, 0.2f},  {0, 0.0f, 18.0f, 0.5f}, {1, 0.0f, 2.0f, 0.2f}, {4, 0.0f, 5.0f, 0.7f},
    {2, 15.0f, 3.0f, 1.0f}, {2, 17.0f, 2.0f, 1.0f}, {3, 32.0f, 3.0f, 1.0f}, {0, 37.0f, 2.0f, 1.0f},
    {2, 45.0f, 1.0f, 1.0f}, {0, 49.0f, 1.5f, 1.0f},
};

// The element's colour, worked out per element: hues spread round by 2 radians a row.
struct Colour { float r, g, b; };
Colour elementColour(int k)
{
    const float a = 2.0f * static_cast<float>(k);
    return {0.5f + 0.5f * std::sin(a + 2.0f), 0.5f + 0.5f * std::sin(a + 1.0f), 0.5f + 0.5f * std::sin(a)};
}

FlareFrame makeFrame(const Vector3D& eye, const Vector3D& target, const Vector3D& sun,
                     const Vector3D& axisU, const Vector3D& axisV)
{
    FlareFrame f;
    const Vector3D viewDir = (target - eye).normalize();
    const Vector3D sunDir = (sun - eye).normalize();
    f.axisU = axisU;
    f.axisV = axisV;
    f.facing = 5.0f * viewDir.dot(sunDir) - 4.0f;
    f.lineStep = (viewDir - sunDir) * 0.5f;
    f.strength = 1.0f;
    f.orbit = false;
    return f;
}

float glowAlpha(const FlareFrame& f, int k)
{
    return f.orbit ? f.strength * kFlare[k].alpha : kFlare[k].alpha;
}

float ringAlpha(const FlareFrame& f, int k)
{
    return f.orbit ? f.facing * f.strength * kFlare[k].alpha : f.facing * kFlare[k].alpha;
}

}  // namespace

float flareStrength(const Vector3D& eye, const Vector3D& sun, float facing)
{
    const Vector3D centre(0.0f, -50.0f, 0.0f);   // the rim sphere's
    const Vector3D top(0.0f, 0.0f, 0.0f);        // the top of the earth
    const Vector3D toCentre = (centre - sun).normalize();
    const float d1 = (eye - sun).normalize().dot(toCentre);
    const float d2 = (top - sun).normalize().dot(toCentre);
    float k = facing * (100.0f * (d2 - d1) - 2.0f);
    if (k > 1.0f) k = 1.0f;
    if (!(k >= 0.0f)) k = 0.0f;
    return k;
}

FlareFrame orbitFlareFrame(const Vector3D& eye, const Vector3D& target, const Vector3D& sun,
                           const Vector3D& axisU, const Vector3D& axisV)
{
    FlareFrame f = makeFrame(eye, target, sun, axisU, axisV);
    f.orbit = true;
    f.strength = flareStrength(eye, sun, f.facing);
    return f;
}

FlareFrame interludeFlareFrame(const Vector3D& eye, const Vector3D& target, const Vector3D& sun,
                               const Vector3D& axisU, const Vector3D& axisV)
{
    return makeFrame(eye, target, sun, axisU, axisV);
}

FlareElement flareElement(const FlareFrame& f, const Vector3D& sun, int k, int pass)
{
    const FlareRow& row = kFlare[k];
    const float s = row.offset > 0.0f ? row.offset + 15.0f * static_cast<float>(pass) : row.offset;
    return {sun + f.lineStep * s, row.halfSize, k < 4 ? glowAlpha(f, k) : ringAlpha(f, k), row.sprite};
}

namespace {

void drawElement(const FlareFrame& f, const Vector3D& sun, int k, int pass)
{
    const FlareElement e = flareElement(f, sun, k, pass);
    lensTextures[e.sprite]->bind();
    if (skipInvisibleDraws && !(e.alpha > 0.0f)) return;   // adds nothing: see the top of the file
    const Colour c = elementColour(k);
    glColor4f(c.r, c.g, c.b, e.alpha);
    drawSpriteQuad(e.centre, f.axisU, f.axisV, e.halfSize, &lensLitTexels[e.sprite]);
}

}  // namespace

// The glow's elements sit at the sun in both passes, so the second pass repeats the first
// fragment for fragment. It is drawn all the same: drawing each element once at twice the alpha
// is not the same picture, because every pass's addition is rounded to a colour level on its own
// (twice a rounded sum is not the rounded double) and alpha 0.7 doubled is clamped to 1; and a
// pixel the first pass has saturated cannot be told from one it has not without reading it.
void drawSunGlow(const FlareFrame& f, const Vector3D& sun)
{
    const ZeroAlphaRejected black;   // the sprites' black texels
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < 4; ++k) drawElement(f, sun, k, pass);
}

void drawFlareRing(const FlareFrame& f, const Vector3D& sun)
{
    const ZeroAlphaRejected black;
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 4; k < 10; ++k) drawElement(f, sun, k, pass);
}

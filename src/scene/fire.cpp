// Re-entry fire: two kinds of additive sprites, nothing random. Glow puffs are small quads in the
// colour of hot plasma, each turned out of the screen plane by its own rotation; flames are
// narrow paraboloid cones y = x² + z² (tip at the element's origin) whose alpha falls from `base`
// at the tip to nothing where x² + z² reaches base, and whose cloud texture streams along them
// with the clock. The orbit's fire fades in with fire = (t − 18)/4 and swells until clock 20;
// the interlude's makes three fragments with five trails each.
//
// Both add (source alpha, one), write no depth and leave every element's matrix popped; they
// leave the cloud texture bound on unit 0. A quad whose corners all have alpha 0 or below adds
// nothing (vertex colours are clamped before they are interpolated), so such quads are not sent:
// the whole orbit fire before clock 18, and the flame grid beyond each cone's visible end; every
// quad of a strip that is sent has a corner of alpha above 0 (the lit pairs are consecutive).
// Fragments of alpha 0 (black sprite texels, clear cloud texels) are rejected (fill.h).
#include "scene/fire.h"

#include "scene/fill.h"
#include "scene/sprite.h"
#include "scene/state.h"

#include "assets/texture.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// The orbit fire's seven flame offsets from the station (scene units).
const float kFlameOffsets[7][3] = {
    {0.0f, -0.3f, 0.1f}, {-0.3f, -0.3f, 0.1f}, {0.3f, -0.3f, 0.1f}, {0.0f, 0.0f, 0.1f},
    {0.0f, -0.4f, 0.1f}, {0.0f, -0.5f, 0.1f},  {0.0f, 0.4f, 0.1f},
};

constexpr int kMaxGridPairs = 32;   // 20 at the finest step in use

inline void flameVertex(float u, float v, float flow, float base)
{
    const float r = u * u + v * v;
    glTexCoord2f(0.1f * r + flow, 0.1f * v);
    glColor4f(1.0f, 0.6f, 0.4f, base - r);
    glVertex3f(u, r, v);
}

// One cone over the parameter square: quad strips over u (each `width` wide), vertex pairs over
// v, both float-stepped from −1 by `step` while below 1. The texture flows at `speed` per clock
// unit from its `phase`.
void flameGrid(float step, float width, float speed, float phase, float base, float t)
{
    const float flow = -speed * t + phase;
    float vs[kMaxGridPairs];
    int pairs = 0;
    for (float v = -1.0f; v < 1.0f && pairs < kMaxGridPairs; v = v + step) vs[pairs++] = v;

    for (float u = -1.0f; u < 1.0f; u = u + step) {
        const float u2 = u + width;
        int first = 0;
        int last = pairs - 1;
        if (skipInvisibleDraws) {
            // A pair is lit where either of its vertices has alpha above 0; the strip is sent
            // from one pair before the first lit pair to one after the last (v² grows away from
            // 0, so the lit pairs are consecutive), and not at all without one.
            first = pairs;
            last = -1;
            for (int j = 0; j < pairs; ++j) {
                if (base - (u * u + vs[j] * vs[j]) > 0.0f || base - (u2 * u2 + vs[j] * vs[j]) > 0.0f) {
                    if (j < first) first = j;
                    last = j;
                }
            }
            if (last < 0) continue;
            if (first > 0) --first;
            if (last < pairs - 1) ++last;
        }
        glBegin(GL_QUAD_STRIP);
        for (int j = first; j <= last; ++j) {
            flameVertex(u, vs[j], flow, base);
            flameVertex(u2, vs[j], flow, base);
        }
        glEnd();
    }
}

}  // namespace

FlameGridShape flameGridShape(float step)
{
    FlameGridShape shape{0, 0};
    for (float u = -1.0f; u < 1.0f; u = u + step) ++shape.strips;
    for (float v = -1.0f; v < 1.0f; v = v + step) ++shape.pairs;
    return shape;
}

void drawReentryFire(float t)
{
    float fire = (t - 18.0f) * 0.25f;
    if (!(fire >= 0.0f)) fire = 0.0f;
    if (fire > 1.0f) fire = 1.0f;
    const float swell = std::sin(fire * 3.14f);
    const bool visible = fire > 0.0f || !skipInvisibleDraws;   // puffs and cones have alpha ≤ fire
    const ZeroAlphaRejected black;   // the sprite's black texels, the flames' clear ones

    lensTextures[0]->bind();
    if (visible) {
        for (int g = 0; g < 7; ++g) {
            const float fg = static_cast<float>(g);
            for (int h = 0; h < 4; ++h) {
                const float fh = static_cast<float>(h);
                glPushMatrix();
                glTranslatef(stationPosition.x, stationPosition.y + 0.4f - 0.25f * fh,
                             stationPosition.z + (0.5f * std::sin(fg) + fg - 2.0f) * breakUp);
                glRotatef(15.0f * fg + 20.0f * fh, 1.0f, 1.0f, 0.0f);
                glColor4f(1.0f, 0.6f, 0.3f, fire);
                float size = fh + 0.1f - breakUp + swell;
                if (!(size >= 0.5f)) size = 0.5f;
                drawSpriteQuad(Vector3D(), axisU, axisV, size, &lensLitTexels[0]);   // about the element's origin
                glPopMatrix();
            }
        }
    }

    cloudLayerTexture->bind();
    if (!visible) return;
    for (int k = 0; k < 7; ++k) {
        const float fk = static_cast<float>(k);
        glPushMatrix();
        glTranslatef(stationPosition.x, stationPosition.y, stationPosition.z + 0.5f * breakUp * (fk - 3.0f));
        glTranslatef(kFlameOffsets[k][0], kFlameOffsets[k][1], kFlameOffsets[k][2]);
        glRotatef(-80.0f, 1.0f, 0.0f, 0.0f);
        glRotatef(27.0f * fk, 0.0f, 1.0f, 0.0f);
        glScalef(0.3f, 5.0f, 0.3f);
        flameGrid(0.2f, 0.2f, 0.5f, fk, fire, t);
        glPopMatrix();
    }
}

void drawDebrisFire(float t)
{
    Vector3D place[3];
    for (int g = 0; g < 3; ++g) {
        const double fg = g;
        place[g] = Vector3D(stationPosition.x + static_cast<float>(0.5 * std::sin(234.0 * fg) + 2.0 * fg - 2.0),
                            stationPosition.y + static_cast<float>(2.4 * std::sin(346.0 * fg) - 1.0),
                            stationPosition.z);
    }
    const ZeroAlphaRejected black;

    // The puffs use the sprite the flare ring left bound (lensTextures[0]).
    for (int g = 0; g < 3; ++g) {
        const float fg = static_cast<float>(g);
        for (int h = 0; h < 4; ++h) {
            const float fh = static_cast<float>(h);
            glPushMatrix();
            glTranslatef(place[g].x, place[g].y, place[g].z);
            glRotatef(39.0f * fh, 0.0f, 0.0f, 1.0f);
            glRotatef(47.0f * fh, 0.0f, 1.0f, 0.0f);
            glRotatef(67.0f * fh, 1.0f, 0.0f, 0.0f);
            glColor4f(1.0f, 0.6f, 0.3f, 1.0f);
            float size = 0.1f * std::sin(fg) + 0.2f * std::sin(fg + fh) + 0.3f;
            if (!(size >= 0.1f)) size = 0.1f;
            drawSpriteQuad(Vector3D(), axisU, axisV, size, &lensLitTexels[0]);   // about the element's origin
            glPopMatrix();
        }
    }

    cloudLayerTexture->bind();
    for (int g = 0; g < 3; ++g) {
        for (int f = 0; f < 5; ++f) {
            glPushMatrix();
            glTranslatef(place[g].x, place[g].y, place[g].z);
            glRotatef(65.0f, 0.0f, 0.0f, 1.0f);
            glScalef(0.3f, 2.0f * static_cast<float>(f) + 1.0f, 0.3f);
            flameGrid(0.1f, 0.2f, 0.2f, static_cast<float>(g), 1.0f, t);
            glPopMatrix();
        }
    }
}

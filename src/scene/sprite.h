// The one sprite shape of the flare and the fire: a quad of half-size h about a centre, spanned by
// the sequence's billboard axes, the texture's corners (0, 0) … (0, 1) at
// centre − (u + v)·h, centre + (u − v)·h, centre + (u + v)·h, centre − (u − v)·h, in that order.
//
// The sprites are black towards their borders, and black adds nothing under any of their blend
// functions, so a sprite whose lit texels are known can be sent cropped to them: the same plane,
// its texture coordinates following the crop, so every fragment still drawn samples the same
// texels. Not the same to the last bit, though: the cropped quad's interpolants are set up from
// other corners, and the software renderer rounds them differently, so a few pixels differ by a
// level or two (the big halo over a whole frame: about 0.6 % of the pixels). Hence it is off
// unless cropSpriteQuads is set. A scissor rectangle around the crop, with the quad sent whole,
// is no better: the software renderer then rounds some of the quad's pixels differently too. The crop keeps a margin wide enough that the linear filter of every mipmap level the
// quad can sample finds only black beyond it; a quad seen so small or so edge-on that deep levels
// would be sampled is sent whole.
#pragma once

#include "scene/state.h"

#include "kit/vector3d.h"

#include <GL/gl.h>

#include <cstdint>

class Texture;

// The bounding box of a texture's texels that are not black in every channel, in texels
// (inclusive; rows as stored, bottom first). Only for power-of-two sides, where the mipmap levels
// are plain 2 × 2 averages; `lit` false means none is lit or the sides do not qualify.
struct LitTexels {
    bool lit = false;
    uint32_t width = 0, height = 0;
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
LitTexels litTexels(const Texture& texture);

// The part [s0, s1] × [t0, t1] of the texture a quad needs when no level above `level` is
// sampled: every texel outside it, filtered at any of those levels, gives black.
struct SpriteCrop {
    float s0 = 0.0f, t0 = 0.0f, s1 = 1.0f, t1 = 1.0f;
};
SpriteCrop spriteCrop(const LitTexels& lit, int level);

// Off: the picture would not stay the same to the pixel (see above).
extern bool cropSpriteQuads;

// Sends the quad, cropped to `lit` when it is given, cropping is on (cropSpriteQuads and
// skipInvisibleDraws) and the quad is not sampled too coarsely (read from the current matrices
// and viewport).
void drawSpriteQuad(const Vector3D& centre, const Vector3D& u, const Vector3D& v, float h,
                    const LitTexels* lit = nullptr);

// The lit texels of each lens sprite (lensTextures' order), found by findLitSprites from the
// textures' pixels; Saver::load calls it once the textures are made.
extern LitTexels lensLitTexels[kLensTextures];
void findLitSprites();

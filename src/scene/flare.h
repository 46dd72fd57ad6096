// The lens flare of both sequences: a glow of four sprites at the sun and a ring of six strung
// along a line from the sun across the picture, each element drawn in two passes.
#pragma once

#include "kit/vector3d.h"

// What one frame's flare is computed from, once per frame before the glow; both halves read it.
struct FlareFrame {
    Vector3D axisU, axisV;   // the calling sequence's billboard axes
    Vector3D lineStep;       // 0.5 × (viewDir − sunDir): the flare line's direction and scale
    float facing;            // 5 × (viewDir · sunDir) − 4: 1 with the sun mid-view, < 0 beyond ~36.9°
    float strength;          // K of the orbit sequence (limb test), 0 … 1; 1 in the interlude
    bool orbit;              // the orbit variant: alphas scaled by K
};

// The orbit variant, with the limb test against the rim sphere centred at (0, −50, 0).
FlareFrame orbitFlareFrame(const Vector3D& eye, const Vector3D& target, const Vector3D& sun,
                           const Vector3D& axisU, const Vector3D& axisV);
// The interlude variant: no limb test.
FlareFrame interludeFlareFrame(const Vector3D& eye, const Vector3D& target, const Vector3D& sun,
                               const Vector3D& axisU, const Vector3D& axisV);

// K: how far, seen from the sun, the camera has come out of line with the earth, times facing;
// limited to 0 … 1 (NaN gives 0).
float flareStrength(const Vector3D& eye, const Vector3D& sun, float facing);

// Elements 0 … 3 (glow) and 4 … 9 (ring) around `sun`, two passes each. Each element binds its
// sprite on the active unit (unit 0); the last one stays bound. Blending, culling and depth are
// the caller's.
void drawSunGlow(const FlareFrame& frame, const Vector3D& sun);
void drawFlareRing(const FlareFrame& frame, const Vector3D& sun);

// One element's centre and alpha in pass p, as drawn (for the tests and the recorder's checks).
struct FlareElement {
    Vector3D centre;
    float halfSize;   // scene units
    float alpha;      // before the GL's clamp
    int sprite;       // lensTextures index
};
FlareElement flareElement(const FlareFrame& frame, const Vector3D& sun, int k, int pass);

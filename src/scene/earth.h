// The earth under the orbit: the atmospheric rim, the bump-mapped surface and four cloud layers.
#pragma once

#include "kit/vector3d.h"

// The rim (two additive screen-facing arcs over the top of a sphere of radius 50 centred at
// (0, −50, 0)) and then the surface, earthPatchList through the register combiners. axisU and
// axisV are the orbit's billboard axes.
void drawEarthAndAtmosphere(const Vector3D& axisU, const Vector3D& axisV);

// The four cloud layers, each the patch raised 0.03 higher and added with the cloud texture and
// its normal map, drifting with the scene time t (clock units). Leaves the modelview 0.12 higher
// than it found it, the combiners off, unit 0 active with the identity texture matrix and
// cloudLayerTexture bound, unit 1's texturing off but its texture matrix still holding layer 3's.
void drawCloudLayers(float t);

// The rim's vertex pairs per strip: the angle steps from −1.5 by 0.05 in float while below 1.5.
int rimPairCount();

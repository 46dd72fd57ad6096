// The fire of re-entry: additive glow puffs and streaming flame cones around stationPosition.
#pragma once

// The orbit's fire (clock t): fades in from 18 to 22 around the station, parts along z with
// breakUp. Entry: unit 0 active, texturing off, identity texture matrix, lighting off, blend
// (source alpha, one), depth tested but not written, culling off.
void drawReentryFire(float t);

// The interlude's three burning fragments around stationPosition with their long trails
// (t = clock − 25). Entry as above but with depth testing off.
void drawDebrisFire(float t);

// The flame grid's shape for a grid step: the strips and the vertex pairs in each, as the
// float-stepped loops give them (the strip width sets how far a strip reaches, not how many).
struct FlameGridShape {
    int strips;
    int pairs;
};
FlameGridShape flameGridShape(float step);

// The station model: the forge's constant mesh tables (generated station_mesh.h), drawn lit in
// immediate mode with two texture-coordinate sets, and broken apart by an amount b.
#pragma once

// Draws the station with the current modelview matrix and leaves that matrix as it found it.
// Group 0 stays whole; every later group g is tumbled (130·b° about z, 110·b° about y, 70·b°
// about x, applied to a vertex in that order), scaled by 1 − b/3 and shifted 0.5·(g − 6)·b along
// the model's z. Sets the materials (and shininess 20 from group 1 on); lighting, textures,
// blending and depth state are the caller's. b is in break-up units: 0 whole, 3 shrunk to nothing.
void drawStation(float breakUp);

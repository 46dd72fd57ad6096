// Contact sheets of stills: each picture shrunk to a thumbnail, captioned with its clock value,
// laid out in a grid with a small gap. Pure pixel work, no GL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;   // width × height × 3 bytes, top row first
};

// Shrinks by averaging, in linear light, the source area each output pixel covers; a source pixel
// the footprint cuts through counts by the part it covers. The size must not grow.
Picture boxShrink(const Picture& source, int width, int height);

// The thumbnails (all of one size) in rows of `columns`, in order, each with its caption under it
// (digits, '.' and '-'), on a dark grey ground that sets black pictures apart.
Picture contactSheet(const std::vector<Picture>& thumbnails, const std::vector<std::string>& captions, int columns);

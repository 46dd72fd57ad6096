// PNG writing for the recorder: 8-bit RGB, one IDAT, every row with the Sub filter, a fixed zlib
// level, so the same pixels always give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The whole file for rgb (width × height × 3 bytes, top row first) into `file`, whose capacity is
// kept from call to call. False when zlib fails.
bool encodePng(std::vector<uint8_t>& file, int width, int height, const std::vector<uint8_t>& rgb);

// False when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

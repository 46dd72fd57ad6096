// A product archive for the scene tests: the twelve images the scene reads, each an 8 × 8 solid
// colour whose red level tells it apart (or, `white`, all of them white, so that every sprite and
// flame shows at its full alpha), packed with the format's writer.
#pragma once

#include "assets/bitmap.h"
#include "assets/datformat.h"

#include "jpegencode.h"

#include <string>
#include <vector>

inline const char* const kEntries[] = {"lcloud.bmp", "earth.bmp", "earthBump.bmp", "hull.bmp",
                                       "foil.bmp",   "cloud.bmp", "font.bmp",      "lens0.bmp",
                                       "lens1.bmp",  "lens4.bmp", "lens5.bmp",     "lens6.bmp"};
inline int redOf(const std::string& entry)
{
    for (int i = 0; i < 12; ++i)
        if (entry == kEntries[i]) return 30 + 15 * i;
    return -1;
}

inline std::vector<uint8_t> archiveWithout(const std::vector<std::string>& left, bool white = false)
{
    std::vector<DatEntry> entries;
    for (const char* name : kEntries) {
        bool skip = false;
        for (const std::string& l : left) skip = skip || l == name;
        if (skip) continue;
        Bitmap picture(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint8_t* p = picture.row(y) + 3 * x;
                p[0] = white ? 255 : 40;   // blue
                p[1] = white ? 255 : 80;   // green
                p[2] = static_cast<uint8_t>(white ? 255 : redOf(name));
            }
        entries.push_back({name, encodeJpeg(picture, 100)});
    }
    entries.push_back({"station.txt", {}});   // an entry of another kind is passed over
    return writeDatArchive(entries);
}

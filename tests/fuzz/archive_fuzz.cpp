// The image archive as the saver reads it: the format reader that the packer shares, DatFile with
// its JPEG entries, and the textures the scene makes from the images.
//
// Beyond the sanitizers it checks that the two readers agree on what a well-formed archive is
// (DatFile may refuse only a picture the decoder cannot read or one beyond its limits), that what the format reader
// accepts packs and reads back unchanged, and that every image converts into texture pixels
// that hold the picture, flipped bottom-up.

#include "fuzz_check.h"

#include "assets/bitmap.h"
#include "assets/datfile.h"
#include "assets/datformat.h"
#include "assets/stream.h"
#include "assets/texture.h"

#include "platform/exception.h"

namespace {

bool sameEntries(const std::vector<DatEntry>& a, const std::vector<DatEntry>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].payload != b[i].payload) return false;
    return true;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The conversion the scene applies to its images, checked pixel by pixel against the bitmap.
void checkTexture(const Bitmap& picture, int alphaMode)
{
    Texture texture(&picture, true, alphaMode);
    fuzzCheck(texture.width == static_cast<uint32_t>(picture.width) &&
                  texture.height == static_cast<uint32_t>(picture.height) &&
                  texture.pixels.size() == static_cast<size_t>(picture.width) * picture.height * 4,
              "texture size differs from the bitmap's");
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = &texture.pixels[static_cast<size_t>(picture.height - 1 - y) * picture.width * 4];
        for (int x = 0; x < picture.width; ++x) {
            const Bitmap::Colour c = picture.colourAt(x, y);
            const uint8_t* p = row + static_cast<size_t>(x) * 4;
            const bool colourKept = alphaMode == 5 ? (p[0] | p[1] | p[2]) == 0
                                                   : p[0] == c.red && p[1] == c.green && p[2] == c.blue;
            fuzzCheck(colourKept, "texture pixel " + std::to_string(x) + "," + std::to_string(y) +
                                      " does not hold the bitmap's colour (alpha mode " + std::to_string(alphaMode) + ")");
        }
    }
    const Vector3D corner = texture.sample(0, 0);
    const Bitmap::Colour c = picture.colourAt(0, 0);
    if (alphaMode != 5)
        fuzzCheck(corner.x == c.red / 255.0f && corner.y == c.green / 255.0f && corner.z == c.blue / 255.0f,
                  "sample(0, 0) is not the picture's top-left pixel");
    texture.sample(-3.5f, 1e30f);   // clamps and wraps; must stay inside the buffer
    texture.sample(1.0f, 0.999f);
    if (alphaMode == 0) {
        texture.makeNormalMap();
        for (size_t i = 0; i < texture.pixels.size(); i += 4)
            fuzzCheck(texture.pixels[i + 1] >= 127 && texture.pixels[i + 3] == 255,
                      "a normal points below the surface or lost its alpha");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);

    // The format reader, and the packer on what it read.
    std::vector<DatEntry> entries;
    bool wellFormed = false;
    try {
        MemorySource in(bytes);
        entries = readDatEntries(in);
        wellFormed = true;
    } catch (const Exception&) {
    }
    if (wellFormed) {
        const std::vector<uint8_t> packed = writeDatArchive(entries);   // must accept what was read
        MemorySource again(packed);
        fuzzCheck(sameEntries(readDatEntries(again), entries), "a packed archive reads back different entries");
    }

    // The saver's reader.
    try {
        MemorySource in(bytes);
        const DatFile archive(in);
        fuzzCheck(wellFormed, "DatFile accepted an archive the format reader refuses");
        fuzzCheck(archive.names().size() == entries.size(), "DatFile lists another number of entries");
        for (size_t i = 0; i < entries.size(); ++i) {
            const int slot = static_cast<int>(i);
            const DatKind kind = datKindOf(entries[i].name);
            fuzzCheck(archive.names()[i] == entries[i].name, "DatFile names entry " + std::to_string(i) + " otherwise");
            fuzzCheck((archive.image(slot) != nullptr) == (kind == DatKind::image),
                      "image slot " + std::to_string(i) + " does not match the entry's kind");
            fuzzCheck((archive.mesh(slot) != nullptr) == (kind == DatKind::mesh),
                      "mesh slot " + std::to_string(i) + " does not match the entry's kind");
            if (const DatMesh* mesh = archive.mesh(slot)) {
                const DatMeshCounts counts = checkDatMeshPayload(entries[i].payload, entries[i].name);
                fuzzCheck(mesh->pointCount == counts.points && mesh->faceCount == counts.faces &&
                              mesh->points.size() == static_cast<size_t>(counts.points) &&
                              mesh->faces.size() == static_cast<size_t>(counts.faces) * kDatFaceBytes,
                          "mesh " + std::to_string(i) + " holds other counts than its payload");
            }
            size_t first = 0;
            while (!datSameName(entries[first].name, entries[i].name)) ++first;
            fuzzCheck(archive.getBitmap(entries[i].name) == archive.image(static_cast<int>(first)),
                      "getBitmap does not answer with the first entry of the name");
            if (const Bitmap* picture = archive.image(slot)) checkTexture(*picture, static_cast<int>(i % 6));
        }
    } catch (const Exception& e) {
        // With the format in order, only a picture the decoder refuses, or one beyond the size and
        // memory limits of an archive, may stop it.
        if (wellFormed)
            fuzzCheck(startsWith(e.message(), "JPEG ") || startsWith(e.message(), "Picture of "),
                      "DatFile refused a well-formed archive: " + e.message());
    }
    return 0;
}

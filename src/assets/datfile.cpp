/*
 * Builds a DatFile by reading an archive in one pass: the name table, then each entry's bytes in
 * name order, then a check that nothing is left over. Image entries are decoded into bitmaps and
 * mesh entries are copied into DatMesh records, each stored in the slot of its entry position. A
 * running byte count keeps what the archive holds, plus the entry being read, under the memory
 * limit. Each failure is rethrown with the file name, and the entry name where there is one, on a
 * second line.
 */
#include "assets/datfile.h"

#include "assets/datformat.h"
#include "assets/jpeg.h"
#include "assets/stream.h"

static_assert(DatFile::kSlots == kDatMaxEntries, "every entry position has a slot");
static_assert(sizeof(Vector3D) == kDatPointBytes, "points are read straight into Vector3D arrays");

#if defined(__BYTE_ORDER__)
// Where the compiler does not define __BYTE_ORDER__, this check is skipped and the floats are
// still read without swapping.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the file's floats are little-endian and read as they are");
#endif

// The one-argument constructors differ from the two below only by passing kDatMemoryLimit.
DatFile::DatFile(const std::string& fileName) : DatFile(fileName, kDatMemoryLimit) {}

DatFile::DatFile(ByteSource& source) : DatFile(source, kDatMemoryLimit) {}

DatFile::DatFile(const std::string& fileName, size_t memoryLimit)
{
    FileSource file(fileName);
    read(file, memoryLimit);
}

DatFile::DatFile(ByteSource& source, size_t memoryLimit)
{
    read(source, memoryLimit);
}

namespace {

Exception overLimit(size_t memoryLimit)
{
    return Exception("Archive needs more than " + memorySizeText(memoryLimit) + " to hold its pictures");
}

}  // namespace

void DatFile::read(ByteSource& source, size_t memoryLimit)
{
    // The file and the entry go on a line below the message; the message itself stays as it is.
    const std::string fileName = source.name();
    try {
        names_ = readDatNames(source);
    } catch (const Exception& e) {
        throw Exception(withDatPlace(e.message(), fileName, nullptr));
    }
    // held only grows, and each entry is checked against memoryLimit minus held, so the limit
    // covers the whole archive rather than each entry alone.
    size_t held = 0;   // bytes of the pictures and meshes read so far
    for (size_t i = 0; i < names_.size(); ++i) {
        try {
            readEntry(source, i, memoryLimit, held);
        } catch (const Exception& e) {
            throw Exception(withDatPlace(e.message(), fileName, &names_[i]));
        }
    }
    try {
        checkDatEnd(source, names_.size());
    } catch (const Exception& e) {
        throw Exception(withDatPlace(e.message(), fileName, nullptr));
    }
}

void DatFile::readEntry(ByteSource& source, size_t i, size_t memoryLimit, size_t& held)
{
    const std::string& name = names_[i];
    // Example: a 64 MiB limit with 40 MiB held leaves 24 MiB. A 1 MiB payload then leaves the
    // decoder 23 MiB, and a picture needing 23 MiB or more is refused, because each test uses >=.
    const size_t left = memoryLimit - held;
    switch (datKindOf(name)) {
    case DatKind::image: {
        const size_t size = static_cast<size_t>(readDatImageSize(source, name));
        // This is checked before the payload vector is allocated, so a size claimed by the file
        // never sizes a buffer beyond what is left.
        if (size >= left) throw overLimit(memoryLimit);
        std::vector<uint8_t> payload(size);
        source.readExact(payload.data(), payload.size());
        // What the picture will keep is checked here, so that the message speaks of the archive;
        // the decoder checks its own working memory against what is left besides the payload.
        const JpegInfo info = readJpegInfo(payload.data(), payload.size());
        const std::string problem = jpegSizeProblem(info);
        if (!problem.empty()) throw Exception(problem);
        if (jpegBitmapBytes(info) >= left - size) throw overLimit(memoryLimit);
        images_[i] = decodeJpeg(payload.data(), payload.size(), left - size);
        // Only the kept pixels count toward held; the payload vector is freed when this case ends.
        held += images_[i]->pixels.size();
        break;
    }
    case DatKind::mesh: {
        const DatMeshCounts counts = readDatMeshCounts(source, name);
        if (counts.bytes() >= left) throw overLimit(memoryLimit);
        auto mesh = std::make_unique<DatMesh>();
        mesh->faceCount = counts.faces;
        mesh->pointCount = counts.points;
        mesh->points.resize(static_cast<size_t>(counts.points));
        mesh->faces.resize(static_cast<size_t>(counts.faces) * kDatFaceBytes);
        // The points are copied as raw bytes into the Vector3D array, which relies on the size and
        // byte-order asserts above.
        source.readExact(mesh->points.data(), mesh->points.size() * kDatPointBytes);
        source.readExact(mesh->faces.data(), mesh->faces.size());
        meshes_[i] = std::move(mesh);
        held += counts.bytes();
        break;
    }
    // An entry of no known kind has no bytes in the file, so nothing is read and the source stays
    // at the next entry's data.
    case DatKind::none:
        break;
    }
}

const Bitmap* DatFile::getBitmap(const std::string& name) const
{
    // Duplicate names are not refused when reading, so only the first match is ever answered, even
    // when its slot is empty.
    for (size_t i = 0; i < names_.size(); ++i)
        if (datSameName(names_[i], name)) return images_[i].get();
    return nullptr;
}

bool DatFile::releaseBitmap(const std::string& name)
{
    for (size_t i = 0; i < names_.size(); ++i) {
        if (!datSameName(names_[i], name)) continue;
        const bool held = images_[i] != nullptr;
        images_[i].reset();
        return held;
    }
    return false;
}

const Bitmap* DatFile::image(int slot) const
{
    // readEntry fills only positions below names().size(), so slots past that are in range but
    // always null.
    return slot >= 0 && slot < kSlots ? images_[slot].get() : nullptr;
}

const DatMesh* DatFile::mesh(int slot) const
{
    return slot >= 0 && slot < kSlots ? meshes_[slot].get() : nullptr;
}

/*
 * Reads and writes the archive layout: an int32 entry count, that many fixed-size NUL-terminated
 * name fields, then each entry's payload in name order. An entry's kind comes from the text after
 * the first dot of its name. The reading functions check each field against the bytes left in the
 * source before allocating, and throw Exception with messages naming the entry; withDatPlace adds
 * the file and entry on a second line. readDatEntries reads an archive into raw entries without
 * decoding, and writeDatArchive turns such entries back into bytes, checking the rules the reader
 * checks.
 */
#include "assets/datformat.h"

#include "assets/stream.h"

#include "platform/exception.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

std::string lowerCase(std::string text)
{
    // Casting to unsigned char first keeps tolower defined for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

void appendInt32(std::vector<uint8_t>& out, int32_t value)
{
    // The bytes go out little-endian, low byte first, and negative values go out as their
    // two's-complement bits. Example: 700 (0x2BC) becomes BC 02 00 00.
    const uint32_t v = static_cast<uint32_t>(value);
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 24));
}

}  // namespace

std::string datKindText(const std::string& name)
{
    // Only the first dot counts: "a.b.bmp" gives "b.bmp", a kind datKindOf does not know, and a
    // name with no dot is its own kind text.
    const auto dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

DatKind datKindOf(const std::string& name)
{
    const std::string kind = lowerCase(datKindText(name));
    if (kind == "bmp") return DatKind::image;
    if (kind == "off") return DatKind::mesh;
    return DatKind::none;
}

bool datSameName(const std::string& a, const std::string& b)
{
    // Names of unequal length differ at once; otherwise bytes are compared after tolower, the same
    // folding datKindOf uses.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<std::string> readDatNames(ByteSource& in)
{
    const int32_t count = in.readInt32();
    if (count < 0) throw Exception("Archive has a negative entry count (" + std::to_string(count) + ")");
    if (count > kDatMaxEntries)
        throw Exception("Archive has " + std::to_string(count) + " entries, more than the " +
                        std::to_string(kDatMaxEntries) + " it can hold");
    // This runs before the reserve below, so a large count in a short file fails without
    // allocating for it.
    if (in.remaining() < static_cast<int64_t>(count * kDatNameBytes))
    {
        // A trailing partial field is not counted among the fields present.
        const int64_t present = in.remaining() / static_cast<int64_t>(kDatNameBytes);
        throw Exception("Archive names " + std::to_string(count) + " entries but holds only " +
                        std::to_string(present) + (present == 1 ? " name field" : " name fields"));
    }

    std::vector<std::string> names;
    names.reserve(count);
    char field[kDatNameBytes];
    for (int32_t i = 0; i < count; ++i) {
        in.readExact(field, sizeof field);
        // The name ends at the first NUL and the bytes after it in the field are ignored; a field
        // with no NUL at all is refused rather than taken whole.
        const void* end = std::memchr(field, 0, sizeof field);
        if (!end)
            throw Exception("Archive entry " + std::to_string(i) + " has a name field without its NUL");
        names.emplace_back(field, static_cast<const char*>(end) - field);
    }
    return names;
}

int32_t readDatImageSize(ByteSource& in, const std::string& name)
{
    const int32_t size = in.readInt32();
    // Zero is refused along with negative sizes, and writeDatArchive never stores an empty image.
    if (size <= 0)
        throw Exception("Image entry " + quoted(name) + " has a size of " + std::to_string(size) + " bytes");
    // The stream's own words for a payload that runs past the end of the file.
    if (size > in.remaining()) throw Exception("Stream read error");
    // The value is positive and no larger than what follows, so callers can size a buffer from it
    // directly.
    return size;
}

DatMeshCounts readDatMeshCounts(ByteSource& in, const std::string& name)
{
    DatMeshCounts counts;
    counts.points = in.readInt32();
    counts.faces = in.readInt32();
    // The text is built before the checks so that both messages quote the counts as read.
    const std::string what = std::to_string(counts.points) + " points and " + std::to_string(counts.faces) + " faces";
    if (counts.points < 0 || counts.faces < 0)
        throw Exception("Mesh entry " + quoted(name) + " has a negative count: " + what);
    // The comparison is done as uint64 with remaining clamped at zero, so a negative remaining
    // never becomes a huge unsigned bound.
    if (counts.uint64Bytes() > static_cast<uint64_t>(std::max<int64_t>(in.remaining(), 0)))
        throw Exception("Mesh entry " + quoted(name) + " claims " + what + ", more than the " +
                        std::to_string(in.remaining()) + " bytes that follow");
    return counts;
}

void checkDatEnd(const ByteSource& in, size_t entryCount)
{
    // Leftover bytes mean the data holds more than the entry count accounts for.
    if (in.remaining() > 0)
        throw Exception("Archive holds " + std::to_string(in.remaining()) + " bytes after its last entry; " +
                        "its entry count (" + std::to_string(entryCount) + ") does not match the data");
}

std::string withDatPlace(const std::string& message, const std::string& fileName, const std::string* entry)
{
    std::string place = fileName;
    // Examples: "a.dat" with entry x.bmp gives a second line of: a.dat, entry "x.bmp". An empty
    // file name gives: entry "x.bmp". An empty name with no entry returns the message unchanged.
    if (entry) place += (place.empty() ? "entry " : ", entry ") + quoted(*entry);
    return place.empty() ? message : message + "\n" + place;
}

DatMeshCounts checkDatMeshPayload(const std::vector<uint8_t>& payload, const std::string& name)
{
    // The payload starts with the same two counts the file stores, so it goes through the same
    // checks as an entry read inside an archive.
    MemorySource in(payload);
    const DatMeshCounts counts = readDatMeshCounts(in, name);
    // Inside an archive, bytes past the faces belong to the next entry, but a standalone payload
    // must end exactly with its faces.
    if (in.remaining() != static_cast<int64_t>(counts.bytes()))
        throw Exception("Mesh entry " + quoted(name) + " holds " + std::to_string(in.remaining()) +
                        " bytes after its counts instead of " + std::to_string(counts.bytes()));
    return counts;
}

namespace {

// One entry's payload as stored, counts included; the source is at its start.
void readDatEntryPayload(ByteSource& in, DatEntry& entry)
{
    switch (datKindOf(entry.name)) {
    case DatKind::image:
        entry.payload.resize(readDatImageSize(in, entry.name));
        in.readExact(entry.payload.data(), entry.payload.size());
        break;
    case DatKind::mesh: {
        // The counts are read only to learn the size; the source then rewinds so the payload keeps
        // its 8 count bytes. Image payloads leave out their size field, which writeDatArchive adds
        // back.
        const int64_t start = in.position();
        const DatMeshCounts counts = readDatMeshCounts(in, entry.name);
        in.seek(start);
        entry.payload.resize(8 + counts.bytes());
        in.readExact(entry.payload.data(), entry.payload.size());
        break;
    }
    case DatKind::none:
        break;
    }
}

}  // namespace

std::vector<DatEntry> readDatEntries(ByteSource& in)
{
    std::vector<DatEntry> entries;
    try {
        // Names are moved out of the temporary vector into entries with empty payloads, which the
        // loop below fills.
        for (std::string& name : readDatNames(in)) entries.push_back({std::move(name), {}});
    } catch (const Exception& e) {
        throw Exception(withDatPlace(e.message(), in.name(), nullptr));
    }
    // Entries must be read in name order because payloads carry no offsets: each one starts where
    // the previous one ended.
    for (DatEntry& entry : entries) {
        try {
            readDatEntryPayload(in, entry);
        } catch (const Exception& e) {
            throw Exception(withDatPlace(e.message(), in.name(), &entry.name));
        }
    }
    try {
        checkDatEnd(in, entries.size());
    } catch (const Exception& e) {
        throw Exception(withDatPlace(e.message(), in.name(), nullptr));
    }
    return entries;
}

std::vector<uint8_t> writeDatArchive(const std::vector<DatEntry>& entries)
{
    // The count is refused before anything is written, matching readDatNames' upper bound.
    if (entries.size() > static_cast<size_t>(kDatMaxEntries))
        throw Exception("An archive holds at most " + std::to_string(kDatMaxEntries) + " entries, not " +
                        std::to_string(entries.size()));
    std::vector<uint8_t> out;
    appendInt32(out, static_cast<int32_t>(entries.size()));
    for (const DatEntry& entry : entries) {
        // A name must leave at least one NUL in its zero-filled field, which readDatNames
        // requires.
        if (entry.name.size() >= kDatNameBytes)
            throw Exception("Entry name " + quoted(entry.name) + " is longer than " +
                            std::to_string(kDatNameBytes - 1) + " characters");
        // An embedded NUL would cut the name short when it is read back.
        const auto nul = entry.name.find('\0');
        if (nul != std::string::npos)   // the message names only the part before it
            throw Exception("Entry name " + quoted(entry.name.substr(0, nul)) + "... holds a NUL at byte " +
                            std::to_string(nul));
        const size_t at = out.size();
        out.resize(at + kDatNameBytes, 0);
        std::memcpy(out.data() + at, entry.name.data(), entry.name.size());
    }
    // All payloads follow all the names, in the same order, as the reader expects.
    for (const DatEntry& entry : entries) {
        switch (datKindOf(entry.name)) {
        case DatKind::image:
            if (entry.payload.empty()) throw Exception("Image entry " + quoted(entry.name) + " has no data");
            // Besides being non-empty, the size must fit a positive int32, the range
            // readDatImageSize accepts.
            if (entry.payload.size() > 0x7fffffffu)
                throw Exception("Image entry " + quoted(entry.name) + " is larger than 2 GiB");
            appendInt32(out, static_cast<int32_t>(entry.payload.size()));
            break;
        case DatKind::mesh:
            // Mesh payloads carry their own counts, so nothing is written before them; the check
            // makes their length agree with those counts.
            checkDatMeshPayload(entry.payload, entry.name);
            break;
        case DatKind::none:
            // The reader reads no bytes for an unknown kind, so any payload here would be taken as
            // the next entry's data.
            if (!entry.payload.empty())
                throw Exception("Entry " + quoted(entry.name) + " is of kind \"" + datKindText(entry.name) +
                                "\", which carries no data");
            break;
        }
        out.insert(out.end(), entry.payload.begin(), entry.payload.end());
    }
    return out;
}

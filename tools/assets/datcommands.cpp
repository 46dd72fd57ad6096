/*
 * Implements the pack, list and extract commands of the asset tool for .dat archives; datCommand
 * picks one by the first argument and turns what it throws into an exit status. Bad arguments are
 * thrown as UsageError and reported with a pointer to the help, while bad files or data arrive as
 * Exception and give kExitBadData. pack checks every entry argument before it reads any file,
 * builds each payload by the kind that datKindOf gives the name, and writes the archive through a
 * temporary file that is then renamed. list and extract read the whole archive first, report a bad
 * entry to err and carry on, returning kExitBadData at the end. Names are compared with
 * datSameName: lookups find only the first entry of a name, list marks the later ones, and extract
 * gives their files the entry number so they survive a round trip.
 */
#include "datcommands.h"

#include "imagefile.h"

#include "assets/datformat.h"
#include "assets/jpeg.h"
#include "assets/stream.h"

#include "platform/exception.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace {

const char* const kTool = "caldrise-assets";
// Used when no --quality option is given.
constexpr int kDefaultQuality = 90;

// Bad usage: reported with exit code 2. Bad data arrives as Exception: exit code 1.
struct UsageError {
    // Thrown for bad arguments and caught in datCommand, which reports it with kExitBadUsage.
    std::string message;
};

struct PackRequest {
    int quality = kDefaultQuality;
    std::string archive;
    // Kept as given here; pack splits each at its first '='.
    std::vector<std::string> entries;   // NAME or NAME=FILE
};

// Accepts only text that std::stoi uses entirely: "90x" stops at 2 of 3 characters and is refused,
// while empty or non-numeric text makes stoi throw, leaving value 0, which the range test refuses.
int parseQuality(const std::string& text)
{
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || value < 1 || value > 100)
        throw UsageError{"--quality takes a whole number from 1 to 100, not \"" + text + "\""};
    return value;
}

// args[0] is the command and is skipped. Until "--", arguments starting with '-' are options (a
// lone "-" is not); the first other argument is the archive, the rest entries, and the last
// --quality wins.
PackRequest parsePack(const std::vector<std::string>& args)
{
    PackRequest request;
    bool options = true;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options && a == "--") {
            options = false;
        } else if (options && a == "--quality") {
            if (i + 1 == args.size()) throw UsageError{"--quality needs a value"};
            request.quality = parseQuality(args[++i]);
        } else if (options && a.rfind("--quality=", 0) == 0) {
            // substr(10) drops the 10 characters of "--quality=".
            request.quality = parseQuality(a.substr(10));
        } else if (options && a.size() > 1 && a[0] == '-') {
            throw UsageError{"unknown option " + a};
        } else if (request.archive.empty()) {
            request.archive = a;
        } else {
            request.entries.push_back(a);
        }
    }
    if (request.archive.empty()) throw UsageError{"pack needs an archive name"};
    // The entry count is checked here, before any file is read.
    if (request.entries.size() > static_cast<size_t>(kDatMaxEntries))
        throw UsageError{"an archive holds at most " + std::to_string(kDatMaxEntries) + " entries, not " +
                         std::to_string(request.entries.size())};
    return request;
}

// Closing before the check makes errors from the final flush show in the stream's state.
void writeWholeFile(const std::string& fileName, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) throw Exception("Cannot write file " + fileName);
}

int pack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const PackRequest request = parsePack(args);
    // Check every argument before reading any file, so usage errors come first.
    struct Item {
        std::string name, file;
    };
    std::vector<Item> items;
    for (const std::string& argument : request.entries) {
        // Splits at the first '=': "sky.bmp=a=b" gives name "sky.bmp" and file "a=b"; with no '=',
        // the file is empty.
        const auto eq = argument.find('=');
        Item item{argument.substr(0, eq), eq == std::string::npos ? "" : argument.substr(eq + 1)};
        // A name may have at most kDatNameBytes - 1 characters.
        if (item.name.size() >= kDatNameBytes)
            throw UsageError{"entry name \"" + item.name + "\" is longer than " + std::to_string(kDatNameBytes - 1) +
                             " characters"};
        const DatKind kind = datKindOf(item.name);
        if (kind != DatKind::none && item.file.empty())
            throw UsageError{"entry \"" + item.name + "\" needs a file: " + item.name + "=FILE"};
        // For a kind with no data, even "NAME=" with an empty file is refused, because an '=' was
        // found.
        if (kind == DatKind::none && eq != std::string::npos)
            throw UsageError{"entry \"" + item.name + "\" is of kind \"" + datKindText(item.name) +
                             "\", which carries no data; give its name alone"};
        // A duplicate name only draws a warning; both entries are packed.
        for (const Item& earlier : items)
            if (datSameName(earlier.name, item.name))
                err << kTool << ": warning: entry \"" << item.name << "\" appears twice; lookups find only the first\n";
        items.push_back(item);
    }

    std::vector<DatEntry> entries;
    // Files are read only in this second pass, after every argument has passed its checks.
    for (const Item& item : items) {
        DatEntry entry{item.name, {}};
        switch (datKindOf(item.name)) {
        case DatKind::image: entry.payload = imageEntryPayload(item.file, request.quality); break;
        case DatKind::mesh:
            entry.payload = readWholeFile(item.file);
            try {
                checkDatMeshPayload(entry.payload, item.name);
            } catch (const Exception& e) {
                // Adds the mesh file's name on a new line, since the check knows only the entry
                // name.
                throw Exception(e.message() + "\n" + item.file);
            }
            break;
        case DatKind::none: break;
        }
        entries.push_back(std::move(entry));
    }
    // The whole archive is built in memory before anything is written.
    const std::vector<uint8_t> bytes = writeDatArchive(entries);

    // Written beside the archive and renamed over it, so a failed pack leaves the old one whole.
    const std::string temporary = request.archive + ".part";
    // A failed write removes the partial temporary file and rethrows, so the archive itself is
    // never touched.
    try {
        writeWholeFile(temporary, bytes);
    } catch (const Exception&) {
        std::remove(temporary.c_str());
        throw;
    }
    // If the rename fails, the temporary file is removed and the error names the archive.
    if (std::rename(temporary.c_str(), request.archive.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw Exception("Cannot write file " + request.archive);
    }
    out << "packed " << entries.size() << " entries into " << request.archive << " (" << bytes.size() << " bytes)\n";
    return kExitOk;
}

std::vector<DatEntry> readArchive(const std::string& fileName)
{
    // Any read or format error comes out as an Exception, which datCommand reports as bad data.
    FileSource file(fileName);
    return readDatEntries(file);
}

// The first entry of the same name, or -1: later ones are never found by a lookup.
int firstOfName(const std::vector<DatEntry>& entries, size_t index)
{
    // Scans only earlier entries, so the first of each name gets -1: for names a, b, a, index 2
    // gives 0.
    for (size_t i = 0; i < index; ++i)
        if (datSameName(entries[i].name, entries[index].name)) return static_cast<int>(i);
    return -1;
}

int list(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Exactly one argument after the command.
    if (args.size() != 2) throw UsageError{"list takes one archive name"};
    const std::vector<DatEntry> entries = readArchive(args[1]);
    int status = kExitOk;
    out << args[1] << ": " << entries.size() << (entries.size() == 1 ? " entry\n" : " entries\n");
    for (size_t i = 0; i < entries.size(); ++i) {
        const DatEntry& e = entries[i];
        std::ostringstream what;
        switch (datKindOf(e.name)) {
        case DatKind::image:
            what << "image  ";
            try {
                // Decoding checks each picture; a failure is printed as the row's text and to err,
                // sets the bad-data status, and listing goes on.
                const auto picture = decodeJpeg(e.payload.data(), e.payload.size());
                what << picture->width << " x " << picture->height << (picture->bitsPerPixel == 8 ? " grey" : " colour");
            } catch (const Exception& x) {
                what << "undecodable (" << x.message() << ")";
                err << kTool << ": " << withDatPlace(x.message(), args[1], &e.name) << "\n";
                status = kExitBadData;
            }
            what << ", " << e.payload.size() << " bytes of JPEG";
            break;
        case DatKind::mesh: {
            // Unlike a picture, a bad mesh throws out of list, ending the whole listing with the
            // bad-data status.
            const DatMeshCounts counts = checkDatMeshPayload(e.payload, e.name);
            what << "mesh   " << counts.points << (counts.points == 1 ? " point, " : " points, ") << counts.faces
                 << (counts.faces == 1 ? " face" : " faces");
            break;
        }
        case DatKind::none: what << "other  kind \"" << datKindText(e.name) << "\", no data"; break;
        }
        const int first = firstOfName(entries, i);
        if (first >= 0) what << " (hidden by entry " << first << " of the same name)";
        // Index right-aligned in 4 columns, name left-aligned in 24; std::left persists, so
        // std::right restores it for the next row's index.
        out << std::setw(4) << i << "  " << std::left << std::setw(24) << e.name << std::right << " " << what.str() << "\n";
    }
    return status;
}

// Refuses empty names, "." and "..", and any separator, so every file lands directly in the
// folder.
bool usableAsFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

int extract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() < 3) throw UsageError{"extract takes an archive name and a folder"};
    const std::string& folder = args[2];
    const std::vector<DatEntry> entries = readArchive(args[1]);

    // With no entry names given all entries are chosen; otherwise none are until a name below
    // marks one.
    std::vector<bool> chosen(entries.size(), args.size() == 3);
    int status = kExitOk;
    for (size_t a = 3; a < args.size(); ++a) {
        bool found = false;
        // Marks only the first entry of each name, the one a lookup would find; a name with no
        // entry is reported, and the rest still run.
        for (size_t i = 0; i < entries.size() && !found; ++i)
            if (datSameName(entries[i].name, args[a])) chosen[i] = found = true;
        if (!found) {
            err << kTool << ": " << args[1] << " has no entry \"" << args[a] << "\"\n";
            status = kExitBadData;
        }
    }

    std::error_code made;
    // With an error_code, create_directories reports failure instead of throwing, and a folder
    // that already exists is not a failure.
    std::filesystem::create_directories(folder, made);
    if (made) throw Exception("Cannot make folder " + folder + ": " + made.message());

    // Prints the arguments that pack takes to make the same archive again, one entry a line.
    std::vector<std::string> written;   // file names used so far
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!chosen[i]) continue;
        const DatEntry& e = entries[i];
        const DatKind kind = datKindOf(e.name);
        // A kind with no data writes no file; its name alone is the pack argument.
        if (kind == DatKind::none) {
            out << e.name << "\n";
            continue;
        }
        if (!usableAsFileName(e.name)) {
            err << kTool << ": skipped entry " << i << " \"" << e.name << "\": its name cannot be a file name\n";
            status = kExitBadData;
            continue;
        }
        // Images keep their whole entry name and gain ".jpg", since their data is JPEG; meshes
        // are written as stored (counts, points, faces), the form pack reads back. A name met
        // before (letter case aside, for folders that ignore it) gets the entry's number too, so
        // that duplicates survive a round trip.
        std::string base = e.name;
        // Compares with each name used so far; on a match base becomes the name plus "~" and the
        // index, so entries "sky.bmp" at 0 and 3 give files "sky.bmp.jpg" and "sky.bmp~3.jpg".
        for (const std::string& used : written)
            if (datSameName(used, base)) base = e.name + "~" + std::to_string(i);
        written.push_back(base);
        const std::string file = folder + "/" + base + (kind == DatKind::image ? ".jpg" : "");
        writeWholeFile(file, e.payload);
        // Each printed line is one argument that pack takes.
        out << e.name << "=" << file << "\n";
    }
    return status;
}

}  // namespace

void datUsage(std::ostream& out)
{
    out << "Archives of images (.dat):\n"
           "  caldrise-assets pack [--quality=N] ARCHIVE.dat ENTRY[=FILE]...\n"
           "      Packs the entries in the order given. An entry's kind is the text after the first\n"
           "      dot of its name: NAME.bmp takes a picture file (JPEG, kept as it is, or binary\n"
           "      PPM/PGM, encoded at quality N, 1 to 100, default 90), NAME.off a mesh file as\n"
           "      extract writes it; entries of any other kind carry no data and take no file.\n"
           "  caldrise-assets list ARCHIVE.dat\n"
           "      Lists the entries: kind, picture size, mesh counts; checks that every picture decodes.\n"
           "  caldrise-assets extract ARCHIVE.dat FOLDER [ENTRY...]\n"
           "      Writes the entries' data into FOLDER (pictures as NAME.jpg) and prints the\n"
           "      arguments pack takes to make the same archive again.\n";
}

// UsageError gives kExitBadUsage with a pointer to --help, and Exception gives kExitBadData; any
// other exception goes on to the caller.
int datCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    try {
        if (args.empty()) throw UsageError{"no command"};
        if (args[0] == "pack") return pack(args, out, err);
        if (args[0] == "list") return list(args, out, err);
        if (args[0] == "extract") return extract(args, out, err);
        throw UsageError{"unknown command \"" + args[0] + "\" for an archive of images"};
    } catch (const UsageError& e) {
        err << kTool << ": " << e.message << " (see " << kTool << " --help)\n";
        return kExitBadUsage;
    } catch (const Exception& e) {
        err << kTool << ": " << e.message() << "\n";
        return kExitBadData;
    }
}

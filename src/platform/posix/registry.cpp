#include "platform/registry.h"

#include "platform/exception.h"
#include "platform/system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

char lowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string s)
{
    for (char& c : s) c = lowerChar(c);
    return s;
}

// Compared in place: the reader and the key look-ups call this once per stored key.
bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerChar(a[i]) != lowerChar(b[i])) return false;
    }
    return true;
}

// A line of the file cannot hold these, and key and value names have no byte form.
bool storableName(const std::string& name)
{
    return name.find_first_of(std::string("\0\r\n", 3)) == std::string::npos;
}

[[noreturn]] void parseError(const std::string& file, int line, const std::string& what)
{
    throw Exception("Cannot read the settings file " + file + ", line " + std::to_string(line) +
                    ": " + what);
}

// The reader works on views into the file's text, so that a line costs no copy unless it is
// kept (a name, a string) or joined with its continuation lines.
std::string_view trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// Reads a quoted string starting at text[pos] == '"'; backslash escapes '\\' and '"'.
bool readQuoted(std::string_view text, size_t& pos, std::string& out)
{
    out.clear();
    ++pos;
    while (pos < text.size()) {
        const size_t stop = text.find_first_of("\"\\", pos);
        if (stop == std::string_view::npos) return false;
        out.append(text.data() + pos, stop - pos);
        pos = stop + 1;
        if (text[stop] == '"') return true;
        if (pos >= text.size()) return false;
        const char e = text[pos++];
        if (e != '\\' && e != '"') return false;
        out += e;
    }
    return false;
}

std::string quote(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One or two hex digits, as a byte list item.
bool parseHexByte(std::string_view item, uint8_t& byte)
{
    if (item.empty() || item.size() > 2) return false;
    unsigned value = 0;
    for (char c : item) {
        const int d = hexDigit(c);
        if (d < 0) return false;
        value = value << 4 | static_cast<unsigned>(d);
    }
    byte = static_cast<uint8_t>(value);
    return true;
}

bool parseHexBytes(std::string_view text, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    const std::string_view t = trim(text);
    if (t.empty()) return true;
    bytes.reserve(t.size() / 3 + 1);
    size_t pos = 0;
    while (pos <= t.size()) {
        size_t comma = t.find(',', pos);
        if (comma == std::string_view::npos) comma = t.size();
        uint8_t byte = 0;
        if (!parseHexByte(trim(t.substr(pos, comma - pos)), byte)) return false;
        bytes.push_back(byte);
        pos = comma + 1;
    }
    return true;
}

// A value's data after '=': a string, dword:, hex: or hex(n):.
bool parseData(std::string_view data, RegistryValue& v)
{
    if (!data.empty() && data[0] == '"') {
        size_t pos = 0;
        if (!readQuoted(data, pos, v.text) || !trim(data.substr(pos)).empty()) return false;
        v.type = RegistryValue::Type::String;
        return true;
    }
    const size_t colon = data.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string kind = lower(std::string(trim(data.substr(0, colon))));
    const std::string_view rest = trim(data.substr(colon + 1));
    if (kind == "dword") {
        if (rest.empty() || rest.size() > 8) return false;
        uint32_t value = 0;
        for (char c : rest) {
            const int d = hexDigit(c);
            if (d < 0) return false;
            value = value << 4 | static_cast<uint32_t>(d);
        }
        v.type = RegistryValue::Type::Dword;
        v.dword = value;
        return true;
    }
    if (kind != "hex" && !(kind.size() > 5 && kind.compare(0, 4, "hex(") == 0 && kind.back() == ')'))
        return false;
    std::vector<uint8_t> bytes;
    if (!parseHexBytes(rest, bytes)) return false;
    if (kind == "hex(1)") {
        // A string in byte form with its terminating zero. Only that last zero goes: a NUL inside
        // is part of the string.
        v.type = RegistryValue::Type::String;
        v.text.assign(bytes.begin(), bytes.end());
        if (!v.text.empty() && v.text.back() == '\0') v.text.pop_back();
        return true;
    }
    if (kind == "hex(4)" && bytes.size() == 4) {
        v.type = RegistryValue::Type::Dword;
        v.dword = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
        return true;
    }
    v.type = RegistryValue::Type::Other;
    v.rawType = kind;
    v.bytes = std::move(bytes);
    return true;
}

std::string hexList(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ',';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string serializeValue(const RegistryValue& v)
{
    const std::string name = v.name.empty() ? "@" : quote(v.name);
    switch (v.type) {
    case RegistryValue::Type::Dword: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
        return name + "=" + buf;
    }
    case RegistryValue::Type::String:
        // A line break cannot stand in a quoted string of this format, and a NUL is no text:
        // such strings go in byte form.
        if (v.text.find_first_of(std::string("\0\r\n", 3)) != std::string::npos) {
            std::vector<uint8_t> bytes(v.text.begin(), v.text.end());
            bytes.push_back(0);
            return name + "=hex(1):" + hexList(bytes);
        }
        return name + "=" + quote(v.text);
    case RegistryValue::Type::Other:
        return name + "=" + v.rawType + ":" + hexList(v.bytes);
    }
    return name;
}

bool writeAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool makeFolders(const std::string& folder)
{
    if (folder.empty()) return true;
    struct stat st{};
    if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash))) return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

// ---- RegistryDocument ------------------------------------------------------------------------

namespace {

uint64_t nameHash(const std::string& s)
{
    uint64_t h = 14695981039346656037ull;   // FNV-1a over the lower-case letters ...
    for (char c : s) {
        h ^= static_cast<unsigned char>(lowerChar(c));
        h *= 1099511628211ull;
    }
    h ^= h >> 33;   // ... mixed, since the table takes its low bits
    h *= 0xff51afd7ed558ccdull;
    return h ^ (h >> 33);
}

// Where names stand in a list, by their case-insensitive hash: the reader's look-up of keys by
// path and of one key's values by name. An open-addressed table of (hash, position) pairs, so a
// look-up touches one or two neighbouring slots; the names themselves stay in the list.
class NameIndex {
public:
    // The position of an earlier name equal to the one at `i`, or `i` after recording it.
    template <class NameAt>
    size_t place(size_t i, const NameAt& nameAt)
    {
        if (2 * (count_ + 1) > slots_.size()) grow();
        const std::string& name = nameAt(i);
        const uint32_t hash = static_cast<uint32_t>(nameHash(name));
        const size_t mask = slots_.size() - 1;
        for (size_t s = hash & mask;; s = (s + 1) & mask) {
            Slot& slot = slots_[s];
            if (slot.position == kEmpty) {
                slot = {hash, static_cast<uint32_t>(i)};
                ++count_;
                return i;
            }
            if (slot.hash == hash && sameName(nameAt(slot.position), name)) return slot.position;
        }
    }

private:
    // Eight bytes, so that more of a large table stays in the cache. 32 bits of position are
    // plenty: 2^32 names would take a file of over 16 GB.
    struct Slot {
        uint32_t hash;
        uint32_t position;
    };
    static constexpr uint32_t kEmpty = ~0u;

    void grow()
    {
        const std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 16 : 2 * old.size(), Slot{0, kEmpty});
        const size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.position == kEmpty) continue;
            size_t s = slot.hash & mask;
            while (slots_[s].position != kEmpty) s = (s + 1) & mask;
            slots_[s] = slot;
        }
    }

    std::vector<Slot> slots_;   // a power of two long, at most half full
    size_t count_ = 0;
};

// Up to this many values a key is searched in a row; a key with more gets a table.
constexpr size_t kValuesSearchedInARow = 8;

}  // namespace

RegistryDocument RegistryDocument::parse(const std::string& text, const std::string& rootName,
                                         const std::string& fileName)
{
    RegistryDocument doc;
    // A key or value that comes again is found without a search through all before it, so that
    // reading takes time in proportion to the file's size, however many keys or values it holds.
    NameIndex keyAt;
    std::unordered_map<size_t, NameIndex> valueAt;   // for keys with many values only
    const auto pathAt = [&](size_t i) -> const std::string& { return doc.keys[i].path; };
    constexpr size_t kNoKey = static_cast<size_t>(-1);
    size_t key = kNoKey;
    const std::string prefix = rootName + "\\";
    bool sawHeader = false;
    int lineNumber = 0;
    size_t pos = 0;
    const std::string_view all(text);
    const auto nextLine = [&] {
        size_t end = all.find('\n', pos);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = trim(all.substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber;
        return line;
    };
    std::string joined;
    while (pos < all.size()) {
        std::string_view line = nextLine();
        const int startLine = lineNumber;
        // Byte lists may go on over several lines, each but the last ending in a backslash.
        if (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string_view::npos) {
            joined.assign(line);
            while (!joined.empty() && joined.back() == '\\' && pos < all.size()) {
                joined.pop_back();
                joined += nextLine();
            }
            line = joined;
        }
        if (line.empty() || line[0] == ';') continue;
        if (!sawHeader) {
            if (line != "REGEDIT4") parseError(fileName, startLine, "expected REGEDIT4");
            sawHeader = true;
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']') parseError(fileName, startLine, "unterminated key name");
            std::string path(line.substr(1, line.size() - 2));
            if (sameName(path, rootName)) {
                path.clear();
            } else if (path.size() > prefix.size() && sameName(path.substr(0, prefix.size()), prefix)) {
                path.erase(0, prefix.size());
            } else {
                parseError(fileName, startLine, "key outside " + rootName);
            }
            doc.keys.push_back({std::move(path), {}});
            key = keyAt.place(doc.keys.size() - 1, pathAt);
            if (key != doc.keys.size() - 1) doc.keys.pop_back();   // named again: gathers more values
            continue;
        }
        if (key == kNoKey) parseError(fileName, startLine, "value outside a key");
        RegistryValue v;
        size_t at = 0;
        if (line[0] == '@') {
            at = 1;
        } else if (line[0] == '"') {
            if (!readQuoted(line, at, v.name)) parseError(fileName, startLine, "bad value name");
        } else {
            parseError(fileName, startLine, "unexpected text");
        }
        const std::string_view rest = trim(line.substr(at));
        if (rest.empty() || rest[0] != '=') parseError(fileName, startLine, "expected '='");
        if (!parseData(trim(rest.substr(1)), v)) parseError(fileName, startLine, "bad value data");

        // A value named twice keeps its first place and its last data.
        std::vector<RegistryValue>& values = doc.keys[key].values;
        const auto nameAt = [&](size_t i) -> const std::string& { return values[i].name; };
        values.push_back(std::move(v));
        const size_t added = values.size() - 1;
        size_t same = added;
        const auto index = valueAt.find(key);
        if (index != valueAt.end()) {
            same = index->second.place(added, nameAt);
        } else {
            for (size_t i = 0; i < added && same == added; ++i) {
                if (sameName(values[i].name, values[added].name)) same = i;
            }
            if (same == added && values.size() > kValuesSearchedInARow) {
                NameIndex& byName = valueAt[key];
                for (size_t i = 0; i < values.size(); ++i) byName.place(i, nameAt);
            }
        }
        if (same != added) {
            values[same] = std::move(values[added]);
            values.pop_back();
        }
    }
    if (!sawHeader && lineNumber > 0 && !trim(all).empty()) parseError(fileName, 1, "expected REGEDIT4");
    return doc;
}

std::string RegistryDocument::serialize(const std::string& rootName) const
{
    std::string out = "REGEDIT4\n";
    for (const auto& key : keys) {
        out += "\n[" + rootName + (key.path.empty() ? "" : "\\" + key.path) + "]\n";
        for (const auto& v : key.values) out += serializeValue(v) + "\n";
    }
    return out;
}

RegistryKeyData* RegistryDocument::find(const std::string& path)
{
    for (auto& key : keys) {
        if (sameName(key.path, path)) return &key;
    }
    return nullptr;
}

bool RegistryDocument::keyExists(const std::string& path) const
{
    if (path.empty()) return true;   // the root itself
    for (const auto& key : keys) {
        const std::string& have = key.path;
        if (have.size() < path.size() || (have.size() > path.size() && have[path.size()] != '\\'))
            continue;
        size_t i = 0;
        while (i < path.size() && lowerChar(have[i]) == lowerChar(path[i])) ++i;
        if (i == path.size()) return true;
    }
    return false;
}

// ---- RegistryRoot ----------------------------------------------------------------------------

RegistryRoot::RegistryRoot(std::string rootName, std::string fileName)
    : rootName_(std::move(rootName)), fileName_(std::move(fileName))
{
}

RegistryRoot RegistryRoot::localMachine()
{
    std::string config = environmentValue("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') {
        const std::string home = environmentValue("HOME");
        config = (home.empty() ? std::string("/tmp") : home) + "/.config";
    }
    return RegistryRoot("HKEY_LOCAL_MACHINE", config + "/lumenhall/HKEY_LOCAL_MACHINE.reg");
}

RegistryDocument RegistryRoot::load() const
{
    FILE* f = std::fopen(fileName_.c_str(), "rb");
    if (!f) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        throw Exception("Cannot read the settings file " + fileName_ + ": " + std::strerror(errno));
    }
    std::string text;
    struct stat st{};
    if (fstat(fileno(f), &st) == 0 && st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw Exception("Cannot read the settings file " + fileName_);
    return RegistryDocument::parse(text, rootName_, fileName_);
}

namespace {

const char* const kTempMark = ".tmp";

// Removes the temporary files beside the store whose writers were killed between creating and
// renaming them. A file is a writer's by its name (the store's name, ".tmp", the writer's pid);
// it is stale when that pid is gone and nobody holds the lock the writer keeps on it. The lock
// covers a live writer whose pid we cannot see (another pid namespace sharing the folder); the
// pid covers the moment between the writer creating its file and locking it.
void removeStaleTemporaries(const std::string& folder, const std::string& storeName)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = storeName + kTempMark;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name.substr(prefix.size())));
        // Our own pid's file is reused by this write; EPERM means a live process of another user.
        if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
        ::close(fd);
    }
    closedir(dir);
}

}  // namespace

bool RegistryRoot::store(const RegistryDocument& document) const
{
    const size_t slash = fileName_.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : fileName_.substr(0, slash);
    const std::string storeName = slash == std::string::npos ? fileName_ : fileName_.substr(slash + 1);
    if (!makeFolders(folder)) return false;
    removeStaleTemporaries(folder, storeName);
    const std::string temp = fileName_ + kTempMark + std::to_string(getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // Held until the file has its final name (closing drops it).
    flock(fd, LOCK_EX);
    const bool written = writeAll(fd, document.serialize(rootName_)) && fsync(fd) == 0;
    const bool renamed = written && rename(temp.c_str(), fileName_.c_str()) == 0;
    if (!renamed) unlink(temp.c_str());
    ::close(fd);   // after fsync: nothing left to fail that matters
    if (!renamed) return false;
    // The rename itself must reach the disk for the new file to survive a crash.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
    return true;
}

// ---- RegistryKey -----------------------------------------------------------------------------

bool RegistryKey::exists(const RegistryRoot& root, const std::string& path)
{
    return root.load().keyExists(path);
}

std::unique_ptr<RegistryKey> RegistryKey::open(const RegistryRoot& root, const std::string& path,
                                               Access access)
{
    RegistryDocument doc = root.load();
    if (access == Access::Read && !doc.keyExists(path)) return nullptr;
    return std::unique_ptr<RegistryKey>(new RegistryKey(root, path, access, std::move(doc)));
}

RegistryKey::RegistryKey(const RegistryRoot& root, std::string path, Access access, RegistryDocument doc)
    : root_(root), path_(std::move(path)), access_(access), snapshot_(std::move(doc))
{
}

const RegistryValue* RegistryKey::value(const std::string& name) const
{
    for (const auto& key : snapshot_.keys) {
        if (!sameName(key.path, path_)) continue;
        for (const auto& v : key.values) {
            if (sameName(v.name, name)) return &v;
        }
    }
    return nullptr;
}

int32_t RegistryKey::readInteger(const std::string& name) const
{
    const RegistryValue* v = value(name);
    if (!v) throw Exception(formatMessage("Failed to get data for '%s'", name));
    if (v->type != RegistryValue::Type::Dword)
        throw Exception(formatMessage("Invalid data type for '%s'", name));
    return static_cast<int32_t>(v->dword);
}

std::string RegistryKey::readString(const std::string& name) const
{
    const RegistryValue* v = value(name);
    if (!v) return {};
    if (v->type != RegistryValue::Type::String)
        throw Exception(formatMessage("Invalid data type for '%s'", name));
    return v->text;
}

void RegistryKey::writeInteger(const std::string& name, int32_t value)
{
    RegistryValue v;
    v.name = name;
    v.type = RegistryValue::Type::Dword;
    v.dword = static_cast<uint32_t>(value);
    write(std::move(v));
}

void RegistryKey::writeString(const std::string& name, const std::string& value)
{
    RegistryValue v;
    v.name = name;
    v.type = RegistryValue::Type::String;
    v.text = value;
    write(std::move(v));
}

void RegistryKey::write(RegistryValue v)
{
    if (access_ != Access::FullAccess || !storableName(path_) || !storableName(v.name))
        throw Exception(formatMessage("Failed to set data for '%s'", v.name));
    pending_.push_back(std::move(v));
    if (!batching_) storePending();
}

void RegistryKey::beginBatch()
{
    batching_ = true;
}

void RegistryKey::commitBatch()
{
    batching_ = false;
    storePending();
}

void RegistryKey::storePending()
{
    std::vector<RegistryValue> values = std::move(pending_);
    pending_.clear();
    if (values.empty()) return;
    // Re-read the file so that values written meanwhile by someone else are kept; a file that
    // has become unreadable raises its own message and is left as it is.
    RegistryDocument doc = root_.load();
    RegistryKeyData* key = doc.find(path_);
    if (!key) {
        doc.keys.push_back({path_, {}});
        key = &doc.keys.back();
    }
    for (RegistryValue& v : values) {
        auto existing = key->values.begin();
        while (existing != key->values.end() && !sameName(existing->name, v.name)) ++existing;
        if (existing != key->values.end()) *existing = v;
        else key->values.push_back(v);
    }
    if (!root_.store(doc)) throw Exception(formatMessage("Failed to set data for '%s'", values.front().name));
    snapshot_ = std::move(doc);
}

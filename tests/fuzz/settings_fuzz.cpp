// The settings file's parser. Text it accepts must write out and parse back to the same keys
// and values, and writing that again must give the same text; text it refuses must be refused
// with the message that names the file and line.

#include "fuzz_check.h"

#include "platform/exception.h"
#include "platform/registry.h"

namespace {

const std::string kRoot = "HKEY_LOCAL_MACHINE";
const std::string kFile = "fuzz.reg";

bool sameValue(const RegistryValue& a, const RegistryValue& b)
{
    if (a.name != b.name || a.type != b.type) return false;
    switch (a.type) {
    case RegistryValue::Type::Dword: return a.dword == b.dword;
    case RegistryValue::Type::String: return a.text == b.text;
    case RegistryValue::Type::Other: return a.rawType == b.rawType && a.bytes == b.bytes;
    }
    return false;
}

// Text with its control bytes spelled out, so that a report shows a NUL or a line break.
std::string visible(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

std::string describe(const RegistryDocument& doc)
{
    static const char* const types[] = {"dword", "string", "other"};
    std::string out;
    for (const auto& key : doc.keys) {
        out += "[" + visible(key.path) + "]";
        for (const auto& v : key.values)
            out += " \"" + visible(v.name) + "\" " + types[static_cast<int>(v.type)] + " " +
                   (v.type == RegistryValue::Type::Dword ? std::to_string(v.dword) : visible(v.text)) +
                   (v.type == RegistryValue::Type::Other ? " " + v.rawType + " of " + std::to_string(v.bytes.size()) + " bytes" : "");
        out += "\n";
    }
    return out;
}

bool sameDocument(const RegistryDocument& a, const RegistryDocument& b)
{
    if (a.keys.size() != b.keys.size()) return false;
    for (size_t k = 0; k < a.keys.size(); ++k) {
        const auto& x = a.keys[k];
        const auto& y = b.keys[k];
        if (x.path != y.path || x.values.size() != y.values.size()) return false;
        for (size_t v = 0; v < x.values.size(); ++v)
            if (!sameValue(x.values[v], y.values[v])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    RegistryDocument doc;
    try {
        doc = RegistryDocument::parse(text, kRoot, kFile);
    } catch (const Exception& e) {
        const std::string expected = "Cannot read the settings file " + kFile + ", line ";
        fuzzCheck(e.message().compare(0, expected.size(), expected) == 0, "refused with: " + e.message());
        return 0;
    }

    const std::string written = doc.serialize(kRoot);
    RegistryDocument back;
    try {
        back = RegistryDocument::parse(written, kRoot, kFile);
    } catch (const Exception& e) {
        fuzzCheck(false, "the written file does not parse: " + e.message() + "\n" + visible(written));
    }
    fuzzCheck(sameDocument(doc, back), "the written file reads back otherwise:\n" + describe(doc) + "---\n" + describe(back));
    fuzzCheck(back.serialize(kRoot) == written, "writing the file again changes it");
    for (const auto& key : doc.keys) fuzzCheck(doc.keyExists(key.path), "a stored key does not exist: " + key.path);
    return 0;
}

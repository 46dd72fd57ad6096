// The custom strings' comma text, both ways: any text read as lines writes back to a text that
// reads as the same lines; and any lines (the input cut at line breaks, as a memo holds them)
// written as comma text read back as those lines.

#include "fuzz_check.h"

#include "host/settings.h"

// The module hooks host/settings.cpp refers to; comma text uses neither.
std::string saverName()
{
    return "Fuzz";
}
void saverDefaultCustomStrings(StringList&) {}

namespace {

std::string show(const StringList& lines)
{
    std::string out;
    for (const auto& line : lines) out += "[" + line + "]";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    const StringList lines = fromCommaText(text);
    for (const auto& line : lines) fuzzCheck(line.find('\0') == std::string::npos, "a line read holds a NUL");
    const std::string written = commaText(lines);
    const StringList back = fromCommaText(written);
    fuzzCheck(back == lines, "lines " + show(lines) + " written as " + written + " read back as " + show(back));
    fuzzCheck(commaText(back) == written, "writing the lines again changes the text " + written);

    // The lines of a memo: no NUL (the stored string is a C string) and no line break.
    StringList memo(1);
    for (char c : text) {
        if (c == '\n' || c == '\0') memo.emplace_back();
        else memo.back() += c;
    }
    const std::string stored = commaText(memo);
    const StringList loaded = fromCommaText(stored);
    fuzzCheck(loaded == memo, "memo lines " + show(memo) + " stored as " + stored + " load as " + show(loaded));
    return 0;
}

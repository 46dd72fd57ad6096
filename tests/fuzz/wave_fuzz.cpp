// The packer's WAV reader. What it accepts is playable, and the WAV file the tool's extract writes
// for that sound reads back as the same sound; so does the bank record pack writes for it.

#include "str_commands.cpp"   // readWave and waveBytes are the tool's own, private to this source

#include "fuzz_check.h"

#include <unistd.h>

namespace {

// One scratch file per process: the reader takes a file name.
const std::string& scratchFile()
{
    static const std::string name = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/caldrise-fuzz-wave-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) std::abort();
        close(fd);
        std::atexit([] { std::remove(scratchFile().c_str()); });
        return pattern;
    }();
    return name;
}

void putFile(const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(scratchFile().c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    putFile(data, size);
    SoundRecord record;
    try {
        record = readWave(scratchFile());
    } catch (const Exception& e) {
        fuzzCheck(e.message().compare(0, scratchFile().size() + 2, scratchFile() + ": ") == 0,
                  "refused without naming the file: " + e.message());
        return 0;
    }
    const auto length = static_cast<uint32_t>(record.samples.size());
    fuzzCheck(soundRecordProblem(record.format, length).empty(), "accepted a sound the player cannot play");

    const std::vector<uint8_t> wave = waveBytes(record);
    putFile(wave.data(), wave.size());
    const SoundRecord again = readWave(scratchFile());
    std::vector<uint8_t> a, b;
    appendSoundRecord(a, record.format, record.samples.data(), length);
    appendSoundRecord(b, again.format, again.samples.data(), static_cast<uint32_t>(again.samples.size()));
    fuzzCheck(a == b, "the WAV file written for a sound reads back as another sound");

    MemorySource bank(a);
    SoundRecord packed;
    fuzzCheck(readSoundRecord(bank, packed) && bank.remaining() == 0 && packed.samples == record.samples,
              "the bank record written for a sound reads back otherwise");
    return 0;
}

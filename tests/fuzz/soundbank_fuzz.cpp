// The sound bank as the player reads it: records one after another until the data ends or a record
// is refused. The records read write back as the very bytes they came from, and a refused record
// leaves the source where the reader says it does.

#include "fuzz_check.h"

#include "assets/soundbank.h"
#include "assets/stream.h"

#include "platform/sound.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemorySource in(std::vector<uint8_t>(data, data + size));
    std::vector<uint8_t> rewritten;
    while (in.remaining() > 0) {
        const int64_t start = in.position();
        SoundRecord record;
        std::string problem;
        if (!readSoundRecord(in, record, &problem)) {
            fuzzCheck(!problem.empty(), "a refused record without a reason");
            if (in.remaining() > 0) {   // not at the end: just past what the record announced
                uint32_t announced = 0;
                for (int i = 0; i < 4; ++i)
                    announced |= static_cast<uint32_t>(data[start + kWaveFormatBytes + i]) << (8 * i);
                fuzzCheck(in.position() == start + static_cast<int64_t>(kSoundRecordHeaderBytes) + announced,
                          "a refused record left the source at " + std::to_string(in.position()));
            }
            break;
        }
        fuzzCheck(in.position() == start + static_cast<int64_t>(kSoundRecordHeaderBytes + record.samples.size()),
                  "a record left the source elsewhere than just past it");
        appendSoundRecord(rewritten, record.format, record.samples.data(), static_cast<uint32_t>(record.samples.size()));
        fuzzCheck(std::equal(rewritten.begin(), rewritten.end(), data),
                  "a record written back differs from the bytes it was read from");
        if (soundRecordProblem(record.format, static_cast<uint32_t>(record.samples.size())).empty()) {
            const PcmFormat pcm = pcmFormatOf(record.format);
            fuzzCheck(pcm.channels * pcm.bitsPerSample / 8 == record.format.blockAlignment,
                      "a playable record's frame size is not its block alignment");
        }
    }
    return 0;
}

/*
 * Converts between the sound bank's byte records and WaveFormat. A record is a header of
 * kSoundRecordHeaderBytes, which holds the format and, at offset kWaveFormatBytes, the sample byte
 * count, followed by the samples. readSoundRecord and appendSoundRecord are the two directions,
 * built on decodeWaveFormat and encodeWaveFormat. soundRecordProblem judges whether a read format
 * is one the device can play, and pcmFormatOf passes on the three fields the device takes.
 */
#include "assets/soundbank.h"

#include "assets/stream.h"

#include "platform/sound.h"

#include <algorithm>

namespace {

uint16_t get16(const uint8_t* p)
{
    // Example: bytes 0x44 0xAC give 0xAC44, that is 44100.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t get32(const uint8_t* p)
{
    // Each byte is widened to 32 bits before shifting, because an int-promoted p[3] shifted by 24
    // could exceed a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// problem may be null when the caller wants only the yes or no; returning false lets callers write
// return fail(...).
bool fail(std::string* problem, const std::string& why)
{
    if (problem) *problem = why;
    return false;
}

}  // namespace

WaveFormat pcmWaveFormat(int channels, int bitsPerSample, uint32_t samplesPerSecond)
{
    WaveFormat f;
    f.formatTag = kWaveFormatPcm;
    f.channels = static_cast<uint16_t>(channels);
    f.samplesPerSecond = samplesPerSecond;
    // Unsigned, so that no pair of 16-bit fields can overflow the product; a caller that has not
    // checked them gets a useless format, never undefined arithmetic.
    f.blockAlignment = static_cast<uint16_t>(static_cast<uint32_t>(channels) * static_cast<uint32_t>(bitsPerSample) / 8);
    // Example: 2 channels of 16 bits at 44100 give a block alignment of 4 and 176400 bytes per
    // second.
    f.averageBytesPerSecond = samplesPerSecond * f.blockAlignment;
    f.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
    f.extraSize = 0;
    return f;
}

// Seven fields at fixed little-endian offsets, so b must hold at least 18 bytes.
void decodeWaveFormat(const uint8_t* b, WaveFormat& f)
{
    f.formatTag = get16(b);
    f.channels = get16(b + 2);
    f.samplesPerSecond = get32(b + 4);
    f.averageBytesPerSecond = get32(b + 8);
    f.blockAlignment = get16(b + 12);
    f.bitsPerSample = get16(b + 14);
    f.extraSize = get16(b + 16);
}

void encodeWaveFormat(const WaveFormat& f, uint8_t* b)
{
    put16(b, f.formatTag);
    put16(b + 2, f.channels);
    put32(b + 4, f.samplesPerSecond);
    put32(b + 8, f.averageBytesPerSecond);
    put16(b + 12, f.blockAlignment);
    put16(b + 14, f.bitsPerSample);
    put16(b + 16, f.extraSize);
}

std::string soundRecordProblem(const WaveFormat& f, uint32_t sampleBytes)
{
    if (f.formatTag != kWaveFormatPcm) return "format tag " + std::to_string(f.formatTag) + " is not PCM (1)";
    if (f.channels != 1 && f.channels != 2) return std::to_string(f.channels) + " channels (1 or 2 play)";
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return std::to_string(f.bitsPerSample) + " bits per sample (8 or 16 play)";
    // Reached only with 1 or 2 channels of 8 or 16 bits, so a frame is 1, 2 or 4 bytes.
    const int frameBytes = f.channels * f.bitsPerSample / 8;
    if (f.blockAlignment != frameBytes)
        return "block alignment " + std::to_string(f.blockAlignment) + " where a frame is " + std::to_string(frameBytes) + " bytes";
    if (f.samplesPerSecond < SoundDevice::kMinFrequency || f.samplesPerSecond > SoundDevice::kMaxFrequency)
        return std::to_string(f.samplesPerSecond) + " samples per second (" + std::to_string(SoundDevice::kMinFrequency) +
               " to " + std::to_string(SoundDevice::kMaxFrequency) + " play)";
    // Example: 3 sample bytes of 16-bit stereo, at 4 bytes a frame, are refused.
    if (sampleBytes < static_cast<uint32_t>(frameBytes)) return "no whole frame of samples";
    if (sampleBytes > SoundDevice::kMaxBufferBytes)
        return std::to_string(sampleBytes) + " sample bytes (at most " + std::to_string(SoundDevice::kMaxBufferBytes) +
               " play)";
    return {};
}

PcmFormat pcmFormatOf(const WaveFormat& f)
{
    PcmFormat p;
    p.channels = f.channels;
    p.bitsPerSample = f.bitsPerSample;
    p.samplesPerSecond = f.samplesPerSecond;
    return p;
}

bool readSoundRecord(ByteSource& in, SoundRecord& record, std::string* problem)
{
    // A short header moves the stream to its end so that the next read sees no data; the count in
    // the message is clamped at 0.
    if (in.remaining() < static_cast<int64_t>(kSoundRecordHeaderBytes)) {
        const int64_t left = in.remaining();
        in.seek(in.size());
        return fail(problem, "a record header needs " + std::to_string(kSoundRecordHeaderBytes) + " bytes, " +
                                 std::to_string(std::max<int64_t>(left, 0)) + " left");
    }
    uint8_t header[kSoundRecordHeaderBytes];
    in.readExact(header, sizeof header);
    decodeWaveFormat(header, record.format);
    const uint32_t length = get32(header + kWaveFormatBytes);
    // The count is checked against both the data left and the device's largest buffer before
    // resize, so a forged count never drives a huge allocation. On failure the stream skips the
    // announced bytes or stops at the end: a count of 1000 with 200 bytes left seeks to the end.
    if (length > in.remaining() || length > SoundDevice::kMaxBufferBytes) {
        const std::string why = "the record announces " + std::to_string(length) + " sample bytes, " +
                                std::to_string(in.remaining()) + " left";
        in.seek(std::min<int64_t>(in.position() + length, in.size()));
        return fail(problem, why);
    }
    record.samples.resize(length);
    // Skipped for a zero length, where data() may be null; soundRecordProblem later refuses such a
    // record as having no whole frame.
    if (length) in.readExact(record.samples.data(), length);
    return true;
}

void appendSoundRecord(std::vector<uint8_t>& out, const WaveFormat& format, const uint8_t* samples,
                       uint32_t sampleBytes)
{
    uint8_t header[kSoundRecordHeaderBytes];
    encodeWaveFormat(format, header);
    // Format and count are written as given; the reading side applies soundRecordProblem.
    put32(header + kWaveFormatBytes, sampleBytes);
    out.insert(out.end(), header, header + sizeof header);
    out.insert(out.end(), samples, samples + sampleBytes);
}

/*
 * Writes a 16-bit stereo PCM WAV file whose length follows the video clock rather than wall time.
 * The constructor writes a header with a zero data size and sizes the buffers for the largest
 * per-frame share. Each frame call derives that frame's sample count from the running totals,
 * mixes or zeroes it, and optionally appends it as PCM. pass advances the device without writing,
 * and close must come last to rewrite the header with the real sizes.
 */
#include "soundtrack.h"

#include "platform/exception.h"
#include "platform/sound.h"

#include <algorithm>
#include <cmath>

// The device is mixed without being opened, so its sample rate must equal the rate written into
// the header.
static_assert(SoundTrack::kRate == SoundDevice::kDefaultRate, "an unopened device mixes at its default rate");

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kFrameBytes = SoundTrack::kChannels * 2;

void put(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> header(uint32_t dataBytes)
{
    std::vector<uint8_t> h;
    const auto tag = [&h](const char* t) { h.insert(h.end(), t, t + 4); };
    tag("RIFF");
    // RIFF size is the file length minus its first 8 bytes: 36 plus the data.
    put(h, kHeaderBytes - 8 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(h, 16, 4);                                   // format chunk size
    put(h, 1, 2);                                    // PCM
    put(h, SoundTrack::kChannels, 2);
    put(h, SoundTrack::kRate, 4);
    put(h, SoundTrack::kRate * kFrameBytes, 4);      // bytes per second
    put(h, kFrameBytes, 2);
    put(h, 16, 2);                                   // bits per sample
    tag("data");
    put(h, dataBytes, 4);
    return h;
}

}  // namespace

SoundTrack::SoundTrack(const std::string& path, int fps)
    : path_(path), file_(path, std::ios::binary | std::ios::trunc), fps_(static_cast<uint64_t>(fps))
{
    if (!file_) throw Exception("Cannot write " + path);
    // A placeholder until close rewrites the header with the real data size.
    const std::vector<uint8_t> h = header(0);
    file_.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
    // Rounded up: at 30 fps exactly 1600, at 7 fps shares are 6857 or 6858, so 6858.
    const size_t most = (kRate + fps_ - 1) / fps_;   // the largest share
    mixed_.assign(most * kChannels, 0.0f);
    pcm_.assign(most * kFrameBytes, 0);
}

void SoundTrack::frame(SoundDevice* device, bool keep)
{
    // Each share is the difference of rounded-down running totals. At 7 fps the first six frames
    // get 6857 and the seventh 6858, exactly 48000 per second.
    const uint64_t before = presented_ * kRate / fps_;
    ++presented_;
    const int share = static_cast<int>(presented_ * kRate / fps_ - before);
    if (device) device->mix(mixed_.data(), share);
    else std::fill(mixed_.begin(), mixed_.begin() + share * kChannels, 0.0f);
    // The clock has already advanced, so a frame not kept still consumes its samples.
    if (!keep) return;
    for (int i = 0; i < share * kChannels; ++i) {
        // Clamped to [-1, 1] first so loud mixes clip instead of wrapping; bytes are stored low
        // first.
        const int16_t s = static_cast<int16_t>(std::lrint(std::clamp(mixed_[i], -1.0f, 1.0f) * 32767.0f));
        pcm_[2 * i] = static_cast<uint8_t>(s & 0xff);
        pcm_[2 * i + 1] = static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xff);
    }
    file_.write(reinterpret_cast<const char*>(pcm_.data()), static_cast<std::streamsize>(share) * kFrameBytes);
    written_ += static_cast<uint64_t>(share);
}

void SoundTrack::pass(SoundDevice& device, uint32_t ms)
{
    // 20 ms at 48000 Hz is 960 sample frames, mixed in chunks that fit the buffer.
    int left = static_cast<int>(static_cast<uint64_t>(ms) * kRate / 1000);
    const int most = static_cast<int>(mixed_.size() / kChannels);
    while (left > 0) {
        const int n = std::min(left, most);
        device.mix(mixed_.data(), n);
        left -= n;
    }
}

void SoundTrack::close()
{
    const uint64_t dataBytes = written_ * kFrameBytes;
    // The RIFF size field must hold the data plus 36 in 32 bits.
    if (dataBytes > 0xFFFFFFFFull - kHeaderBytes) throw Exception(path_ + ": the sound is too long for a WAV file");
    const std::vector<uint8_t> h = header(static_cast<uint32_t>(dataBytes));
    file_.seekp(0);
    file_.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
    file_.close();
    // The stream's failure state is sticky, so this also reports any earlier failed sample write.
    if (!file_) throw Exception("Cannot write " + path_);
}

// The sound of a recording, on the recording's clock: after every presented frame the recorder
// mixes that frame's share of samples (1/fps s at the mixer's rate, the fractions carried so that
// no sample is lost or doubled) from a sound device that is never opened, and keeps it or not.
// Nothing runs in real time, so the same frames always give the same samples.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class SoundDevice;

class SoundTrack {
public:
    static constexpr int kRate = 48000;   // frames per second: the unopened device's rate
    static constexpr int kChannels = 2;

    // Starts the WAV file (16-bit PCM, stereo); throws Exception when it cannot be written.
    SoundTrack(const std::string& path, int fps);
    SoundTrack(const SoundTrack&) = delete;
    SoundTrack& operator=(const SoundTrack&) = delete;

    // The share of the frame just presented: mixed from the device, or silence when there is
    // none yet (the intro plays no sound); written to the file when `keep`, clipped to 16 bits.
    void frame(SoundDevice* device, bool keep);

    // Mixes `ms` milliseconds from the device and drops them: what a real device plays while the
    // program sleeps (the scene starts its loops 20 ms apart), not part of any frame's share.
    void pass(SoundDevice& device, uint32_t ms);

    // Completes the header with the sizes; throws Exception on a write error.
    void close();

    uint64_t framesWritten() const { return written_; }   // sample frames in the file

private:
    std::string path_;
    std::ofstream file_;
    uint64_t fps_;
    uint64_t presented_ = 0;   // video frames so far
    uint64_t written_ = 0;     // sample frames in the file
    std::vector<float> mixed_;     // one share, interleaved left, right
    std::vector<uint8_t> pcm_;     // the same as 16-bit little-endian
};

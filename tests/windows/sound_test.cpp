// The sound device on DirectSound, under Wine with ALSA's null device (or, for the Missing cases,
// with no device at all).
#include "platform/sound.h"

#include "assets/dsound.h"
#include "assets/stream.h"
#include "platform/exception.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> tone(uint32_t frames, uint32_t rate)
{
    std::vector<uint8_t> bytes(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * i / rate));
        bytes[2 * i] = static_cast<uint8_t>(s & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
    }
    return bytes;
}

TEST(DirectSound, BuffersPlayStopAndKeepTheirControls)
{
    SoundDevice device;
    ASSERT_TRUE(device.open()) << "DirectSound on ALSA's null device";
    EXPECT_TRUE(device.isOpen());
    EXPECT_GT(device.rate(), 0);
    const PcmFormat format{1, 16, 22050};
    const auto data = tone(22050, 22050);   // one second
    const int b = device.createBuffer(format, data.data(), static_cast<uint32_t>(data.size()));
    ASSERT_GE(b, 0);
    EXPECT_TRUE(device.exists(b));
    EXPECT_FALSE(device.isPlaying(b)) << "made stopped";
    EXPECT_EQ(device.frequency(b), 22050u);

    const struct {
        int32_t volume, pan;
        uint32_t frequency;
        int32_t wantVolume, wantPan;
        uint32_t wantFrequency;
    } controls[] = {
        {-2500, 3000, 44100, -2500, 3000, 44100},
        {-20000, -20000, 50, -10000, -10000, SoundDevice::kMinFrequency},   // clamped
        {100, 20000, 300000, 0, 10000, SoundDevice::kMaxFrequency},
        {0, 0, 0, 0, 0, 22050},   // 0 restores the sound's own rate
    };
    for (const auto& c : controls) {
        device.setVolume(b, c.volume);
        device.setPan(b, c.pan);
        device.setFrequency(b, c.frequency);
        EXPECT_EQ(device.volume(b), c.wantVolume);
        EXPECT_EQ(device.pan(b), c.wantPan);
        EXPECT_EQ(device.frequency(b), c.wantFrequency);
    }

    device.play(b, true);
    EXPECT_TRUE(device.isPlaying(b));
    sleepMs(300);
    device.stop(b);
    EXPECT_FALSE(device.isPlaying(b));
    const double stoppedAt = device.position(b);
    EXPECT_GT(stoppedAt, 0) << "the null device consumes the sound as a card would";
    sleepMs(100);
    EXPECT_EQ(device.position(b), stoppedAt) << "stop keeps the position";

    // A one-shot sound ends by itself.
    const auto blip = tone(1102, 22050);   // 50 ms
    const int once = device.createBuffer(format, blip.data(), static_cast<uint32_t>(blip.size()));
    ASSERT_GE(once, 0);
    device.play(once, false);
    bool ended = false;
    for (int i = 0; i < 40 && !ended; ++i) {
        sleepMs(50);
        ended = !device.isPlaying(once);
    }
    EXPECT_TRUE(ended) << "a sound played once stops at its end";

    device.releaseBuffer(b);
    EXPECT_FALSE(device.exists(b));
    device.play(b, true);   // ignored
    EXPECT_FALSE(device.isPlaying(b));
}

TEST(DirectSound, SixtyFourBuffersAtMostAndUnplayableFormatsRefused)
{
    SoundDevice device;
    ASSERT_TRUE(device.open());
    const auto data = tone(100, 22050);
    const PcmFormat format{1, 16, 22050};
    EXPECT_EQ(device.createBuffer(PcmFormat{3, 16, 22050}, data.data(), 200), -1);
    EXPECT_EQ(device.createBuffer(PcmFormat{1, 12, 22050}, data.data(), 200), -1);
    EXPECT_EQ(device.createBuffer(format, data.data(), 1), -1) << "not one whole frame";
    std::vector<int> made;
    for (int i = 0; i < SoundDevice::kBuffers; ++i) {
        made.push_back(device.createBuffer(format, data.data(), 200));
        ASSERT_GE(made.back(), 0) << "buffer " << i;
    }
    EXPECT_EQ(device.createBuffer(format, data.data(), 200), -1);
    device.releaseBuffer(made[10]);
    EXPECT_EQ(device.createBuffer(format, data.data(), 200), made[10]) << "a freed buffer is reused";
}

TEST(DirectSoundMissing, NoDeviceGivesTheCreateMessage)
{
    SoundDevice device;
    EXPECT_FALSE(device.open());
    EXPECT_FALSE(device.isOpen());

    // The player's first load reports it with the system's message and reads nothing.
    DSound player;
    const std::vector<uint8_t> record(64, 0);
    MemorySource stream(record);
    try {
        player.fromStream(stream, 0);
        ADD_FAILURE() << "loading without a device must fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "DirectSoundCreate failed");
    }
    EXPECT_EQ(stream.position(), 0);
}

}  // namespace

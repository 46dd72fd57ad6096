// The sound device on DirectSound, under Wine with ALSA's null device (or, for the Missing cases,
// with no device at all).
#include "platform/sound.h"

#include "assets/dsound.h"
#include "assets/stream.h"
#include "platform/exception.h"
#include "platform/system.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <mmsystem.h>
#include <mmreg.h>
#include <dsound.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a 440 Hz sine of amplitude 8000 as mono 16-bit little-endian samples, two bytes a frame:
// tone(22050, 22050) is one second, 44100 bytes.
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
    // createBuffer returns the buffer's index, or -1 when it cannot make one.
    const int b = device.createBuffer(format, data.data(), static_cast<uint32_t>(data.size()));
    ASSERT_GE(b, 0);
    EXPECT_TRUE(device.exists(b));
    EXPECT_FALSE(device.isPlaying(b)) << "made stopped";
    EXPECT_EQ(device.frequency(b), 22050u);

    // Each row sets volume, pan and frequency on the same buffer and expects the values read back;
    // out-of-range values are clamped to -10000..0, -10000..10000 and
    // kMinFrequency..kMaxFrequency.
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

    // Played looping, so after 300 ms it is still running and only stop ends it.
    device.play(b, true);
    EXPECT_TRUE(device.isPlaying(b));
    sleepMs(300);
    device.stop(b);
    EXPECT_FALSE(device.isPlaying(b));
    // A nonzero position shows the null device consumed samples; after a further 100 ms stopped,
    // the position must not have moved.
    const double stoppedAt = device.position(b);
    EXPECT_GT(stoppedAt, 0) << "the null device consumes the sound as a card would";
    sleepMs(100);
    EXPECT_EQ(device.position(b), stoppedAt) << "stop keeps the position";

    // A one-shot sound ends by itself.
    const auto blip = tone(1102, 22050);   // 50 ms
    // 1102 frames at 22050 Hz last about 50 ms.
    const int once = device.createBuffer(format, blip.data(), static_cast<uint32_t>(blip.size()));
    ASSERT_GE(once, 0);
    device.play(once, false);
    bool ended = false;
    // Polls every 50 ms for up to 40 rounds, two seconds in all, for the one-shot sound to end.
    for (int i = 0; i < 40 && !ended; ++i) {
        sleepMs(50);
        ended = !device.isPlaying(once);
    }
    EXPECT_TRUE(ended) << "a sound played once stops at its end";

    device.releaseBuffer(b);
    EXPECT_FALSE(device.exists(b));
    // Calls on a released index have no effect.
    device.play(b, true);   // ignored
    EXPECT_FALSE(device.isPlaying(b));
}

TEST(DirectSound, SixtyFourBuffersAtMostAndUnplayableFormatsRefused)
{
    SoundDevice device;
    ASSERT_TRUE(device.open());
    const auto data = tone(100, 22050);
    const PcmFormat format{1, 16, 22050};
    // Three channels and 12-bit samples are refused, and one byte is less than the two bytes of a
    // mono 16-bit frame.
    EXPECT_EQ(device.createBuffer(PcmFormat{3, 16, 22050}, data.data(), 200), -1);
    EXPECT_EQ(device.createBuffer(PcmFormat{1, 12, 22050}, data.data(), 200), -1);
    EXPECT_EQ(device.createBuffer(format, data.data(), 1), -1) << "not one whole frame";
    std::vector<int> made;
    // Fills all kBuffers slots, after which the next request gets -1.
    for (int i = 0; i < SoundDevice::kBuffers; ++i) {
        made.push_back(device.createBuffer(format, data.data(), 200));
        ASSERT_GE(made.back(), 0) << "buffer " << i;
    }
    EXPECT_EQ(device.createBuffer(format, data.data(), 200), -1);
    device.releaseBuffer(made[10]);
    // Slot 10 is the only free one, so the next buffer made takes it.
    EXPECT_EQ(device.createBuffer(format, data.data(), 200), made[10]) << "a freed buffer is reused";
}

// Runs with no audio device at all, so open fails.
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
        // The load fails before reading anything, which the stream's position of 0 confirms.
        player.fromStream(stream, 0);
        ADD_FAILURE() << "loading without a device must fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "DirectSoundCreate failed");
    }
    EXPECT_EQ(stream.position(), 0);
}

// The real device behind a wrapper that refuses one step of the opening, as a driver that will
// not share the card or cannot start would; no driver under Wine refuses by itself.
enum class Refuse { Create, Initialize, CooperativeLevel };
// Plain globals, because the creation hook is a bare function pointer with no context to carry the
// chosen step or the counts.
Refuse refuse;
DWORD levelAsked = 0;
int wrappersAlive = 0;

// Forwards every IDirectSound method to the real device except the step chosen to refuse; its own
// count reaching zero releases the real device and lowers wrappersAlive, so the test can see the
// device was released.
struct RefusingDevice final : IDirectSound {
    IDirectSound* real;
    ULONG refs = 1;
    explicit RefusingDevice(IDirectSound* r) : real(r) { ++wrappersAlive; }

    STDMETHOD(QueryInterface)(REFIID iid, void** out) override { return real->QueryInterface(iid, out); }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override
    {
        // Deletes itself only when the last reference goes, after releasing the real device it
        // wraps.
        if (--refs) return refs;
        real->Release();
        --wrappersAlive;
        delete this;
        return 0;
    }
    STDMETHOD(CreateSoundBuffer)(LPCDSBUFFERDESC d, LPLPDIRECTSOUNDBUFFER b, IUnknown* o) override
    {
        return real->CreateSoundBuffer(d, b, o);
    }
    STDMETHOD(GetCaps)(LPDSCAPS caps) override { return real->GetCaps(caps); }
    STDMETHOD(DuplicateSoundBuffer)(LPDIRECTSOUNDBUFFER a, LPLPDIRECTSOUNDBUFFER b) override
    {
        return real->DuplicateSoundBuffer(a, b);
    }
    STDMETHOD(SetCooperativeLevel)(HWND window, DWORD level) override
    {
        // Recorded before any refusal, so the level asked can be checked even when the call is
        // refused.
        levelAsked = level;
        return refuse == Refuse::CooperativeLevel ? DSERR_ALLOCATED : real->SetCooperativeLevel(window, level);
    }
    STDMETHOD(Compact)() override { return real->Compact(); }
    STDMETHOD(GetSpeakerConfig)(LPDWORD c) override { return real->GetSpeakerConfig(c); }
    STDMETHOD(SetSpeakerConfig)(DWORD c) override { return real->SetSpeakerConfig(c); }
    STDMETHOD(Initialize)(LPCGUID guid) override
    {
        return refuse == Refuse::Initialize ? DSERR_NODRIVER : real->Initialize(guid);
    }
};

HRESULT createRefusing(IDirectSound** out)
{
    // Refusing creation returns before anything is made, so no wrapper exists in this case.
    if (refuse == Refuse::Create) return DSERR_NODRIVER;
    IDirectSound* real = nullptr;
    const HRESULT made = DirectSoundCreate(nullptr, &real, nullptr);
    if (FAILED(made)) return made;
    *out = new RefusingDevice(real);
    return DS_OK;
}

// One record of a sound bank: a mono 16-bit 22050 Hz sound of 100 frames.
std::vector<uint8_t> bankRecord()
{
    // The record is 18 bytes of WAVEFORMATEX, a 4-byte data length, then the samples: 22 + 200 =
    // 222 bytes, where the Initialize case expects the stream to be left.
    const auto samples = tone(100, 22050);
    // PCM, 1 channel, 22050 Hz, 44100 bytes a second, 2-byte frames, 16 bits, no extra format
    // bytes.
    WAVEFORMATEX wf{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    std::vector<uint8_t> bytes(18 + 4);
    std::memcpy(bytes.data(), &wf, 18);
    const uint32_t length = static_cast<uint32_t>(samples.size());
    std::memcpy(bytes.data() + 18, &length, 4);
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    return bytes;
}

TEST(DirectSoundRefused, EachRefusedStepOfTheOpeningNamesItself)
{
    const struct {
        Refuse step;
        SoundDevice::OpenFailure failure;
        bool opens;
        std::string message;   // the start of the first load's message
        int64_t readUpTo;      // where the load leaves the stream
    } cases[] = {
        {Refuse::Create, SoundDevice::OpenFailure::NoDevice, false, "DirectSoundCreate failed", 0},
        {Refuse::CooperativeLevel, SoundDevice::OpenFailure::CooperativeLevel, false, "SetCooperativeLevel failed", 0},
        // The opening ends quietly; the buffer the load then asks for is what fails.
        {Refuse::Initialize, SoundDevice::OpenFailure::None, true, "DSound::fromStream failed\n", 22 + 200},
    };
    // The creation hook is swapped for the refusing one for all cases and put back after the loop.
    HRESULT (*const realCreate)(IDirectSound**) = win32DirectSoundCreate;
    win32DirectSoundCreate = createRefusing;
    for (const auto& c : cases) {
        SCOPED_TRACE("refused step " + std::to_string(static_cast<int>(c.step)));
        refuse = c.step;
        levelAsked = 0;
        {
            SoundDevice device;
            EXPECT_EQ(device.open(), c.opens);
            EXPECT_EQ(device.openFailure(), c.failure);
            if (c.step == Refuse::CooperativeLevel) {
                // The cooperative level asked for is exclusive.
                EXPECT_EQ(levelAsked, static_cast<DWORD>(DSSCL_EXCLUSIVE));
            }
            if (c.opens) {
                // With Initialize refused, open still succeeds, but making a buffer then fails
                // with -1.
                EXPECT_EQ(device.createBuffer(PcmFormat{1, 16, 22050}, tone(100, 22050).data(), 200), -1);
            }
        }
        // The device went out of scope at the closing brace, so its wrapper must have been
        // released by now.
        EXPECT_EQ(wrappersAlive, 0) << "the refused device is released";

        DSound player;
        const auto record = bankRecord();
        MemorySource stream(record);
        try {
            player.fromStream(stream, 0);
            ADD_FAILURE() << "the load must fail";
        } catch (const Exception& e) {
            // Only the start is compared, since the Initialize case's message goes on after its
            // newline.
            EXPECT_EQ(e.message().substr(0, c.message.size()), c.message) << e.message();
        }
        // Create and CooperativeLevel failures leave the stream at 0; with Initialize refused the
        // whole 222-byte record is read before the buffer fails.
        EXPECT_EQ(stream.position(), c.readUpTo);
    }
    win32DirectSoundCreate = realCreate;
    EXPECT_EQ(wrappersAlive, 0);
}

}  // namespace

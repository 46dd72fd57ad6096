// The sound device on DirectSound: each of the player's buffers is a static secondary buffer with
// volume, pan and frequency control, so DirectSound does the mixing, resampling and ramping.
// (mix() is the software mixer of the other backend and has no counterpart here.)
#include "platform/sound.h"

#include "platform/win32/win32.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <dsound.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// One slot per buffer index; a null buffer marks the slot free. The volume, pan and frequency
// fields keep the last value set, so the getters answer without asking DirectSound. Volume and pan
// start at 0, which is full volume and centre pan in DirectSound units.
struct Slot {
    IDirectSoundBuffer* buffer = nullptr;
    PcmFormat format;
    uint32_t frames = 0;
    int32_t volume = 0;
    int32_t pan = 0;
    uint32_t frequency = 0;
};

// The PCM header for a format; nBlockAlign is the bytes of one frame. For example, stereo 16-bit
// at 22050 Hz gives a block of 4 and 88200 bytes a second. cbSize stays 0 from the zero fill, as
// plain PCM requires.
WAVEFORMATEX waveFormat(const PcmFormat& format)
{
    WAVEFORMATEX wf{};
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = static_cast<WORD>(format.channels);
    wf.nSamplesPerSec = format.samplesPerSecond;
    wf.wBitsPerSample = static_cast<WORD>(format.bitsPerSample);
    wf.nBlockAlign = static_cast<WORD>(format.channels * format.bitsPerSample / 8);
    wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
    return wf;
}

// A null GUID selects the default playback device.
HRESULT createDefaultDevice(IDirectSound** device)
{
    return DirectSoundCreate(nullptr, device, nullptr);
}

}  // namespace

// open() makes its device only through this pointer.
HRESULT (*win32DirectSoundCreate)(IDirectSound** device) = createDefaultDevice;

struct SoundDevice::State {
    IDirectSound* device = nullptr;
    bool usable = false;   // initialised, with its cooperative level set
    OpenFailure failure = OpenFailure::None;
    int rate = 0;
    Slot slots[kBuffers];

    // Answers null for an index out of range or for a free slot. This makes every per-buffer
    // method a no-op, or a zero answer, for a bad or released index.
    Slot* slot(int buffer)
    {
        if (buffer < 0 || buffer >= kBuffers || !slots[buffer].buffer) return nullptr;
        return &slots[buffer];
    }
};

SoundDevice::SoundDevice() : state_(std::make_unique<State>()) {}

// The buffers belong to the device, so they are released before it.
SoundDevice::~SoundDevice()
{
    for (int i = 0; i < kBuffers; ++i) releaseBuffer(i);
    if (state_->device) state_->device->Release();
}

// Answers true at once when a device is already held. When creation or the cooperative level
// fails, no device is kept, so a later call tries again.
bool SoundDevice::open()
{
    if (state_->device) return true;
    IDirectSound* device = nullptr;
    if (FAILED(win32DirectSoundCreate(&device)) || !device) {
        state_->failure = OpenFailure::NoDevice;
        return false;
    }
    // A device straight from DirectSoundCreate is initialised already and says so. Any other
    // answer ends the opening quietly: the device is kept but makes no buffers, so the first
    // load is what fails.
    const HRESULT init = device->Initialize(nullptr);
    if (FAILED(init) && init != DSERR_ALREADYINITIALIZED) {
        state_->device = device;
        state_->rate = kDefaultRate;
        return true;
    }
    // Before the program has a window of its own, the desktop window stands in.
    HWND window = static_cast<HWND>(win32MainWindow());
    if (!window) window = GetDesktopWindow();
    if (FAILED(device->SetCooperativeLevel(window, DSSCL_EXCLUSIVE))) {
        device->Release();
        state_->failure = OpenFailure::CooperativeLevel;
        return false;
    }
    // What the device mixes at: the primary buffer's format.
    state_->rate = kDefaultRate;
    DSBUFFERDESC primaryDesc{};
    primaryDesc.dwSize = sizeof primaryDesc;
    primaryDesc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    if (SUCCEEDED(device->CreateSoundBuffer(&primaryDesc, &primary, nullptr)) && primary) {
        WAVEFORMATEX wf{};
        if (SUCCEEDED(primary->GetFormat(&wf, sizeof wf, nullptr))) state_->rate = static_cast<int>(wf.nSamplesPerSec);
        primary->Release();
    }
    // The device is stored only on success, so isOpen() turns true only here or on the quiet path
    // above.
    state_->device = device;
    state_->usable = true;
    state_->failure = OpenFailure::None;
    return true;
}

bool SoundDevice::isOpen() const
{
    return state_->device != nullptr;
}

SoundDevice::OpenFailure SoundDevice::openFailure() const
{
    return state_->failure;
}

// Before open, and after a failed open, this reports kDefaultRate.
int SoundDevice::rate() const
{
    return state_->device ? state_->rate : kDefaultRate;
}

// Buffers take only 8- or 16-bit integer PCM, as playable() requires.
bool SoundDevice::floatOutput() const
{
    return false;
}

bool SoundDevice::playable(const PcmFormat& format)
{
    return (format.channels == 1 || format.channels == 2) &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
           format.samplesPerSecond >= kMinFrequency && format.samplesPerSecond <= kMaxFrequency;
}

// Answers the slot index, or -1 when the device is unusable, the format is unplayable, the data is
// too large, it holds less than one frame, no slot is free, or creation fails.
int SoundDevice::createBuffer(const PcmFormat& format, const void* bytes, uint32_t byteCount)
{
    if (!state_->usable || !playable(format) || byteCount > kMaxBufferBytes) return -1;
    const uint32_t frameBytes = static_cast<uint32_t>(format.channels * format.bitsPerSample / 8);
    // A trailing partial frame is dropped. For example, stereo 16-bit has 4-byte frames, so 10
    // bytes give 2 frames and an 8-byte buffer.
    const uint32_t frames = byteCount / frameBytes;
    if (frames == 0) return -1;
    int index = -1;
    // The lowest free index is taken, so a released index is reused first.
    for (int i = 0; i < kBuffers; ++i) {
        if (!state_->slots[i].buffer) {
            index = i;
            break;
        }
    }
    if (index < 0) return -1;

    WAVEFORMATEX wf = waveFormat(format);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY |
                   DSBCAPS_GETCURRENTPOSITION2;
    desc.dwBufferBytes = frames * frameBytes;
    desc.lpwfxFormat = &wf;
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(state_->device->CreateSoundBuffer(&desc, &buffer, nullptr)) || !buffer) return -1;

    // The whole buffer from offset 0; a lost buffer is restored and locked once more.
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    HRESULT locked = buffer->Lock(0, desc.dwBufferBytes, &first, &firstBytes, &second, &secondBytes, 0);
    if (locked == DSERR_BUFFERLOST) {
        buffer->Restore();
        locked = buffer->Lock(0, desc.dwBufferBytes, &first, &firstBytes, &second, &secondBytes, 0);
    }
    // The first part normally holds the whole buffer when all of it is locked from offset 0; the
    // second part is copied only if the driver splits it.
    if (SUCCEEDED(locked)) {
        const auto* in = static_cast<const uint8_t*>(bytes);
        memcpy(first, in, firstBytes);
        if (second) memcpy(second, in + firstBytes, secondBytes);
        buffer->Unlock(first, firstBytes, second, secondBytes);
    }
    Slot& slot = state_->slots[index];
    // Starting from a fresh Slot puts volume and pan at 0 and the frequency at the source rate.
    slot = Slot{};
    slot.buffer = buffer;
    slot.format = format;
    slot.frames = frames;
    slot.frequency = format.samplesPerSecond;
    return index;
}

// Stops before releasing. Clearing the slot frees its index for createBuffer.
void SoundDevice::releaseBuffer(int buffer)
{
    Slot* slot = state_->slot(buffer);
    if (!slot) return;
    slot->buffer->Stop();
    slot->buffer->Release();
    *slot = Slot{};
}

// Play starts from the current position, so after stop() the buffer resumes where it was.
void SoundDevice::play(int buffer, bool looping)
{
    if (Slot* slot = state_->slot(buffer)) slot->buffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0);
}

void SoundDevice::stop(int buffer)
{
    if (Slot* slot = state_->slot(buffer)) slot->buffer->Stop();   // the play position stays
}

// Attenuation is in hundredths of a decibel. For example, -20000 clamps to DSBVOLUME_MIN (-10000).
// The cached value is the clamped one.
void SoundDevice::setVolume(int buffer, int32_t attenuation)
{
    Slot* slot = state_->slot(buffer);
    if (!slot) return;
    slot->volume = std::clamp<int32_t>(attenuation, DSBVOLUME_MIN, DSBVOLUME_MAX);
    slot->buffer->SetVolume(slot->volume);
}

void SoundDevice::setPan(int buffer, int32_t pan)
{
    Slot* slot = state_->slot(buffer);
    if (!slot) return;
    slot->pan = std::clamp<int32_t>(pan, DSBPAN_LEFT, DSBPAN_RIGHT);
    slot->buffer->SetPan(slot->pan);
}

// Zero restores the buffer's own sample rate. Any other value is held inside [kMinFrequency,
// kMaxFrequency].
void SoundDevice::setFrequency(int buffer, uint32_t samplesPerSecond)
{
    Slot* slot = state_->slot(buffer);
    if (!slot) return;
    slot->frequency = samplesPerSecond == 0 ? slot->format.samplesPerSecond
                                            : std::clamp(samplesPerSecond, kMinFrequency, kMaxFrequency);
    slot->buffer->SetFrequency(slot->frequency);
}

bool SoundDevice::exists(int buffer) const
{
    return state_->slot(buffer) != nullptr;
}

// False for a bad index or when the status cannot be read.
bool SoundDevice::isPlaying(int buffer) const
{
    Slot* slot = state_->slot(buffer);
    DWORD status = 0;
    return slot && SUCCEEDED(slot->buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

int32_t SoundDevice::volume(int buffer) const
{
    Slot* slot = state_->slot(buffer);
    return slot ? slot->volume : 0;
}

int32_t SoundDevice::pan(int buffer) const
{
    Slot* slot = state_->slot(buffer);
    return slot ? slot->pan : 0;
}

uint32_t SoundDevice::frequency(int buffer) const
{
    Slot* slot = state_->slot(buffer);
    return slot ? slot->frequency : 0;
}

// The play cursor converted from bytes to frames. For example, 8000 bytes into a stereo 16-bit
// buffer is 2000.0. Answers 0 for a bad index or a failed read.
double SoundDevice::position(int buffer) const
{
    Slot* slot = state_->slot(buffer);
    DWORD play = 0, write = 0;
    if (!slot || FAILED(slot->buffer->GetCurrentPosition(&play, &write))) return 0;
    return static_cast<double>(play) / (slot->format.channels * slot->format.bitsPerSample / 8);
}

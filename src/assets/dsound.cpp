/*
 * Implements the slot player. fromStream opens the sound device on first use, reads one sound-bank
 * record and hands its samples to a new device buffer. The controls find the slot through loaded
 * and pass converted values to that buffer. Every slot shares the one device pointer. empty
 * releases a slot's buffer and drops its copies; it runs before each load and, for every slot,
 * before the destructor deletes the device, so no buffer outlives its device.
 */
#include "assets/dsound.h"

#include "assets/stream.h"

#include "platform/exception.h"
#include "platform/sound.h"

#include <cmath>

DSound::~DSound()
{
    for (Slot& slot : slots) empty(slot);
    delete device;
}

void DSound::empty(Slot& slot)
{
    // The device test covers a player whose device never opened. Resetting buffer to -1 is what
    // loaded takes as an empty slot.
    if (device && slot.buffer >= 0) device->releaseBuffer(slot.buffer);
    slot.buffer = -1;
    slot.format.reset();
    slot.samples.clear();
    slot.samples.shrink_to_fit();
    slot.sampleBytes = 0;
}

const DSound::Slot* DSound::loaded(int slot) const
{
    if (slot < 0 || slot >= kSlots || slots[slot].buffer < 0 || !device) return nullptr;
    return &slots[slot];
}

void DSound::fromStream(ByteSource& stream, int slot)
{
    if (slot < 0 || slot >= kSlots) throw Exception("OpenFile, Buffer number error!");
    if (!device) {
        // The device stays in a unique_ptr until it opens, so a failed open deletes it and leaves
        // device null, and the next load tries again.
        std::unique_ptr<SoundDevice> opened = std::make_unique<SoundDevice>();
        if (!opened->open()) {
            throw Exception(opened->openFailure() == SoundDevice::OpenFailure::CooperativeLevel
                                ? "SetCooperativeLevel failed"
                                : "DirectSoundCreate failed");
        }
        device = opened.release();
    }

    Slot& s = slots[slot];
    // Emptied before reading, so a failed load leaves the slot empty rather than holding the old
    // sound.
    empty(s);

    // The message's second line says which record of which file failed.
    const int64_t start = stream.position();
    // start is taken before the read, so the message names where the record began even after the
    // stream has moved on. The file name is fetched only when a failure is built.
    const auto failed = [&] {
        const std::string file = stream.name();
        return Exception("DSound::fromStream failed\n" + (file.empty() ? "" : file + ", ") + "record at byte " +
                         std::to_string(start) + " (slot " + std::to_string(slot) + ")");
    };
    SoundRecord record;
    if (!readSoundRecord(stream, record)) throw failed();
    const uint32_t length = static_cast<uint32_t>(record.samples.size());
    // readSoundRecord only bounds the length; here a record with, say, 3 channels or a rate
    // outside the device's range is refused before any buffer is created.
    if (!soundRecordProblem(record.format, length).empty()) throw failed();

    const int buffer = device->createBuffer(pcmFormatOf(record.format), record.samples.data(), length);
    if (buffer < 0) throw failed();
    // The slot is filled only once the buffer exists, so every throw above leaves it empty.
    s.buffer = buffer;
    s.format = std::make_unique<WaveFormat>(record.format);
    s.samples = std::move(record.samples);
    s.sampleBytes = length;
}

void DSound::play(int slot, bool looping)
{
    if (const Slot* s = loaded(slot)) device->play(s->buffer, looping);
}

void DSound::stop(int slot)
{
    if (const Slot* s = loaded(slot)) device->stop(s->buffer);
}

void DSound::setVolume(int slot, float volume)
{
    if (const Slot* s = loaded(slot)) device->setVolume(s->buffer, volumeAttenuation(volume));
}

void DSound::setPan(int slot, float pan)
{
    if (const Slot* s = loaded(slot)) device->setPan(s->buffer, panValue(pan));
}

void DSound::setFrequency(int slot, float factor)
{
    if (const Slot* s = loaded(slot)) device->setFrequency(s->buffer, frequencyValue(s->format->samplesPerSecond, factor));
}

int32_t DSound::volumeAttenuation(float volume)
{
    // Written as !(>=) so that NaN also becomes 0. Example: 0.5 gives 2500 − 5000 = −2500, that is
    // −25 dB.
    if (!(volume >= 0.0f)) volume = 0.0f;
    else if (volume > 1.0f) volume = 1.0f;
    return static_cast<int32_t>(std::trunc(static_cast<double>(volume) * 5000.0 - 5000.0));
}

int32_t DSound::panValue(float pan)
{
    if (!(pan >= -1.0f)) pan = -1.0f;
    else if (pan > 1.0f) pan = 1.0f;
    // Example: a pan of 0.25 gives 2500; NaN fails the first test and becomes −10000.
    return static_cast<int32_t>(std::trunc(static_cast<double>(pan) * 10000.0));
}

uint32_t DSound::frequencyValue(uint32_t samplesPerSecond, float factor)
{
    if (!(factor >= 0.25f)) factor = 0.25f;
    else if (factor > 2.0f) factor = 2.0f;
    // A loaded sound's rate is at most the device's, but the rate is the file's word: saturate
    // rather than convert a product past 32 bits, which C++ leaves undefined.
    const double rate = std::trunc(static_cast<double>(samplesPerSecond) * static_cast<double>(factor));
    // Example: 44100 at factor 1.5 gives 66150. With the factor at most 2, only rates above about
    // 2.1 billion reach the saturation.
    return rate >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rate);
}

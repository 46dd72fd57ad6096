// The sound player on SDL's disk audio driver: the device writes what it mixes to a file, in real
// time, and the tests measure that file. Nothing here needs a sound card.
#include "assets/dsound.h"

#include "assets/soundbank.h"
#include "assets/stream.h"

#include "platform/exception.h"
#include "platform/sound.h"

#include "../platform/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Scales each value by 32767 and rounds to nearest, even on a tie, then writes the 16-bit pattern
// low byte first: 0.5 gives 16383.5, rounded to 16384 (0x4000), stored as 00 40.
std::vector<uint8_t> pcm16(const std::vector<double>& values)   // −1 … 1
{
    std::vector<uint8_t> bytes;
    for (double v : values) {
        // The value goes through int16_t first so a negative value keeps its two's-complement bits
        // when widened to uint16_t: −1 gives −32767, which is 0x8001, stored as 01 80.
        const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::lrint(v * 32767)));
        bytes.push_back(static_cast<uint8_t>(s));
        bytes.push_back(static_cast<uint8_t>(s >> 8));
    }
    return bytes;
}

// A mono 16-bit record at 22050 samples per second.
std::vector<uint8_t> record(const std::vector<double>& values, uint32_t rate = 22050)
{
    std::vector<uint8_t> out;
    const std::vector<uint8_t> samples = pcm16(values);
    // The count passed is in bytes, two per value, so 100 values give a record of 200 sample bytes
    // after its header.
    appendSoundRecord(out, pcmWaveFormat(1, 16, rate), samples.data(), static_cast<uint32_t>(samples.size()));
    return out;
}

// 441 Hz at 22050 samples per second: exactly 50 samples a period, 441 periods a second.
std::vector<double> sine441(double amplitude)
{
    std::vector<double> v;
    // i / 50.0 makes each period exactly 50 samples, so the 22050 samples hold 441 whole periods
    // and the last sample leads back into the first without a jump when the record loops.
    for (int i = 0; i < 22050; ++i) v.push_back(amplitude * std::sin(2 * kPi * i / 50.0));
    return v;
}

// Only Exception is caught, so any other exception type still escapes to the test; a normal return
// gives a fixed marker text, so an expectation on the message fails with readable output instead
// of passing by accident.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return "(nothing raised)";
}

// Stereo frames decoded from the device file, scaled to about −1 … 1 whatever sample type the
// device wrote, plus the device rate needed to turn frame counts into time.
struct Output {
    int rate = 0;
    std::vector<float> left, right;
    size_t frames() const { return left.size(); }
};

class DSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The player opens its device on the first load, not when it is built, so these variables
        // still reach the fixture's DSound even though it exists before SetUp runs.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", folder.file("out.raw").c_str(), 1);
        unsetenv("SDL_DISKAUDIODELAY");   // paced like a real device
    }
    void TearDown() override
    {
        // Cleared so later tests in the same process that do not expect the disk driver get the
        // default driver again.
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    // Deletes the player, which closes the device and so flushes the file, and reads the file.
    Output finish()
    {
        Output out;
        // Rate and sample type are read before the reset because the device goes away with the
        // player.
        out.rate = sound->device->rate();
        const bool isFloat = sound->device->floatOutput();
        // Only after the device is closed is the file complete; `sound` is null afterwards, so
        // finish can run once for each player.
        sound.reset();
        std::ifstream file(folder.file("out.raw"), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (isFloat) {
            // Bytes that do not make a whole sample, and a last sample without a partner, are
            // dropped; samples are read as interleaved left, right in host byte order.
            std::vector<float> s(bytes.size() / 4);
            std::memcpy(s.data(), bytes.data(), s.size() * 4);
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                out.left.push_back(s[i]);
                out.right.push_back(s[i + 1]);
            }
        } else {
            std::vector<int16_t> s(bytes.size() / 2);
            std::memcpy(s.data(), bytes.data(), s.size() * 2);
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                // Dividing by 32767 maps the int16 range onto about −1 … 1; −32768 lands just
                // below −1.
                out.left.push_back(s[i] / 32767.0f);
                out.right.push_back(s[i + 1] / 32767.0f);
            }
        }
        return out;
    }

    // Lets the device write `ms` milliseconds of sound, however long that takes: SDL's disk driver
    // writes in real time from its own thread, which a busy machine can starve of its turns.
    void soundFor(int ms)
    {
        // Two channels of 4-byte floats or 2-byte integers: 8 or 4 bytes a frame.
        const size_t frameBytes = 2 * (sound->device->floatOutput() ? 4 : 2);
        // The target counts from the file's current size, so successive calls add up; multiplying
        // before dividing keeps the fraction, e.g. 22050 × 250 / 1000 gives 5512 frames, 22048
        // bytes in 16-bit.
        const uintmax_t wanted = outputBytes() + static_cast<uintmax_t>(sound->device->rate()) * ms / 1000 * frameBytes;
        sleepMs(ms);
        // After the nominal sleep, waits in 50 ms steps for at most about ten more seconds, then
        // returns even if the file is short and leaves the checks to decide.
        for (int i = 0; i < 200 && outputBytes() < wanted; ++i) sleepMs(50);
    }
    uintmax_t outputBytes() const
    {
        std::error_code ignored;
        // With an error_code, file_size reports failure as static_cast<uintmax_t>(-1), so a file
        // not yet written counts as 0 bytes.
        const uintmax_t size = std::filesystem::file_size(folder.file("out.raw"), ignored);
        return size == static_cast<uintmax_t>(-1) ? 0 : size;
    }

    TempFolder folder;
    // Built with the fixture; tests that need one device file per case replace it with a new
    // player.
    std::unique_ptr<DSound> sound = std::make_unique<DSound>();
};

// Frames [first, last) from the first to the last frame that is not silent, less `trim` frames at
// either end.
void soundingSpan(const Output& out, size_t trim, size_t& first, size_t& last)
{
    first = 0;
    // Example: 100 frames silent at 0 … 9 and 90 … 99 with a trim of 5 give first 15 and last 85.
    last = out.frames();
    while (first < last && out.left[first] == 0 && out.right[first] == 0) ++first;
    while (last > first && out.left[last - 1] == 0 && out.right[last - 1] == 0) --last;
    first += trim;
    // Checked so an unsigned subtraction cannot wrap; an all-silent output or a large trim leaves
    // last at or below first, which callers catch with their ASSERT_GT on the span length.
    last = last > trim ? last - trim : 0;
}

// Mean square as power in dB: a sine of amplitude 0.5 has an RMS of 0.5/√2, about −9.03 dB;
// callers make sure the span is not empty.
double rmsDb(const std::vector<float>& s, size_t first, size_t last)
{
    double sum = 0;
    for (size_t i = first; i < last; ++i) sum += static_cast<double>(s[i]) * s[i];
    return 10 * std::log10(sum / static_cast<double>(last - first));
}

// Frequency from the sign changes between first and last, the time between the first and the last
// change measured in frames.
double frequencyOf(const std::vector<float>& s, size_t first, size_t last, int rate)
{
    int changes = 0;
    size_t firstChange = 0, lastChange = 0;
    int sign = 0;
    for (size_t i = first; i < last; ++i) {
        // Samples of exactly 0 are skipped, so a zero between two samples of one sign counts as no
        // change.
        const int now = s[i] > 0 ? 1 : s[i] < 0 ? -1 : 0;
        if (now == 0) continue;
        if (sign != 0 && now != sign) {
            if (changes++ == 0) firstChange = i;
            lastChange = i;
        }
        sign = now;
    }
    if (changes < 2) return 0;
    // Two changes a period: changes at frames 100 and 200 with 11 changes in all give 10 half
    // periods, 5 periods in 100 frames; at 44100 per second that is 5 / (100 / 44100) = 2205 Hz.
    return (changes - 1) / 2.0 / (static_cast<double>(lastChange - firstChange) / rate);
}

TEST_F(DSoundTest, ReadsTheRecordLayout)
{
    // Hand-written: PCM, 2 channels, 11025 per second, 22050 bytes per second, block 2, 8 bits,
    // extra size 0, four sample bytes; then the first bytes of a following record.
    MemorySource stream({0x01, 0x00, 0x02, 0x00, 0x11, 0x2B, 0x00, 0x00, 0x22, 0x56, 0x00, 0x00, 0x02, 0x00, 0x08, 0x00,
                         0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x00, 0x7F, 0x01, 0x00, 0x01, 0x00});
    // Four bytes follow the 26-byte record, so the position shows the reader takes exactly the
    // announced sample bytes and no more.
    sound->fromStream(stream, 3);
    EXPECT_EQ(stream.position(), 26) << "just past the record";
    const DSound::Slot& slot = sound->slots[3];
    ASSERT_GE(slot.buffer, 0);
    ASSERT_TRUE(slot.format);
    EXPECT_EQ(slot.format->formatTag, 1);
    EXPECT_EQ(slot.format->channels, 2);
    EXPECT_EQ(slot.format->samplesPerSecond, 11025u);
    EXPECT_EQ(slot.format->averageBytesPerSecond, 22050u);
    EXPECT_EQ(slot.format->blockAlignment, 2);
    EXPECT_EQ(slot.format->bitsPerSample, 8);
    EXPECT_EQ(slot.sampleBytes, 4u);
    EXPECT_EQ(slot.samples, (std::vector<uint8_t>{0x80, 0xFF, 0x00, 0x7F}));
    EXPECT_FALSE(sound->device->isPlaying(slot.buffer)) << "a new buffer is stopped";
}

TEST(SoundRecord, PlayableFormatsAndLengthsUpToWhatADeviceBufferHolds)
{
    const uint32_t most = SoundDevice::kMaxBufferBytes;
    WaveFormat extreme = pcmWaveFormat(1, 8, 22050);
    // The expected message names only the channels, so a record is reported by a single problem
    // even when several fields are out of range.
    extreme.channels = 65535;
    extreme.bitsPerSample = 65535;
    const struct {
        WaveFormat format;
        uint32_t bytes;
        const char* problem;   // empty for a playable record
    } cases[] = {
        {pcmWaveFormat(1, 8, 22050), 1, ""},
        {pcmWaveFormat(1, 8, 22050), most, ""},
        {pcmWaveFormat(1, 8, 22050), most + 1, "268435456 sample bytes (at most 268435455 play)"},
        {pcmWaveFormat(2, 16, 22050), 0xFFFFFFFCu, "4294967292 sample bytes (at most 268435455 play)"},
        {pcmWaveFormat(2, 16, 22050), 3, "no whole frame of samples"},
        {extreme, 64, "65535 channels (1 or 2 play)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(soundRecordProblem(c.format, c.bytes), c.problem) << c.bytes << " bytes";
    // The product of the two largest 16-bit fields, formed without overflow: 4294836225 / 8,
    // kept to 16 bits.
    EXPECT_EQ(pcmWaveFormat(65535, 65535, 1).blockAlignment, 49152);
}

TEST_F(DSoundTest, ControlsMapTheirValuesWithTruncation)
{
    MemorySource stream(record(std::vector<double>(100, 0.0)));   // 22050 per second
    sound->fromStream(stream, 5);
    const int buffer = sound->slots[5].buffer;
    const float nan = std::nanf("");

    // The pairs fit (volume − 1) × 5000 truncated toward zero and held to −5000 … 0: the float
    // nearest 0.3 is slightly above it, giving −3499.99…, which truncates to −3499; NaN takes the
    // quietest value.
    const struct { float volume; int32_t attenuation; } volumes[] = {
        {0.5f, -2500}, {-3.0f, -5000}, {7.0f, 0}, {0.3f, -3499}, {0.0f, -5000}, {1.0f, 0}, {nan, -5000}, {0.999f, -4}};
    for (const auto& c : volumes) {
        sound->setVolume(5, c.volume);
        EXPECT_EQ(sound->device->volume(buffer), c.attenuation) << "volume " << c.volume;
        EXPECT_EQ(DSound::volumeAttenuation(c.volume), c.attenuation) << "volume " << c.volume;
    }

    // The pairs fit pan × 10000 truncated and held to ±10000: 0.4599f gives 4598.99…, which
    // truncates to 4598; NaN goes to the left end.
    const struct { float pan; int32_t value; } pans[] = {
        {-0.5f, -5000}, {2.0f, 10000}, {-7.0f, -10000}, {nan, -10000}, {0.0f, 0}, {0.4599f, 4598}};
    for (const auto& c : pans) {
        sound->setPan(5, c.pan);
        EXPECT_EQ(sound->device->pan(buffer), c.value) << "pan " << c.pan;
    }

    // The record's 22050 is scaled by the factor and truncated, and the expected values fit
    // factors held to 0.25 … 2: 0.1 gives 22050 × 0.25 = 5512.5, so 5512, and 3.0 gives 44100;
    // 0.7f gives 15434.99…, so 15434.
    const struct { float factor; uint32_t rate; } factors[] = {
        {0.5f, 11025}, {1.5f, 33075}, {0.1f, 5512}, {3.0f, 44100}, {0.7f, 15434}, {0.72f, 15876}, {nan, 5512}};
    for (const auto& c : factors) {
        sound->setFrequency(5, c.factor);
        EXPECT_EQ(sound->device->frequency(buffer), c.rate) << "factor " << c.factor;
    }
    // Rates straight from a file's format: the product saturates instead of wrapping.
    EXPECT_EQ(DSound::frequencyValue(0xFFFFFFFFu, 2.0f), 0xFFFFFFFFu);
    EXPECT_EQ(DSound::frequencyValue(0xFFFFFFFFu, 1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(DSound::frequencyValue(3000000000u, 1.5f), 0xFFFFFFFFu);
    EXPECT_EQ(DSound::frequencyValue(3000000000u, 0.5f), 1500000000u);
}

TEST_F(DSoundTest, SlotNumbersOutsideTheTableAreRefusedBeforeReading)
{
    MemorySource stream(record({0.1, 0.2}));
    // The table ends below 64, as slot 63 loads below; each refusal must come before any byte is
    // read.
    for (int slot : {64, -1, 1000}) {
        EXPECT_EQ(messageOf([&] { sound->fromStream(stream, slot); }), "OpenFile, Buffer number error!") << slot;
        EXPECT_EQ(stream.position(), 0) << "nothing read for slot " << slot;
    }
    EXPECT_EQ(sound->device, nullptr) << "the device is opened by the first load, after the slot check";
    // The stream is still at 0 after the refusals, so this loads the same record into the highest
    // slot.
    sound->fromStream(stream, 63);
    EXPECT_GE(sound->slots[63].buffer, 0);
}

TEST_F(DSoundTest, ControlsOnEmptyOrOutOfRangeSlotsAreIgnored)
{
    MemorySource stream(record(std::vector<double>(100, 0.0)));
    sound->play(0, true);   // before any device exists
    sound->fromStream(stream, 0);
    const int buffer = sound->slots[0].buffer;
    // Slots 1 and 63 are in range but empty; 64 and −1 are outside the table; none of these calls
    // may reach slot 0's buffer, whose defaults are checked after the loop.
    for (int slot : {1, 63, 64, -1}) {
        sound->play(slot, true);
        sound->setVolume(slot, 0.5f);
        sound->setPan(slot, 0.5f);
        sound->setFrequency(slot, 0.5f);
        sound->stop(slot);
        sound->play(slot, false);
    }
    EXPECT_FALSE(sound->device->isPlaying(buffer));
    EXPECT_EQ(sound->device->volume(buffer), 0);
    EXPECT_EQ(sound->device->pan(buffer), 0);
    // The record's own rate, untouched by the setFrequency calls on other slots.
    EXPECT_EQ(sound->device->frequency(buffer), 22050u);
    EXPECT_EQ(sound->slots[1].buffer, -1);
}

TEST_F(DSoundTest, BrokenRecordsFailAndLeaveTheSlotEmpty)
{
    // Writes any field values straight into a record, averaging bytes per second from rate ×
    // block, with `length` sample bytes of 0x80.
    auto withFormat = [](uint16_t tag, uint16_t channels, uint32_t rate, uint16_t block, uint16_t bits, uint32_t length) {
        WaveFormat f;
        f.formatTag = tag;
        f.channels = channels;
        f.samplesPerSecond = rate;
        f.averageBytesPerSecond = rate * block;
        f.blockAlignment = block;
        f.bitsPerSample = bits;
        std::vector<uint8_t> out;
        const std::vector<uint8_t> samples(length, 0x80);
        appendSoundRecord(out, f, samples.data(), length);
        return out;
    };
    // The length field is the last four of the 22 header bytes, little-endian, overwritten after
    // the empty record is written; then only `present` sample bytes follow.
    auto announcing = [](uint32_t length, size_t present) {   // a header announcing L, fewer bytes
        std::vector<uint8_t> out;
        appendSoundRecord(out, pcmWaveFormat(1, 8, 22050), nullptr, 0);
        for (int i = 0; i < 4; ++i) out[18 + i] = static_cast<uint8_t>(length >> (8 * i));
        out.resize(out.size() + present, 0x80);
        return out;
    };
    // Appended after each whole record, so the position check shows a refused record is still
    // skipped exactly and the next one is not touched.
    const std::vector<uint8_t> following = {1, 2, 3, 4, 5, 6, 7, 8};   // bytes of a next record

    const struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool complete;   // the record is whole: the stream ends up just past it, else at the end
    } cases[] = {
        {"zero length", withFormat(1, 1, 22050, 2, 16, 0), true},
        {"float format", withFormat(3, 1, 22050, 4, 32, 64), true},
        {"24 bits", withFormat(1, 1, 22050, 3, 24, 66), true},
        {"six channels", withFormat(1, 6, 22050, 12, 16, 120), true},
        {"block alignment of another layout", withFormat(1, 2, 22050, 2, 16, 64), true},
        {"rate 0", withFormat(1, 1, 0, 2, 16, 64), true},
        {"no whole frame", withFormat(1, 2, 22050, 4, 16, 3), true},
        {"short header", std::vector<uint8_t>(10, 0x01), false},
        {"data past the end", announcing(1000, 100), false},
        {"negative length", announcing(0xFFFFFFF0u, 100), false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        if (c.complete) bytes.insert(bytes.end(), following.begin(), following.end());
        // Each case first fills slot 7 with a good sound, so the failing load has an old buffer
        // that must be released.
        MemorySource good(record({0.1, 0.2, 0.3}));
        sound->fromStream(good, 7);
        const int old = sound->slots[7].buffer;
        MemorySource stream(bytes);
        EXPECT_EQ(messageOf([&] { sound->fromStream(stream, 7); }), "DSound::fromStream failed\nrecord at byte 0 (slot 7)")
            << c.what;
        // A whole record is passed over even though refused; a cut-off one leaves the stream at
        // its end.
        const int64_t expected = c.complete ? static_cast<int64_t>(c.bytes.size()) : stream.size();
        EXPECT_EQ(stream.position(), expected) << c.what;
        EXPECT_EQ(sound->slots[7].buffer, -1) << c.what;
        EXPECT_FALSE(sound->slots[7].format) << c.what;
        EXPECT_FALSE(sound->device->exists(old)) << c.what << ": the old sound was released";
    }
}

TEST_F(DSoundTest, AFailedLoadFromAFileNamesTheFileAndWhereTheRecordStarts)
{
    std::vector<uint8_t> bank = record({0.1, 0.2, 0.3});   // 22 + 6 bytes
    const size_t second = bank.size();
    // A 24-bit record, which the player refuses, placed after a good one.
    appendSoundRecord(bank, pcmWaveFormat(1, 24, 22050), std::vector<uint8_t>(9, 0).data(), 9);
    const std::string path = folder.file("caldrise.str");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));

    FileSource stream(path);
    // Leaves the stream at the second record, so the failure reports that offset: 28 bytes in.
    sound->fromStream(stream, 2);
    EXPECT_EQ(messageOf([&] { sound->fromStream(stream, 3); }),
              "DSound::fromStream failed\n" + path + ", record at byte " + std::to_string(second) + " (slot 3)");
}

TEST_F(DSoundTest, NoDeviceRaisesDirectSoundCreateFailedAndTheNextLoadTriesAgain)
{
    // An unknown driver name makes opening the device fail on the first load.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    MemorySource stream(record({0.1, 0.2}));
    EXPECT_EQ(messageOf([&] { sound->fromStream(stream, 0); }), "DirectSoundCreate failed");
    // The device is opened before the record is read, so a failed open consumes nothing and the
    // same stream can be loaded again.
    EXPECT_EQ(stream.position(), 0);
    EXPECT_EQ(sound->device, nullptr);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    sound->fromStream(stream, 0);
    EXPECT_GE(sound->slots[0].buffer, 0);
}

TEST_F(DSoundTest, MarkAndBackFillsFourteenSlotsFromSixRecords)
{
    // Six sounds told apart by their rate and length, and a seventh that must never be read.
    std::vector<uint8_t> bank;
    std::vector<int64_t> ends;
    for (int k = 0; k < 7; ++k) {
        // Record k has 10 + k values at rate 11025 + 1000k, so its sample bytes, 2 × (10 + k), and
        // its rate both tell which record a slot holds.
        const std::vector<uint8_t> r = record(std::vector<double>(10 + k, 0.01 * k), 11025 + 1000 * static_cast<uint32_t>(k));
        bank.insert(bank.end(), r.begin(), r.end());
        ends.push_back(static_cast<int64_t>(bank.size()));
    }
    MemorySource stream(bank);
    int64_t mark = 0;
    int slot = 0;
    auto load = [&] { sound->fromStream(stream, slot++); };
    auto remember = [&] { mark = stream.position(); };
    auto back = [&] { stream.seek(mark); };
    load(); load();
    // Each group rereads one record: slots 2 … 5 all come from record 2, and the last load of each
    // group, with no seek after it, leaves the stream past that record for the next group.
    remember(); load(); back(); load(); back(); load(); back(); load();
    remember(); load(); back(); load(); back(); load(); back(); load();
    remember(); load(); back(); load();
    remember(); load(); back(); load();

    EXPECT_EQ(stream.position(), ends[5]) << "just past the sixth record";
    const int soundOf[14] = {0, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5};
    for (int s = 0; s < 14; ++s) {
        const DSound::Slot& slot = sound->slots[s];
        ASSERT_TRUE(slot.format) << "slot " << s;
        EXPECT_EQ(slot.format->samplesPerSecond, 11025u + 1000u * soundOf[s]) << "slot " << s;
        EXPECT_EQ(slot.sampleBytes, 2u * (10 + soundOf[s])) << "slot " << s;
        // Every slot gets a buffer of its own, even when several were loaded from the same record.
        for (int t = 0; t < s; ++t) EXPECT_NE(slot.buffer, sound->slots[t].buffer) << "slots " << t << " and " << s;
    }
    for (int s = 14; s < DSound::kSlots; ++s) EXPECT_EQ(sound->slots[s].buffer, -1) << "slot " << s;
}

TEST_F(DSoundTest, VolumeAndPanSetTheChannelLevels)
{
    // A 441 Hz sine at half scale, looping; levels in dB relative to full volume, measured from
    // the middle of what the device wrote.
    const struct Case {
        float volume, pan;
        double leftDb, rightDb;
    } cases[] = {
        {1.0f, 0.0f, 0, 0},
        {0.8f, 0.5f, -59.995, -9.995},     // the float 0.8 gives −999, not −1000
        {0.3f, -0.25f, -34.995, -59.995},
    };
    // RMS of the half-scale sine, about −9.03 dB; the expected levels are relative to it, so
    // volume 0.3, an attenuation of −3499, reads about −35 dB on both channels, and pan −0.25
    // takes a further 25 dB from the right only.
    const double fullDb = 20 * std::log10(0.5 / std::sqrt(2.0));
    for (const Case& c : cases) {
        // A new player per case, so each case writes its own device file, which finish then reads.
        sound = std::make_unique<DSound>();
        MemorySource stream(record(sine441(0.5)));
        sound->fromStream(stream, 2);
        sound->setVolume(2, c.volume);
        sound->setPan(2, c.pan);
        sound->play(2, true);
        soundFor(250);
        const Output out = finish();
        size_t first, last;
        // A trim of a 25th of a second, 40 ms, at each end keeps fades out of the measurement.
        soundingSpan(out, out.rate / 25, first, last);
        ASSERT_GT(last, first + out.rate / 10) << "at least 100 ms sounding at volume " << c.volume;
        EXPECT_NEAR(rmsDb(out.left, first, last) - fullDb, c.leftDb, 0.2) << "volume " << c.volume << ", pan " << c.pan;
        EXPECT_NEAR(rmsDb(out.right, first, last) - fullDb, c.rightDb, 0.2) << "volume " << c.volume << ", pan " << c.pan;
    }
}

TEST_F(DSoundTest, LoudSoundsAreClippedNotWrapped)
{
    // Two slots loop the same 0.1-second record, 2205 samples at 22050, so the mix is 0.8 + 0.8
    // wherever both are sounding.
    MemorySource stream(record(std::vector<double>(2205, 0.8)));
    sound->fromStream(stream, 0);
    // Rewound so the second load reads the same record.
    stream.seek(0);
    sound->fromStream(stream, 1);
    sound->play(0, true);
    sound->play(1, true);
    soundFor(200);
    const Output out = finish();
    size_t first, last;
    soundingSpan(out, out.rate / 20, first, last);   // past both fades, even a mix apart
    ASSERT_GT(last, first + out.rate / 20);
    // Exactly 1.0 on every frame: if the sum wrapped instead of clipping, these frames would come
    // out negative.
    for (size_t i = first; i < last; ++i) ASSERT_FLOAT_EQ(out.left[i], 1.0f) << "frame " << i << ": 0.8 + 0.8 clipped";
}

TEST_F(DSoundTest, StopThenPlayContinuesWhereItStopped)
{
    // A ramp from −0.8 to 0.8 over two seconds: the value played tells where in the sound it is.
    std::vector<double> ramp;
    // 44100 samples at 22050 is two seconds, 1.6 / 44100 per sample; the ramp reaches 0 only after
    // one second of play, past the 600 ms played here, so the first run of zeros is the stop.
    for (int i = 0; i < 44100; ++i) ramp.push_back(-0.8 + 1.6 * i / 44100);
    MemorySource stream(record(ramp));
    sound->fromStream(stream, 0);
    sound->play(0, true);
    soundFor(300);
    sound->stop(0);
    soundFor(200);
    sound->play(0, true);
    soundFor(300);
    const Output out = finish();

    size_t first, last;
    soundingSpan(out, 0, first, last);
    size_t gapStart = first;
    while (gapStart < last && out.left[gapStart] != 0) ++gapStart;
    size_t gapEnd = gapStart;
    while (gapEnd < last && out.left[gapEnd] == 0) ++gapEnd;
    const double gapMs = 1000.0 * static_cast<double>(gapEnd - gapStart) / out.rate;
    ASSERT_GT(gapMs, 100) << "stopped for a while";
    ASSERT_GT(last, gapEnd + out.rate / 10) << "and sounding again";

    const size_t around = out.rate / 100;   // 10 ms: outside the fades
    // Sampled 10 ms before the gap and 10 ms after it, away from the fades at the stop and the
    // restart.
    const float before = out.left[gapStart - around], after = out.left[gapEnd + around];
    EXPECT_GT(before, -0.8f + 0.1f) << "it had played for a while before the stop";
    EXPECT_GT(after, before) << "it went on, not back";
    EXPECT_LT(after - before, 0.03f) << "it went on from where it stopped (20 ms of the ramp is 0.016)";
}

TEST_F(DSoundTest, RateFactorChangesThePitch)
{
    // The same 441 Hz record in two slots: one at half its rate on the left, one at one and a
    // half times on the right (a pan of ±1 leaves the other channel 100 dB down).
    const std::vector<uint8_t> bytes = record(sine441(0.5));
    // One set of record bytes, loaded twice by rewinding, into two slots.
    MemorySource stream(bytes);
    sound->fromStream(stream, 4);
    stream.seek(0);
    sound->fromStream(stream, 5);
    sound->setPan(4, -1.0f);
    sound->setFrequency(4, 0.5f);
    sound->setPan(5, 1.0f);
    sound->setFrequency(5, 1.5f);
    sound->play(4, true);
    sound->play(5, true);
    soundFor(300);
    const Output out = finish();
    size_t first, last;
    // A 20 ms trim at each end keeps the fades out of the zero-crossing count.
    soundingSpan(out, out.rate / 50, first, last);
    ASSERT_GT(last, first + out.rate / 10);
    // 441 × 0.5 = 220.5 Hz on the left and 441 × 1.5 = 661.5 Hz on the right.
    EXPECT_NEAR(frequencyOf(out.left, first, last, out.rate), 220.5, 1.0);
    EXPECT_NEAR(frequencyOf(out.right, first, last, out.rate), 661.5, 2.0);
}

}  // namespace

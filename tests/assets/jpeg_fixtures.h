// JPEG streams that the packer's encoder does not make: a forged header that claims another size,
// and a large flat picture as a progressive stream of a few bytes per thousand pixels. Used by
// the tests and by the benchmark that measures what hostile archives cost.
#pragma once

#include <cstdint>
#include <vector>

// The stream with the size in its start-of-frame segment replaced; the data that follows still
// describes the old picture, so a larger size makes the stream end early.
inline std::vector<uint8_t> withDeclaredSize(std::vector<uint8_t> jpeg, int width, int height)
{
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        // SOF0 … SOF2: FF Cn, length (2 bytes), precision, height (2), width (2).
        if (jpeg[i] == 0xff && jpeg[i + 1] >= 0xc0 && jpeg[i + 1] <= 0xc2) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

// A mid-grey picture as a progressive JPEG written by hand, every component at full resolution:
// one DC scan in which every block's difference is 0 (one bit a block), then one AC scan per
// component made only of end-of-band runs of up to 32767 blocks. A decoder must still hold all
// of its coefficients, 2 bytes each, until the last scan: 6 bytes a pixel in colour.
inline std::vector<uint8_t> flatProgressiveJpeg(int width, int height, int components = 3)
{
    std::vector<uint8_t> out;
    const auto byte = [&out](int v) { out.push_back(static_cast<uint8_t>(v)); };
    const auto word = [&byte](int v) {
        byte(v >> 8);
        byte(v);
    };

    // Entropy-coded bits, most significant first, with a 0 stuffed after every FF byte and the
    // last byte padded with ones.
    struct Bits {
        std::vector<uint8_t>& out;
        uint32_t buffer = 0;
        int count = 0;
        void put(uint32_t value, int n)
        {
            for (int i = n - 1; i >= 0; --i) {
                buffer = (buffer << 1) | ((value >> i) & 1);
                if (++count == 8) flushByte();
            }
        }
        void flushByte()
        {
            out.push_back(static_cast<uint8_t>(buffer));
            if ((buffer & 0xff) == 0xff) out.push_back(0);
            buffer = 0;
            count = 0;
        }
        void finish()
        {
            while (count != 0) put(1, 1);
        }
    };

    const long blocks = static_cast<long>((width + 7) / 8) * ((height + 7) / 8);   // per component

    word(0xffd8);                                  // start of image
    word(0xffdb), word(67), byte(0);               // quantisation table 0: every step 1
    for (int i = 0; i < 64; ++i) byte(1);
    word(0xffc2), word(8 + 3 * components), byte(8), word(height), word(width), byte(components);
    for (int c = 0; c < components; ++c) byte(c + 1), byte(0x11), byte(0);

    // DC table 0: one code, "0", for a difference of category 0.
    word(0xffc4), word(2 + 17 + 1), byte(0x00), byte(1);
    for (int i = 1; i < 16; ++i) byte(0);
    byte(0);
    // The DC scan, all components interleaved: one block of each per unit, one bit a block.
    word(0xffda), word(6 + 2 * components), byte(components);
    for (int c = 0; c < components; ++c) byte(c + 1), byte(0x00);
    byte(0), byte(0), byte(0);
    {
        Bits bits{out};
        for (long i = 0; i < blocks * components; ++i) bits.put(0, 1);
        bits.finish();
    }

    // AC table 0: the fifteen end-of-band run lengths 2^r + r extra bits, r = 0 … 14, as 4-bit
    // codes 0 … 14 (15 would be all ones, which codes may not be).
    word(0xffc4), word(2 + 17 + 15), byte(0x10);
    for (int length = 1; length <= 16; ++length) byte(length == 4 ? 15 : 0);
    for (int r = 0; r <= 14; ++r) byte(r << 4);
    for (int c = 0; c < components; ++c) {
        word(0xffda), word(8), byte(1), byte(c + 1), byte(0x00), byte(1), byte(63), byte(0);
        Bits bits{out};
        for (long left = blocks; left > 0;) {
            const long run = left < 32767 ? left : 32767;
            int r = 0;
            while ((2L << r) <= run) ++r;
            bits.put(static_cast<uint32_t>(r), 4);
            bits.put(static_cast<uint32_t>(run - (1L << r)), r);
            left -= run;
        }
        bits.finish();
    }
    word(0xffd9);   // end of image
    return out;
}

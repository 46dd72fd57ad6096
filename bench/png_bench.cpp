// What writing one recorded frame costs the recorder: a 1024 × 768 frame encoded as the recorder
// encodes it (Sub-filtered rows, zlib's fastest level), next to the unfiltered rows at zlib's
// default level that it wrote before. The "bytes" counter is the encoded size.
//
// Read EncodeFrame against UnfilteredDefaultLevel for the time saved and the size it costs.
#include "png.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;   // pixels

// A frame like the show's middle: black space top right; a lit, cloudy earth filling the rest,
// smooth shading with a few octaves of detail and a little noise (a fixed generator, so every run
// encodes the same pixels); a bright glow on the horizon.
const std::vector<uint8_t>& frame()
{
    static const std::vector<uint8_t> rgb = [] {
        std::vector<uint8_t> p(static_cast<size_t>(kWidth) * kHeight * 3, 0);
        uint32_t seed = 12345;
        const auto clamp = [](double v) { return static_cast<uint8_t>(std::fmax(0, std::fmin(255, v))); };
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const double fx = x / double(kWidth), fy = y / double(kHeight);
                const double above = (fy - 0.2) - 0.6 * fx;   // > 0 below the horizon
                const double glow = std::exp(-((fx - 0.2) * (fx - 0.2) + (fy - 0.25) * (fy - 0.25)) * 200);
                uint8_t* px = &p[(static_cast<size_t>(y) * kWidth + x) * 3];
                if (above < 0) {
                    px[0] = px[1] = px[2] = clamp(255 * glow);
                    continue;
                }
                const double clouds = std::sin(fx * 23 + std::sin(fy * 9) * 3) * std::cos(fy * 17) +
                                      0.5 * std::sin((fx - fy) * 61) + 0.25 * std::sin(fx * 151 + fy * 97);
                const int noise = static_cast<int>(seed >> 29) - 4;
                const double light = 0.5 + std::fmin(above * 4, 0.5);
                px[0] = clamp((90 + 30 * clouds + noise) * light + 255 * glow);
                px[1] = clamp((90 + 30 * clouds + noise) * light + 255 * glow);
                px[2] = clamp((160 + 40 * clouds + noise) * light + 255 * glow);
            }
        return p;
    }();
    return rgb;
}

void EncodeFrame(benchmark::State& state)
{
    std::vector<uint8_t> file;
    for (auto _ : state) {
        encodePng(file, kWidth, kHeight, frame());
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = static_cast<double>(file.size());
}
BENCHMARK(EncodeFrame)->Unit(benchmark::kMillisecond);

// The deflate stream alone, as the recorder packed it before: rows unfiltered, level 6.
void UnfilteredDefaultLevel(benchmark::State& state)
{
    const size_t stride = static_cast<size_t>(kWidth) * 3;
    std::vector<uint8_t> raw;
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>((stride + 1) * kHeight)));
    uLongf packedSize = 0;
    for (auto _ : state) {
        raw.clear();
        for (int y = 0; y < kHeight; ++y) {
            raw.push_back(0);
            raw.insert(raw.end(), frame().begin() + static_cast<long>(stride * y), frame().begin() + static_cast<long>(stride * (y + 1)));
        }
        packedSize = static_cast<uLongf>(packed.size());
        compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6);
        benchmark::DoNotOptimize(packed.data());
    }
    state.counters["bytes"] = static_cast<double>(packedSize);
}
BENCHMARK(UnfilteredDefaultLevel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

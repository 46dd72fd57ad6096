// Reading the settings file: RegistryRoot::load on files of 1, 20 and 50 MB (the argument), in
// three shapes that each stress one part of the reader: many keys, one key with many values, and
// one value whose bytes run over many continuation lines. The settings are read before the saver
// shows anything, so this is time the user waits; every shape should grow in step with the size
// (compare the per-MB figure "ms_per_MB" across the three sizes).
#include "platform/registry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr size_t kMB = 1024 * 1024;
const char* kRoot = "HKEY_LOCAL_MACHINE";

std::string manyKeys(size_t size)
{
    std::string text = "REGEDIT4\n";
    char buf[256];
    for (int i = 0; text.size() < size; ++i) {
        std::snprintf(buf, sizeof buf,
                      "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Harvelle\\Product%07d]\n\"resolution\"=dword:%08x\n"
                      "\"sound\"=dword:00000001\n\"customize\"=\"\\\"a b\\\",c\"\n",
                      i, i % 40);
        text += buf;
    }
    return text;
}

std::string manyValues(size_t size)
{
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Harvelle\\Caldrise]\n";
    char buf[128];
    for (int i = 0; text.size() < size; ++i) {
        std::snprintf(buf, sizeof buf, "\"value%07d\"=\"some text\"\n", i);
        text += buf;
    }
    return text;
}

// As export tools wrap byte lists: 25 bytes a line, each line but the last ending in a backslash.
std::string oneLongValue(size_t size)
{
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Harvelle\\Caldrise]\n\"customize\"=hex(1):";
    const std::string line = "61,62,63,64,65,66,67,68,69,6a,6b,6c,6d,6e,6f,70,71,72,73,74,75,76,77,78,79,\\\n  ";
    while (text.size() < size) text += line;
    text += "00\n";
    return text;
}

void load(benchmark::State& state, std::string (*make)(size_t))
{
    const size_t size = static_cast<size_t>(state.range(0)) * kMB;
    const std::string path = (std::filesystem::temp_directory_path() / "caldrise-registry-bench.reg").string();
    {
        std::ofstream(path, std::ios::binary) << make(size);
    }
    const RegistryRoot root(kRoot, path);
    size_t keys = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const RegistryDocument doc = root.load();
        keys = doc.keys.size();
        benchmark::DoNotOptimize(keys);
    }
    std::filesystem::remove(path);
    if (keys == 0) state.SkipWithError("nothing was read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    state.counters["ms_per_MB"] =
        spent.count() / static_cast<double>(state.iterations()) / static_cast<double>(state.range(0));
}

void BM_LoadManyKeys(benchmark::State& state) { load(state, manyKeys); }
void BM_LoadManyValues(benchmark::State& state) { load(state, manyValues); }
void BM_LoadOneLongValue(benchmark::State& state) { load(state, oneLongValue); }

}  // namespace

BENCHMARK(BM_LoadManyKeys)->Arg(1)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadManyValues)->Arg(1)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadOneLongValue)->Arg(1)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

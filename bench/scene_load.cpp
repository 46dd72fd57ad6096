// The scene's set-up as the saver runs it, off-screen: the product archive, Saver::load and the
// first scene frames, with their time, the texture uploads each one made, and the memory of our
// own allocations (the program's operator new: bitmaps, pixel buffers, sound samples; the GL
// driver's and the C libraries' own allocations are not counted, /usr/bin/time gives the whole).
//
//   scene_load DATA_FOLDER [WIDTHxHEIGHT]   (the folder holding Caldrise.dat and caldrise.str;
//                                           default 1024x768; sound on SDL's dummy driver)
#include "assets/datfile.h"
#include "assets/dsound.h"
#include "assets/texture.h"
#include "glview/glv.h"
#include "host/contract.h"
#include "scene/state.h"

#include "platform/application.h"
#include "platform/exception.h"
#include "platform/glcontext.h"
#include "platform/offscreen.h"
#include "platform/system.h"
#include "platform/window.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// Our allocations, counted at the allocator's door. Each block carries its size in a header so
// that delete can count it back out.
namespace {

std::atomic<size_t> liveBytes{0};
std::atomic<size_t> peakBytes{0};

constexpr size_t kHeader = alignof(std::max_align_t);

void* counted(size_t size)
{
    void* block = std::malloc(size + kHeader);
    if (!block) throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    const size_t now = liveBytes += size;
    size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {}
    return static_cast<char*>(block) + kHeader;
}

void uncounted(void* p)
{
    if (!p) return;
    void* block = static_cast<char*>(p) - kHeader;
    liveBytes -= *static_cast<size_t*>(block);
    std::free(block);
}

}  // namespace

void* operator new(size_t size) { return counted(size); }
void* operator new[](size_t size) { return counted(size); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, size_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t) noexcept { uncounted(p); }

namespace {

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double mib(size_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: scene_load DATA_FOLDER [WIDTHxHEIGHT]\n");
        return 2;
    }
    int width = 1024, height = 768;
    if (argc > 2 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2) return 2;
    try {
        if (!setCurrentDirectory(argv[1])) throw Exception(std::string("Cannot enter ") + argv[1]);
        useOffscreenVideo();
        Application app;
        if (!app.openDisplay()) throw Exception("No off-screen display");
        GLPixelRequest pixels;
        pixels.alphaBits = 8;
        SaverWindow window(app, "scene_load", pixels, width, height);
        window.show();
        GLV view(&window, 1);
        const size_t before = liveBytes;
        peakBytes = before;

        auto t0 = std::chrono::steady_clock::now();
        auto saver = std::make_unique<Saver>();
        saver->glv = &view;
        saver->quadric = gluNewQuadric();
        saver->datFile = new DatFile(saverName() + ".dat");
        // The sound bank is part of the load (and its memory ours); no sound card is needed.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        DSound player;
        saver->sound = &player;
        const double archiveMs = msSince(t0);
        const size_t afterArchive = liveBytes;

        uint64_t uploads = textureUploads();
        t0 = std::chrono::steady_clock::now();
        saver->load();
        glFinish();
        const double loadMs = msSince(t0);
        const uint64_t loadUploads = textureUploads() - uploads;
        const size_t afterLoad = liveBytes;

        uploads = textureUploads();
        t0 = std::chrono::steady_clock::now();
        saver->frame();
        glFinish();
        const double firstMs = msSince(t0);
        const uint64_t firstUploads = textureUploads() - uploads;

        std::vector<double> later;
        for (int i = 0; i < 9; ++i) {
            t0 = std::chrono::steady_clock::now();
            saver->frame();
            glFinish();
            later.push_back(msSince(t0));
        }
        std::sort(later.begin(), later.end());
        const size_t steady = liveBytes;

        std::printf("product archive read and decoded: %.1f ms\n", archiveMs);
        std::printf("Saver::load: %.1f ms, %llu texture uploads\n", loadMs, static_cast<unsigned long long>(loadUploads));
        std::printf("first scene frame: %.1f ms, %llu texture uploads\n", firstMs,
                    static_cast<unsigned long long>(firstUploads));
        std::printf("frames 2-10, median: %.1f ms\n", later[later.size() / 2]);
        std::printf("our allocations: %.1f MiB after the archive, %.1f MiB after Saver::load, %.1f MiB in the "
                    "show, %.1f MiB at the peak\n",
                    mib(afterArchive - before), mib(afterLoad - before), mib(steady - before),
                    mib(peakBytes - before));
        saver.reset();   // its textures need the context
    } catch (const Exception& e) {
        std::fprintf(stderr, "scene_load: %s\n", e.what());
        return 1;
    }
    return 0;
}

// caldrise-frame-times: the scene's frame times on this machine's display, in a window of a given
// size, at fixed moments of the show, for setting platforms side by side (the same program builds
// for Linux and for Windows).
//
//   caldrise-frame-times [width height]      (default 1024 768)
//
// The scene runs on a simulated clock of 10 frames a second of show, so every platform draws the
// same frames at the same moments, however fast it draws them. A frame's time runs from the
// scene's frame call (which presents it) to the end of glFinish; its CPU time is the process's,
// every thread of the driver included. Run from the build folder: the data folder is beside it.
#include "assets/datfile.h"
#include "glview/glv.h"
#include "host/contract.h"
#include "scene/state.h"

#include "platform/application.h"
#include "platform/clock.h"
#include "platform/exception.h"
#include "platform/system.h"
#include "platform/wallclock.h"
#include "platform/window.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kStepMs = 100;   // of simulated show time a frame
constexpr double kUntil = 41;       // scene clock units: past the last moment's window
constexpr double kHalfWindow = 0.5; // scene clock units either side of a moment
// The intro of the scene, the orbit, the sun turning, the descent and fire, the ground view, the
// break-up, the closing still.
constexpr double kMoments[] = {2, 5, 10, 14, 18, 22, 24.5, 26, 28, 30.5, 33, 35, 40};

struct Frame {
    double clock, ms, cpuMs;
};

int run(int width, int height)
{
    const std::string exe = executablePath();
    const std::string folder = exe.substr(0, exe.rfind('/'));
    if (!setCurrentDirectory(folder + "/" + saverName())) throw Exception("No data folder beside " + exe);
    SimulatedClock clock;
    clock.install();
    setWallClockSource([] { return 20260101u; });

    Application app;
    if (!app.openDisplay()) throw Exception("No display");
    GLPixelRequest pixels;
    SaverWindow window(app, "caldrise-frame-times", pixels, width, height);
    window.show();
    GLV view(&window, 1);

    std::srand(20260101);
    Saver saver;
    saver.glv = &view;
    saver.quadric = gluNewQuadric();
    saver.trianglesPerSecond = 2000000;
    saver.datFile = new DatFile(saverName() + ".dat");
    saver.load();
    glFinish();

    std::vector<Frame> frames;
    while (sceneClock < kUntil) {
        app.processMessages();
        clock.advance(kStepMs);
        const double cpu0 = processCpuSeconds();
        const uint64_t t0 = monotonicNanoseconds();
        saver.frame();
        glFinish();
        frames.push_back({sceneClock, (monotonicNanoseconds() - t0) / 1e6, (processCpuSeconds() - cpu0) * 1e3});
    }

    std::printf("%dx%d, %zu frames; per moment (scene clock +-%.1f): frame ms, fps, CPU ms per frame\n", width,
                height, frames.size(), kHalfWindow);
    double allMs = 0, allCpu = 0;
    for (const Frame& f : frames) {
        allMs += f.ms;
        allCpu += f.cpuMs;
    }
    for (double moment : kMoments) {
        double ms = 0, cpu = 0;
        int n = 0;
        for (const Frame& f : frames)
            if (f.clock >= moment - kHalfWindow && f.clock < moment + kHalfWindow) {
                ms += f.ms;
                cpu += f.cpuMs;
                ++n;
            }
        if (n == 0) continue;
        std::printf("clock %5.1f  %7.1f ms  %6.1f fps  %7.1f CPU ms  (%d frames)\n", moment, ms / n, 1000.0 * n / ms,
                    cpu / n, n);
    }
    const double n = static_cast<double>(frames.size());
    std::printf("whole show   %7.1f ms  %6.1f fps  %7.1f CPU ms\n", allMs / n, 1000.0 * n / allMs, allCpu / n);
    return 0;   // the saver releases its quadric, archive and textures while the view lives
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc == 3 ? std::atoi(argv[1]) : 1024, argc == 3 ? std::atoi(argv[2]) : 768);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "caldrise-frame-times: %s\n", e.what());
        return 1;
    }
}

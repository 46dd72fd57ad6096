// caldrise-record: renders the show off-screen into PNG files, a WAV of its sound and an MP4, on a
// simulated clock.
//
// It runs the saver's own window, view, intro and scene code on SDL's off-screen video driver. The
// tick count is a simulated clock that moves exactly 1000/fps ms per presented frame (the
// fractions carried, so 30 fps steps 33, 33, 34 ms), and the random generator is seeded with a
// fixed value, so the same arguments give the same bytes. Frames are read back from the buffer the
// frame was drawn into: the off-screen driver's swap presents nothing, the picture stays there.
// Every frame is finished before the next is drawn, kept or not, which bounds the driver's memory.
// The sound device is never opened: after each presented frame the recorder mixes that frame's
// share of samples itself (see soundtrack.h), so the sound keeps the simulated clock too.
#include "options.h"
#include "png.h"
#include "pngwriter.h"
#include "sheet.h"
#include "soundtrack.h"
#include "video.h"

#include "assets/datfile.h"
#include "assets/dsound.h"
#include "glview/glv.h"
#include "host/contract.h"
#include "intro/intro.h"
#include "scene/state.h"

#include "platform/application.h"
#include "platform/clock.h"
#include "platform/exception.h"
#include "platform/glcontext.h"
#include "platform/offscreen.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "platform/wallclock.h"
#include "platform/window.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSeed = 20260101;             // random generator and calendar seconds
constexpr int32_t kTrianglesPerSecond = 2000000;  // what the qualification would have measured
constexpr double kSceneUnitsPerSecond = 0.3;      // scene clock units per second of show time
constexpr double kIntroSeconds = 12;              // the intro's length: 10 intro clock units of 1.2 s
constexpr double kIntroUnitSeconds = 1.2;
constexpr size_t kPngsWaiting = 3;               // frames read back but not yet written: 2.4 MB each at 1024×768

std::string absolute(const std::string& path)
{
    if (path.empty() || path[0] == '/') return path;
    return currentDirectory() + "/" + path;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Moves the simulated clock by 1000/fps ms a frame, the remainders carried.
class FramePacer {
public:
    FramePacer(SimulatedClock& clock, int fps) : clock_(clock), fps_(fps) {}
    void next()
    {
        const uint64_t before = frames_ * 1000 / fps_;
        ++frames_;
        clock_.advance(static_cast<uint32_t>(frames_ * 1000 / fps_ - before));
    }
    uint64_t frames() const { return frames_; }
    // Starts the 33, 33, 34 ms pattern afresh (at 30 fps), so the scene takes the same steps
    // whether or not the intro ran before it.
    void restartPattern() { frames_ = 0; }
private:
    SimulatedClock& clock_;
    uint64_t fps_;
    uint64_t frames_ = 0;
};

// The picture of the frame just drawn, top row first, red-green-blue, into `picture`.
void readFrame(Picture& picture, std::vector<uint8_t>& bgra)
{
    const int width = picture.width, height = picture.height;
    bgra.resize(static_cast<size_t>(width) * height * 4);
    picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = bgra.data() + static_cast<size_t>(height - 1 - y) * width * 4;
        uint8_t* dst = picture.rgb.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            dst[3 * x] = src[4 * x + 2];
            dst[3 * x + 1] = src[4 * x + 1];
            dst[3 * x + 2] = src[4 * x];
        }
    }
}

void save(const std::string& path, const Picture& picture)
{
    if (!writePng(path, picture.width, picture.height, picture.rgb)) throw Exception("Cannot write " + path);
}

std::string frameName(const std::string& dir, uint64_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(index));
    return dir + name;
}

// The scene's draw groups and one more for what a frame draws before its first group starts.
constexpr int kGroupSlots = static_cast<int>(DrawGroup::count) + 1;
constexpr int kBeforeGroups = kGroupSlots - 1;

// Frame times and fragment counts of one phase of the show.
struct Phase {
    const char* name;
    double from, to;   // scene clock units; the intro has its own row
    std::vector<double> ms;
    std::vector<double> cpuMs;                 // the process's CPU time, all threads (the driver's too)
    std::vector<double> fragments;
    int frames = 0;                            // all of them, sampled ones too
    double groupFragments[kGroupSlots] = {};   // summed over the phase's frames
    // Over the sampled frames only: the fragments each group drew and the pixels it changed.
    double sampledFragments[kGroupSlots] = {};
    double changedPixels[kGroupSlots] = {};
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - (p > 0 ? 1 : 0);
    return v[std::min(i, v.size() - 1)];
}

// The occlusion-query entry points (GL 1.5), when the driver has them.
struct QueryCalls {
    // Needs the view's context current; false when the driver lacks any of them.
    bool fetch()
    {
        gen = reinterpret_cast<PFNGLGENQUERIESPROC>(GLContext::procAddress("glGenQueries"));
        begin = reinterpret_cast<PFNGLBEGINQUERYPROC>(GLContext::procAddress("glBeginQuery"));
        end = reinterpret_cast<PFNGLENDQUERYPROC>(GLContext::procAddress("glEndQuery"));
        result = reinterpret_cast<PFNGLGETQUERYOBJECTUIVPROC>(GLContext::procAddress("glGetQueryObjectuiv"));
        return gen && begin && end && result;
    }
    PFNGLGENQUERIESPROC gen = nullptr;
    PFNGLBEGINQUERYPROC begin = nullptr;
    PFNGLENDQUERYPROC end = nullptr;
    PFNGLGETQUERYOBJECTUIVPROC result = nullptr;
};

// GL_SAMPLES_PASSED around each frame, when the driver has it.
class FragmentCounter {
public:
    // Needs the view's context current.
    void init()
    {
        if (gl_.fetch()) gl_.gen(1, &query_);
    }
    bool available() const { return query_ != 0; }
    void begin() { if (query_) gl_.begin(GL_SAMPLES_PASSED, query_); }
    double end()
    {
        if (!query_) return 0;
        gl_.end(GL_SAMPLES_PASSED);
        GLuint n = 0;
        gl_.result(query_, GL_QUERY_RESULT, &n);
        return n;
    }
private:
    QueryCalls gl_;
    GLuint query_ = 0;
};

// GL_SAMPLES_PASSED per draw group of a scene frame. Queries of one target cannot nest, so one
// query runs from each group's start (the scene's mark) to the next, the first from the frame's
// start. The query objects are made once; a frame with more marks than that counts the rest with
// the last group that has its own query.
class GroupCounter {
public:
    // Needs the view's context current.
    void init()
    {
        if (gl_.fetch()) {
            gl_.gen(kMaxMarks, queries_);
            ready_ = true;
        }
    }
    bool available() const { return ready_; }
    // A sampled frame also reads the colour buffer back at every group's start and end and counts
    // the pixels each group changed: slow, so such frames are left out of the frame times.
    void beginFrame(bool sampled, int width, int height)
    {
        if (!ready_) return;
        marks_ = 0;
        sampled_ = sampled;
        std::fill(std::begin(changed_), std::end(changed_), 0.0);
        if (sampled_) {
            width_ = width;
            height_ = height;
            readBack(before_);
        }
        running_ = this;
        start(kBeforeGroups);
        drawGroupStarts = &GroupCounter::groupStarts;
    }
    // Ends the last group; adds each group's fragments to `sums` (and, in a sampled frame, the
    // pixels it changed to `changed`), and returns the frame's total.
    double endFrame(double (&sums)[kGroupSlots], double (&changed)[kGroupSlots])
    {
        if (!ready_) return 0;
        drawGroupStarts = nullptr;
        running_ = nullptr;
        gl_.end(GL_SAMPLES_PASSED);
        if (sampled_) countChanges(groups_[marks_ - 1]);
        double total = 0;
        for (int i = 0; i < marks_; ++i) {
            GLuint n = 0;
            gl_.result(queries_[i], GL_QUERY_RESULT, &n);
            sums[groups_[i]] += n;
            total += n;
        }
        for (int g = 0; g < kGroupSlots; ++g) changed[g] += changed_[g];
        return total;
    }

private:
    static constexpr int kMaxMarks = 32;   // a frame has about ten
    static void groupStarts(DrawGroup group)
    {
        GroupCounter& c = *running_;
        if (c.marks_ == kMaxMarks) return;
        c.gl_.end(GL_SAMPLES_PASSED);
        if (c.sampled_) c.countChanges(c.groups_[c.marks_ - 1]);
        c.start(static_cast<int>(group));
    }
    void readBack(std::vector<uint32_t>& pixels) const
    {
        pixels.resize(static_cast<size_t>(width_) * height_);
        glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // The pixels whose colour differs from the last read-back go to `group`; alpha is not seen.
    void countChanges(int group)
    {
        readBack(after_);
        size_t n = 0;
        for (size_t i = 0; i < after_.size(); ++i) n += ((after_[i] ^ before_[i]) & 0x00ffffffu) != 0;
        changed_[group] += static_cast<double>(n);
        before_.swap(after_);
    }
    void start(int group)
    {
        groups_[marks_] = group;
        gl_.begin(GL_SAMPLES_PASSED, queries_[marks_++]);
    }
    static GroupCounter* running_;
    QueryCalls gl_;
    bool ready_ = false;
    GLuint queries_[kMaxMarks] = {};
    int groups_[kMaxMarks] = {};
    int marks_ = 0;
    bool sampled_ = false;
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> before_, after_;   // BGRA pixels, so colour is the low 24 bits
    double changed_[kGroupSlots] = {};
};
GroupCounter* GroupCounter::running_ = nullptr;

double msSince(uint64_t startNs)
{
    return static_cast<double>(monotonicNanoseconds() - startNs) / 1e6;
}

// Whether stderr is a terminal, where a progress line may be rewritten in place.
bool stderrIsTerminal()
{
    std::error_code error;
    const std::string target = fs::read_symlink("/proc/self/fd/2", error).string();
    return !error && (target.rfind("/dev/pts/", 0) == 0 || target.rfind("/dev/tty", 0) == 0);
}

// Frames done, the rendering rate and the time left, on stderr about once a second once a run
// has taken two seconds: one line rewritten in place on a terminal, a line each time otherwise.
// The rate is that of the last ten seconds or so, since the show's phases differ in cost tenfold;
// the expected count is an estimate from the clocks' rates, so the time left is one too.
class Progress {
public:
    void start(uint64_t expectedFrames)
    {
        expected_ = expectedFrames;
        terminal_ = stderrIsTerminal();
        start_ = monotonicNanoseconds();
        next_ = start_ + 2000000000ull;
        for (Sample& s : window_) s = {start_, 0};
    }
    void frameDone()
    {
        ++done_;
        const uint64_t now = monotonicNanoseconds();
        if (now < next_) return;
        next_ = now + 1000000000ull;
        const Sample oldest = window_[reports_ % kWindow];
        window_[reports_++ % kWindow] = {now, done_};
        const double rate = static_cast<double>(done_ - oldest.frames) / (static_cast<double>(now - oldest.ns) * 1e-9);
        // A log gets a line every ten seconds; a terminal's one line is rewritten every second.
        if (!terminal_ && reports_ % 10 != 1) return;
        char line[160];
        int n = std::snprintf(line, sizeof line, "caldrise-record: %llu of about %llu frames, %.1f frames/s, ",
                              static_cast<unsigned long long>(done_), static_cast<unsigned long long>(expected_), rate);
        if (done_ >= expected_) {
            n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "nearly done");
        } else {
            const long left = std::lround(static_cast<double>(expected_ - done_) / std::max(rate, 0.01));
            n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "about %ld:%02ld left", left / 60, left % 60);
        }
        if (terminal_) {
            // Spaces over what a longer previous line left behind.
            std::fprintf(stderr, "\r%s%*s", line, std::max(0, width_ - n), "");
            width_ = std::max(width_, n);
        } else {
            std::fprintf(stderr, "%s\n", line);
        }
        std::fflush(stderr);
        shown_ = true;
    }
    void end()
    {
        if (shown_ && terminal_) std::fputc('\n', stderr);
        shown_ = false;
    }

private:
    static constexpr int kWindow = 10;   // reports, about a second apart
    struct Sample {
        uint64_t ns;       // monotonic
        uint64_t frames;   // done by then
    };
    uint64_t expected_ = 0, done_ = 0;
    uint64_t start_ = 0, next_ = 0;   // monotonic ns
    Sample window_[kWindow];
    uint64_t reports_ = 0;
    bool terminal_ = false, shown_ = false;
    int width_ = 0;                   // characters of the longest line so far
};

class Recorder {
public:
    Recorder(const Options& o, uint64_t startNs) : o_(o), startNs_(startNs), pacer_(clock_, o.fps)
    {
        frame_.width = o.width;
        frame_.height = o.height;
    }
    ~Recorder()
    {
        std::error_code ignored;
        if (!soundPart_.empty()) fs::remove(soundPart_, ignored);
    }

    int run()
    {
        try {
            return record();
        } catch (...) {
            progress_.end();   // the message starts on a line of its own
            throw;
        }
    }

private:
    int record()
    {
        clock_.install();
        setWallClockSource([] { return kSeed; });
        if (!app_.openDisplay()) throw Exception("No off-screen display");
        GLPixelRequest pixels;
        pixels.alphaBits = 8;
        window_ = std::make_unique<SaverWindow>(app_, "caldrise-record", pixels, o_.width, o_.height);
        window_->show();
        view_ = std::make_unique<GLV>(window_.get(), 1);
        view_renderer_ = view_->renderer;
        if (bench()) {
            counter_.init();
            groupCounter_.init();
        }

        std::string wav = o_.sound;
        if (wav.empty() && !o_.mp4.empty()) wav = soundPart_ = o_.mp4 + ".sound-part.wav";
        if (!wav.empty()) track_ = std::make_unique<SoundTrack>(wav, o_.fps);
        if (!o_.mp4.empty()) video_ = std::make_unique<VideoPipe>(o_.mp4, o_.width, o_.height, o_.fps);

        progress_.start(expectedFrames());
        const bool onIntroClock = o_.mode == Mode::introStill || (o_.mode == Mode::run && o_.introClock);
        if (onIntroClock || o_.withIntro || bench()) {
            const bool saved = runIntro();
            if (o_.mode == Mode::introStill && !saved) {
                progress_.end();
                std::cerr << "caldrise-record: the intro ended before intro clock " << o_.introAt << "\n";
                return 1;
            }
        }
        if (!onIntroClock) runScene();
        finish(wav);
        return 0;
    }

    // Runs the intro to its end; an intro-clock run stops once past --to, an intro still once
    // saved. Returns whether an intro still was saved.
    bool runIntro()
    {
        introStart(view_.get());
        for (;;) {
            if (bench()) counter_.begin();
            const uint64_t t0 = monotonicNanoseconds();
            const int more = introFrame();
            if (bench()) {
                glFinish();
                const double ms = msSince(t0);
                const double fragments = counter_.end();
                if (!more) break;   // the ending call presents nothing: not a frame
                if (pacer_.frames() == 0) startupMs_ = msSince(startNs_);
                intro_.ms.push_back(ms);
                intro_.fragments.push_back(fragments);
            }
            if (!more) break;
            const double t = introClock;
            if (o_.mode == Mode::introStill && t >= o_.introAt) {
                readFrame(frame_, bgra_);
                pngs_.save(o_.out, frame_);
                return true;
            }
            if (o_.mode == Mode::run && o_.introClock && t > o_.to) break;
            presented(o_.withIntro || (o_.introClock && t >= o_.from), nullptr);
            pacer_.next();
        }
        return false;
    }

    void runScene()
    {
        // Filled as the host's saver-mode start fills it.
        std::srand(kSeed);
        saver_ = std::make_unique<Saver>();
        saver_->glv = view_.get();
        saver_->quadric = gluNewQuadric();
        saver_->trianglesPerSecond = kTrianglesPerSecond;
        if (track_) {
            // Set before the load, so the player takes this device instead of opening one.
            sound_ = std::make_unique<DSound>();
            sound_->device = new SoundDevice;
            saver_->sound = sound_.get();
        }
        const std::string archive = saverName() + ".dat";
        if (fileExists(archive)) saver_->datFile = new DatFile(archive);
        else if (saverNeedsDataFile()) throw Exception("Can't find " + archive);

        // The loops start 20 ms apart while the player plays on: let the mixer move on by as much.
        struct SleepHookInstalled {
            ~SleepHookInstalled() { setSleepHook({}); }
        } sleeping;
        if (track_) setSleepHook([this](uint32_t ms) { track_->pass(*sound_->device, ms); });
        const uint64_t loadStart = monotonicNanoseconds();
        saver_->load();
        setSleepHook({});
        pacer_.restartPattern();
        if (bench()) {
            glFinish();
            loadMs_ = msSince(loadStart);
        }

        const double until = o_.mode == Mode::stills ? o_.stills.back().at : o_.mode == Mode::run ? o_.to : kBenchUntil;
        size_t nextStill = 0;
        for (;;) {
            const bool sampled = bench() && sceneFrames_++ % kSampleEvery == 0;
            if (bench()) groupCounter_.beginFrame(sampled, o_.width, o_.height);
            const double cpu0 = bench() ? processCpuSeconds() : 0;
            const uint64_t t0 = monotonicNanoseconds();
            saver_->frame();
            const double t = sceneClock;
            if (bench()) {
                glFinish();
                const double ms = msSince(t0);
                const double cpuMs = (processCpuSeconds() - cpu0) * 1000.0;
                double groups[kGroupSlots] = {};
                double changed[kGroupSlots] = {};
                const double fragments = groupCounter_.endFrame(groups, changed);
                for (Phase& p : phases_)
                    if (t >= p.from && t < p.to) {
                        if (!sampled) {
                            p.ms.push_back(ms);
                            p.cpuMs.push_back(cpuMs);
                        }
                        p.fragments.push_back(fragments);
                        ++p.frames;
                        for (int g = 0; g < kGroupSlots; ++g) p.groupFragments[g] += groups[g];
                        if (sampled)
                            for (int g = 0; g < kGroupSlots; ++g) {
                                p.sampledFragments[g] += groups[g];
                                p.changedPixels[g] += changed[g];
                            }
                    }
            }
            // Two stills may fall on one frame: both get its picture.
            while (nextStill < o_.stills.size() && t >= o_.stills[nextStill].at) takeStill(o_.stills[nextStill++]);
            presented(o_.mode == Mode::run && t >= o_.from && t <= o_.to, sound_ ? sound_->device : nullptr);
            if (t >= until) return;
            pacer_.next();
        }
    }

    // After every presented frame. A kept frame goes to the frame files and the video; every
    // frame's share of sound is mixed, kept or not, so that the mixer's voices move on with the
    // show and a range starting late sounds as it does in a run from the start.
    void presented(bool keep, SoundDevice* device)
    {
        // The off-screen swap presents nothing, so nothing ends a frame the way a display's swap
        // does: unfinished, the driver queues frame after frame (gigabytes by the closing still).
        glFinish();
        if (keep && (!o_.framesDir.empty() || video_)) {
            readFrame(frame_, bgra_);
            if (!o_.framesDir.empty()) pngs_.save(frameName(o_.framesDir, framesKept_), frame_);
            if (video_) video_->write(frame_.rgb);
        }
        if (keep) ++framesKept_;
        if (track_) track_->frame(device, keep);
        progress_.frameDone();
    }

    void takeStill(const Still& still)
    {
        readFrame(frame_, bgra_);
        if (!still.path.empty()) pngs_.save(still.path, frame_);
        if (!o_.sheet.empty()) thumbnails_.push_back(boxShrink(frame_, o_.thumbWidth, o_.thumbHeight));
    }

    // Frames the run will present, from the clocks' rates, for the progress line.
    uint64_t expectedFrames() const
    {
        const double fps = o_.fps;
        double seconds = 0;
        switch (o_.mode) {
        case Mode::introStill: seconds = o_.introAt * kIntroUnitSeconds; break;
        case Mode::stills: seconds = o_.stills.back().at / kSceneUnitsPerSecond; break;
        case Mode::bench: seconds = kIntroSeconds + kBenchUntil / kSceneUnitsPerSecond; break;
        case Mode::run:
            if (o_.introClock) seconds = std::min(o_.to * kIntroUnitSeconds, kIntroSeconds);
            else seconds = (o_.withIntro ? kIntroSeconds : 0) + o_.to / kSceneUnitsPerSecond;
            break;
        case Mode::help: break;
        }
        return static_cast<uint64_t>(std::ceil(seconds * fps)) + 1;
    }

    // Releases in reverse order of set-up, then completes the files that needed the whole run.
    void finish(const std::string& wav)
    {
        progress_.end();
        pngs_.finish();
        saver_.reset();   // its textures need the context
        sound_.reset();
        view_.reset();
        window_.reset();
        if (track_) track_->close();
        if (video_) video_->finish(wav);
        if (!o_.sheet.empty()) {
            std::vector<std::string> captions;
            for (const Still& s : o_.stills) captions.push_back(s.label);
            save(o_.sheet, contactSheet(thumbnails_, captions, o_.columns));
        }
        if (bench()) report();
    }

    void report()
    {
        std::printf("start-up to first intro frame: %.1f ms\n", startupMs_);
        std::printf("Saver::load: %.1f ms\n", loadMs_);
        auto row = [this](const Phase& p) {
            std::printf("%s frame time median: %.3f ms (%zu frames)\n", p.name, percentile(p.ms, 0.5), p.ms.size());
            std::printf("%s frame time 95th percentile: %.3f ms\n", p.name, percentile(p.ms, 0.95));
            if (!p.cpuMs.empty())
                std::printf("%s CPU time per frame median: %.3f ms\n", p.name, percentile(p.cpuMs, 0.5));
            if (counter_.available())
                std::printf("%s fragments per frame (median): %.0f\n", p.name, percentile(p.fragments, 0.5));
        };
        row(intro_);
        for (const Phase& p : phases_) row(p);
        if (groupCounter_.available()) {
            // Full screens of fragments per frame: the fill each group costs, whatever the size. Useful:
            // the pixels the group changed per fragment it drew, in every kSampleEvery-th frame (a
            // pixel drawn over twice with a change counts once, so this is a lower bound).
            std::printf("fragments per draw group (full screens per frame, mean; useful %%: pixels changed per fragment):\n");
            std::printf("  %-24s %-18s %7s %8s\n", "phase", "group", "screens", "useful");
            const double screen = static_cast<double>(o_.width) * o_.height;
            for (const Phase& p : phases_) {
                if (p.frames == 0) continue;
                for (int g = 0; g < kGroupSlots; ++g) {
                    if (p.groupFragments[g] == 0) continue;
                    const char* name = g == kBeforeGroups ? "before the groups" : drawGroupName(static_cast<DrawGroup>(g));
                    std::printf("  %-24s %-18s %7.3f", p.name, name, p.groupFragments[g] / p.frames / screen);
                    if (p.sampledFragments[g] > 0) std::printf(" %7.1f%%", 100.0 * p.changedPixels[g] / p.sampledFragments[g]);
                    std::printf("\n");
                }
            }
        }
        std::printf("peak memory: %.1f MiB\n", static_cast<double>(peakMemoryBytes()) / (1024.0 * 1024.0));
        std::printf("size %dx%d, %d fps, %s\n", o_.width, o_.height, o_.fps, view_renderer_.c_str());
    }

    bool bench() const { return o_.mode == Mode::bench; }

    static constexpr double kBenchUntil = 33;   // scene clock units: 10 s of the closing still
    static constexpr uint64_t kSampleEvery = 8;  // scene frames per one whose changed pixels are counted

    const Options& o_;
    uint64_t startNs_;
    SimulatedClock clock_{1};
    FramePacer pacer_;
    Progress progress_;
    PngWriter pngs_{kPngsWaiting};         // the frames' and stills' files, compressed beside the rendering
    std::string soundPart_;                // the WAV made only for the MP4; removed at the end
    std::unique_ptr<SoundTrack> track_;
    std::unique_ptr<VideoPipe> video_;
    Application app_;
    std::unique_ptr<SaverWindow> window_;
    std::unique_ptr<GLV> view_;
    std::unique_ptr<DSound> sound_;        // the host's part: the Saver only borrows it
    std::unique_ptr<Saver> saver_;
    FragmentCounter counter_;              // the intro's frames
    GroupCounter groupCounter_;            // the scene's frames, group by group
    Picture frame_;                        // the last frame read back
    std::vector<uint8_t> bgra_;            // what glReadPixels gives
    std::vector<Picture> thumbnails_;      // the sheet's, in clock order
    uint64_t framesKept_ = 0;
    uint64_t sceneFrames_ = 0;
    double startupMs_ = 0, loadMs_ = 0;
    std::string view_renderer_;
    Phase intro_{"intro", 0, 0, {}, {}, {}};
    Phase phases_[5] = {{"orbit 0-16", 0, 16, {}, {}, {}},
                        {"orbit, sun turning 12-16", 12, 16, {}, {}, {}},
                        {"descent and fire 16-25", 16, 25, {}, {}, {}},
                        {"interlude 25-30", 25, 30, {}, {}, {}},
                        {"final still 30+", 30, 1e9, {}, {}, {}}};
};

// Output folders are made and output files' folders checked before any rendering, so that a
// typing error in a path does not cost a whole run.
void prepareOutputs(const Options& o)
{
    for (const std::string& dir : {o.framesDir, o.outDir}) {
        if (dir.empty()) continue;
        std::error_code error;
        fs::create_directories(dir, error);
        if (!fs::is_directory(dir)) throw Exception("Cannot make the folder " + dir);
    }
    for (const std::string& file : {o.out, o.sheet, o.sound, o.mp4, o.stills.empty() ? "" : o.stills[0].path}) {
        if (!file.empty() && !fs::is_directory(folderOf(file)))
            throw Exception("Cannot write " + file + ": there is no folder " + folderOf(file));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const uint64_t startNs = monotonicNanoseconds();
    Options o;
    try {
        o = parseOptions(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "caldrise-record: " << e.what() << "\n"
                  << "Try 'caldrise-record --help' for the options.\n";
        return 2;
    }
    if (o.mode == Mode::help) {
        printUsage(std::cout);
        return 0;
    }
    o.out = absolute(o.out);
    o.sheet = absolute(o.sheet);
    o.framesDir = absolute(o.framesDir);
    o.outDir = absolute(o.outDir);
    o.sound = absolute(o.sound);
    o.mp4 = absolute(o.mp4);
    o.data = absolute(o.data);
    for (Still& s : o.stills) s.path = absolute(s.path);

    try {
        if (!o.mp4.empty() && !onPath("ffmpeg"))
            throw Exception("--mp4 needs ffmpeg on the PATH, and there is none (record --frames and --sound instead)");
        prepareOutputs(o);
    } catch (const Exception& e) {
        std::cerr << "caldrise-record: " << e.what() << "\n";
        return 1;
    }

    useOffscreenVideo();
    const std::string data = o.data.empty() ? folderOf(executablePath()) + "/" + saverName() : o.data;
    if (!setCurrentDirectory(data)) {
        std::cerr << "caldrise-record: cannot enter the data folder " << data << "\n";
        return 1;
    }
    try {
        Recorder recorder(o, startNs);
        return recorder.run();
    } catch (const std::exception& e) {
        std::cerr << "caldrise-record: " << e.what() << "\n";
        return 1;
    }
}

/*
 * Turns the recorder's arguments into an Options value, or throws UsageError naming what is wrong.
 * parseOptions works in stages. First it matches each argument against kOptions and stores it once
 * in a Given list. The first mode option in that list picks the Mode, and fits checks that each
 * dependent option sits beside the one it needs. Then the helpers wholeNumber, size, clockValue
 * and path parse and range-check the values each mode uses. clockLabel gives each clock value the
 * text used in still file names and in duplicate checks.
 */
#include "options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <tuple>
#include <utility>

namespace {

constexpr int kMinSize = 16, kMaxSize = 8192;     // pixels, either side
constexpr int kMinThumb = 8;                      // pixels, either side
constexpr int kMaxFps = 1000;
constexpr int kMaxColumns = 64;
constexpr double kMaxSceneClock = 1000;           // scene clock units: 55 minutes of show
constexpr double kIntroEnd = 10;                  // intro clock units: the intro ends there
constexpr int kDefaultThumbWidth = 320;           // pixels

// One accepted option. A null value marks a switch, which the parsing loop refuses to give a
// value; otherwise the text completes messages such as '--fps wants a whole number of frames per
// second such as 30'.
struct OptionInfo {
    const char* name;
    const char* value;   // what the value is, for messages; null for a switch
};

const OptionInfo kOptions[] = {
    {"--size", "WIDTHxHEIGHT such as 1024x768"},
    {"--fps", "a whole number of frames per second such as 30"},
    {"--data", "a folder"},
    {"--still", "a scene clock value such as 10.4"},
    {"--stills", "scene clock values separated by commas such as 2,8,10.4"},
    {"--intro-still", "an intro clock value such as 5"},
    {"--out", "a PNG file"},
    {"--out-dir", "a folder"},
    {"--sheet", "a PNG file"},
    {"--columns", "a whole number of columns such as 5"},
    {"--thumb", "WIDTHxHEIGHT such as 320x240"},
    {"--frames", "a folder"},
    {"--sound", "a WAV file"},
    {"--mp4", "an MP4 file"},
    {"--from", "a clock value such as 10.4"},
    {"--to", "a clock value such as 10.4"},
    {"--intro", nullptr},
    {"--with-intro", nullptr},
    {"--bench", nullptr},
    {"--help", nullptr},
};

// Exact, case-sensitive match on the whole name, which for an argument is the text before any '=';
// null when nothing matches.
const OptionInfo* findOption(const std::string& name)
{
    for (const OptionInfo& o : kOptions)
        if (name == o.name) return &o;
    return nullptr;
}

// The options as given, in order, each at most once.
class Given {
public:
    // A second use of a name throws rather than letting the later value win, so '--fps 30 --fps
    // 60' is an error.
    void add(const std::string& name, const std::string& value)
    {
        if (has(name)) throw UsageError(name + " is given twice");
        list_.emplace_back(name, value);
    }
    bool has(const std::string& name) const { return find(name) != nullptr; }
    const std::string& value(const std::string& name) const { return *find(name); }
    const std::vector<std::pair<std::string, std::string>>& list() const { return list_; }

private:
    const std::string* find(const std::string& name) const
    {
        for (const auto& [n, v] : list_)
            if (n == name) return &v;
        return nullptr;
    }
    std::vector<std::pair<std::string, std::string>> list_;
};

// Only for options whose table entry has a value text, since the message is built from it: '--fps
// abc' throws "--fps wants a whole number of frames per second such as 30, got 'abc'".
[[noreturn]] void wants(const std::string& name, const std::string& text)
{
    throw UsageError(name + " wants " + findOption(name)->value + ", got '" + text + "'");
}

bool allDigits(const std::string& text)
{
    // At most nine digits keeps atoi within int range, since 999999999 is below 2^31-1. The check
    // also rejects signs, spaces and the empty string before any number is read.
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int wholeNumber(const std::string& name, const std::string& text, int lo, int hi)
{
    // Leading zeros pass, so '030' gives 30; the range check applies to the value, not the text.
    if (!allDigits(text)) wants(name, text);
    const int value = std::atoi(text.c_str());
    if (value < lo || value > hi)
        throw UsageError(name + " " + text + " is out of range: " + std::to_string(lo) + " to " +
                         std::to_string(hi));
    return value;
}

std::pair<int, int> size(const std::string& name, const std::string& text, int lo, int hi)
{
    // The first 'x' splits the text: '1024x768' gives 1024 and 768, while '1024x768x2' fails
    // because '768x2' is not all digits, and a capital 'X' is not accepted.
    const size_t x = text.find('x');
    if (x == std::string::npos || !allDigits(text.substr(0, x)) || !allDigits(text.substr(x + 1)))
        wants(name, text);
    const int width = std::atoi(text.substr(0, x).c_str());
    const int height = std::atoi(text.substr(x + 1).c_str());
    if (width < lo || height < lo || width > hi || height > hi)
        throw UsageError(name + " " + text + " is out of range: width and height go from " + std::to_string(lo) +
                         " to " + std::to_string(hi));
    return {width, height};
}

// `clockName` says which clock, for the range message.
double clockValue(const std::string& name, const std::string& text, double max, const char* clockName,
                  const std::string& shownAs)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod must consume the whole text, so '10.4s' fails, and 'inf' or 'nan' parse but fail
    // isfinite. The format message shows shownAs, so a bad --stills item shows the whole list,
    // while the range message shows only the item.
    if (text.empty() || !end || *end != '\0' || !std::isfinite(value)) wants(name, shownAs);
    if (value < 0 || value > max) {
        throw UsageError(name + " " + text + " is out of range: " + clockName + " goes from 0 to " +
                         clockLabel(max));
    }
    return value;
}

std::string path(const Given& given, const std::string& name)
{
    const std::string& v = given.value(name);
    // An empty value, as from '--out=', is refused; any other text is returned unchanged.
    if (v.empty()) wants(name, v);
    return v;
}

// An option that only means something beside others; `with` says beside which.
void fits(const Given& given, const char* name, bool fitting, const char* with)
{
    // Checks presence only: '--columns 5' without --sheet throws '--columns goes with --sheet'.
    if (given.has(name) && !fitting) throw UsageError(std::string(name) + " goes with " + with);
}

}  // namespace

std::string clockLabel(double clock)
{
    char text[32];
    // %.10g keeps ten significant digits and drops trailing zeros: 10.4 gives '10.4', 1000 gives
    // '1000', and 0.1+0.2 gives '0.3'. Values alike to ten digits share a label.
    std::snprintf(text, sizeof text, "%.10g", clock);
    return text;
}

Options parseOptions(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    Options o;
    // Any argument equal to --help or -h, even one meant as another option's value, returns the
    // default Options, whose mode is help, before anything else is checked.
    if (std::find(args.begin(), args.end(), "--help") != args.end() ||
        std::find(args.begin(), args.end(), "-h") != args.end())
        return o;

    Given given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.compare(0, 2, "--") != 0) throw UsageError("unexpected argument '" + a + "' (options begin with --)");
        const size_t equals = a.find('=');
        const std::string name = a.substr(0, equals);
        const OptionInfo* info = findOption(name);
        if (!info) throw UsageError("unknown option '" + name + "'");
        if (!info->value) {
            if (equals != std::string::npos) throw UsageError(name + " takes no value");
            given.add(name, "");
        } else if (equals != std::string::npos) {
            given.add(name, a.substr(equals + 1));
        } else {
            if (i + 1 >= args.size()) throw UsageError(name + " wants " + info->value + " after it");
            // The next argument is taken as the value whatever it looks like, so '--out --fps'
            // stores '--fps' as the path.
            given.add(name, args[++i]);
        }
    }

    // The one thing to render.
    const char* const modeOptions[] = {"--still", "--stills", "--intro-still", "--bench", "--frames", "--sound", "--mp4"};
    std::string first;
    // The first mode option in argument order becomes first. Later ones pass only when both are
    // run options, so '--frames d --mp4 m.mp4' is one run, while '--still 5 --bench' throws.
    for (const auto& [name, value] : given.list()) {
        if (std::find(std::begin(modeOptions), std::end(modeOptions), name) == std::end(modeOptions)) continue;
        const bool isRun = name == "--frames" || name == "--sound" || name == "--mp4";
        const bool firstIsRun = first == "--frames" || first == "--sound" || first == "--mp4";
        if (first.empty()) first = name;
        else if (!(isRun && firstIsRun))
            throw UsageError(first + " and " + name + " cannot be used together: render one of --still, --stills, " +
                             "--intro-still, --bench, or a run with any of --frames, --sound and --mp4");
    }
    if (first.empty())
        throw UsageError("nothing to render: give --still, --stills, --intro-still, --frames, --sound, --mp4 or --bench");
    // --still and --stills share Mode::stills; the case below tells them apart by which one was
    // given.
    o.mode = first == "--still" || first == "--stills" ? Mode::stills
             : first == "--intro-still"                ? Mode::introStill
             : first == "--bench"                      ? Mode::bench
                                                       : Mode::run;

    // The dependencies chain: --columns and --thumb need --sheet, which in turn needs --stills.
    fits(given, "--out", given.has("--still") || given.has("--intro-still"), "--still or --intro-still");
    fits(given, "--out-dir", given.has("--stills"), "--stills");
    fits(given, "--sheet", given.has("--stills"), "--stills");
    fits(given, "--columns", given.has("--sheet"), "--sheet");
    fits(given, "--thumb", given.has("--sheet"), "--sheet");
    for (const char* name : {"--from", "--to", "--intro", "--with-intro"})
        fits(given, name, o.mode == Mode::run, "--frames, --sound or --mp4");

    if (given.has("--size")) std::tie(o.width, o.height) = size("--size", given.value("--size"), kMinSize, kMaxSize);
    if (given.has("--fps")) o.fps = wholeNumber("--fps", given.value("--fps"), 1, kMaxFps);
    if (given.has("--data")) o.data = path(given, "--data");

    switch (o.mode) {
    case Mode::introStill:
        o.introAt = clockValue("--intro-still", given.value("--intro-still"), kIntroEnd, "the intro's clock",
                               given.value("--intro-still"));
        o.out = given.has("--out") ? path(given, "--out") : "still.png";
        break;

    case Mode::stills:
        // A single --still gets its own file. The break leaves the switch and skips the sheet
        // settings, which fits has already refused without --stills.
        if (given.has("--still")) {
            const double at = clockValue("--still", given.value("--still"), kMaxSceneClock, "the scene's clock",
                                         given.value("--still"));
            o.stills.push_back({at, clockLabel(at), given.has("--out") ? path(given, "--out") : "still.png"});
            break;
        }
        {
            const std::string& list = given.value("--stills");
            if (given.has("--out-dir")) o.outDir = path(given, "--out-dir");
            const std::string& outDir = o.outDir;
            if (given.has("--sheet")) o.sheet = path(given, "--sheet");
            if (outDir.empty() && o.sheet.empty())
                throw UsageError("--stills needs --out-dir DIR for the pictures, --sheet FILE for a contact sheet, "
                                 "or both");
            // Splits on every comma: '2,8,10.4' gives three items. '2,,8' or a trailing comma
            // gives an empty item, which clockValue rejects.
            size_t start = 0;
            for (;;) {
                const size_t comma = list.find(',', start);
                const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                const double at = clockValue("--stills", item, kMaxSceneClock, "the scene's clock", list);
                Still still{at, clockLabel(at), ""};
                // Duplicates are judged by label, so '10.4,10.40' is refused as listing 10.4
                // twice.
                for (const Still& s : o.stills)
                    if (s.label == still.label) throw UsageError("--stills lists " + still.label + " twice");
                if (!outDir.empty()) still.path = outDir + "/still-" + still.label + ".png";
                o.stills.push_back(still);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            // Labels are distinct, so the values are too, and the unstable sort has no equal
            // elements to reorder.
            std::sort(o.stills.begin(), o.stills.end(), [](const Still& a, const Still& b) { return a.at < b.at; });
        }
        if (!o.sheet.empty()) {
            if (given.has("--columns")) o.columns = wholeNumber("--columns", given.value("--columns"), 1, kMaxColumns);
            if (given.has("--thumb")) {
                std::tie(o.thumbWidth, o.thumbHeight) = size("--thumb", given.value("--thumb"), kMinThumb, kMaxSize);
                // Compares against o.width and o.height, which --size has already set above, so
                // this check must stay after that step.
                if (o.thumbWidth > o.width || o.thumbHeight > o.height)
                    throw UsageError("--thumb " + given.value("--thumb") + " is larger than the stills (--size " +
                                     std::to_string(o.width) + "x" + std::to_string(o.height) +
                                     "): the sheet only shrinks them");
            } else {
                o.thumbWidth = std::min(kDefaultThumbWidth, o.width);
                // The default keeps the still's aspect ratio, rounded to nearest: at 1024x768 the
                // width is 320 and the height is (320*768 + 512)/1024 = 240. The max keeps at
                // least one row for very wide stills.
                o.thumbHeight = std::max(1, (o.thumbWidth * o.height + o.width / 2) / o.width);
            }
        }
        break;

    case Mode::run: {
        if (given.has("--intro") && given.has("--with-intro"))
            throw UsageError("--intro and --with-intro cannot be used together: --intro records on the intro's "
                             "clock alone, --with-intro records the whole intro and then the scene");
        o.introClock = given.has("--intro");
        o.withIntro = given.has("--with-intro");
        if (!given.has("--to")) throw UsageError(first + " needs --to: the clock value where the run ends");
        // With --intro both bounds lie on the intro's clock, from 0 to kIntroEnd; otherwise they
        // lie on the scene's clock, up to kMaxSceneClock.
        const double max = o.introClock ? kIntroEnd : kMaxSceneClock;
        const char* clockName = o.introClock ? "the intro's clock" : "the scene's clock";
        o.to = clockValue("--to", given.value("--to"), max, clockName, given.value("--to"));
        if (given.has("--from")) o.from = clockValue("--from", given.value("--from"), max, clockName, given.value("--from"));
        // Equal bounds pass. Without --from, from is 0 and --to is never negative, so this fires
        // only when --from was given.
        if (o.to < o.from)
            throw UsageError("--to " + given.value("--to") + " comes before --from " + given.value("--from") +
                             ": the run would be empty");
        if (given.has("--frames")) o.framesDir = path(given, "--frames");
        if (given.has("--sound")) o.sound = path(given, "--sound");
        if (given.has("--mp4")) o.mp4 = path(given, "--mp4");
        break;
    }

    case Mode::bench:
    // Nothing more to read here; help never reaches the switch, since --help is not a mode option
    // and returns early.
    case Mode::help:
        break;
    }
    return o;
}

void printUsage(std::ostream& out)
{
    // Plain text, written separately from kOptions, so an option added there needs its line here
    // too.
    out << "Usage: caldrise-record [--size WxH] [--fps N] [--data DIR] WHAT\n"
           "Renders the show off-screen on a simulated clock: the same arguments give the same bytes.\n"
           "The scene's clock runs 0.3 units a second from 0 (the closing still from about 33 on);\n"
           "the intro's clock 1 unit per 1.2 s, from 0 to 10.\n"
           "\n"
           "WHAT is one of:\n"
           "  --still T [--out FILE]        the scene frame at scene clock T (default still.png),\n"
           "                                the intro skipped\n"
           "  --stills T1,T2,... [--out-dir DIR] [--sheet FILE [--columns N] [--thumb WxH]]\n"
           "                                the scene frames at those clocks in one pass, as\n"
           "                                DIR/still-T.png and/or a contact sheet of thumbnails\n"
           "                                (default 4 columns, 320 pixels wide)\n"
           "  --intro-still T [--out FILE]  the intro frame at intro clock T\n"
           "  a run [--from T0] --to T1 with any of\n"
           "    --frames DIR                every frame as DIR/frame-NNNNNN.png\n"
           "    --sound FILE.wav            the sound mix, 16-bit stereo at 48000 Hz\n"
           "    --mp4 FILE.mp4              a video with its sound (needs ffmpeg on the PATH)\n"
           "                                on the scene's clock from T0 (default 0) to T1, the intro\n"
           "                                skipped; with --intro on the intro's clock instead; with\n"
           "                                --with-intro every intro frame first, then the scene's\n"
           "  --bench                       the whole show unthrottled; prints its figures\n"
           "  --help                        this text\n"
           "\n"
           "Defaults: --size 1024x768 --fps 30; the data folder beside the recorder.\n"
           "Runs longer than two seconds show their progress on stderr.\n";
}

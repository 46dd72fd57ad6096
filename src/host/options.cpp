/*
 * Reads the desktop roles' command line into a HackOptions. isOptionCommandLine first decides
 * whether the words are options at all, leaving the three switches to modeFromArgument.
 * parseHackOptions then walks the words in order, splitting each into a name and a value and
 * taking the next word as the value where an option needs one. The first fault ends the walk and
 * is kept in `error`, which the caller prints together with hackUsage's text. Later options
 * overwrite earlier ones, so with "--root --window" the plain window wins.
 */
#include "host/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

const char* const kCaldriseVersion = "1.0.0";

// "--window" begins with a dash and holds none of "/s", "/p" or "/c", so it counts as options;
// "-x/s" holds "/s" and goes to the saver switch instead.
bool isOptionCommandLine(const std::vector<std::string>& args)
{
    return !args.empty() && !args[0].empty() && args[0][0] == '-' &&
           modeFromArgument(args[0]) == ShellMode::None;
}

namespace {
// "--name" and "-name" are the same option, as with the stock hacks; "--name=value" carries its
// value in the word.
bool splitOption(const std::string& word, std::string& name, std::string& value, bool& hasValue)
{
    // "--delay=500" gives name "delay", value "500" and hasValue true, and "-fps" gives "fps".
    // "-", "--" and "--=5" leave no name, so the caller reports them as unexpected arguments.
    if (word.size() < 2 || word[0] != '-') return false;
    name = word.substr(word[1] == '-' ? 2 : 1);
    const size_t eq = name.find('=');
    hasValue = eq != std::string::npos;
    value = hasValue ? name.substr(eq + 1) : std::string();
    if (hasValue) name.resize(eq);
    return !name.empty();
}

// Only plain decimal with nothing after it counts: "1500" passes, while "1.5", "" and "-3" fail,
// and so does anything above 10000000.
bool parseDelay(const std::string& text, long& us)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < 0 || v > 10000000) return false;   // up to 10 s
    us = static_cast<long>(v);
    return true;
}
}  // namespace

HackOptions parseHackOptions(const std::vector<std::string>& args)
{
    HackOptions o;
    // The loop also stops once a lambda below has filled `error`.
    for (size_t i = 0; i < args.size() && o.error.empty(); ++i) {
        const std::string& word = args[i];
        std::string name, value;
        bool hasValue = false;
        if (!splitOption(word, name, value, hasValue)) {
            o.error = "unexpected argument '" + word + "'";
            break;
        }
        // Takes the option's value from the word or the next one.
        auto takeValue = [&](std::string& out) {
            // Advancing i here means "--window-id 0x2a" reads "0x2a" as the value, not as the next
            // option.
            if (hasValue) { out = value; return true; }
            if (i + 1 >= args.size()) { o.error = "option '" + word + "' needs a value"; return false; }
            out = args[++i];
            return true;
        };
        auto noValue = [&] {
            if (hasValue) o.error = "option '-" + name + "' takes no value";
            return !hasValue;
        };
        if (name == "root") { if (noValue()) o.role = DesktopRole::Root; }
        else if (name == "window") { if (noValue()) o.role = DesktopRole::Window; }
        else if (name == "window-id") {
            // The id text is not checked here; parseWindowId checks it when the role starts.
            if (takeValue(o.windowId)) o.role = DesktopRole::WindowId;
        }
        else if (name == "fps") { if (noValue()) o.frameRate = true; }
        else if (name == "no-fps") { if (noValue()) o.frameRate = false; }
        else if (name == "sound") { if (noValue()) o.sound = 1; }
        else if (name == "no-sound") { if (noValue()) o.sound = 0; }
        else if (name == "delay") {
            std::string text;
            // An error that takeValue already recorded is not replaced, because the parse is
            // skipped.
            if (takeValue(text) && !parseDelay(text, o.delayUs))
                o.error = "'" + text + "' is not a delay in microseconds (0 to 10000000)";
        }
        else if (name == "display") { takeValue(o.display); }
        else if (name == "visual") { std::string ignored; takeValue(ignored); }
        // Accepted as the stock hacks accept them; the show has nothing they would change.
        else if (name == "install" || name == "mono" || name == "pair" || name == "no-install") { noValue(); }
        else if (name == "help" || name == "h") { if (noValue()) o.help = true; }
        else if (name == "version") { if (noValue()) o.version = true; }
        else o.error = "unknown option '" + word + "'";
    }
    return o;
}

// The same text goes to stdout on --help and to stderr after a bad option.
std::string hackUsage(const std::string& program)
{
    return "usage: " + program + " /s | /c | /p <window id>\n"
           "       " + program + " [--root | --window | --window-id <id>] [options]\n"
           "\n"
           "  /s                 the saver, full screen\n"
           "  /c                 the settings\n"
           "  /p <window id>     the preview, drawn into the given X window\n"
           "  --root             xscreensaver's hack: the show in $XSCREENSAVER_WINDOW or the root window\n"
           "  --window-id <id>   the show in the given X window (decimal or 0x hex)\n"
           "  --window           the show in a window of its own (the default)\n"
           "  --fps, --no-fps    draw the frame rate and the processor load in a corner, or not\n"
           "  --sound, --no-sound  play the sounds, or not, whatever the settings say\n"
           "  --delay <us>       pause this many microseconds after each frame\n"
           "  --display <name>   the X display to use\n"
           "  --install, --visual <v>, --mono, --pair   accepted, without effect\n"
           "  --help, --version\n";
}

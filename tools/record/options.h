// The recorder's command line: what to render, at what size and rate, and where it goes.
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

// A command line that cannot be run. The message names the option and what is wrong with it.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Mode {
    help,         // --help
    introStill,   // one picture on the intro's clock
    stills,       // --still or --stills: pictures on the scene's clock, the intro skipped
    run,          // --frames, --sound, --mp4: every frame from one clock value to another
    bench,        // the show unthrottled, with its figures
};

struct Still {
    double at = 0;      // scene clock units
    std::string label;  // the clock as the file name and the sheet show it ("10.4")
    std::string path;   // the PNG; empty when the still only goes on the sheet
};

struct Options {
    Mode mode = Mode::help;
    int width = 1024, height = 768;   // pixels
    int fps = 30;                     // frames per second of the simulated clock
    std::string data;                 // the data folder; empty: <recorder's folder>/Caldrise

    double introAt = 0;               // --intro-still: intro clock units (1 unit = 1.2 s)
    std::string out;                  // --intro-still's file

    std::vector<Still> stills;        // sorted by clock, no two alike
    std::string outDir;               // --stills' folder; empty: none
    std::string sheet;                // contact sheet PNG; empty: none
    int columns = 4;
    int thumbWidth = 0, thumbHeight = 0;   // pixels of a thumbnail on the sheet

    double from = 0, to = 0;          // --from/--to: scene clock units, or the intro's with --intro
    bool introClock = false;          // --intro: the range is on the intro's clock, no scene
    bool withIntro = false;           // --with-intro: every intro frame, then the scene's range
    std::string framesDir, sound, mp4;
};

// Throws UsageError for anything that cannot be run. Paths are returned as given.
Options parseOptions(int argc, char** argv);

void printUsage(std::ostream& out);

// The clock value as the still's file name shows it: shortest form, no trailing zeros ("10.4").
std::string clockLabel(double clock);

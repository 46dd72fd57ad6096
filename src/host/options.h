// The command line of the desktop roles, as xscreensaver's stock hacks read theirs: options in any
// order, with one dash or two, a role among them or the plain window when none is given.
#pragma once

#include "host/form.h"

#include <string>
#include <vector>

struct HackOptions {
    DesktopRole role = DesktopRole::Window;   // the plain window when no role is named
    std::string windowId;                     // the text after --window-id
    bool frameRate = false;                   // --fps: the frame rate in a corner
    int sound = -1;                           // --sound 1, --no-sound 0, -1: as the settings say
    long delayUs = 0;                         // --delay: a pause after each frame, microseconds
    std::string display;                      // --display: the X display to open
    bool help = false;                        // --help: usage on stdout, exit 0
    bool version = false;                     // --version
    std::string error;                        // what was wrong; usage on stderr, exit 1
};

// True when the command line is one of options: its first word begins with a dash and is none of
// the three switches (which keep their own test, "/s" anywhere in the word).
bool isOptionCommandLine(const std::vector<std::string>& args);

// Reads every word; the first unknown option or missing value fills `error`.
HackOptions parseHackOptions(const std::vector<std::string>& args);

// The usage text of --help and of a bad option.
std::string hackUsage(const std::string& program);

extern const char* const kCaldriseVersion;

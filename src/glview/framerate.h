// The frame rate in a corner of the picture (--fps), as xscreensaver's stock hacks draw theirs:
// frames per second and the processor time the program used in the same second, renewed once a
// second, in the status log's font on a black box at the bottom left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FrameRateOverlay {
public:
    // One presented frame at tick `nowMs` (milliseconds), with the process's processor time so
    // far in seconds. The text changes once at least a second has passed since the last change.
    void count(uint32_t nowMs, double cpuSeconds);

    // "FPS: 29.9" and "Load: 12%" ("FPS: --" before the first second is over).
    const std::string& rateText() const { return rate_; }
    const std::string& loadText() const { return load_; }

    // Draws the two lines at the bottom left of a width × height drawable. Needs a current context;
    // leaves every piece of GL state it touches as it found it.
    void draw(int width, int height);

private:
    void render();

    bool started_ = false;
    uint32_t periodStart_ = 0;   // ms
    double cpuStart_ = 0;        // s
    int frames_ = 0;
    std::string rate_ = "FPS: --";
    std::string load_;
    int pictureWidth_ = 0, pictureHeight_ = 0;
    std::vector<uint8_t> picture_;   // RGB, bottom row first, as glDrawPixels reads it
    bool dirty_ = true;
};

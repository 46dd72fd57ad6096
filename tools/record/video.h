// MP4 output through ffmpeg: the frames go down a pipe as raw RGB at the recording's rate into a
// video-only file beside the target; when the run ends a second ffmpeg call muxes the sound in.
// The video is made first because the sound is only complete once the last frame is mixed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Whether a program of that name is an executable file in one of the PATH's folders.
bool onPath(const std::string& program);

class VideoPipe {
public:
    // Starts ffmpeg; throws Exception when it cannot be started.
    VideoPipe(const std::string& mp4, int width, int height, int fps);
    ~VideoPipe();   // a pipe not finished is closed and its part file removed
    VideoPipe(const VideoPipe&) = delete;
    VideoPipe& operator=(const VideoPipe&) = delete;

    // One frame, width × height × 3 bytes, top row first. Throws Exception when ffmpeg stopped.
    void write(const std::vector<uint8_t>& rgb);

    // Ends the video and muxes the WAV file in as the sound; throws Exception on failure.
    void finish(const std::string& wav);

private:
    std::string mp4_, part_;
    FILE* pipe_ = nullptr;
};

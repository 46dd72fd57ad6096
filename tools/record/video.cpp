/*
 * Makes an MP4 by driving ffmpeg through the shell. The constructor starts ffmpeg reading raw
 * RGB24 frames from its standard input into a part file beside the target. Each write sends one
 * frame. finish closes the pipe, checks ffmpeg's exit status, then runs a second ffmpeg that
 * copies the video and encodes the WAV as AAC into the target, removing the part file either way.
 * The destructor cleans up a pipe that was never finished.
 */
#include "video.h"

#include "platform/exception.h"
#include "platform/system.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Single quotes for the shell, with any quote inside closed, escaped and reopened.
std::string shellQuoted(const std::string& text)
{
    std::string q = "'";
    for (char c : text) {
        // Example: it's becomes 'it'\''s', one shell word.
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

// ffmpeg's chatter off; nothing in the output that would differ between runs (encoder versions,
// dates).
const char* const kQuiet = " -hide_banner -loglevel error -nostdin -y";
// Strips metadata and asks for bit-exact output, so the same frames give the same file.
const char* const kExact = " -map_metadata -1 -fflags +bitexact";

}  // namespace

bool onPath(const std::string& program)
{
    // Splits PATH on ':' and skips empty entries: "/usr/bin::/bin" checks /usr/bin and /bin.
    const std::string path = environmentValue("PATH");
    size_t start = 0;
    for (;;) {
        const size_t colon = path.find(':', start);
        const std::string folder = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!folder.empty()) {
            std::error_code error;
            const fs::path candidate = fs::path(folder) / program;
            const fs::file_status status = fs::status(candidate, error);
            // A missing entry only sets `error`; any one of the three execute bits is enough.
            if (!error && fs::is_regular_file(status) &&
                (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
                    fs::perms::none)
                return true;
        }
        // The last entry is checked before the loop ends.
        if (colon == std::string::npos) return false;
        start = colon + 1;
    }
}

VideoPipe::VideoPipe(const std::string& mp4, int width, int height, int fps) : mp4_(mp4), part_(mp4 + ".video-part")
{
    // A write to an ffmpeg that has given up must fail with an error here, not end the recorder.
    std::signal(SIGPIPE, SIG_IGN);
    // `-i -` reads frames from the pipe and `-an` leaves sound out; each write must carry exactly
    // width × height × 3 bytes.
    const std::string command = std::string("ffmpeg") + kQuiet + " -f rawvideo -pix_fmt rgb24 -s " +
                                std::to_string(width) + "x" + std::to_string(height) + " -r " + std::to_string(fps) +
                                " -i - -an -pix_fmt yuv420p -flags:v +bitexact" + kExact + " -f mp4 " + shellQuoted(part_);
    pipe_ = popen(command.c_str(), "w");
    if (!pipe_) throw Exception("Cannot start ffmpeg");
}

VideoPipe::~VideoPipe()
{
    // After finish `pipe_` is null, so a finished pipe is not closed twice and its output is kept.
    if (!pipe_) return;
    pclose(pipe_);
    std::error_code ignored;
    fs::remove(part_, ignored);
}

void VideoPipe::write(const std::vector<uint8_t>& rgb)
{
    // A short write means ffmpeg stopped reading; with SIGPIPE ignored it arrives here as a failed
    // fwrite.
    if (std::fwrite(rgb.data(), 1, rgb.size(), pipe_) != rgb.size())
        throw Exception("ffmpeg stopped taking frames for " + mp4_);
}

void VideoPipe::finish(const std::string& wav)
{
    // Closing the pipe ends ffmpeg's input and waits for it; nonzero means the part file is not
    // usable.
    const int encoded = pclose(pipe_);
    pipe_ = nullptr;
    std::error_code ignored;
    if (encoded != 0) {
        fs::remove(part_, ignored);
        throw Exception("ffmpeg could not encode the frames for " + mp4_);
    }
    const std::string command = std::string("ffmpeg") + kQuiet + " -i " + shellQuoted(part_) + " -i " + shellQuoted(wav) +
                                " -map 0:v -map 1:a -c:v copy -c:a aac -flags:a +bitexact" + kExact + " -f mp4 " + shellQuoted(mp4_);
    // Video stream 0 comes from the part file and is copied unchanged; the audio comes from the
    // WAV.
    const int muxed = std::system(command.c_str());
    // The part file is removed whether or not the mux succeeded.
    fs::remove(part_, ignored);
    if (muxed != 0) throw Exception("ffmpeg could not add the sound to " + mp4_);
}

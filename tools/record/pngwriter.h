// PNG files written on a thread of their own, so that compressing one frame overlaps rendering
// the next. At most `capacity` pictures wait; a further save waits for a free place, which keeps
// the memory bounded however far the renderer runs ahead. Each file's bytes depend only on its
// pixels, so the order in which the thread writes them changes nothing.
#pragma once

#include "sheet.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PngWriter {
public:
    explicit PngWriter(size_t capacity);
    ~PngWriter();   // writes what is still waiting, then ends the thread; reports nothing
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // Copies the picture and returns once it is queued. Throws "Cannot write PATH" for the first
    // earlier file that could not be written.
    void save(const std::string& path, const Picture& picture);
    // Returns once every queued file is written; throws as save does.
    void finish();

private:
    struct Job {
        std::string path;
        Picture picture;
    };
    void work();
    void throwFailure();   // with the lock held

    std::vector<Job> ring_;   // `capacity` places, their pixel buffers reused
    size_t head_ = 0;         // the next job to write
    size_t queued_ = 0;       // jobs waiting or being written
    bool stopping_ = false;
    std::string failed_;      // the first path that could not be written
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;      // last: starts once the fields above exist
};

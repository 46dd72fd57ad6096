// A FIFO that nobody writes to, for readers that must refuse it rather than wait in their open
// call. Should a reader wait anyway, a watchdog opens the writing end after a few seconds, which
// lets the reader's open return: the test then fails on what it checks, instead of hanging.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class UnwrittenFifo {
public:
    explicit UnwrittenFifo(std::string path) : path_(std::move(path))
    {
        made_ = mkfifo(path_.c_str(), 0600) == 0;
        watchdog_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!done_) {
                if (wake_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) break;
                // Succeeds only while a reader waits in its open; that reader is then let go.
                const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    readerWaited_ = true;
                    close(fd);
                }
            }
        });
    }
    ~UnwrittenFifo()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        watchdog_.join();
        unlink(path_.c_str());
    }
    UnwrittenFifo(const UnwrittenFifo&) = delete;
    UnwrittenFifo& operator=(const UnwrittenFifo&) = delete;

    bool made() const { return made_; }
    const std::string& path() const { return path_; }
    // Whether a reader sat in its open call until the watchdog let it go.
    bool readerWaited() const { return readerWaited_; }

private:
    std::string path_;
    bool made_ = false;
    std::atomic<bool> readerWaited_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread watchdog_;
};

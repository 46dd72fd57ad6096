/*
 * Runs one background thread that writes queued pictures from a fixed ring of jobs. All shared
 * state is guarded by mutex_ and signalled through changed_. save fills the place after the queued
 * jobs and raises queued_. work writes the job at head_, then advances head_ and lowers queued_.
 * finish waits for queued_ to reach zero.
 */
#include "pngwriter.h"

#include "png.h"

#include "platform/exception.h"

PngWriter::PngWriter(size_t capacity) : ring_(capacity < 1 ? 1 : capacity), thread_([this] { work(); }) {}

PngWriter::~PngWriter()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void PngWriter::save(const std::string& path, const Picture& picture)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A recorded failure also ends the wait, so the caller throws instead of waiting for a free
    // place.
    changed_.wait(lock, [this] { return queued_ < ring_.size() || !failed_.empty(); });
    throwFailure();
    // The place after the queued jobs is the writer's no longer: fill it without the lock.
    Job& job = ring_[(head_ + queued_) % ring_.size()];
    lock.unlock();
    job.path = path;
    job.picture.width = picture.width;
    job.picture.height = picture.height;
    job.picture.rgb.assign(picture.rgb.begin(), picture.rgb.end());
    lock.lock();
    ++queued_;
    lock.unlock();
    changed_.notify_all();
}

void PngWriter::finish()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queued_ == 0 || !failed_.empty(); });
    throwFailure();
}

void PngWriter::throwFailure()
{
    if (!failed_.empty()) throw Exception("Cannot write " + failed_);
}

void PngWriter::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return queued_ > 0 || stopping_; });
        // Once stopping, jobs still queued are written before the thread returns.
        if (queued_ == 0) return;   // stopping, nothing left
        Job& job = ring_[head_];
        lock.unlock();
        const bool written = writePng(job.path, job.picture.width, job.picture.height, job.picture.rgb);
        lock.lock();
        if (!written && failed_.empty()) failed_ = job.path;
        head_ = (head_ + 1) % ring_.size();
        --queued_;
        changed_.notify_all();
    }
}

// SPDX-License-Identifier: MIT
#pragma once

#include "lines/textfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <tuple>
#include <string>
#include <utility>

// A data file that stalls: reads give its bytes up to a stalling point, and
// the read that would go past it blocks until the test releases it, as a
// file system that does not answer. Counts opens and closes, so that a test
// sees the descriptor closed after a read that was given up. Releases any
// read still blocked, and waits for it to leave, when it goes.
class StallingFileSystem final : public lines::FileSystem {
public:
    static constexpr std::size_t kNeverStalls = std::size_t(-1);

    explicit StallingFileSystem(std::string content = {}, std::size_t stallAt = kNeverStalls)
        : content_(std::move(content)), stallAt_(stallAt)
    {}

    ~StallingFileSystem() override
    {
        release();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return callsInside_ == 0; });
    }

    // Takes effect for the next open.
    void setContent(std::string content, std::size_t stallAt = kNeverStalls)
    {
        const std::lock_guard lock(mutex_);
        content_ = std::move(content);
        stallAt_ = stallAt;
        released_ = false;
    }

    // Taken by a later open, after those queued before it; an open with
    // nothing queued keeps the content it finds.
    void queueContent(std::string content, std::size_t stallAt = kNeverStalls)
    {
        const std::lock_guard lock(mutex_);
        queued_.emplace_back(std::move(content), stallAt);
    }

    // Lets a stalled read go on up to a later point, where it stalls again.
    void moveStallTo(std::size_t stallAt)
    {
        const std::lock_guard lock(mutex_);
        stallAt_ = stallAt;
        changed_.notify_all();
    }

    void release()
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    bool stalled() const { return stalled_.load(); }
    // How many reads the file system holds right now.
    int readsHeld()
    {
        const std::lock_guard lock(mutex_);
        return callsInside_;
    }
    int opens() const { return opens_.load(); }
    int closes() const { return closes_.load(); }

    OpenFile openForReading(const char *) override
    {
        const std::lock_guard lock(mutex_);
        if (!queued_.empty()) {
            std::tie(content_, stallAt_) = std::move(queued_.front());
            queued_.pop_front();
            released_ = false;
        }
        offset_ = 0;
        ++opens_;
        return {kDescriptor, content_.size()};
    }

    ssize_t read(int, void *buffer, std::size_t size) noexcept override
    {
        std::unique_lock lock(mutex_);
        ++callsInside_;
        if (offset_ == stallAt_ && !released_) {
            stalled_ = true;
            changed_.wait(lock, [this] { return released_ || offset_ != stallAt_; });
            stalled_ = false;
        }
        const std::size_t end = offset_ < stallAt_ && !released_
                                    ? std::min(stallAt_, content_.size())
                                    : content_.size();
        const std::size_t count = std::min(size, end - std::min(end, offset_));
        std::memcpy(buffer, content_.data() + offset_, count);
        offset_ += count;
        --callsInside_;
        changed_.notify_all();
        return ssize_t(count);
    }

    int close(int) override
    {
        ++closes_;
        return 0;
    }

private:
    static constexpr int kDescriptor = 1000;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string content_;
    std::size_t stallAt_;
    std::deque<std::pair<std::string, std::size_t>> queued_;
    std::size_t offset_ = 0;
    bool released_ = false;
    int callsInside_ = 0;
    std::atomic<bool> stalled_{false};
    std::atomic<int> opens_{0};
    std::atomic<int> closes_{0};
};

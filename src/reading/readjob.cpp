// SPDX-License-Identifier: MIT
#include "reading/readjob.h"

#include "lines/readlines.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

std::atomic<int> runningWorkers{0};

} // namespace

// The data file's system calls as the worker makes them: they count the
// bytes for the progress box and, once the read is given up, end it at the
// next call (ECANCELED), closing what was opened meanwhile.
class ReadJob::WorkerFileSystem final : public lines::FileSystem {
public:
    WorkerFileSystem(State &state, lines::FileSystem &system) : state_(state), system_(system) {}

    OpenFile openForReading(const char *path) override;
    ssize_t read(int fd, void *buffer, std::size_t size) noexcept override;
    int close(int fd) override { return system_.close(fd); }

private:
    bool abandoned();

    State &state_;
    lines::FileSystem &system_;
    std::uint64_t bytesGiven_ = 0;
};

// Takes each line the reader has finished over to the GUI's side, under the
// mutex: on Cancel these are the lines that stay.
class ReadJob::HandOver final : public lines::LineSink {
public:
    explicit HandOver(State &state) : state_(state) {}

    void lineFinished(LineCount line, std::string &text, std::uint64_t bytesRead) override;

private:
    State &state_;
};

struct ReadJob::State {
    State(lines::FileSystem &system)
        : endedDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), fileSystem(*this, system),
          handOver(*this), file(lines::TextFile::kDefaultBufferSize, fileSystem)
    {
        if (endedDescriptor < 0)
            throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    ~State() { ::close(endedDescriptor); }

    const int endedDescriptor;

    // The store while the read runs: the worker's alone.
    arrstr lines;
    LineCount lineCount = 0;

    // Shared between the worker and the GUI thread, under the mutex.
    std::mutex mutex;
    arrstr handedOver; // slots 1 to handedCount, finished
    LineCount handedCount = 0;
    bool abandoned = false;
    bool ended = false;
    std::optional<Failure> failure;

    std::atomic<std::uint64_t> bytesRead{0};
    std::atomic<std::uint64_t> size{0};

    WorkerFileSystem fileSystem;
    HandOver handOver;
    lines::TextFile file;
};

bool ReadJob::WorkerFileSystem::abandoned()
{
    const std::lock_guard lock(state_.mutex);
    return state_.abandoned;
}

lines::FileSystem::OpenFile ReadJob::WorkerFileSystem::openForReading(const char *path)
{
    if (abandoned()) {
        errno = ECANCELED;
        return {};
    }
    const OpenFile file = system_.openForReading(path);
    const int openError = errno;
    if (file.fd >= 0 && abandoned()) {
        system_.close(file.fd);
        errno = ECANCELED;
        return {};
    }
    state_.size.store(file.sizeHint, std::memory_order_relaxed);
    errno = openError;
    return file;
}

ssize_t ReadJob::WorkerFileSystem::read(int fd, void *buffer, std::size_t size) noexcept
{
    if (abandoned()) {
        errno = ECANCELED;
        return -1;
    }
    const ssize_t got = system_.read(fd, buffer, size);
    const int readError = errno;
    if (got > 0) {
        bytesGiven_ += std::uint64_t(got);
        state_.bytesRead.store(bytesGiven_, std::memory_order_relaxed);
    }
    // A read given up while the call was blocked: its bytes are dropped, and
    // the reader closes the file on its way out.
    if (abandoned()) {
        errno = ECANCELED;
        return -1;
    }
    errno = readError;
    return got;
}

void ReadJob::HandOver::lineFinished(LineCount line, std::string &text, std::uint64_t)
{
    const std::lock_guard lock(state_.mutex);
    if (state_.abandoned)
        return;
    state_.handedOver[line] = std::move(text);
    state_.handedCount = line;
}

ReadJob::ReadJob(arrstr &lines, lines::FileSystem &fileSystem)
    : state_(std::make_shared<State>(fileSystem))
{
    state_->lines = std::move(lines);
    runningWorkers.fetch_add(1);
    try {
        std::thread(work, state_).detach();
    } catch (...) {
        runningWorkers.fetch_sub(1);
        lines = std::move(state_->lines);
        throw;
    }
}

// After takeResult or abandon this changes nothing: the worker makes no more
// file-system calls once its read has ended or been given up.
ReadJob::~ReadJob()
{
    const std::lock_guard lock(state_->mutex);
    state_->abandoned = true;
}

void ReadJob::work(std::shared_ptr<State> state)
{
    // The reader's exception ends here, on the worker: the window is handed
    // the failure as a value.
    std::optional<Failure> failure = failureOf([&state] {
        lines::ReadLines(state->file, state->lines, state->lineCount, kMaxLineLength,
                         &state->handOver);
    });
    {
        const std::lock_guard lock(state->mutex);
        state->failure = std::move(failure);
        state->ended = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(state->endedDescriptor, &one, sizeof one);
    // An abandoned read's store goes with it, here on the worker.
    state.reset();
    runningWorkers.fetch_sub(1);
}

int ReadJob::endedDescriptor() const
{
    return state_->endedDescriptor;
}

bool ReadJob::ended() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->ended;
}

ReadJob::Progress ReadJob::progress() const
{
    return {state_->bytesRead.load(std::memory_order_relaxed),
            state_->size.load(std::memory_order_relaxed)};
}

std::optional<Failure> ReadJob::takeResult(arrstr &lines, LineCount &lineCount)
{
    const std::lock_guard lock(state_->mutex);
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot)
        lines[slot] =
            std::move(slot <= state_->handedCount ? state_->handedOver[slot] : state_->lines[slot]);
    lineCount = state_->lineCount;
    return std::exchange(state_->failure, std::nullopt);
}

void ReadJob::abandon(arrstr &lines, LineCount &lineCount)
{
    // Whether or not the read has ended meanwhile, only its finished lines
    // stay: a line it was still reading, or one a failure cut short, does not.
    const std::lock_guard lock(state_->mutex);
    state_->abandoned = true;
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot)
        lines[slot] =
            slot <= state_->handedCount ? std::move(state_->handedOver[slot]) : std::string();
    lineCount = state_->handedCount;
    state_->failure.reset();
}

int ReadJob::workersRunning()
{
    return runningWorkers.load();
}

// The reader against the plain system calls it cannot do without, side by
// side in one run (samples interleaved, medians, ratios):
//   - the first read of one 64 MiB line, in a fresh process per sample,
//     against a loop of 128-byte read() calls over the same file;
//   - a later read of that line into the store used before, against the loop;
//   - a read of a 5-line, 97-byte file, against open + two reads + close.
// Every file is read from the page cache. Usage: bench_readlines [SAMPLES]

#include "lines/readlines.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::size_t kLineBytes = 64u << 20;
constexpr std::size_t kBufferSize = TextFile::kDefaultBufferSize;
constexpr const char *kLongFile = "long.txt";
constexpr const char *kSmallFile = "small.txt";
// Five lines, 97 bytes in all.
constexpr const char kSmallText[] = "Read loads the lines of the file\r\n"
                                    "into five slots;\r\n"
                                    "Display shows them\r\n"
                                    "in the view.\r\n"
                                    "That's it\r\n";
static_assert(sizeof kSmallText - 1 == 97);

using Clock = std::chrono::steady_clock;

void writeFile(const char *name, const std::string &bytes)
{
    std::FILE *file = std::fopen(name, "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()
        || std::fclose(file) != 0) {
        std::perror(name);
        std::exit(1);
    }
}

// A scratch folder holding the data files, the working directory for the
// whole run; removed at the end.
class DataFolder {
public:
    DataFolder()
    {
        char pattern[] = "/tmp/zorvi-bench-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        path_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
        writeFile(kLongFile, std::string(kLineBytes, 'x') + '\n');
        writeFile(kSmallFile, kSmallText);
    }
    ~DataFolder()
    {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// The reader always opens zorvi.txt: point it at one of the files.
void useDataFile(const char *name)
{
    std::filesystem::remove(kDataFileName);
    std::filesystem::create_symlink(name, kDataFileName);
}

std::size_t plainReadLoop(const char *name)
{
    char buffer[kBufferSize];
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    std::size_t total = 0;
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;)
        total += std::size_t(count);
    ::close(fd);
    benchmark::DoNotOptimize(total);
    return total;
}

// What one sample measured.
struct Sample {
    double seconds = 0;
    long minorFaults = 0;
    long peakKiB = 0;
};

// Runs work once in a child process, as a fresh program would, and returns
// its time, the page faults of the timed part and the child's peak RSS.
Sample inFreshProcess(const std::function<void()> &work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        const auto start = Clock::now();
        work();
        Sample sample;
        sample.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        sample.minorFaults = after.ru_minflt - before.ru_minflt;
        sample.peakKiB = after.ru_maxrss;
        if (::write(pipeFds[1], &sample, sizeof sample) != sizeof sample)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    Sample sample;
    if (::read(pipeFds[0], &sample, sizeof sample) != sizeof sample)
        std::abort();
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return sample;
}

double secondsOf(const std::function<void()> &work, int repeats)
{
    const auto start = Clock::now();
    for (int i = 0; i < repeats; ++i)
        work();
    return std::chrono::duration<double>(Clock::now() - start).count() / repeats;
}

template <typename T, typename Key>
double median(std::vector<T> values, Key key)
{
    std::sort(values.begin(), values.end(),
              [&](const T &a, const T &b) { return key(a) < key(b); });
    return double(key(values[values.size() / 2]));
}

void readLongLineOnce()
{
    TextFile dataFile(kBufferSize);
    arrstr lines;
    LineCount lineCount = 0;
    ReadLines(dataFile, lines, lineCount);
    if (lineCount != 1 || lines[1].size() != kLineBytes)
        std::abort();
    benchmark::DoNotOptimize(lines[1].data());
}

void report(const char *what, double seconds, double floorSeconds, const char *unit, double scale)
{
    std::printf("%-44s %10.1f %s   %.3fx\n", what, seconds * scale, unit, seconds / floorSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    const int samples = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    DataFolder folder;
    useDataFile(kLongFile);
    plainReadLoop(kLongFile); // into the page cache

    // First read, fresh process per sample, alternating with the floor.
    std::vector<Sample> firstFloor, firstRead;
    for (int i = 0; i < samples; ++i) {
        firstFloor.push_back(inFreshProcess([] { plainReadLoop(kLongFile); }));
        firstRead.push_back(inFreshProcess(readLongLineOnce));
    }

    // Later reads into the same store, in this process.
    std::vector<double> againFloor, againRead;
    {
        TextFile dataFile(kBufferSize);
        arrstr lines;
        LineCount lineCount = 0;
        ReadLines(dataFile, lines, lineCount); // the slot grows once, untimed
        for (int i = 0; i < samples; ++i) {
            againFloor.push_back(secondsOf([] { plainReadLoop(kLongFile); }, 1));
            againRead.push_back(secondsOf([&] { ReadLines(dataFile, lines, lineCount); }, 1));
        }
    }

    // The small file, the store used before, as on every click after the first.
    useDataFile(kSmallFile);
    std::vector<double> smallFloor, smallRead;
    {
        constexpr int kRepeats = 20000;
        TextFile dataFile(kBufferSize);
        arrstr lines;
        LineCount lineCount = 0;
        // The floor opens the same symlink the reader opens: resolving it
        // is part of every read.
        const auto floor = [] {
            char buffer[kBufferSize];
            const int fd = ::open(kDataFileName, O_RDONLY | O_CLOEXEC);
            benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
            benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
            ::close(fd);
        };
        const auto read = [&] {
            ReadLines(dataFile, lines, lineCount);
            benchmark::DoNotOptimize(lines[5].data());
        };
        read();
        if (lineCount != 5)
            std::abort();
        for (int i = 0; i < 3 * samples; ++i) {
            smallFloor.push_back(secondsOf(floor, kRepeats));
            smallRead.push_back(secondsOf(read, kRepeats));
        }
    }

    const auto seconds = [](const Sample &s) { return s.seconds; };
    const auto faults = [](const Sample &s) { return s.minorFaults; };
    const auto peak = [](const Sample &s) { return s.peakKiB; };
    const auto itself = [](double v) { return v; };
    const double firstFloorSeconds = median(firstFloor, seconds);
    const double againFloorSeconds = median(againFloor, itself);
    const double smallFloorSeconds = median(smallFloor, itself);

    std::printf("medians of %d interleaved samples; ratio against the floor\n\n", samples);
    std::printf("one 64 MiB line, 128-byte buffer, first read in a fresh process\n");
    report("floor: read() loop", firstFloorSeconds, firstFloorSeconds, "ms", 1e3);
    report("ReadLines into a new store", median(firstRead, seconds), firstFloorSeconds, "ms", 1e3);
    std::printf("  page faults while timed: floor %.0f, ReadLines %.0f (%.2f per 4 KiB of line)\n",
                median(firstFloor, faults), median(firstRead, faults),
                median(firstRead, faults) / double(kLineBytes / 4096));
    std::printf("  peak RSS: floor %.1f MiB, ReadLines %.1f MiB\n\n",
                median(firstFloor, peak) / 1024, median(firstRead, peak) / 1024);
    std::printf("one 64 MiB line, later reads into the store used before\n");
    report("floor: read() loop", againFloorSeconds, againFloorSeconds, "ms", 1e3);
    report("ReadLines", median(againRead, itself), againFloorSeconds, "ms", 1e3);
    std::printf("\nfive lines, 97 bytes (%d samples)\n", 3 * samples);
    report("floor: open + two reads + close", smallFloorSeconds, smallFloorSeconds, "us", 1e6);
    report("ReadLines", median(smallRead, itself), smallFloorSeconds, "us", 1e6);
    return 0;
}

// SPDX-License-Identifier: MIT
// The reader against the physical floor of each of its goals, side by side
// in one run (samples interleaved; medians, and the ratio of the fastest
// samples, which a busy machine disturbs least). Each floor is what no reader
// of the file can avoid: stat, open, fstat, one read() of the bytes it needs
// into memory of their size, close. Also: the system calls of a read, traced,
// the peak resident memory of a long read, and a scale curve from 1 KiB to
// 256 MiB. Usage:
//   bench_readlines [SAMPLES]
//   bench_readlines --devices [SAMPLES]   only the reads that weigh the
//                                         reader's speed devices
// The data files go to a scratch folder under the temporary directory
// (TMPDIR) and are read from the page cache: about 1.4 GiB of disk, and a
// sparse 8 GiB file.

#include "lines/readlines.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lines;

namespace {

constexpr std::size_t kLongLine = 64u << 20;
constexpr std::uint64_t kSparseSize = std::uint64_t(8) << 30;
constexpr int kShortLines = 100000;
constexpr const char *kLongFile = "long.txt";
constexpr const char *kSmallFile = "small.txt";
constexpr const char *kManyFile = "many.txt";
constexpr const char *kManyEndedFile = "many-ended.txt";
constexpr const char *kSparseFile = "sparse.txt";
constexpr const char *kCarriageReturnsFile = "crs.txt";
constexpr std::size_t kCarriageReturnsSize = std::size_t(1) << 30;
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
    std::ofstream file(name, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    if (!file.flush()) {
        std::perror(name);
        std::exit(1);
    }
}

std::string oneLineOf(std::size_t bytes)
{
    return std::string(bytes, 'x') + '\n';
}

// Lines of 6 to 10 bytes: "line 1" ... "line 100000".
std::string shortLines()
{
    std::string text;
    for (int i = 1; i <= kShortLines; ++i)
        text += "line " + std::to_string(i) + '\n';
    return text;
}

// The scratch folder holding the data files, the working directory for the
// whole run; removed at the end.
class DataFolder {
public:
    // withFiles false: an empty folder, for a run that writes its own files.
    explicit DataFolder(bool withFiles = true)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zorvi-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
        if (!withFiles)
            return;
        writeFile(kLongFile, oneLineOf(kLongLine));
        writeFile(kSmallFile, kSmallText);
        writeFile(kManyFile, shortLines());
        writeFile(kCarriageReturnsFile, std::string(kCarriageReturnsSize, '\r'));
        const int sparse = ::open(kSparseFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (sparse < 0 || ::ftruncate(sparse, off_t(kSparseSize)) != 0)
            std::abort();
        ::close(sparse);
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

// The reader always opens zorvi.txt: point it at one of the files. Every
// floor opens zorvi.txt too, so resolving the link is on both sides.
void useDataFile(const char *name)
{
    std::filesystem::remove(kDataFileName);
    std::filesystem::create_symlink(name, kDataFileName);
}

// The floor: stat, open, fstat, one read() of count bytes (the whole file
// when 0) into memory, close. memory null: fresh memory of that size.
std::size_t floorRead(std::size_t count, char *memory = nullptr)
{
    struct stat info {};
    ::stat(kDataFileName, &info);
    const int fd = ::open(kDataFileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    ::fstat(fd, &info);
    const std::size_t size = count != 0 ? count : std::size_t(info.st_size);
    char *const target = memory ? memory : static_cast<char *>(std::malloc(size + 1));
    const ssize_t got = ::read(fd, target, size);
    ::close(fd);
    benchmark::DoNotOptimize(target[got > 0 ? got - 1 : 0]);
    if (!memory)
        std::free(target);
    return std::size_t(got);
}

// One read of zorvi.txt by the reader, into store; the failures that end a
// read short on purpose (a sixth line, a line past the bound) are expected.
void readInto(lines::TextFile &dataFile, arrstr &store, LineCount &count)
{
    try {
        ReadLines(dataFile, store, count);
    } catch (const ETooManyLines &) {
    } catch (const ELineTooLong &) {}
    benchmark::DoNotOptimize(store[1].data());
}

void readOnce()
{
    lines::TextFile dataFile;
    arrstr store;
    LineCount count = 0;
    readInto(dataFile, store, count);
}

long residentKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

// What one sample measured.
struct Sample {
    double seconds = 0;
    long restKiB = 0; // resident before the timed part
    long peakKiB = 0; // the peak, the timed part included
    long minorFaults = 0;
};

// Runs work once in a child process, as a fresh program would.
Sample inFreshProcess(const std::function<void()> &work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
        Sample sample;
        sample.restKiB = residentKiB("VmRSS:");
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        const auto start = Clock::now();
        work();
        sample.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        sample.minorFaults = after.ru_minflt - before.ru_minflt;
        sample.peakKiB = residentKiB("VmHWM:");
        if (::write(pipeFds[1], &sample, sizeof sample) != sizeof sample)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    Sample sample;
    if (::read(pipeFds[0], &sample, sizeof sample) != sizeof sample)
        std::abort();
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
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
double median(const std::vector<double> &values)
{
    return median(values, [](double v) { return v; });
}

// The ratio of the fastest samples, which a busy machine disturbs least.
double fastestRatio(const std::vector<double> &floor, const std::vector<double> &reader)
{
    return *std::min_element(reader.begin(), reader.end())
           / *std::min_element(floor.begin(), floor.end());
}

// Interleaved samples of the floor and of the reader, in seconds.
struct Pair {
    std::vector<double> floor;
    std::vector<double> reader;
    double ratio() const { return median(reader) / median(floor); }
};

Pair interleaved(int samples, int repeats, const std::function<void()> &floor,
                 const std::function<void()> &reader)
{
    Pair pair;
    floor();
    reader();
    for (int i = 0; i < samples; ++i) {
        pair.floor.push_back(secondsOf(floor, repeats));
        pair.reader.push_back(secondsOf(reader, repeats));
    }
    return pair;
}

// Later reads of the data file, one line of size bytes: into the store and
// memory used before, against the floor reading into memory already touched.
Pair laterReadsOfOneLine(std::size_t size, int samples, int repeats)
{
    lines::TextFile dataFile;
    arrstr store;
    LineCount count = 0;
    std::vector<char> touched(size + 2, 1);
    return interleaved(
        samples, repeats, [&] { floorRead(0, touched.data()); },
        [&] { readInto(dataFile, store, count); });
}

std::vector<double> secondsOfSamples(const std::vector<Sample> &samples)
{
    std::vector<double> seconds;
    for (const Sample &sample : samples)
        seconds.push_back(sample.seconds);
    return seconds;
}

// The system calls work makes, counted by tracing a child that runs it
// between two gettid() calls; their names in order.
std::vector<long> systemCallsOf(const std::function<void()> &work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        ::syscall(SYS_gettid);
        work();
        ::syscall(SYS_gettid);
        ::_exit(0);
    }
    std::vector<long> calls;
    int status = 0;
    ::waitpid(child, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int markers = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) != 0)
            break;
        if (::waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80))
            continue;
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0
            || info.op != PTRACE_SYSCALL_INFO_ENTRY)
            continue;
        if (long(info.entry.nr) == SYS_gettid)
            ++markers;
        else if (markers == 1)
            calls.push_back(long(info.entry.nr));
    }
    ::waitpid(child, &status, WNOHANG);
    return calls;
}

std::string namesOf(const std::vector<long> &calls)
{
    static const std::map<long, const char *> names = {{SYS_newfstatat, "newfstatat"},
                                                       {SYS_fstat, "fstat"},
                                                       {SYS_openat, "openat"},
                                                       {SYS_read, "read"},
                                                       {SYS_close, "close"},
                                                       {SYS_mmap, "mmap"},
                                                       {SYS_munmap, "munmap"},
                                                       {SYS_madvise, "madvise"},
                                                       {SYS_brk, "brk"},
                                                       {SYS_mremap, "mremap"}};
    std::map<long, int> counts;
    std::vector<long> order;
    for (const long call : calls)
        if (counts[call]++ == 0)
            order.push_back(call);
    std::string text;
    for (const long call : order) {
        const auto name = names.find(call);
        if (!text.empty())
            text += ", ";
        if (name != names.end())
            text += name->second;
        else
            text.append("#").append(std::to_string(call));
        if (counts[call] > 1)
            text.append(" x").append(std::to_string(counts[call]));
    }
    return text;
}

// A goal's line: medians and their ratio, which the goal is judged by, and
// the ratio of the fastest samples, which a busy machine disturbs least.
void row(const char *what, const std::vector<double> &floor, const std::vector<double> &reader,
         double goal, const char *unit = "ms")
{
    const double scale = std::strcmp(unit, "us") == 0 ? 1e6 : 1e3;
    const double ratio = median(reader) / median(floor);
    const double fastest = fastestRatio(floor, reader);
    std::printf("%-44s %8.2f %s %8.2f %s  %6.3fx  (fastest %5.3fx)  goal <= %.2fx  %s\n", what,
                median(floor) * scale, unit, median(reader) * scale, unit, ratio, fastest, goal,
                ratio <= goal ? "met" : "NOT MET");
}

std::string sizeName(std::size_t bytes)
{
    return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MiB"
                               : std::to_string(bytes >> 10) + " KiB";
}

} // namespace

// Enough reads of a line of size bytes for a sample of about the same time.
int repeatsFor(std::size_t size)
{
    return int(std::clamp<std::size_t>((64u << 20) / size, 1, 20000));
}

// The reads by which each of the reader's speed devices is weighed, the
// ratio to the floor of each: a build without a device runs the same rows.
int weighDevices(int samples)
{
    DataFolder folder(false);
    struct Row {
        const char *what;
        std::string text;
    };
    const Row rows[] = {{"64 MiB line", oneLineOf(kLongLine)},
                        {"1 MiB line", oneLineOf(1u << 20)},
                        {"64 KiB line", oneLineOf(64u << 10)},
                        {"64 MiB of CRs, then a line", std::string(kLongLine, '\r') + "x\n"}};
    std::printf("medians of %d interleaved samples\n%-28s %12s %12s %8s\n", samples, "", "floor",
                "ReadLines", "ratio");
    // The first read of the 64 MiB line, in a fresh process, and its peak
    // memory over the process at rest.
    writeFile(kLongFile, rows[0].text);
    useDataFile(kLongFile);
    std::vector<Sample> firstFloor, firstRead;
    for (int i = 0; i < samples; ++i) {
        firstFloor.push_back(inFreshProcess([] { floorRead(0); }));
        firstRead.push_back(inFreshProcess(readOnce));
    }
    const std::vector<double> floorSeconds = secondsOfSamples(firstFloor);
    const std::vector<double> readSeconds = secondsOfSamples(firstRead);
    const auto growth = [](const Sample &s) { return s.peakKiB - s.restKiB; };
    std::printf("%-28s %9.1f us %9.1f us  %6.3fx  (fastest %5.3fx)  peak +%.2f MiB over the line\n",
                "64 MiB line, first read", median(floorSeconds) * 1e6, median(readSeconds) * 1e6,
                median(readSeconds) / median(floorSeconds), fastestRatio(floorSeconds, readSeconds),
                median(firstRead, growth) / 1024.0 - 64.0);
    std::printf("later reads\n");
    for (const Row &row : rows) {
        writeFile("weighed.txt", row.text);
        useDataFile("weighed.txt");
        const Pair pair =
            laterReadsOfOneLine(row.text.size(), samples, repeatsFor(row.text.size()));
        std::printf("%-28s %9.1f us %9.1f us  %6.3fx  (fastest %5.3fx)\n", row.what,
                    median(pair.floor) * 1e6, median(pair.reader) * 1e6, pair.ratio(),
                    fastestRatio(pair.floor, pair.reader));
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--devices") == 0)
        return weighDevices(argc > 2 ? std::max(3, std::atoi(argv[2])) : 15);
    const int samples = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    DataFolder folder;

    std::printf("medians of %d interleaved samples; every floor: stat + open + fstat + one\n"
                "read() of the bytes needed + close\n\n",
                samples);
    std::printf("%-44s %11s %11s %8s\n", "", "floor", "ReadLines", "ratio");

    // One 64 MiB line, first read in a fresh process, into memory as malloc
    // gives it.
    useDataFile(kLongFile);
    floorRead(0);
    std::vector<Sample> firstFloor, firstRead;
    for (int i = 0; i < samples; ++i) {
        firstFloor.push_back(inFreshProcess([] { floorRead(0); }));
        firstRead.push_back(inFreshProcess(readOnce));
    }
    row("64 MiB line, first read", secondsOfSamples(firstFloor), secondsOfSamples(firstRead), 1.3);

    // A later read of it, into the store and memory used before.
    const Pair again = laterReadsOfOneLine(kLongLine, 3 * samples, 1);
    row("64 MiB line, a later read", again.floor, again.reader, 1.15);

    // Five lines, 97 bytes, the store used before: every click after the first.
    useDataFile(kSmallFile);
    std::vector<long> smallCalls, smallFloorCalls;
    {
        lines::TextFile dataFile;
        arrstr store;
        LineCount count = 0;
        char memory[128];
        const Pair small = interleaved(
            3 * samples, 20000, [&] { floorRead(0, memory); },
            [&] { readInto(dataFile, store, count); });
        row("5 lines, 97 bytes", small.floor, small.reader, 1.3, "us");
        smallCalls = systemCallsOf([&] { readInto(dataFile, store, count); });
        smallFloorCalls = systemCallsOf([&] { floorRead(0, memory); });
    }

    // 100,000 short lines, of which five are kept: the floor reads the first
    // six lines' bytes, the reader must see where line 6 starts.
    useDataFile(kManyFile);
    {
        const std::string text = shortLines();
        std::size_t fiveLines = 0;
        for (int line = 0; line < 5; ++line)
            fiveLines = text.find('\n', fiveLines) + 1;
        const std::size_t sixLines = text.find('\n', fiveLines) + 1;
        lines::TextFile dataFile;
        arrstr store;
        LineCount count = 0;
        char memory[128];
        const Pair many = interleaved(
            3 * samples, 20000, [&] { floorRead(sixLines, memory); },
            [&] { readInto(dataFile, store, count); });
        row("100,000 short lines, five kept", many.floor, many.reader, 1.3, "us");

        // The same read less the raising of "more than 5 lines", which the
        // floor does not pay: line 6 starts with a 0x1A, the end of the data,
        // so the reader reads the same bytes and stops with five lines and
        // no failure.
        std::string ended = text;
        ended[fiveLines] = '\x1a';
        writeFile(kManyEndedFile, ended);
        useDataFile(kManyEndedFile);
        const Pair read = interleaved(
            3 * samples, 20000, [&] { floorRead(sixLines, memory); },
            [&] { readInto(dataFile, store, count); });
        row("  the same less raising \"more than 5 lines\"", read.floor, read.reader, 1.3, "us");
        std::printf("  raising it: %.2f us\n", (median(many.reader) - median(read.reader)) * 1e6);
    }

    // Reads that run to the bound, each in a fresh process, while the floor
    // reads 2^28 bytes into fresh memory: a line that reaches it, from a
    // sparse 8 GiB file; and 1 GiB of CRs, where every byte counts toward the
    // bound, so the read ends there too, although the line's text stays empty.
    const std::pair<const char *, const char *> toTheBound[] = {
        {kSparseFile, "line reaching 2^28 bytes, sparse 8 GiB file"},
        {kCarriageReturnsFile, "1 GiB of CRs, to the bound"}};
    for (const auto &[file, what] : toTheBound) {
        useDataFile(file);
        floorRead(kMaxLineLength);
        std::vector<Sample> boundFloor, boundRead;
        for (int i = 0; i < std::max(3, samples / 2); ++i) {
            boundFloor.push_back(inFreshProcess([] { floorRead(kMaxLineLength); }));
            boundRead.push_back(inFreshProcess(readOnce));
        }
        row(what, secondsOfSamples(boundFloor), secondsOfSamples(boundRead), 1.3);
    }

    // Peak resident memory of the first read of the 64 MiB line, over the
    // program at rest.
    const auto growth = [](const Sample &s) { return s.peakKiB - s.restKiB; };
    const double readerGrowth = median(firstRead, growth) / 1024.0;
    const double floorGrowth = median(firstFloor, growth) / 1024.0;
    std::printf("%-44s %7.2f MiB %7.2f MiB  +%.2f MiB over 64 MiB  goal <= +2 MiB  %s\n",
                "64 MiB line, peak RSS over the program at rest", floorGrowth, readerGrowth,
                readerGrowth - 64.0, readerGrowth - 64.0 <= 2.0 ? "met" : "NOT MET");
    std::printf("  page faults of the first read: floor %.0f, ReadLines %.0f\n",
                median(firstFloor, [](const Sample &s) { return s.minorFaults; }),
                median(firstRead, [](const Sample &s) { return s.minorFaults; }));

    std::printf("\nsystem calls of a read of the 97-byte file: %zu (%s); floor %zu (%s)\n",
                smallCalls.size(), namesOf(smallCalls).c_str(), smallFloorCalls.size(),
                namesOf(smallFloorCalls).c_str());
    useDataFile(kLongFile);
    const std::vector<long> longCalls = systemCallsOf(readOnce);
    std::printf("system calls of a first read of the 64 MiB line: %zu (%s)\n", longCalls.size(),
                namesOf(longCalls).c_str());

    // The scale curve: one line of each size, later reads (store and memory
    // used before) against the floor.
    std::printf("\none line of each size, a later read\n%-12s %12s %12s %8s\n", "line", "floor",
                "ReadLines", "ratio");
    for (std::size_t size = 1024; size <= kMaxLineLength; size *= 4) {
        const std::string name = "scale-" + std::to_string(size) + ".txt";
        writeFile(name.c_str(), oneLineOf(size));
        useDataFile(name.c_str());
        const Pair scale = laterReadsOfOneLine(size, samples, repeatsFor(size));
        std::printf("%-12s %9.1f us %9.1f us  %6.3fx  (fastest %5.3fx)\n", sizeName(size).c_str(),
                    median(scale.floor) * 1e6, median(scale.reader) * 1e6, scale.ratio(),
                    fastestRatio(scale.floor, scale.reader));
        std::filesystem::remove(name);
    }
    return 0;
}

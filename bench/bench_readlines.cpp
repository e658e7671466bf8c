// ReadLines on a data file holding one 64 MiB line, against a plain loop of
// read() calls with the same buffer size over the same file. Both read the
// file from the page cache, so the comparison is of the work per buffer.

#include "lines/readlines.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kLineBytes = 64u << 20;

// A scratch folder holding the data file, made the working directory for the
// whole run and removed at the end.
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
        std::string line(kLineBytes, 'x');
        line.push_back('\n');
        std::FILE *file = std::fopen(kDataFileName, "wb");
        if (!file || std::fwrite(line.data(), 1, line.size(), file) != line.size())
            std::abort();
        std::fclose(file);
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

// Reads into the same store each time, as the window does on every click
// after the first: the slot keeps its capacity, so no memory is faulted in.
void BM_ReadLines(benchmark::State &state)
{
    const auto bufferSize = static_cast<std::size_t>(state.range(0));
    TextFile dataFile(bufferSize);
    arrstr lines;
    LineCount lineCount = 0;
    ReadLines(dataFile, lines, lineCount); // the slot grows once, untimed
    for (auto _ : state) {
        ReadLines(dataFile, lines, lineCount);
        benchmark::DoNotOptimize(lines[1].data());
    }
    if (lineCount != 1 || lines[1].size() != kLineBytes)
        state.SkipWithError("the line was not read whole");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kLineBytes + 1));
}

// Reads into a new store each time, as the first click does: the slot grows
// from nothing, which adds the cost of bringing 64 MiB of memory in.
void BM_ReadLinesFreshStore(benchmark::State &state)
{
    const auto bufferSize = static_cast<std::size_t>(state.range(0));
    TextFile dataFile(bufferSize);
    for (auto _ : state) {
        arrstr lines;
        LineCount lineCount = 0;
        ReadLines(dataFile, lines, lineCount);
        benchmark::DoNotOptimize(lines[1].data());
        if (lineCount != 1 || lines[1].size() != kLineBytes)
            state.SkipWithError("the line was not read whole");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kLineBytes + 1));
}

void BM_PlainReadLoop(benchmark::State &state)
{
    const auto bufferSize = static_cast<std::size_t>(state.range(0));
    std::vector<char> buffer(bufferSize);
    std::size_t total = 0;
    for (auto _ : state) {
        const int fd = ::open(kDataFileName, O_RDONLY | O_CLOEXEC);
        total = 0;
        for (ssize_t count; (count = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += std::size_t(count);
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    if (total != kLineBytes + 1)
        state.SkipWithError("the file was not read whole");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kLineBytes + 1));
}

BENCHMARK(BM_PlainReadLoop)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLines)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLinesFreshStore)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    DataFolder folder;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

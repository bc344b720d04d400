// A day's recording through the seekable reader that playback uses: writes
// LINES lines (default 2.3 million, about 26 frames a second for a day) to
// FILE, opens it, seeks to random lines and reads on, and prints the time
// to open (the one pass that learns where lines start), the time a seek
// takes, the index's size and stride, and the peak resident memory before
// and after: playback's memory must not grow with the file.
//   bench_recording_file FILE [LINES]
#include "live/record_line.h"
#include "live/recording_file.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace ravor;

namespace {
long PeakKiB() {
    std::FILE *status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kib = -1;
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld", &kib) == 1) break;
    if (status) std::fclose(status);
    return kib;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_recording_file FILE [LINES]\n");
        return 2;
    }
    const long lines = argc > 2 ? std::atol(argv[2]) : 2300000;
    std::FILE *out = std::fopen(argv[1], "w");
    if (!out) return 1;
    std::fputs(RecordHeader().c_str(), out);
    for (long i = 0; i < lines; ++i)
        std::fprintf(out, "2025-03-07T14:05:09.042+01:00,%.3f,%ld,%ld,%ld,%ld,500,10,2,1,2,3,700,300,0\n", i * 0.0375,
                     300 + i % 100, 700 + i % 50, 500 + i % 20, 63950 + i % 1000);
    std::fclose(out);
    const long before = PeakKiB();

    RecordingFile file;
    auto start = std::chrono::steady_clock::now();
    if (const auto problem = file.Open(argv[1])) {
        std::fprintf(stderr, "%s\n", problem->Text(argv[1]).c_str());
        return 1;
    }
    const double open = Since(start);

    std::mt19937_64 random(1);
    constexpr int kSeeks = 1000;
    RecordedFrame frame;
    RecordingProblem bad;
    long good = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSeeks; ++i) {
        file.Seek(random() % file.Frames());
        good += file.Read(&frame, &bad) == RecordingFile::Outcome::kFrame;
    }
    const double seek = Since(start) / kSeeks;
    std::printf("%llu frames: open %.2f s, seek and read %.3f ms (%ld of %d good), index %zu entries, stride %llu\n",
                static_cast<unsigned long long>(file.Frames()), open, seek * 1000, good, kSeeks, file.IndexEntries(),
                static_cast<unsigned long long>(file.IndexStride()));
    std::printf("peak resident: %ld KiB after writing, %ld KiB after opening and seeking\n", before, PeakKiB());
    return good == kSeeks ? 0 : 1;
}

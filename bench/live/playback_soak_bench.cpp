// Playback soak: a day's recording (2.3 million lines, every 100 000th one
// garbled) played through the real panels (offscreen, painted) with no
// gaps between its frames, for FRAMES frames (default 300 000): frames a
// second, CPU, and the resident memory at the start, every 50 000 frames and
// at the end, so that growth with the file or with the frames played shows.
//   bench_playback_soak FILE [FRAMES]
#include "bench/live/bench_support.h"
#include "live/gui.h"
#include "live/live_statistics.h"
#include "live/playback.h"
#include "live/record_line.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace ravor;
using bench::Now;
using bench::ResidentBytes;

namespace {
double Mebibytes(long bytes) { return bytes / (1024.0 * 1024.0); }

bool WriteDay(const char *path) {
    std::FILE *out = std::fopen(path, "w");
    if (!out) return false;
    std::fputs(RecordHeader().c_str(), out);
    for (long i = 0; i < 2300000; ++i) {
        if (i % 100000 == 99999) std::fputs("garbled\n", out);
        else std::fprintf(out, "2025-03-07T14:05:09.042+01:00,0.000,%ld,%ld,%ld,%ld,500,10,2,1,2,3,700,300,0\n",
                          300 + i % 100, 700 + i % 50, 480 + i % 40, 63950 + i % 1000);
    }
    return std::fclose(out) == 0;
}
}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_playback_soak FILE [FRAMES]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const long wanted = argc > 2 ? std::max(1L, std::atol(argv[2])) : 300000;
    if (!WriteDay(argv[1])) return 1;
    if (InitCVIRTE(argc, argv) < 0) return 1;
    if (!bench::LoadProgramPanels()) return 1;
    DisplayPanel(pHandle);
    QCoreApplication::processEvents();

    std::printf("Playback soak: %ld frames of a 2.3-million-line recording, panels painted offscreen\n", wanted);
    const long rssStart = ResidentBytes();
    std::printf("  resident before opening: %.2f MiB\n", Mebibytes(rssStart));
    const double t0 = Now(), cpu0 = bench::CpuSeconds();
    if (!PlayRecording(argv[1])) return 1;
    std::printf("  resident after opening: %.2f MiB (%.2f s to open)\n", Mebibytes(ResidentBytes()), Now() - t0);

    // Counted by the statistics, which playback resets only when moved.
    std::uint64_t reported = 0;
    QEventLoop loop;  // the application's own quit ends the program
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::uint64_t frames = LiveStatistics().Frames();
        if (frames / 50000 > reported / 50000) {
            std::printf("  %8llu frames: resident %.2f MiB\n", static_cast<unsigned long long>(frames),
                        Mebibytes(ResidentBytes()));
            std::fflush(stdout);
        }
        reported = frames;
        if (frames >= static_cast<std::uint64_t>(wanted)) loop.quit();
    });
    watch.start(200);
    loop.exec();
    const double seconds = Now() - t0, cpu = bench::CpuSeconds() - cpu0;
    const long rssEnd = ResidentBytes();
    std::printf("  %llu frames in %.1f s = %.0f frames/s, %.1f %% of one core\n",
                static_cast<unsigned long long>(reported), seconds, reported / seconds, 100.0 * cpu / seconds);
    std::printf("  resident at the end: %.2f MiB, growth %+.3f MiB since before opening\n", Mebibytes(rssEnd),
                Mebibytes(rssEnd - rssStart));
    StopPlayback();
    std::remove(argv[1]);
    return 0;
}

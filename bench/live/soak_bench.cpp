// Soak: a million run frames from the unpaced simulated sensor through the
// real run loop on the real panels (offscreen, painted). Prints frames per
// second and the resident memory of the program at the start, along the way
// and at the end, so that a leak or a slow-down over a long shift shows.
#include "bench/live/bench_support.h"
#include "link/com232.h"
#include "live/gui.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "shell/RUZUROZezud20.h"

#include <QApplication>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

using namespace ravor;
using bench::Now;
using bench::ResidentBytes;

namespace {
long gWanted = 1000000;
long gFrames = 0;
constexpr long kReportEvery = 100000;
double gIntervalStart = 0;
double gIntervalCpu = 0;

double Mebibytes(long bytes) { return bytes / (1024.0 * 1024.0); }

// Counts the frames the loop takes; reports every so often; stops the loop
// through the Stop button's callback once enough have come.
void CountingNotification(int port, int mask, void *data) {
    const int before = rx_flag;
    RX_Receive_Function(port, mask, data);
    if (before != 0 || rx_flag == 0) return;  // leftovers dropped, no frame taken
    if (++gFrames % kReportEvery == 0) {
        const double now = Now(), cpu = bench::CpuSeconds();
        std::printf("  %8ld frames: %7.1f frames/s, %5.1f %% of one core, resident %.2f MiB\n", gFrames,
                    kReportEvery / (now - gIntervalStart), 100.0 * (cpu - gIntervalCpu) / (now - gIntervalStart),
                    Mebibytes(ResidentBytes()));
        std::fflush(stdout);
        gIntervalStart = now;
        gIntervalCpu = cpu;
    }
    if (gFrames == gWanted) CC_BTNStop(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK, nullptr, 0, 0);
}
}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1) gWanted = std::max(1L, std::atol(argv[1]));
    if (InitCVIRTE(argc, argv) < 0) return 1;
    if (!bench::LoadProgramPanels()) return 1;
    DisplayPanel(pHandle);
    QCoreApplication::processEvents();

    QProcess sim;
    const QString device = bench::StartSim(sim, {"--unpaced"});
    if (device.isEmpty() || !bench::OpenPortAt(device)) {
        std::printf("simulated sensor not available: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    InstallComCallback(com, eventMask, protocol::kFrameBytes, ravor::sync, CountingNotification, nullptr);

    std::printf("Soak: %ld run frames, unpaced simulated sensor, panels painted offscreen\n", gWanted);
    const long rssStart = ResidentBytes();
    std::printf("  resident at the start: %.2f MiB\n", Mebibytes(rssStart));
    const double t0 = Now(), cpu0 = bench::CpuSeconds();
    gIntervalStart = t0;
    gIntervalCpu = cpu0;
    PushRUN();
    const double seconds = Now() - t0, cpu = bench::CpuSeconds() - cpu0;
    const long rssEnd = ResidentBytes();

    char status[128];
    GetCtrlVal(pHandle, PANEL_STATUS, status, sizeof status);
    std::printf("  %ld frames in %.1f s = %.1f frames/s, %.1f %% of one core\n", gFrames, seconds, gFrames / seconds,
                100.0 * cpu / seconds);
    std::printf("  resident at the end: %.2f MiB, growth %+.3f MiB\n", Mebibytes(rssEnd),
                Mebibytes(rssEnd - rssStart));
    std::printf("  status after the loop: \"%s\"\n", status);
    CloseCom(com);
    bench::StopSim(sim);
    return 0;
}

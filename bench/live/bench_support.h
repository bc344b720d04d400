// What the live benchmarks share: clocks, the simulated sensor as a child
// process, and opening the program's port on its device.
#pragma once

#include "link/com232.h"
#include "link/protocol.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "shell/RUZUROZezud20.h"

#include <QCoreApplication>
#include <QProcess>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace bench {

// The line's limit for the run loop: a request and its answer frame at the
// sensor's baud rate.
constexpr double kBytesPerSecond = double(protocol::kBaudRate) / protocol::kBitsPerByte;
constexpr int kExchangeBytes = 2 * protocol::kFrameBytes;
constexpr double kLineLimit = protocol::kRunFramesPerSecondMost;

inline double CpuSeconds(int who = RUSAGE_SELF) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// How often the calling thread went to sleep and was woken again (its
// voluntary context switches): the program's wake-ups. Switches forced by
// other processes wanting the core are not counted: they depend on the
// machine's load, not on the program.
inline long ThreadSwitches() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

inline double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Resident memory of this process in bytes, from /proc/self/statm.
inline long ResidentBytes() {
    long pages = 0, resident = 0;
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// The simulated sensor as its own process; its first line is its device.
inline QString StartSim(QProcess &sim, const QStringList &args) {
    sim.setProgram(QCoreApplication::applicationDirPath() + "/vivozi-sensor-sim");
    sim.setArguments(args);
    sim.start();
    if (!sim.waitForStarted(5000)) return {};
    while (!sim.canReadLine())
        if (!sim.waitForReadyRead(5000)) return {};
    return QString::fromLocal8Bit(sim.readLine()).trimmed();
}

inline void StopSim(QProcess &sim) {
    sim.terminate();
    if (!sim.waitForFinished(3000)) sim.kill();
    sim.waitForFinished(1000);
}

// The program's two panels loaded as at its start, and its variables set.
inline bool LoadProgramPanels() {
    using namespace ravor;
    RegisterPanelNames();
    pHandle = LoadPanel(0, kPanelFile, kMainPanelResource);
    pPopup = LoadPanel(0, kPanelFile, kPopupPanelResource);
    if (pHandle < 0 || pPopup < 0) return false;
    InitVars();
    return true;
}

// Port 1 of the program is the device.
inline bool OpenPortAt(const QString &device) {
    qputenv("RAVOR_PORTS", device.toLocal8Bit());
    CloseCom(ravor::com);
    return ravor::OpenSensorPort(ravor::com) >= 0;  // with the program's receive notification
}

}  // namespace bench

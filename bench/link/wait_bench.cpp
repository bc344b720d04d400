// How the waiting loops behave: CPU spent by a request's 1.5 s time-out wait
// with nothing arriving, and how soon a waiting loop sees a frame that the
// peer has just written, through the receive notification (events pumped)
// and through polling the input queue (no events pumped, as the firmware
// wait does).
#include "link/com232.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "support/pty_peer.h"

#include <QApplication>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

using namespace ravor;

namespace {
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Report(const char *what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))]; };
    std::printf("%-52s n=%zu  median %.3f ms  p99 %.3f ms  max %.3f ms\n", what, ms.size(), at(0.5), at(0.99), ms.back());
}

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PtyPeer peer;
    if (!peer.isOpen()) return 1;
    qputenv("RAVOR_PORTS", peer.path().toLocal8Bit());
    com = 1;
    if (OpenSensorPort(com) < 0) return 1;

    std::printf("Waiting loops (ProcessSystemEvents sleeps until the next event, at most 5 ms)\n");
    for (int i = 0; i < 3; ++i) {
        rx_flag = 0;
        const double cpu0 = CpuSeconds(), t0 = Now();
        AwaitAnswerFrame({TIMEOUT, AnswerRule::kLastPassCounts});
        const double wall = Now() - t0, cpu = CpuSeconds() - cpu0;
        std::printf("1.5 s time-out wait, nothing arriving: %.3f s wall, %.4f s CPU = %.2f %% of one core\n",
                    wall, cpu, 100.0 * cpu / wall);
    }

    // The time-outs above left an answer owed, and what comes while one is
    // owed is dropped as a late answer: nothing was asked of this peer.
    LineChanged();

    // The peer writes from another thread, so the program's thread is really
    // waiting when the bytes arrive.
    peer.answer = nullptr;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> gap(20, 80);
    std::vector<double> viaNotification, viaPolling;
    for (int i = 0; i < 60; ++i) {
        FlushInQ(1);
        rx_flag = 0;
        std::atomic<double> at{0};
        std::thread t([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(gap(rng)));
            at = Now();
            peer.send(AnswerFrame(protocol::kAnswerSync, protocol::kRunFrame, {1, 2, 3}));
        });
        AwaitAnswerFrame({TIMEOUT, AnswerRule::kLastPassCounts});
        const double seen = Now();
        t.join();
        if (rx_flag) viaNotification.push_back((seen - at) * 1000.0);
    }
    Report("frame written -> waiting loop sees rx_flag", viaNotification);

    InstallComCallback(1, 0, protocol::kFrameBytes, ravor::sync, nullptr, nullptr);
    double cpuPoll = 0, wallPoll = 0;
    for (int i = 0; i < 60; ++i) {
        FlushInQ(1);
        std::atomic<double> at{0};
        std::thread t([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(gap(rng)));
            at = Now();
            peer.send(AnswerFrame(protocol::kAnswerSync, protocol::kRunFrame, {1, 2, 3}));
        });
        const double cpu0 = CpuSeconds(), t0 = Now();
        while (GetInQLen(1) < protocol::kFrameBytes && Now() - t0 < 2.0) {
        }
        const double seen = Now();
        cpuPoll += CpuSeconds() - cpu0;
        wallPoll += seen - t0;
        t.join();
        viaPolling.push_back((seen - at) * 1000.0);
    }
    Report("frame written -> GetInQLen loop (no events) sees 36", viaPolling);
    std::printf("GetInQLen polling loop: %.2f %% of one core while waiting\n", 100.0 * cpuPoll / wallPoll);

    // An unplugged adapter: the port closes on its first error; the next
    // request simply times out.
    InstallComCallback(1, eventMask, protocol::kFrameBytes, ravor::sync, RX_Receive_Function, nullptr);
    peer.hangUp();
    const double cpu0 = CpuSeconds(), t0 = Now();
    CopyVarsToPP();
    WriteRequest(protocol::kEcho);
    AwaitAnswerFrame({TIMEOUT, AnswerRule::kLastPassCounts});
    const double wall = Now() - t0, cpu = CpuSeconds() - cpu0;
    std::printf("request after the peer hung up: ComWrt %d, %.3f s wait, %.2f %% of one core\n", nBytesW, wall,
                100.0 * cpu / wall);
    CloseCom(1);
    return 0;
}

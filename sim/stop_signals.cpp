/*
 * Blocks SIGINT and SIGTERM, hands back a mask that admits them, and reports a stop from either
 * the handler's flag or the pending set.
 */
#include "sim/stop_signals.h"

#include <csignal>

namespace sim {

namespace {
volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }
}  // namespace

sigset_t InstallStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals, waitMask;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The previous mask lands in waitMask, so other signals the caller had blocked stay blocked
    // during the wait.
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    return waitMask;
}

bool StopRequested() {
    if (g_stop) return true;
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1;
}

}  // namespace sim

// The monitor (monitor_request.h) from start to end: every port watched at
// once in one event loop, reported each interval, recorded when asked, until
// Ctrl+C or SIGTERM closes the ports, ends the files with whole lines and
// exits 0.
#pragma once

namespace ravor::cli {

int RunMonitor(int argc, char **argv);

}  // namespace ravor::cli

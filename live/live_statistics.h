// The statistics of the live loops: each run frame the run loop or the
// video loop takes is counted, over the frames since the loop started or
// since the statistics were last reset.
#pragma once

#include "live/statistics.h"

#include <cstdint>

namespace ravor {

// What the frames counted follow.
enum class StatisticsStart { kProgramStart, kRun, kVideo, kReset, kPlayback };

const RunStatistics &LiveStatistics();
StatisticsStart LiveStatisticsStart();
// Changes with every frame counted and every reset: a view redraws only
// when it moved.
std::uint64_t LiveStatisticsGeneration();

// What the statistics take of the live variables.
RunFrameValues LiveFrameValues();

// Counts the run frame in the live variables. A few dozen operations, no
// allocation: called once a frame by the live loops.
void CountRunFrame();
void ResetLiveStatistics(StatisticsStart start);

}  // namespace ravor

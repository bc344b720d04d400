/*
 * Keeps a single set of statistics, fed from the live variables, so CopyRunFrame has to fill those
 * before CountRunFrame is called.
 */
#include "live/live_statistics.h"

#include "live/gui.h"

namespace ravor {

namespace {
RunStatistics statistics;
StatisticsStart start = StatisticsStart::kProgramStart;
std::uint64_t generation = 0;
}  // namespace

const RunStatistics &LiveStatistics() { return statistics; }
StatisticsStart LiveStatisticsStart() { return start; }
std::uint64_t LiveStatisticsGeneration() { return generation; }

RunFrameValues LiveFrameValues() {
    return {.Mvalue = Mvalue, .umValue = umValue, .Ledge = Ledge, .Redge = Redge, .tVal = tVal, .tTol = tTol};
}

void CountRunFrame() {
    statistics.Add(LiveFrameValues());
    ++generation;
}

void ResetLiveStatistics(StatisticsStart from) {
    statistics.Reset();
    start = from;
    // Counts on rather than back to 0, so a view that remembers an earlier number still sees a
    // change.
    ++generation;
}

}  // namespace ravor

// The rules every exchange on the line follows, as decisions on times (in
// seconds, on the caller's clock) and byte counts, without waiting: the
// window's waits and the exchange machine of a monitored port both take them
// from here, so that a sensor is treated alike whoever talks to it.
#pragma once

namespace ravor {

// How a wait decides between answer and time-out. The commands' waits differ
// in two things: whether the answer flag is looked at after a pass's events
// or only before the next pass's, and whether the limit itself ends the wait
// or only a time beyond it.
enum class AnswerRule {
    // The flag is looked at after each pass's events, so an answer that came
    // in during the last pass counts; the wait times out only when more than
    // the limit has passed (the requests, the link check, the run loop).
    kLastPassCounts,
    // The flag is looked at before each pass's events; the wait ends once the
    // limit has been reached (teach, the analog reset).
    kLimitReached,
    // The flag is looked at before each pass's events; the wait ends once
    // more than the limit has passed, so an answer that came in only during
    // that last pass is not taken (the video loop's run frame).
    kLimitPassed,
};

// An answer that came in during the pass that ended the wait still counts.
constexpr bool AnswerInLastPassCounts(AnswerRule rule) { return rule == AnswerRule::kLastPassCounts; }

// The wait is over once `waited` seconds have passed of `limit`.
constexpr bool AnswerWaitOver(AnswerRule rule, double waited, double limit) {
    return rule == AnswerRule::kLimitReached ? waited >= limit : waited > limit;
}

constexpr double kStrayAnswerWait = 0.5;      // seconds past its time-out a late answer is still awaited
constexpr double kQuietLine = 0.1;            // seconds without a byte: the line has settled
constexpr double kStrayAnswerWaitMost = 3.0;  // seconds: a line that never settles holds no longer

// An answer given up on may still come until kStrayAnswerWaitMost past its
// time-out: until then what arrives is dropped, never taken as an answer.
constexpr bool StrayAnswerMayCome(double now, double givenUpAt) { return now - givenUpAt < kStrayAnswerWaitMost; }

// The line has settled after a time-out, so that the next request may be
// written: the answer given up on has come in whole (`arrived` of its
// `owed` bytes) or kStrayAnswerWait has passed, and in either case no byte
// has come for kQuietLine; or kStrayAnswerWaitMost has passed in all.
constexpr bool StrayAnswerSettled(double now, double givenUpAt, double lastArrival, int arrived, int owed) {
    const double sinceGivenUp = now - givenUpAt;
    const bool quiet = now - lastArrival >= kQuietLine;
    return (quiet && (arrived >= owed || sinceGivenUp >= kStrayAnswerWait)) || sinceGivenUp >= kStrayAnswerWaitMost;
}

constexpr double kTrailQuiet = 0.02;  // about 40 byte times at 19200 baud
constexpr double kTrailMost = 0.1;

// Noise trailing the last answer has ended before a counted answer's
// request (its bytes are read from the first one, nothing marks where it
// begins): none has come for kTrailQuiet, or kTrailMost has passed.
constexpr bool TrailingBytesSettled(double now, double start, double lastArrival) {
    return now - lastArrival >= kTrailQuiet || now - start >= kTrailMost;
}

}  // namespace ravor

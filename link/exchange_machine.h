// One sensor line's exchanges as a machine that never waits: it is fed
// requests, the bytes that come on the line and the time, and gives back
// the bytes to write, the answer or the time-out, and the time at which it
// next needs to be told the time. Many of them run side by side from one
// event loop (one a port, each with its own buffers and state), and a clock
// the tests set drives one without any line at all.
//
// It follows the rules of the window's exchanges (exchange_rules.h and the
// frame codec), one request at a time:
// - an answer frame is read from the sensor's sync word, bytes before it
//   dropped; what comes beyond the frame is noise trailing answers;
// - an answer the wait gave up on may still come: before the next request
//   the line is let settle, and what comes of it is dropped;
// - a counted answer (not a frame: nothing marks where it begins) is
//   requested only once noise trailing answers has ended, on a line that
//   has shown such noise; it is the bytes waiting once its count has come.
//
// A caller may also keep the bytes in its own input queue and offer them
// (Offer): the machine then tells how many it has done with, and leaves the
// rest queued until more has come. And a caller may decide a request's
// time-out itself (a limit of kNever, then GiveUp), by a clock and a rule of
// its own.
#pragma once

#include "link/exchange_rules.h"
#include "link/protocol.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace ravor {

struct MachineRequest {
    std::uint16_t command = 0;
    std::array<std::uint16_t, protocol::kDataWords> words{};
    double limit = 1.5;  // seconds; kNever: the caller decides (GiveUp)
    AnswerRule rule = AnswerRule::kLastPassCounts;
    // 0: the answer is a frame. Otherwise it is this many bytes, not a frame
    // (the firmware text).
    int countedBytes = 0;
};

enum class MachineOutcome { kNone, kAnswered, kTimedOut };

class ExchangeMachine {
public:
    static constexpr int kInputBytes = 1024;  // what a read takes at most, as the window's buffer
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    // takesUnaskedFrames: a frame that comes while no request is under way
    // and no answer is owed (the answer to a write that asked for none) is
    // taken all the same, as an answer (kAnswered) without a request.
    explicit ExchangeMachine(bool takesUnaskedFrames = false) : takesUnaskedFrames_(takesUnaskedFrames) {}

    // Starts a request; false (nothing changes) while another is under way
    // or its outcome has not been taken.
    bool Request(const MachineRequest &request, double now);
    // Bytes that came on the line at `now`.
    void Feed(const unsigned char *bytes, std::size_t count, double now);
    // All the bytes waiting in the caller's own input queue, oldest first,
    // at `now` (those offered before and not yet done with among them):
    // decided on as Feed does. Returns how many from the front the caller
    // now takes off its queue: dropped, or (when an outcome is due) read up
    // to the end of the answer, whose bytes are the last AnswerBytes() of
    // them. The rest stays queued, to be offered again with what follows.
    int Offer(const unsigned char *bytes, int count, double now);
    // Tells the machine the time (at NextDeadline, or whenever).
    void Advance(double now);

    // The caller's own wait for the request under way (a limit of kNever)
    // has timed out at `now`, as the machine's own limit ends it: a counted
    // answer is what came of it, and the rest of the answer is owed as a
    // stray one; the outcome kTimedOut is due. With no request awaiting its
    // answer (it was taken already), nothing is owed.
    void GiveUp(double now);
    // The request under way ends without an outcome, and nothing of its
    // answer is owed (it was let come in for as long as it could).
    void Withdraw();
    // Nothing more can come on the line (the port is gone): an answer given
    // up on is owed no more, and a request waiting for the line to settle
    // goes on at once.
    void LineGone(double now);
    // The caller dropped `count` bytes that no request waited for (flushed
    // its input queue): unless they may have been an answer given up on,
    // they are noise trailing answers, and the line is known for it.
    void InputDropped(int count);

    // The request's frame once it is due on the line (after the line has
    // settled), once: the caller writes its 36 bytes whole.
    bool TakeWrite(std::array<unsigned char, protocol::kFrameBytes> &frame);
    // The request's outcome, once; then Answer() holds the answer's bytes
    // (a frame's 36, or a counted answer's bytes as they waited: whole only
    // when AnswerBytes() equals the count asked for; after a counted
    // request's time-out, the bytes that had come).
    MachineOutcome TakeOutcome();
    const unsigned char *Answer() const { return answer_.data(); }
    int AnswerBytes() const { return answerBytes_; }

    // When Advance must be called next, on the caller's clock; kNever when
    // only bytes or a request move it on.
    double NextDeadline() const;
    // How many more bytes would move the machine on: the rest of a frame or
    // of a counted answer; 1 while each byte's time counts.
    int BytesWanted() const;
    // A request is under way or its outcome waits to be taken.
    bool Busy() const { return phase_ != Phase::kIdle; }
    // A request has been written and its answer may still come.
    bool AnswerAwaited() const { return phase_ == Phase::kAwaiting; }
    // An answer given up on may still come, and the next request waits for
    // the line to settle first.
    bool StrayAnswerOwed() const { return strayOwed_; }

    // The port was closed, and opened again or another opened: a request
    // under way ends without an outcome. An answer given up on may still
    // come on the same port opened again, and its noise still tells of the
    // line; on another port nothing of the old line counts.
    void LineChanged(bool samePortAgain = false);

private:
    enum class Phase { kIdle, kSettling, kTrailing, kAwaiting, kDone };

    void take(const unsigned char *bytes, std::size_t count, double now);
    void settleOrGoOn(double now);
    void afterSettled(double now);
    void write(double now);
    void takeFramed(double now);
    void timeOut(double now);
    void finish(MachineOutcome outcome);
    void giveUp(int bytesOwed, double now);
    void keep(const unsigned char *bytes, std::size_t count);
    void dropInput(int count);
    double strayLastArrival() const;

    const bool takesUnaskedFrames_;
    Phase phase_ = Phase::kIdle;
    MachineRequest request_;
    double writtenAt_ = 0;
    MachineOutcome outcome_ = MachineOutcome::kNone;
    bool writeDue_ = false;
    std::array<unsigned char, protocol::kFrameBytes> frame_{};

    std::array<unsigned char, kInputBytes> input_{};
    int waiting_ = 0;
    bool heldByCaller_ = false;  // the bytes waiting are still in the caller's queue (Offer)
    int beyondAnswer_ = 0;       // bytes that had come after the last frame taken
    std::array<unsigned char, kInputBytes> answer_{};
    int answerBytes_ = 0;

    // An answer given up on that may still come.
    bool strayOwed_ = false;
    int strayBytes_ = 0;    // its length still missing at the time-out
    int strayArrived_ = 0;  // bytes come since
    double givenUpAt_ = 0, lastStrayByteAt_ = 0;

    // Noise trailing answers.
    bool trailingSeen_ = false;  // this line has shown it
    double trailStart_ = 0, lastTrailByteAt_ = 0;
};

}  // namespace ravor

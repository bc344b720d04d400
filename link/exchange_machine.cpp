#include "link/exchange_machine.h"

#include "link/frame_codec.h"

#include <algorithm>
#include <cstring>

namespace ravor {

namespace {
// A deadline lies this far past the sum of its times, so that the rule's own
// comparison of the difference holds at it whatever the rounding.
constexpr double kPastRounding = 1e-9;
}  // namespace

bool ExchangeMachine::Request(const MachineRequest &request, double now) {
    if (phase_ != Phase::kIdle) return false;
    request_ = request;
    request_.countedBytes = std::clamp(request.countedBytes, 0, kInputBytes);
    answerBytes_ = 0;
    outcome_ = MachineOutcome::kNone;
    phase_ = Phase::kSettling;
    settleOrGoOn(now);
    return true;
}

double ExchangeMachine::strayLastArrival() const { return std::max(givenUpAt_, lastStrayByteAt_); }

void ExchangeMachine::settleOrGoOn(double now) {
    if (strayOwed_ && !StrayAnswerSettled(now, givenUpAt_, strayLastArrival(), strayArrived_, strayBytes_)) return;
    strayOwed_ = false;
    afterSettled(now);
}

void ExchangeMachine::afterSettled(double now) {
    // Bytes no request waits for, and no late answer: noise trailing the
    // last answer. They are dropped, and the line is known for them.
    if (waiting_ > 0) trailingSeen_ = true;
    waiting_ = 0;
    if (request_.countedBytes > 0 && trailingSeen_) {
        phase_ = Phase::kTrailing;
        trailStart_ = lastTrailByteAt_ = now;
        return;
    }
    write(now);
}

void ExchangeMachine::write(double now) {
    frame::Encode(frame_.data(), protocol::kRequestSync, request_.command, request_.words.data());
    writeDue_ = true;
    writtenAt_ = now;
    phase_ = Phase::kAwaiting;
}

bool ExchangeMachine::TakeWrite(std::array<unsigned char, protocol::kFrameBytes> &frame) {
    if (!writeDue_) return false;
    writeDue_ = false;
    frame = frame_;
    return true;
}

void ExchangeMachine::Feed(const unsigned char *bytes, std::size_t count, double now) {
    heldByCaller_ = false;
    take(bytes, count, now);
}

int ExchangeMachine::Offer(const unsigned char *bytes, int count, double now) {
    if (!bytes || count <= 0) return 0;
    count = std::min(count, kInputBytes);
    // What it kept of an earlier offer is still queued, at the front of these.
    waiting_ = 0;
    heldByCaller_ = true;
    beyondAnswer_ = 0;
    take(bytes, static_cast<std::size_t>(count), now);
    // A frame taken leaves what came after it queued: the caller's to drop.
    return count - waiting_ - beyondAnswer_;
}

void ExchangeMachine::take(const unsigned char *bytes, std::size_t count, double now) {
    if (!bytes || count == 0) return;
    switch (phase_) {
        case Phase::kAwaiting:
            keep(bytes, count);
            if (request_.countedBytes == 0) {
                takeFramed(now);
            } else if (waiting_ >= request_.countedBytes) {
                answerBytes_ = waiting_;  // all that waits, as a read of the queue takes it
                std::memcpy(answer_.data(), input_.data(), static_cast<std::size_t>(waiting_));
                waiting_ = 0;
                finish(MachineOutcome::kAnswered);
            }
            return;
        case Phase::kTrailing:
            lastTrailByteAt_ = now;  // dropped: noise still trailing
            return;
        case Phase::kIdle:
        case Phase::kSettling:
        case Phase::kDone:
            if (strayOwed_ && StrayAnswerMayCome(now, givenUpAt_)) {
                // Of the answer given up on: dropped, never taken as an answer.
                strayArrived_ += static_cast<int>(std::min<std::size_t>(count, kInputBytes));
                lastStrayByteAt_ = now;
                return;
            }
            keep(bytes, count);  // seen at the next request as noise
            if (takesUnaskedFrames_ && phase_ == Phase::kIdle) takeFramed(now);
            return;
    }
}

void ExchangeMachine::keep(const unsigned char *bytes, std::size_t count) {
    // A queue that overflows keeps its oldest bytes, as a full input queue does.
    const std::size_t room = static_cast<std::size_t>(kInputBytes - waiting_);
    const std::size_t n = std::min(count, room);
    std::memcpy(input_.data() + waiting_, bytes, n);
    waiting_ += static_cast<int>(n);
}

void ExchangeMachine::dropInput(int count) {
    count = std::clamp(count, 0, waiting_);
    std::memmove(input_.data(), input_.data() + count, static_cast<std::size_t>(waiting_ - count));
    waiting_ -= count;
}

void ExchangeMachine::takeFramed(double now) {
    const frame::AnswerStep step = frame::NextAnswerStep(input_.data(), waiting_);
    dropInput(step.drop);  // bytes before the sensor's sync word
    if (!step.take) return;
    if (phase_ == Phase::kAwaiting && !AnswerInLastPassCounts(request_.rule) &&
        AnswerWaitOver(request_.rule, now - writtenAt_, request_.limit)) {
        // Come, but too late by the wait's rule: the wait has timed out,
        // and nothing of it is owed any more.
        waiting_ = 0;
        giveUp(0, now);
        return;
    }
    std::memcpy(answer_.data(), input_.data(), protocol::kFrameBytes);
    answerBytes_ = protocol::kFrameBytes;
    beyondAnswer_ = waiting_ - protocol::kFrameBytes;
    if (beyondAnswer_ > 0) trailingSeen_ = true;
    waiting_ = 0;  // whatever came beyond the frame
    finish(MachineOutcome::kAnswered);
}

void ExchangeMachine::finish(MachineOutcome outcome) {
    outcome_ = outcome;
    phase_ = Phase::kDone;
}

void ExchangeMachine::giveUp(int bytesOwed, double now) {
    strayOwed_ = bytesOwed > 0;
    strayBytes_ = bytesOwed;
    strayArrived_ = 0;
    givenUpAt_ = lastStrayByteAt_ = now;
    finish(MachineOutcome::kTimedOut);
}

void ExchangeMachine::Advance(double now) {
    switch (phase_) {
        case Phase::kSettling: settleOrGoOn(now); return;
        case Phase::kTrailing:
            if (TrailingBytesSettled(now, trailStart_, lastTrailByteAt_)) write(now);
            return;
        case Phase::kAwaiting:
            if (AnswerWaitOver(request_.rule, now - writtenAt_, request_.limit)) timeOut(now);
            return;
        case Phase::kIdle:
        case Phase::kDone: return;
    }
}

void ExchangeMachine::timeOut(double now) {
    if (request_.countedBytes > 0) {
        // What came of it is read; the rest is owed.
        answerBytes_ = waiting_;
        std::memcpy(answer_.data(), input_.data(), static_cast<std::size_t>(waiting_));
        waiting_ = 0;
        giveUp(request_.countedBytes - answerBytes_, now);
        return;
    }
    // Part of the frame waiting counts as come of it; still in the caller's
    // queue, it is counted once it is offered again.
    const int partial = heldByCaller_ ? 0 : waiting_;
    waiting_ = 0;
    giveUp(protocol::kFrameBytes, now);
    strayArrived_ = partial;
}

void ExchangeMachine::GiveUp(double now) {
    if (phase_ == Phase::kAwaiting) {
        timeOut(now);
    } else if (phase_ == Phase::kIdle || phase_ == Phase::kDone) {
        strayOwed_ = false;  // its answer was taken: nothing of it is owed
    }
}

void ExchangeMachine::Withdraw() {
    // Bytes of its answer that wait are noise now, seen at the next request.
    if (phase_ == Phase::kIdle) return;
    phase_ = Phase::kIdle;
    outcome_ = MachineOutcome::kNone;
    writeDue_ = false;
}

void ExchangeMachine::LineGone(double now) {
    strayOwed_ = false;
    if (phase_ == Phase::kSettling) afterSettled(now);
    else if (phase_ == Phase::kTrailing) write(now);
}

void ExchangeMachine::InputDropped(int count) {
    if (count > 0 && !strayOwed_) trailingSeen_ = true;
    if (heldByCaller_) waiting_ = 0;  // they were the caller's queue
}

MachineOutcome ExchangeMachine::TakeOutcome() {
    if (phase_ != Phase::kDone) return MachineOutcome::kNone;
    phase_ = Phase::kIdle;
    const MachineOutcome outcome = outcome_;
    outcome_ = MachineOutcome::kNone;
    return outcome;
}

double ExchangeMachine::NextDeadline() const {
    switch (phase_) {
        case Phase::kSettling: {
            if (!strayOwed_) return kNever;  // never stays so: settled at once
            const double quiet = strayLastArrival() + kQuietLine;
            const double settled =
                strayArrived_ >= strayBytes_ ? quiet : std::max(quiet, givenUpAt_ + kStrayAnswerWait);
            return std::min(settled, givenUpAt_ + kStrayAnswerWaitMost) + kPastRounding;
        }
        case Phase::kTrailing:
            return std::min(lastTrailByteAt_ + kTrailQuiet, trailStart_ + kTrailMost) + kPastRounding;
        case Phase::kAwaiting: return writtenAt_ + request_.limit + kPastRounding;
        case Phase::kIdle:
        case Phase::kDone: return kNever;
    }
    return kNever;
}

int ExchangeMachine::BytesWanted() const {
    if (phase_ != Phase::kAwaiting) return 1;
    const int whole = request_.countedBytes > 0 ? request_.countedBytes : protocol::kFrameBytes;
    return std::max(1, whole - waiting_);
}

void ExchangeMachine::LineChanged(bool samePortAgain) {
    phase_ = Phase::kIdle;
    outcome_ = MachineOutcome::kNone;
    writeDue_ = false;
    waiting_ = 0;
    answerBytes_ = 0;
    if (!samePortAgain) {
        strayOwed_ = false;
        trailingSeen_ = false;
    }
}

}  // namespace ravor

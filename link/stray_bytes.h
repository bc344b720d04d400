// Bytes on the line that no request waits for: the rest of an answer whose
// wait timed out (late, or still coming in pieces), and noise trailing
// answers. Neither may be taken for the next request's answer; a sensor
// that answers in time and cleanly never meets any of this.
#pragma once

#include "link/exchange_rules.h"

namespace ravor {

// The wait for an answer of `bytesOwed` bytes has timed out (its bytes read
// so far taken): what still comes of it is a stray answer.
void AnswerGivenUp(int bytesOwed);

// True while a stray answer may still come (until the next request, at most
// kStrayAnswerWaitMost past the time-out): the receive notification then
// drops what waits (StrayBytesDropped) instead of taking it for an answer.
bool StrayAnswerOwed();
void StrayBytesDropped(int count);

// Before a request after a time-out: waits, pumping events, until the
// answer given up on has come in whole, or kStrayAnswerWait has passed since
// the time-out, and in either case no byte has come for kQuietLine (at most
// kStrayAnswerWaitMost in all; at once when the port is gone); then drops
// what came.
void DropStrayAnswer();


// Before a polled request: bytes still trailing the last answer (noise
// after it) would be read as the start of this one's. On a line that has
// shown such bytes (TrailingBytesSeen: found waiting where no answer was
// due), they are dropped until none has come for kTrailQuiet (at most
// kTrailMost); elsewhere the input queue is only flushed.
void DropTrailingBytes();
void TrailingBytesSeen();


// True from a time-out until DropStrayAnswer has let the line settle.
bool StrayAnswerPending();

// The port was changed to another one: what was owed on the old one never
// comes here, and its noise tells nothing of this line.
void ForgetStrayBytes();

}  // namespace ravor

// The parameter set on the wire: reading it from the sensor's RAM or EEPROM
// (a request answered by a parameter frame) and writing it there (a frame
// the sensor takes without an answer).
#pragma once

#include "link/request_exchange.h"
#include "link/step_outcome.h"

namespace ravor {

enum class SetStore { kRam, kEeprom };

struct SetReadOutcome {
    ExchangeOutcome exchange = kRefused;  // kAnswered: pp holds the set as it came
    int answerCommand = 0;                // the command word of the answer frame
};

// Asks for the set kept in `store` with the parameter variables as its
// words (the sensor reads none of them), showing "Waiting for
// parameter-frame ..." once the request is out, and waits for the answer.
// Refused while another request on this port waits for its answer.
SetReadOutcome ReadParameterSet(SetStore store, ShowText show);

// Writes `words` as the set to keep in `store` (pp becomes them). Waits for
// no answer, so it may run inside a wait. Returns nBytesW.
int WriteParameterSet(SetStore store, const unsigned short *words);

}  // namespace ravor

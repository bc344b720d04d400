// The sensor's parameter set: sixteen words, in RAM and in the EEPROM. Word
// positions and the factory set are the protocol's (link/protocol.h).
#pragma once

#include "link/protocol.h"

namespace sim {

using Words = protocol::ParameterSet;

}  // namespace sim

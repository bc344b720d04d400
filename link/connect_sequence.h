// What the program learns of a sensor once the link check has found it.
#pragma once

namespace ravor {

// Runs inside InitRS232 after a successful link check; leaves its last
// outcome in szStatus.
void ConnectSequence();

}  // namespace ravor

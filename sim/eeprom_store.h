// The EEPROM parameter set, kept in a file so that it survives a restart.
//
// File layout (38 bytes): "VZE1", the sixteen words most significant byte
// first, and a 16-bit check word (sum of the words plus 0x5A5A, big-endian).
// A missing, short, long or damaged file reads as the factory set. Writes go
// to a temporary file beside it, are synced and then renamed over it, so the
// file is never seen half-written.
#pragma once

#include <string>

#include "sim/parameter_set.h"

namespace sim {

class EepromStore {
public:
    // An empty path keeps the set in memory only.
    explicit EepromStore(std::string path) : path_(std::move(path)) {}

    // The stored set, or the factory set when there is no good file.
    Words Load();

    // Stores the set; false (with LastError) when the file cannot be written.
    bool Save(const Words &words);

    const std::string &Path() const { return path_; }
    const std::string &LastError() const { return error_; }

private:
    std::string path_;
    std::string error_;
};

// $XDG_STATE_HOME/vivozi-sensor-sim/eeprom.dat, else
// $HOME/.local/state/vivozi-sensor-sim/eeprom.dat; empty when neither is set.
std::string DefaultEepromPath();

// Encodes / decodes the file image; Decode is false for anything malformed.
std::string EncodeEeprom(const Words &words);
bool DecodeEeprom(const std::string &image, Words &words);

}  // namespace sim

/*
 * Derives one sensor's options from the shared set: its number goes into the paths, and from
 * sensor 2 on a chain of Mix calls yields seed, phase and period. Nothing is kept between calls,
 * so a sensor's values do not depend on which others were set up before it.
 */
#include "sim/sensor_numbering.h"

#include <cstdint>

#include "sim/eeprom_store.h"

namespace sim {

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

// SplitMix64's mixing step: neighbouring inputs give unrelated outputs.
std::uint64_t Mix(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A fraction in [0, 1) from the top 53 bits.
double Fraction(std::uint64_t bits) { return static_cast<double>(bits >> 11) / 9007199254740992.0; }

}  // namespace

bool HasNumberMark(const std::string &path) { return path.find(kNumberMark) != std::string::npos; }

std::string WithNumber(const std::string &path, int number) {
    const std::string mark = kNumberMark;
    std::string out;
    std::size_t at = 0;
    // The search resumes behind the mark in path, so inserted digits are not scanned again: a%nb
    // with 12 gives a12b.
    for (std::size_t found; (found = path.find(mark, at)) != std::string::npos; at = found + mark.size())
        out += path.substr(at, found - at) + std::to_string(number);
    return out + path.substr(at);
}

Options OptionsOfSensor(const Options &shared, int number) {
    Options o = shared;
    o.linkPath = WithNumber(shared.linkPath, number);
    if (shared.eepromGiven) o.eepromPath = WithNumber(shared.eepromPath, number);
    else o.eepromPath = shared.sensors == 1 ? DefaultEepromPath() : std::string();
    if (number > 1) {
        // Seed and number fill separate halves, so no two pairs share an input.
        const std::uint64_t a =
            Mix((static_cast<std::uint64_t>(shared.model.seed) << 32) | static_cast<std::uint32_t>(number));
        const std::uint64_t b = Mix(a);
        o.model.seed = static_cast<std::uint32_t>(a >> 32);
        o.model.phase = kTwoPi * Fraction(b);
        // From a period of 10, a fraction of 0 gives 7.5 and 0.5 gives 10.
        o.model.period = shared.model.period * (0.75 + 0.5 * Fraction(Mix(b)));
    }
    return o;
}

}  // namespace sim

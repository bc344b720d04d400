// The video noise: normal deviates drawn by inverse transform from a table of
// quantiles. A line takes one deviate a pixel, so the draw must be cheap:
// this costs a tenth of std::normal_distribution, and a seed gives the same
// noise with every standard library.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

class GaussianNoise {
public:
    explicit GaussianNoise(std::uint32_t seed) : state_(seed), quantiles_(&Quantiles()) {}

    // A deviate of mean 0 and standard deviation 1.
    double Next() {
        if (bitsLeft_ < kTableBits) {
            bits_ = NextBits();
            bitsLeft_ = 64;
        }
        const auto index = static_cast<std::size_t>(bits_ & (kTableSize - 1));
        bits_ >>= kTableBits;
        bitsLeft_ -= kTableBits;
        return (*quantiles_)[index];
    }

private:
    // 4096 quantiles: steps of 1/1000 of a deviation near the mean, tails
    // cut at 3.7 deviations; the video levels are whole numbers anyway.
    static constexpr int kTableBits = 12;
    static constexpr std::size_t kTableSize = std::size_t{1} << kTableBits;
    using Table = std::array<double, kTableSize>;
    static const Table &Quantiles();

    // SplitMix64: 64 good bits a step, five deviates' worth.
    std::uint64_t NextBits() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t state_;
    const Table *quantiles_;  // held, so that a draw makes no call
    std::uint64_t bits_ = 0;
    int bitsLeft_ = 0;
};

}  // namespace sim

#include "sim/gaussian_noise.h"

#include <cmath>

namespace sim {

namespace {

// x with P(X <= x) = p for a standard normal X, by bisection on erfc.
double NormalQuantile(double p) {
    double low = -10.0, high = 10.0;
    for (int i = 0; i < 80; ++i) {
        const double mid = (low + high) / 2;
        (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? low : high) = mid;
    }
    return (low + high) / 2;
}

}  // namespace

const GaussianNoise::Table &GaussianNoise::Quantiles() {
    static const Table table = [] {
        Table t{};
        // The middle of each of the table's equal slices of probability,
        // scaled so that the table's own spread is exactly one deviation.
        double sumSquares = 0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            t[i] = NormalQuantile((static_cast<double>(i) + 0.5) / static_cast<double>(t.size()));
            sumSquares += t[i] * t[i];
        }
        const double scale = 1.0 / std::sqrt(sumSquares / static_cast<double>(t.size()));
        for (double &x : t) x *= scale;
        return t;
    }();
    return table;
}

}  // namespace sim

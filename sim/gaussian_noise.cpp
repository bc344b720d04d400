#include "sim/gaussian_noise.h"

#include <cmath>

namespace sim {

namespace {

// x with P(X <= x) = p for a standard normal X, by Newton's method from 0:
// the distribution is concave on the side of the answer, so the steps
// approach it from the mean without overshooting.
double NormalQuantile(double p) {
    const double rootTwo = std::sqrt(2.0);
    const double rootTwoPi = std::sqrt(2.0 * 3.14159265358979323846);
    double x = 0;
    for (int i = 0; i < 100; ++i) {
        const double step = (0.5 * std::erfc(-x / rootTwo) - p) * rootTwoPi * std::exp(x * x / 2);
        x -= step;
        if (std::abs(step) < 1e-14) break;
    }
    return x;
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

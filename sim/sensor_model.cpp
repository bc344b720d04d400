#include "sim/sensor_model.h"

#include <algorithm>
#include <cmath>

namespace sim {

using namespace protocol;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEdgeSoftness = 0.8;  // pixels; the edge ramps over about 4 pixels
// Beyond this many softness widths from the edge the light is exactly full
// (1 + e^-50 is 1 in a double) or adds less than half the last bit to the
// shadow level: the exponential need not be taken there.
constexpr double kSaturated = 50.0;

std::uint16_t ToLevel(double v) {
    // Rounds half up, as lround does for levels (which are never negative
    // once clamped), without a library call a pixel.
    return static_cast<std::uint16_t>(std::clamp(v, 0.0, 1023.0) + 0.5);
}

}  // namespace

SensorModel::SensorModel(const ModelConfig &config) : config_(config), noise_(config.seed) {
    if (config_.pixels < 1) config_.pixels = 1;
    if (config_.position < 0) config_.position = config_.pixels / 2.0;
    if (config_.period <= 0) config_.period = 10.0;
    light_.resize(static_cast<std::size_t>(config_.pixels));
    for (int i = 0; i < config_.pixels; ++i) light_[static_cast<std::size_t>(i)] = Illumination(i + 1.0);
}

double SensorModel::CentreAt(double seconds) const {
    return config_.position + config_.drift * std::sin(2.0 * kPi * seconds / config_.period + config_.phase);
}

// The light on the line without an object: brightest in the middle (950),
// falling to about 600 at both ends.
double SensorModel::Illumination(double x) const {
    const double half = config_.pixels / 2.0;
    const double u = (x - half) / half;
    return 950.0 - 350.0 * u * u;
}

std::vector<std::uint16_t> SensorModel::Line(double seconds) {
    const double centre = CentreAt(seconds);
    const double half = config_.diameter / 2.0;
    std::vector<std::uint16_t> line(static_cast<std::size_t>(config_.pixels));
    for (std::size_t i = 0; i < line.size(); ++i) {
        const double x = static_cast<double>(i) + 1.0;
        const double light = light_[i];
        const double shadow = 40.0 + 0.04 * light;  // 64..78: stray light in the shadow
        // Distance outside the shadow (negative inside), then a soft edge.
        const double z = (std::abs(x - centre) - half) * (1.0 / kEdgeSoftness);
        const double lit = z > kSaturated ? 1.0 : z < -kSaturated ? 0.0 : 1.0 / (1.0 + std::exp(-z));
        double v = shadow + (light - shadow) * lit;
        if (config_.noise > 0) v += config_.noise * noise_.Next();
        line[i] = ToLevel(v);
    }
    return line;
}

Measurement SensorModel::Evaluate(const std::vector<std::uint16_t> &line, const Words &ram,
                                  bool calibration) const {
    Measurement m;
    const int pixels = static_cast<int>(line.size());
    if (pixels == 0) return m;
    const int first = std::clamp<int>(ram[kEdgeBegin], 1, pixels);
    const int last = std::clamp<int>(ram[kEdgeEnd], 1, pixels);
    const std::uint16_t threshold = ram[kVideoThreshold];
    auto level = [&line](int pixel) { return line[static_cast<std::size_t>(pixel - 1)]; };

    m.mvstart = level(first);
    m.mvend = level(last);

    int count = 0;
    int firstEdge = 0;
    int lastEdge = 0;
    for (int p = first + 1; p <= last; ++p) {
        if ((level(p - 1) >= threshold) != (level(p) >= threshold)) {
            if (count == 0) firstEdge = p;
            lastEdge = p;
            ++count;
        }
    }

    unsigned mode = ram[kEvalMode];
    if (calibration || mode > 3) mode = 2;
    if (count >= 2) {
        m.edcnt = 2;
        m.ledge = static_cast<std::uint16_t>(firstEdge);
        m.redge = static_cast<std::uint16_t>(lastEdge);
        m.pixdelta = static_cast<std::uint16_t>(lastEdge - firstEdge);
        switch (mode) {
        case 0: m.mvalue = m.ledge; break;
        case 1: m.mvalue = m.redge; break;
        case 2: m.mvalue = m.pixdelta; break;
        default: m.mvalue = static_cast<std::uint16_t>((firstEdge + lastEdge) / 2); break;
        }
    } else if (count == 1) {
        // One edge: it is reported as the left edge; a width or centre
        // cannot be formed and reads 0.
        m.edcnt = 1;
        m.ledge = static_cast<std::uint16_t>(firstEdge);
        m.mvalue = (mode <= 1) ? m.ledge : 0;
    }
    m.umValue = Micrometres(m.mvalue, ram[kSlope], ram[kIntersect]);
    return m;
}

VideoLine SensorModel::Video(const std::vector<std::uint16_t> &line) const {
    VideoLine video{};
    const long pixels = static_cast<long>(line.size());
    if (pixels == 0) return video;
    for (int i = 0; i < protocol::kVideoSamples; ++i) {
        const long pixel = std::max(1L, i * pixels / protocol::kVideoSamples);
        video[static_cast<std::size_t>(i)] = line[static_cast<std::size_t>(std::min(pixel, pixels) - 1)];
    }
    return video;
}

std::uint32_t Micrometres(std::uint16_t mvalue, std::uint16_t slope, std::uint16_t intersect) {
    // The sensor works in integers: the slope word's fraction bits are cut.
    const std::int64_t um = static_cast<std::int64_t>(mvalue) * slope / static_cast<std::int64_t>(kSlopeScale) +
                            (static_cast<std::int64_t>(intersect) - static_cast<std::int64_t>(kInterceptOffset));
    return um < 0 ? 0u : static_cast<std::uint32_t>(um);
}

}  // namespace sim

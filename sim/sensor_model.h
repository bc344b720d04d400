// The optics: an object in the beam casts a shadow on the CCD line, and the
// sensor finds the shadow's edges where the video crosses its threshold.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/gaussian_noise.h"
#include "sim/parameter_set.h"

namespace sim {

struct ModelConfig {
    int pixels = 1024;        // pixels of the CCD line, numbered 1..pixels
    double diameter = 300.0;  // shadow width in pixels
    double position = -1.0;   // shadow centre in pixels; below 0: mid-line
    double drift = 100.0;     // amplitude of the slow sinusoidal drift, pixels
    double period = 10.0;     // period of the drift, seconds
    double phase = 0.0;       // where in its period the drift starts, radians
    double noise = 2.0;       // standard deviation of the video noise, levels
    std::uint32_t seed = 1;
};

// One evaluation of the line.
struct Measurement {
    std::uint16_t ledge = 0;     // first edge (the only one when one was found)
    std::uint16_t redge = 0;     // last edge; 0 unless two were found
    std::uint16_t mvalue = 0;    // measured value in pixels by the evaluation mode
    std::uint32_t umValue = 0;   // measured value in micrometres
    std::uint16_t edcnt = 0;     // 0, 1 or 2
    std::uint16_t mvstart = 0;   // video level at the start of the edge window
    std::uint16_t mvend = 0;     // video level at the end of the edge window
    std::uint16_t pixdelta = 0;  // redge - ledge with two edges, else 0
};

using VideoLine = std::array<std::uint16_t, protocol::kVideoSamples>;

class SensorModel {
public:
    explicit SensorModel(const ModelConfig &config);

    int Pixels() const { return config_.pixels; }

    // Shadow centre at t seconds after start.
    double CentreAt(double seconds) const;

    // Video level (0..1023) of every pixel at t seconds, noise included;
    // element i is pixel i + 1.
    std::vector<std::uint16_t> Line(double seconds);

    // Evaluates a line with the parameter set; in calibration mode the
    // sensor measures the width whatever the evaluation mode says.
    Measurement Evaluate(const std::vector<std::uint16_t> &line, const Words &ram,
                         bool calibration) const;

    // The 256 video samples: sample i is the level at pixel i x pixels / 256.
    VideoLine Video(const std::vector<std::uint16_t> &line) const;

private:
    double Illumination(double x) const;

    ModelConfig config_;
    std::vector<double> light_;  // Illumination of each pixel, worked out once
    GaussianNoise noise_;
};

// umValue = mvalue x slope / 128 + (intersect - 10000), never below 0.
std::uint32_t Micrometres(std::uint16_t mvalue, std::uint16_t slope, std::uint16_t intersect);

}  // namespace sim

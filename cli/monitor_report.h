// What the monitor tells of its sensors each interval: a table redrawn in
// place on a terminal, else one JSON line a sensor.
#pragma once

#include "cli/sensor_watch.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace ravor::cli {

// One sensor's figures over the last interval.
struct SensorFigures {
    double framesPerSecond = 0;
    double lineShare = 0;  // of the line's most run frames a second, 0..1
};

class MonitorReport {
public:
    MonitorReport(std::FILE *out, bool table) : out_(out), table_(table) {}

    // Reports every sensor once.
    void Report(const std::vector<std::unique_ptr<SensorWatch>> &watches);

    static const char *StateName(WatchState state);
    // `time`: the report's, the same for every sensor of it.
    static QJsonObject JsonOf(const SensorWatch &watch, const SensorFigures &figures, const QString &time);

private:
    SensorFigures figuresOf(std::size_t index, const SensorWatch &watch);
    void drawTable(const std::vector<std::unique_ptr<SensorWatch>> &watches, const std::vector<SensorFigures> &figures);

    std::FILE *out_;
    bool table_;
    int linesDrawn_ = 0;
    struct Seen {
        std::uint64_t frames = 0;
        double lastFrameAt = 0;
    };
    std::vector<Seen> before_;  // at the last report
};

}  // namespace ravor::cli

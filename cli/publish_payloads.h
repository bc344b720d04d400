// What the monitor publishes of a sensor, as JSON for scripts: each
// payload carries its time (ISO 8601, local, milliseconds and offset).
// Scripts rely on these keys: a change is named in the changelog.
#pragma once

#include "cli/sensor_watch.h"

#include <QByteArray>
#include <QString>

namespace ravor::cli {

// Now, as the payloads carry it.
QString PayloadTime();

// PREFIX/NAME/info: port, hardware words and description, firmware text
// and the RAM parameter set, as learned at the sensor's last connect.
QByteArray InfoPayload(const SensorWatch &watch);

// PREFIX/NAME/stats: the sensor's run statistics since the monitor began.
QByteArray StatsPayload(const SensorWatch &watch);

// PREFIX/NAME/frame: one run frame's words by the names of the Record
// columns (the micrometre value, words 3 and 4, as one).
QByteArray FramePayload(const SensorWatch::Words &words);

}  // namespace ravor::cli

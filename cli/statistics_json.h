// Run statistics as JSON for scripts: numbers as numbers, a figure that is
// not defined as null with the reason beside it.
#pragma once

#include "live/statistics.h"

#include <QJsonObject>

namespace ravor::cli {

QJsonObject StatisticsJson(const RunStatistics &statistics);

}  // namespace ravor::cli

/*
 * Turns one RunStatistics into a JSON object: the frame count, an object for each series, then the
 * tolerance and capability figures. Figures that can be undefined go through Number, each with its
 * own condition, so a key stays in place and only its value becomes null.
 */
#include "cli/statistics_json.h"

#include "live/statistics_figures.h"

namespace ravor::cli {

namespace {
QJsonValue Number(double value, bool defined) { return defined ? QJsonValue(value) : QJsonValue(QJsonValue::Null); }

// The deviation has a condition of its own, apart from the count; the 0 in value_or only fills the
// argument and is never written as a figure.
QJsonObject SeriesJson(const SeriesSummary &s) {
    const bool any = s.count > 0;
    return {{QStringLiteral("n"), static_cast<qint64>(s.count)},
            {QStringLiteral("mean"), Number(s.mean, any)},
            {QStringLiteral("stddev"), Number(s.stddev.value_or(0), s.stddev.has_value())},
            {QStringLiteral("min"), Number(s.min, any)},
            {QStringLiteral("max"), Number(s.max, any)},
            {QStringLiteral("range"), Number(s.range, any)}};
}
}  // namespace

QJsonObject StatisticsJson(const RunStatistics &statistics) {
    const bool any = statistics.Frames() > 0;
    QJsonObject object{{QStringLiteral("frames"), static_cast<qint64>(statistics.Frames())}};
    // insert replaces an equal key, so a series key must differ from "frames" and the names below.
    for (const StatSeriesInfo &info : StatSeriesInfos())
        object.insert(QString::fromLatin1(info.key), SeriesJson(statistics.Summary(info.series)));
    const Capability c = statistics.CapabilityNow();
    // With frames but no capability, setpoint and tolerance are still numbers while cp and cpk are
    // null.
    const bool available = c.status == CapabilityStatus::kAvailable;
    object.insert(QStringLiteral("setpoint"), Number(c.setpoint, any));
    object.insert(QStringLiteral("tolerance"), Number(c.tolerance, any));
    object.insert(QStringLiteral("bandChanges"), static_cast<qint64>(c.bandChanges));
    object.insert(QStringLiteral("outOfTolerance"), static_cast<qint64>(statistics.OutOfTolerance()));
    object.insert(QStringLiteral("outOfToleranceShare"), Number(statistics.OutOfToleranceShare(), any));
    object.insert(QStringLiteral("cp"), Number(c.cp, available));
    object.insert(QStringLiteral("cpk"), Number(c.cpk, available));
    object.insert(QStringLiteral("capabilityFrames"), static_cast<qint64>(c.measured.count));
    object.insert(QStringLiteral("capabilityMissing"), QString::fromUtf8(CapabilityReason(c.status)));
    return object;
}

}  // namespace ravor::cli

/*
 * Adds a recording's frames to one RunStatistics and prints only after the read has succeeded, so
 * a failed read leaves stdout empty.
 */
#include "cli/stats_command.h"

#include "cli/exit_codes.h"
#include "cli/statistics_json.h"
#include "live/record_reader.h"
#include "live/statistics_figures.h"
#include "program_info.h"

#include <QJsonDocument>

#include <cstdio>

namespace ravor::cli {

int RunStatsCommand(const CommandRequest &request) {
    RunStatistics statistics;
    // The local 8-bit form serves the reader and the plain messages; the JSON takes the QString
    // itself.
    const std::string path = request.recording.toLocal8Bit().toStdString();
    // A returned problem means failure: frames added before it are dropped with `statistics`, not
    // shown as a partial result.
    if (const auto problem = ReadRecording(path, [&](const RecordedFrame &frame) { statistics.Add(frame.StatisticsValues()); })) {
        std::fprintf(stderr, "%s: %s\n", program_info::kName, problem->Text(path).c_str());
        return kExitNotARecording;
    }
    if (request.json) {
        QJsonObject object{{QStringLiteral("file"), request.recording},
                           {QStringLiteral("statistics"), StatisticsJson(statistics)}};
        std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    } else {
        std::printf("%s: %llu frames\n\n%s", path.c_str(), static_cast<unsigned long long>(statistics.Frames()),
                    FigureTablesText(StatisticsTables(statistics), FigureTextForm::kPadded).c_str());
    }
    std::fflush(stdout);
    return kExitDone;
}

}  // namespace ravor::cli

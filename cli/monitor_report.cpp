/*
 * Turns the state of the watches into output once an interval. Report first works out each
 * sensor's rate against what was remembered at the last report, then either redraws the terminal
 * table or writes one compact JSON line a sensor. The memory is kept by position in the list, so
 * the watches must come in the same order each time. Output is flushed at the end of a report, so
 * a reader at the other end of a pipe sees it at once.
 */
#include "cli/monitor_report.h"

#include "link/protocol.h"

#include <QDateTime>
#include <QJsonDocument>

#include <cmath>

namespace ravor::cli {

namespace {
// Scales, rounds and scales back: 3.14159 with 2 digits becomes 314.159, then 314, then 3.14.
double Rounded(double value, int digits) {
    const double scale = std::pow(10.0, digits);
    return std::round(value * scale) / scale;
}

// Target, tolerance and measured value come from the same frame, so a changed setting is never
// held against an older value.
bool InTolerance(const RunFrameValues &v) { return BandOf(v.tVal, v.tTol).Contains(v.Mvalue); }

QString StateText(const SensorWatch &watch) {
    // Rounded up, so that 0.3 s left reads "1 s" and not "0 s".
    if (watch.State() == WatchState::kLost)
        return QStringLiteral("lost, retry in %1 s").arg(std::ceil(watch.RetryIn()), 0, 'f', 0);
    return QString::fromLatin1(MonitorReport::StateName(watch.State()));
}
}  // namespace

const char *MonitorReport::StateName(WatchState state) {
    // There is no default case, so a compiler can warn when a state is added and not named here.
    switch (state) {
        case WatchState::kConnecting: return "connecting";
        case WatchState::kLive: return "live";
        case WatchState::kLost: return "lost";
    }
    return "";
}

QJsonObject MonitorReport::JsonOf(const SensorWatch &watch, const SensorFigures &figures, const QString &time) {
    QJsonObject object{{QStringLiteral("time"), time},
                       {QStringLiteral("sensor"), watch.Name()},
                       {QStringLiteral("port"), watch.Port()},
                       {QStringLiteral("state"), QString::fromLatin1(StateName(watch.State()))},
                       {QStringLiteral("frames"), static_cast<qint64>(watch.Frames())},
                       {QStringLiteral("framesPerSecond"), Rounded(figures.framesPerSecond, 2)},
                       {QStringLiteral("lineShare"), Rounded(figures.lineShare, 4)},
                       {QStringLiteral("outOfTolerance"), static_cast<qint64>(watch.Statistics().OutOfTolerance())},
                       {QStringLiteral("status"), watch.Status()}};
    // retryIn and the value keys below are left out when they do not apply; a reader must expect
    // them to be missing.
    if (watch.State() == WatchState::kLost) object.insert(QStringLiteral("retryIn"), Rounded(watch.RetryIn(), 1));
    if (watch.HasValue()) {
        const RunFrameValues &v = watch.Last();
        object.insert(QStringLiteral("Mvalue"), v.Mvalue);
        object.insert(QStringLiteral("umValue"), static_cast<qint64>(v.umValue));
        object.insert(QStringLiteral("tVal"), v.tVal);
        object.insert(QStringLiteral("tTol"), v.tTol);
        object.insert(QStringLiteral("inTolerance"), InTolerance(v));
    }
    return object;
}

// Call it once a sensor and report: it overwrites the memory, so a second call would find no new
// frames and give a rate of 0.
SensorFigures MonitorReport::figuresOf(std::size_t index, const SensorWatch &watch) {
    if (before_.size() <= index) before_.resize(index + 1);
    Seen &before = before_[index];
    SensorFigures figures;
    // Counted from frame to frame, the first and last of those since the
    // last report, so that the report's own timing does not blur the rate.
    const std::uint64_t frames = watch.Frames();
    const double span = watch.LastFrameAt() - before.lastFrameAt;
    // With 100 frames at 4.0 s before and 150 at 5.0 s now, the rate is 50 / 1.0 = 50 a second.
    // The first report, or one without new frames, leaves both figures at 0, and the span test
    // keeps the division from zero.
    if (before.frames > 0 && frames > before.frames && span > 0) {
        figures.framesPerSecond = double(frames - before.frames) / span;
        figures.lineShare = figures.framesPerSecond / protocol::kRunFramesPerSecondMost;
    }
    before = {frames, watch.LastFrameAt()};
    return figures;
}

void MonitorReport::Report(const std::vector<std::unique_ptr<SensorWatch>> &watches) {
    std::vector<SensorFigures> figures;
    figures.reserve(watches.size());
    for (std::size_t i = 0; i < watches.size(); ++i) figures.push_back(figuresOf(i, *watches[i]));
    if (table_) {
        drawTable(watches, figures);
        return;
    }
    // Qt writes a plain local time without its zone; the fixed offset makes the text carry one,
    // such as +02:00.
    const QString time = QDateTime::currentDateTime().toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
                             .toString(Qt::ISODateWithMs);
    for (std::size_t i = 0; i < watches.size(); ++i)
        std::fprintf(out_, "%s\n",
                     QJsonDocument(JsonOf(*watches[i], figures[i], time)).toJson(QJsonDocument::Compact).constData());
    std::fflush(out_);
}

void MonitorReport::drawTable(const std::vector<std::unique_ptr<SensorWatch>> &watches,
                              const std::vector<SensorFigures> &figures) {
    QString text;
    // Back to the table's first line, each line cleared as it is drawn anew.
    if (linesDrawn_ > 0) text += QStringLiteral("\x1b[%1A").arg(linesDrawn_);
    const auto line = [&text](const QString &row) { text += QStringLiteral("\r\x1b[2K") + row + QLatin1Char('\n'); };
    // Cells are padded, never formatted: a sensor's text may hold anything.
    const auto cells = [](std::initializer_list<std::pair<QString, int>> list) {
        // A negative width pads on the right, a positive one on the left: "ttyUSB0" with -16 gets
        // 9 spaces after it. Longer text is not cut here, hence left(16) and left(40) in the rows.
        QStringList padded;
        for (const auto &[cell, width] : list)
            padded << (width < 0 ? cell.leftJustified(-width) : cell.rightJustified(width));
        return padded.join(QLatin1Char(' '));
    };
    line(cells({{QStringLiteral("sensor"), -16}, {QStringLiteral("state"), -20}, {QStringLiteral("frames/s"), 8},
                {QStringLiteral("line"), 5}, {QStringLiteral("Mvalue px"), 9}, {QStringLiteral("µm"), 9},
                {QStringLiteral("tol"), -4}, {QStringLiteral("out"), 7}, {QStringLiteral("status"), 0}}));
    for (std::size_t i = 0; i < watches.size(); ++i) {
        const SensorWatch &w = *watches[i];
        const bool value = w.HasValue();
        const QString none = QStringLiteral("-");
        line(cells({{w.Name().left(16), -16},
                    {StateText(w), -20},
                    {QString::number(figures[i].framesPerSecond, 'f', 1), 8},
                    {QString::number(figures[i].lineShare * 100.0, 'f', 0) + QLatin1Char('%'), 5},
                    {value ? QString::number(w.Last().Mvalue) : none, 9},
                    {value ? QString::number(w.Last().umValue) : none, 9},
                    {value ? (InTolerance(w.Last()) ? QStringLiteral("in") : QStringLiteral("OUT")) : none, -4},
                    {QString::number(w.Statistics().OutOfTolerance()), 7},
                    {w.Status().left(40), 0}}));
    }
    // The heading counts as well: 3 sensors make 4 lines, and the next drawing moves up by 4.
    linesDrawn_ = static_cast<int>(watches.size()) + 1;
    // The length is taken after the conversion, since "µ" is one character but two bytes in UTF-8.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out_);
    std::fflush(out_);
}

}  // namespace ravor::cli

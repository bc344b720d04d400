#include "cli/publish_payloads.h"

#include "cli/statistics_json.h"
#include "link/hardware_info.h"
#include "live/record_line.h"
#include "platform/text_codec.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ravor::cli {

namespace {
QJsonArray ArrayOf(const SensorWatch::Words &words, int count) {
    QJsonArray array;
    for (int i = 0; i < count; ++i) array.append(words[std::size_t(i)]);
    return array;
}

QByteArray Compact(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }
}  // namespace

QString PayloadTime() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QByteArray InfoPayload(const SensorWatch &watch) {
    const SensorWatch::Words &hardware = watch.Hardware();
    const CcdDescription &ccd = DescribeCcd(hardware[protocol::kCcdType], hardware[protocol::kCcdResolution]);
    QJsonArray description;
    for (const char *line : {ccd.line0, ccd.line1})
        if (line) description.append(FromCp1252(line));
    return Compact({{QStringLiteral("time"), PayloadTime()},
                    {QStringLiteral("port"), watch.Port()},
                    {QStringLiteral("board"), hardware[protocol::kBoardType]},
                    {QStringLiteral("ccd"), hardware[protocol::kCcdType]},
                    {QStringLiteral("pixels"), hardware[protocol::kCcdPixels]},
                    {QStringLiteral("resolution"), hardware[protocol::kCcdResolution]},
                    {QStringLiteral("hardware"), ArrayOf(hardware, protocol::kHardwareWords)},
                    {QStringLiteral("description"), description},
                    {QStringLiteral("firmware"), watch.Firmware()},
                    {QStringLiteral("ramSet"), ArrayOf(watch.RamSet(), protocol::kDataWords)}});
}

QByteArray StatsPayload(const SensorWatch &watch) {
    QJsonObject object = StatisticsJson(watch.Statistics());
    object.insert(QStringLiteral("time"), PayloadTime());
    return Compact(object);
}

QByteArray FramePayload(const SensorWatch::Words &words) {
    QJsonObject object{{QStringLiteral("time"), PayloadTime()}};
    for (const RecordColumn &column : RecordValueColumns())
        object.insert(QString::fromUtf8(column.title).section(QLatin1Char(' '), 0, 0),
                      static_cast<qint64>(RecordColumnValue(column.word, words.data())));
    return Compact(object);
}

}  // namespace ravor::cli

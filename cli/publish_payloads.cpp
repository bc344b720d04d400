/*
 * Turns what a SensorWatch has learned into compact JSON byte arrays. The info and stats payloads
 * are built as Qt JSON objects, while the frame payload is printed straight into a fixed buffer
 * because it is made far more often. All three take their time at the moment of the call, not from
 * the data they describe.
 */
#include "cli/publish_payloads.h"

#include "cli/statistics_json.h"
#include "link/hardware_info.h"
#include "live/record_line.h"
#include "platform/text_codec.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace ravor::cli {

namespace {
// The count must not exceed the size of words; it is not checked here.
QJsonArray ArrayOf(const SensorWatch::Words &words, int count) {
    QJsonArray array;
    for (int i = 0; i < count; ++i) array.append(words[std::size_t(i)]);
    return array;
}

QByteArray Compact(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }
}  // namespace

QString PayloadTime() {
    const QDateTime now = QDateTime::currentDateTime();
    // A local QDateTime prints in ISO form without its offset. Converting it to a fixed offset
    // keeps the same clock reading and adds the suffix, such as +02:00.
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QByteArray InfoPayload(const SensorWatch &watch) {
    const SensorWatch::Words &hardware = watch.Hardware();
    const CcdDescription &ccd = DescribeCcd(hardware[protocol::kCcdType], hardware[protocol::kCcdResolution]);
    QJsonArray description;
    // Either text may be null and is then left out, so the array holds none, one or two lines.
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
    // Written out by hand: one a frame for every sensor, where a JSON
    // document and a formatted date cost more than the frame's exchange.
    // The keys are the columns' names without their units.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> names;
        for (const RecordColumn &column : RecordValueColumns()) {
            const std::string title = column.title;
            // Cuts the title at its first space. A title without one stays whole, since find then
            // gives npos and substr takes everything.
            names.push_back(title.substr(0, title.find(' ')));
        }
        return names;
    }();
    char text[512];  // the longest is about 350 bytes
    std::size_t length = 0;
    const auto room = [&] { return length < sizeof text ? sizeof text - length : 0; };
    // snprintf returns the length it wanted, not what it wrote, so the sum is capped at the buffer
    // size. With length 500 and 20 wanted, length becomes 512, room() gives 0 and later calls
    // write nothing. An error, returned as a negative number, leaves length as it was.
    const auto grew = [&](int n) { length = n > 0 ? std::min(sizeof text, length + std::size_t(n)) : length; };
    grew(std::snprintf(text, room(), "{\"time\":\""));
    grew(FormatWallTime(text + length, room()));
    // Walks keys in step with the loop below; both go through RecordValueColumns() in the same
    // order.
    std::size_t i = 0;
    grew(std::snprintf(text + length, room(), "\""));
    for (const RecordColumn &column : RecordValueColumns())
        grew(std::snprintf(text + length, room(), ",\"%s\":%u", keys[i++].c_str(),
                           unsigned(RecordColumnValue(column.word, words.data()))));
    grew(std::snprintf(text + length, room(), "}"));
    // A full buffer ends in snprintf's NUL, so at most 511 of its 512 bytes are text.
    return QByteArray(text, qsizetype(std::min(length, sizeof text - 1)));
}

}  // namespace ravor::cli

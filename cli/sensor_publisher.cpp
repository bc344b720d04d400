/*
 * Passes one sensor's state, description, frames and statistics on to an MQTT broker through a
 * client of its own. Status and info are sent with QoS 1 and retained, so a later subscriber gets
 * the last ones at once; frames and statistics go with QoS 0, unretained, and only while
 * connected. Changes of the watch and of the connection both lead to publishStatus, which reads
 * the watch's state afresh.
 */
#include "cli/sensor_publisher.h"

#include "cli/publish_payloads.h"

#include <QCoreApplication>
#include <QHostInfo>

namespace ravor::cli {

namespace {
const QByteArray kOnline = QByteArrayLiteral("online");
const QByteArray kOffline = QByteArrayLiteral("offline");

MqttSettings SettingsFor(const PublishRequest &request, const QString &name) {
    MqttSettings settings = request.broker;
    // One a sensor, unique on the broker: a second connection of the same
    // id would take the first one's place.
    settings.clientId = QStringLiteral("vivozi-ravor-%1-%2-%3")
                            .arg(QHostInfo::localHostName())
                            .arg(QCoreApplication::applicationPid())
                            .arg(name);
    return settings;
}
}  // namespace

// topic() reads prefix_, so prefix_ must be declared ahead of client_ in the class: members are
// initialised in the order of declaration. The watch is used by later calls too and must outlive
// the publisher.
SensorPublisher::SensorPublisher(SensorWatch &watch, const PublishRequest &request, Say say)
    : watch_(watch), prefix_(request.prefix + QLatin1Char('/') + watch.Name() + QLatin1Char('/')),
      frames_(request.frames), say_(std::move(say)),
      broker_(request.broker.host + QLatin1Char(':') + QString::number(request.broker.port)),
      client_(SettingsFor(request, watch.Name()), MqttMessage{topic("status"), kOffline, 1, true, {}},
              [this] { connected(); }, [this](const QString &why, double retryIn) { lost(why, retryIn); }) {}

QString SensorPublisher::topic(const char *leaf) const { return prefix_ + QLatin1String(leaf); }

void SensorPublisher::publish(const char *leaf, const QByteArray &payload, int qos, bool retain) {
    client_.Publish(MqttMessage{topic(leaf), payload, qos, retain, {}});
}

// Any state but kLive counts as offline. The time goes beside the payload, which stays the bare
// word.
void SensorPublisher::publishStatus() {
    const bool live = watch_.State() == WatchState::kLive;
    client_.Publish(MqttMessage{topic("status"), live ? kOnline : kOffline, 1, true,
                                {{QStringLiteral("time"), PayloadTime()}}});
}

void SensorPublisher::connected() {
    // Silent at the first connection; it speaks only if a loss was told before.
    if (toldLost_) say_(QStringLiteral("%1: broker %2 connected again").arg(watch_.Name(), broker_));
    toldLost_ = false;
    publishStatus();
    // Learned at least once: the broker may have forgotten it.
    if (watch_.Frames() > 0) publish("info", InfoPayload(watch_), 1, true);
}

void SensorPublisher::lost(const QString &why, double retryIn) {
    // Told once a loss, not at every try.
    if (toldLost_) return;
    // Stays set until connected() clears it, so a series of failed tries gives one message, with
    // the wait of the first.
    toldLost_ = true;
    say_(QStringLiteral("%1: broker %2: %3; trying again in %4 s, then less often")
             .arg(watch_.Name(), broker_, why)
             .arg(retryIn));
}

void SensorPublisher::StateChanged() {
    const WatchState state = watch_.State();
    // Connecting after a loss stays offline: nothing new to say.
    if (state == WatchState::kConnecting) return;
    publishStatus();
    // Sent each time the sensor goes live, so the retained info follows what the latest connect
    // learned.
    if (state == WatchState::kLive) publish("info", InfoPayload(watch_), 1, true);
}

// Payloads are made only when they can go.
void SensorPublisher::FrameTaken(const SensorWatch::Words &words) {
    // The cheap tests come first: without --frames or a connection, no payload is formatted.
    // Frames arriving meanwhile are dropped, not kept for later.
    if (frames_ && client_.State() == MqttState::kConnected) publish("frame", FramePayload(words), 0, false);
}

void SensorPublisher::PublishStats() {
    if (client_.State() == MqttState::kConnected) publish("stats", StatsPayload(watch_), 0, false);
}

void SensorPublisher::End() {
    // Says offline outright, even if the watch is still live, and must come before the client is
    // ended.
    client_.Publish(MqttMessage{topic("status"), kOffline, 1, true, {{QStringLiteral("time"), PayloadTime()}}});
    client_.End();
}

}  // namespace ravor::cli

// One sensor on the broker, over a connection of its own whose Last Will
// is "offline" on the sensor's status topic, so that the broker tells of
// every sensor when the monitor dies:
//   PREFIX/NAME/status  "online" while the sensor is live, else "offline";
//                       retained, its time in the MQTT 5 user property "time"
//   PREFIX/NAME/info    the sensor as learned at its last connect; retained
//   PREFIX/NAME/stats   its run statistics, each interval
//   PREFIX/NAME/frame   each run frame (with --frames)
// A lost broker costs only the messages of its absence: status and info
// are published again once it is back.
#pragma once

#include "cli/publish_request.h"
#include "cli/sensor_watch.h"
#include "platform/mqtt_client.h"

#include <QString>

#include <functional>

namespace ravor::cli {

class SensorPublisher {
public:
    // Say: one line for the user about the broker connection.
    using Say = std::function<void(const QString &line)>;

    SensorPublisher(SensorWatch &watch, const PublishRequest &request, Say say);

    void Start() { client_.Start(); }
    // The watch's state changed: its status, and its info when it is live.
    void StateChanged();
    void FrameTaken(const SensorWatch::Words &words);
    void PublishStats();
    // "offline", then a clean disconnect once it is written.
    void End();
    bool Ended() const { return client_.Ended(); }

private:
    void connected();
    void lost(const QString &why, double retryIn);
    void publish(const char *leaf, const QByteArray &payload, int qos, bool retain);
    void publishStatus();
    QString topic(const char *leaf) const;

    SensorWatch &watch_;
    QString prefix_;  // PREFIX/NAME/
    bool frames_;
    Say say_;
    QString broker_;  // HOST:PORT, as the user is told
    bool toldLost_ = false;
    MqttClient client_;
};

}  // namespace ravor::cli

// One connection to an MQTT broker (MQTT 5, libmosquitto), driven by the
// program's event loop: no thread of its own and no busy loop. The
// library's socket sits on two QSocketNotifiers (read, and write while it
// has bytes to send) and a timer calls its housekeeping (keep-alive pings)
// once a second.
//
// It connects, and again after every loss or refusal: after 1 s, doubling up
// to 30 s. Its Last Will is set once and goes with every connection. What it
// carries (topics and payloads) is the caller's: it knows no sensor.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QSocketNotifier;
struct mosquitto;

struct MqttSettings {
    QString host;
    int port = 1883;
    bool tls = false;
    QString caFile;  // TLS: empty trusts the system's certificates
    QString user;    // empty: no user name and no password
    QByteArray password;
    QString clientId;
    int keepAliveSeconds = 10;
};

struct MqttMessage {
    QString topic;
    QByteArray payload;
    int qos = 0;
    bool retain = false;
    // MQTT 5 user properties (name, value).
    std::vector<std::pair<QString, QString>> properties;
};

enum class MqttState { kIdle, kConnecting, kConnected, kWaiting, kEnding };

class MqttClient : public QObject {
public:
    // Connected: a connection has been accepted (also after a loss).
    // Lost: a connection try failed, was refused or a connection dropped;
    // why, and the seconds until the next try.
    using Connected = std::function<void()>;
    using Lost = std::function<void(const QString &why, double retryIn)>;

    MqttClient(MqttSettings settings, MqttMessage will, Connected connected, Lost lost);
    ~MqttClient() override;

    // Connects, and keeps connecting until End.
    void Start();
    // Queues a message; false (and nothing queued) unless connected.
    bool Publish(const MqttMessage &message);
    // Disconnects cleanly once what is queued is written: no Last Will.
    void End();
    // Nothing left to do: ended and the connection closed, or never open.
    bool Ended() const { return state_ == MqttState::kIdle; }
    MqttState State() const { return state_; }
    // libmosquitto's text for one of its error numbers.
    static QString ErrorText(int error);

private:
    static void OnConnect(mosquitto *, void *self, int reason, int flags, const struct mqtt5__property *);
    static void OnDisconnect(mosquitto *, void *self, int reason, const struct mqtt5__property *);
    void tryConnect();
    void watchSocket();
    void afterLoop(int rc);
    void lose(const QString &why);
    void closed();

    MqttSettings settings_;
    MqttMessage will_;
    Connected connected_;
    Lost lost_;
    mosquitto *handle_ = nullptr;
    MqttState state_ = MqttState::kIdle;
    int socket_ = -1;
    QString reason_;  // why the last try failed, when known better than the library's error
    std::unique_ptr<QSocketNotifier> reading_, writing_;
    QTimer housekeeping_;  // keep-alive, while a socket is open
    QTimer retry_;
    double backOff_ = 0;
};

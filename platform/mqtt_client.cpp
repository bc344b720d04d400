/*
 * Runs a libmosquitto connection from Qt's event loop as a small state machine around state_.
 * Start leads through tryConnect to watchSocket, which hangs the library's socket on the notifiers
 * and starts the housekeeping timer. The notifiers and that timer call the library and hand its
 * return code to afterLoop, which either goes on, or tears down through lose (try again later) or
 * closed (finished). The library's callbacks run inside those calls, so what OnConnect leaves in
 * state_ and reason_ is there when afterLoop looks.
 */
#include "platform/mqtt_client.h"

#include <QSocketNotifier>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr double kFirstRetry = 1.0;  // seconds; doubled after each failed try
constexpr double kLongestRetry = 30.0;
constexpr int kHousekeepingMs = 1000;

// The local static runs the library's global setup once per process, however many clients are
// made.
void InitLibrary() {
    static const bool done = [] {
        mosquitto_lib_init();
        return true;
    }();
    (void)done;
}

// The bytes live only as long as the returned array: constData() of a temporary holds until the
// end of the full call expression, so a pointer needed longer wants a named array.
QByteArray Utf8(const QString &text) { return text.toUtf8(); }
}  // namespace

// For MOSQ_ERR_ERRNO the text comes from errno, so call this before anything else can overwrite
// it.
QString MqttClient::ErrorText(int error) {
    QString text = error == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno))
                                           : QString::fromUtf8(mosquitto_strerror(error));
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);  // it is part of a sentence
    return text;
}

// Everything here is set before the first connection, as the protocol version, will, login and TLS
// settings go into connecting. The handle carries this as its user pointer, which OnConnect casts
// back, so the object must stay at its address.
MqttClient::MqttClient(MqttSettings settings, MqttMessage will, Connected connected, Lost lost)
    : settings_(std::move(settings)), will_(std::move(will)), connected_(std::move(connected)),
      lost_(std::move(lost)) {
    InitLibrary();
    handle_ = mosquitto_new(Utf8(settings_.clientId).constData(), /*clean_start*/ true, this);
    mosquitto_int_option(handle_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    const QByteArray willTopic = Utf8(will_.topic);
    mosquitto_will_set_v5(handle_, willTopic.constData(), static_cast<int>(will_.payload.size()),
                          will_.payload.constData(), will_.qos, will_.retain, nullptr);
    if (!settings_.user.isEmpty())
        mosquitto_username_pw_set(handle_, Utf8(settings_.user).constData(),
                                  settings_.password.isEmpty() ? nullptr : settings_.password.constData());
    if (settings_.tls) {
        if (settings_.caFile.isEmpty()) mosquitto_int_option(handle_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else mosquitto_tls_set(handle_, settings_.caFile.toLocal8Bit().constData(), nullptr, nullptr, nullptr, nullptr);
    }
    mosquitto_connect_v5_callback_set(handle_, &MqttClient::OnConnect);
    mosquitto_disconnect_v5_callback_set(handle_, &MqttClient::OnDisconnect);

    housekeeping_.setInterval(kHousekeepingMs);
    connect(&housekeeping_, &QTimer::timeout, this, [this] {
        // A connection still unanswered after the keep-alive time is given up.
        if (state_ == MqttState::kConnecting)
            reason_ = QStringLiteral("no answer within %1 s").arg(settings_.keepAliveSeconds);
        // The reason is set beforehand because afterLoop passes it to lose if this very call drops
        // the connection. If the connection survives, it is cleared so that a later loss is not
        // blamed on a missing answer.
        afterLoop(mosquitto_loop_misc(handle_));
        if (state_ != MqttState::kWaiting) reason_.clear();
    });
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] { tryConnect(); });
}

MqttClient::~MqttClient() {
    // The notifiers go first, since destroying the handle closes the socket they watch.
    reading_.reset();
    writing_.reset();
    mosquitto_destroy(handle_);
}

// Does nothing unless idle, so a second call cannot start a second try beside a running one or a
// pending retry.
void MqttClient::Start() {
    if (state_ == MqttState::kIdle) tryConnect();
}

void MqttClient::tryConnect() {
    state_ = MqttState::kConnecting;
    reason_.clear();
    // Not blocking on the connection; a name is looked up on the way (at
    // once for a number or a name in /etc/hosts).
    const int rc = mosquitto_connect_async(handle_, Utf8(settings_.host).constData(), settings_.port,
                                           settings_.keepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        lose(ErrorText(rc));
        return;
    }
    watchSocket();
}

void MqttClient::watchSocket() {
    // Kept so that afterLoop can notice when the library has closed or replaced its socket.
    socket_ = mosquitto_socket(handle_);
    if (socket_ < 0) {
        lose(QStringLiteral("no connection"));
        return;
    }
    reading_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Read);
    connect(reading_.get(), &QSocketNotifier::activated, this, [this] { afterLoop(mosquitto_loop_read(handle_, 1)); });
    writing_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Write);
    connect(writing_.get(), &QSocketNotifier::activated, this,
            [this] { afterLoop(mosquitto_loop_write(handle_, 1)); });
    // Enabled only while the library has bytes to send: an idle socket is nearly always writable,
    // and the notifier would fire without pause.
    writing_->setEnabled(mosquitto_want_write(handle_));
    housekeeping_.start();
}

void MqttClient::afterLoop(int rc) {
    // The text is taken first, while errno still belongs to the failed call.
    const QString why = rc == MOSQ_ERR_SUCCESS ? QString() : ErrorText(rc);
    // The library closes its socket on a loss, a refusal and a clean end:
    // the notifiers go before the event loop could poll a closed socket.
    if (mosquitto_socket(handle_) != socket_ || socket_ < 0 || (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN)) {
        // The state tells a wanted end from a loss. For a loss, a reason noted earlier, such as a
        // refusal, is preferred to the library's error text, and a plain sentence serves when
        // there is neither.
        if (state_ == MqttState::kEnding) closed();
        else if (state_ == MqttState::kConnecting || state_ == MqttState::kConnected)
            lose(!reason_.isEmpty() ? reason_ : why.isEmpty() ? QStringLiteral("connection closed") : why);
        return;
    }
    if (writing_) writing_->setEnabled(mosquitto_want_write(handle_));
}

// On a refusal the state stays kConnecting, so afterLoop reports it through lose and the back-off
// keeps growing. Only an accepted connection resets it. The callback comes last, when the state
// already lets it call Publish.
void MqttClient::OnConnect(mosquitto *, void *self, int reason, int, const mosquitto_property *) {
    auto *client = static_cast<MqttClient *>(self);
    if (reason != 0) {
        client->reason_ = QStringLiteral("refused: %1").arg(QString::fromUtf8(mosquitto_reason_string(reason)));
        return;  // the library closes the connection
    }
    client->state_ = MqttState::kConnected;
    client->backOff_ = 0;
    if (client->connected_) client->connected_();
}

void MqttClient::OnDisconnect(mosquitto *, void *, int, const mosquitto_property *) {
    // afterLoop sees the socket gone and decides.
}

bool MqttClient::Publish(const MqttMessage &message) {
    if (state_ != MqttState::kConnected) return false;
    mosquitto_property *properties = nullptr;
    for (const auto &[name, value] : message.properties)
        mosquitto_property_add_string_pair(&properties, MQTT_PROP_USER_PROPERTY, Utf8(name).constData(),
                                           Utf8(value).constData());
    const int rc = mosquitto_publish_v5(handle_, nullptr, Utf8(message.topic).constData(),
                                        static_cast<int>(message.payload.size()), message.payload.constData(),
                                        message.qos, message.retain, properties);
    // The list remains the caller's after publishing, so it is freed whether or not that
    // succeeded.
    mosquitto_property_free_all(&properties);
    // A connection that broke shows on the socket; the notifiers find it.
    if (writing_) writing_->setEnabled(mosquitto_want_write(handle_));
    return rc == MOSQ_ERR_SUCCESS;
}

void MqttClient::End() {
    retry_.stop();
    if (state_ == MqttState::kConnected || state_ == MqttState::kConnecting) {
        // Set before disconnecting, so that afterLoop takes the closing socket as the end and not
        // as a loss to retry.
        state_ = MqttState::kEnding;
        afterLoop(mosquitto_disconnect(handle_));
        return;
    }
    // While waiting for a retry there is no connection to finish, so it closes at once. A repeated
    // call while ending changes nothing and lets the first one complete.
    if (state_ != MqttState::kEnding) closed();
}

void MqttClient::lose(const QString &why) {
    // A connection the library still holds after an error is closed here.
    if (mosquitto_socket(handle_) >= 0) mosquitto_disconnect(handle_);
    reading_.reset();
    writing_.reset();
    housekeeping_.stop();
    socket_ = -1;
    state_ = MqttState::kWaiting;
    // The waits run 1, 2, 4, 8, 16 and then 30 s, as 32 is cut to the limit.
    backOff_ = backOff_ > 0 ? std::min(2 * backOff_, kLongestRetry) : kFirstRetry;
    retry_.start(static_cast<int>(backOff_ * 1000.0));
    // Called last, with the retry already running, so that End called from inside it can stop that
    // timer.
    if (lost_) lost_(why, backOff_);
}

// Unlike lose, it starts no retry and tells no callback; the owner learns of it through Ended. The
// idle state also lets Start connect again.
void MqttClient::closed() {
    reading_.reset();
    writing_.reset();
    housekeeping_.stop();
    retry_.stop();
    socket_ = -1;
    state_ = MqttState::kIdle;
}

// Where and how the monitor publishes: --publish mqtt://HOST[:PORT]/PREFIX
// (mqtts:// for TLS), --mqtt-user, the password from --mqtt-password-file
// or RAVOR_MQTT_PASSWORD (never from the command line, where ps shows it),
// --mqtt-cafile and --frames.
#pragma once

#include "platform/mqtt_client.h"

#include <QString>

#include <optional>

namespace ravor::cli {

struct PublishRequest {
    MqttSettings broker;  // without the client id, which is a sensor's
    QString prefix;       // the topics' first levels, without a trailing '/'
    bool frames = false;  // a message a run frame
};

constexpr const char *kPasswordVariable = "RAVOR_MQTT_PASSWORD";

// Reads a broker URL into *request's broker and prefix; "" or why not.
QString ReadBrokerUrl(const QString &url, PublishRequest *request);

// The password of a file's first line (its line end dropped); empty and why
// when the file cannot be read or holds none.
QByteArray ReadPasswordFile(const QString &path, QString *why);

}  // namespace ravor::cli

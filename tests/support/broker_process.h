// Debian's MQTT broker (mosquitto) on loopback for a test, on a free port,
// from a configuration the test writes; and mosquitto_sub as a subscriber
// whose messages the test reads.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>
#include <pwd.h>
#include <unistd.h>

inline QString BrokerProgram() {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    return found.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin")})
                           : found;
}

inline bool BrokerInstalled() {
    return !BrokerProgram().isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("mosquitto_sub")).isEmpty();
}

inline quint16 FreeLoopbackPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

class BrokerProcess {
public:
    ~BrokerProcess() { stop(); }

    // Starts the broker on `port` (a free one when 0) with the lines of
    // `listener` under its listener (TLS, passwords) and `global` above it;
    // true once it accepts connections.
    bool start(const QString &folder, quint16 port = 0, const QStringList &listener = {},
               const QStringList &global = {}) {
        port_ = port ? port : FreeLoopbackPort();
        if (!port_) return false;
        // As root, the broker would change to the user "mosquitto", who may
        // not read the test's files.
        const passwd *me = getpwuid(getuid());
        QStringList lines{QStringLiteral("persistence false"), QStringLiteral("log_dest stderr"),
                          QStringLiteral("user %1").arg(QString::fromLocal8Bit(me ? me->pw_name : "root"))};
        lines << global << QStringLiteral("listener %1 127.0.0.1").arg(port_) << listener;
        if (!listener.join('\n').contains(QStringLiteral("password_file"))) lines << QStringLiteral("allow_anonymous true");
        const QString config = QDir(folder).filePath(QStringLiteral("mosquitto-%1.conf").arg(port_));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write((lines.join('\n') + '\n').toUtf8()) < 0) return false;
        file.close();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(BrokerProgram(), {QStringLiteral("-c"), config});
        if (!process_.waitForStarted(5000)) return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000 && process_.state() == QProcess::Running) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port_);
            if (socket.waitForConnected(500)) return true;
            QThread::msleep(50);
        }
        return false;
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(2000);
    }

    quint16 port() const { return port_; }
    QByteArray log() { return process_.readAll(); }

private:
    QProcess process_;
    quint16 port_ = 0;
};

// One message as mosquitto_sub printed it.
struct BrokerMessage {
    bool retained = false;
    QString topic;
    QString properties;  // MQTT 5 user properties, "key:value"
    QByteArray payload;
};

class Subscriber {
public:
    ~Subscriber() {
        process_.kill();
        process_.waitForFinished(2000);
    }

    // Subscribes to `filter` with mosquitto_sub (MQTT 5) and extra options
    // (TLS, user); true once a probe message published under the filter
    // came back, so that nothing published later is missed.
    bool start(quint16 port, const QString &filter, const QString &probeTopic, const QStringList &extra = {}) {
        process_.start(QStringLiteral("mosquitto_sub"),
                       QStringList{"-h", "127.0.0.1", "-p", QString::number(port), "-V", "mqttv5", "-t", filter,
                                   "-F", "%r\t%t\t%P\t%p"} +
                           extra);
        if (!process_.waitForStarted(5000)) return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000) {
            QProcess::execute(QStringLiteral("mosquitto_pub"),
                              QStringList{"-h", "127.0.0.1", "-p", QString::number(port), "-t", probeTopic, "-m",
                                          "probe"} +
                                  extra);
            if (waitFor([&](const BrokerMessage &m) { return m.topic == probeTopic; }, 1000)) return true;
        }
        return false;
    }

    // Waits until a message (the `from`th or a later one) satisfies
    // `wanted`, within `ms`; true when one did.
    bool waitFor(const std::function<bool(const BrokerMessage &)> &wanted, int ms, qsizetype from = 0) {
        QElapsedTimer clock;
        clock.start();
        std::size_t looked = std::size_t(from);
        while (true) {
            read();
            for (; looked < std::size_t(messages_.size()); ++looked)
                if (wanted(messages_[qsizetype(looked)])) return true;
            if (clock.elapsed() > ms || process_.state() != QProcess::Running) return false;
            process_.waitForReadyRead(200);
        }
    }

    // What came until the last wait.
    const QList<BrokerMessage> &messages() const { return messages_; }
    QByteArray errors() { return process_.readAllStandardError(); }

private:
    void read() {
        pending_ += process_.readAllStandardOutput();
        int end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QList<QByteArray> fields = pending_.left(end).split('\t');
            pending_.remove(0, end + 1);
            if (fields.size() < 4) continue;
            messages_ << BrokerMessage{fields[0] == "1", QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2]),
                                       fields.mid(3).join('\t')};
        }
    }

    QProcess process_;
    QByteArray pending_;
    QList<BrokerMessage> messages_;
};

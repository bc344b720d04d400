// Debian's ser2net as its own process in front of a device (the simulated
// sensor's pseudo-terminal): one connection on a free loopback port, with a
// raw TCP accepter or an RFC 2217 one, its YAML config in a folder of its
// own, in the foreground (-n -d). ser2net opens the device only while a
// client is connected.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

class Ser2netProcess {
public:
    enum class Accepter { kRaw, kRfc2217 };

    ~Ser2netProcess() { stop(); }

    // The installed program; empty when there is none.
    static QString program() {
        return QStandardPaths::findExecutable(QStringLiteral("ser2net"), {"/usr/sbin", "/usr/local/sbin", "/sbin"});
    }
    static QString missingText() {
        return QStringLiteral("ser2net is not installed: scripts/setup.sh installs it (apt-get install ser2net)");
    }

    // Off: ser2net sends what it reads from the device at once, instead of
    // waiting for a pause after it (its chardelay option, on by default).
    void setCharDelay(bool on) { charDelay_ = on; }

    // Starts it with the device's line at `baud` to begin with, on `port`
    // (0: a free one). Empty on success, else why not.
    QString start(const QString &device, Accepter accepter, long baud = 19200, int port = 0) {
        stop();
        const QString ser2net = program();
        if (ser2net.isEmpty()) return missingText();
        if (!dir_.isValid()) return QStringLiteral("no temporary folder");
        port_ = port > 0 ? port : FreePort();
        accepter_ = accepter;
        const QString config = dir_.filePath(QStringLiteral("ser2net.yaml"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QStringLiteral("cannot write ") + config;
        const QString accept = accepter == Accepter::kRfc2217 ? QStringLiteral("telnet(rfc2217),tcp") : QStringLiteral("tcp");
        file.write(QStringLiteral("%YAML 1.1\n---\nconnection: &sensor\n"
                                  "  accepter: %1,127.0.0.1,%2\n"
                                  "  connector: serialdev,%3,%4n81,local\n"
                                  "  options:\n"
                                  "    chardelay: %5\n")
                       .arg(accept)
                       .arg(port_)
                       .arg(device)
                       .arg(baud)
                       .arg(charDelay_ ? QStringLiteral("true") : QStringLiteral("false"))
                       .toUtf8());
        file.close();
        process_.setProgram(ser2net);
        process_.setArguments({"-n", "-d", "-c", config});
        process_.start();
        if (!process_.waitForStarted(5000)) return QStringLiteral("ser2net did not start: ") + process_.errorString();
        QElapsedTimer clock;
        clock.start();
        while (!Listening(port_)) {
            if (process_.state() != QProcess::Running || clock.elapsed() > 5000)
                return QStringLiteral("ser2net does not listen on %1: %2")
                    .arg(port_)
                    .arg(QString::fromLocal8Bit(process_.readAllStandardError()));
            QThread::msleep(10);
        }
        return {};
    }

    QString url() const {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(accepter_ == Accepter::kRfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("socket"))
            .arg(port_);
    }
    int port() const { return port_; }
    QProcess &process() { return process_; }

    // Dies at once: the kernel closes its connections, as when the server
    // goes away.
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(3000);
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(1000);
    }

private:
    static int FreePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // A listening socket on 127.0.0.1:port in the system's table (a probe
    // connection would make ser2net open the device).
    static bool Listening(int port) {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly)) return false;
        const QByteArray local = QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields[1] == local && fields[3] == "0A") return true;
        }
        return false;
    }

    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    Accepter accepter_ = Accepter::kRaw;
    bool charDelay_ = true;
};

// Runs the simulated sensor as its own process and hands out its device.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "sim/options.h"

// The simulated sensor's firmware text unless --firmware says otherwise.
inline const QString kSimFirmware = QString::fromStdString(sim::Options{}.firmware);

// The data words of the run-frame requests in the simulator's --verbose log.
inline QList<QList<int>> LoggedRunRequests(const QByteArray &log) {
    QList<QList<int>> requests;
    for (const QByteArray &line : log.split('\n')) {
        const QByteArray marker = "rx command 8 words ";
        const int at = line.indexOf(marker);
        if (at < 0) continue;
        QList<int> words;
        for (const QByteArray &w : line.mid(at + marker.size()).trimmed().split(' ')) words << w.toInt();
        requests << words;
    }
    return requests;
}

class SimProcess {
public:
    ~SimProcess() { stop(); }

    static QString binary() {
        return qEnvironmentVariable("RAVOR_BIN_DIR") + QStringLiteral("/vivozi-sensor-sim");
    }

    // Starts the simulator (the built one unless another program is named)
    // with args; returns its device path, or empty.
    QString start(const QStringList &args = {}, const QString &program = binary()) {
        process_.setProgram(program);
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (!process_.waitForStarted(5000)) return {};
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(5000)) return {};
        path_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
        return path_;
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(1000);
    }

    QString path() const { return path_; }
    QProcess &process() { return process_; }

private:
    QProcess process_;
    QString path_;
};

// cmake --install into a temporary prefix: the files land where a desktop
// looks for them, and the installed program runs from there, finding its
// panel file under share/.
#include "link/firmware_info.h"
#include "program_info.h"
#include "support/sim_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Runs a program to its end; its exit code, or -1000 when it did not end.
int Run(const QString &program, const QStringList &args, QByteArray *out = nullptr, QByteArray *err = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) return -1000;
    if (out) *out = p.readAllStandardOutput();
    if (err) *err = p.readAllStandardError();
    return p.exitCode();
}
}  // namespace

class InstallTest : public QObject {
    Q_OBJECT
    QTemporaryDir prefix;

private slots:
    void initTestCase() {
        QByteArray out, err;
        QCOMPARE(Run(RAVOR_CMAKE_COMMAND, {"--install", RAVOR_BUILD_DIR, "--prefix", prefix.path()}, &out, &err), 0);
        QVERIFY2(err.isEmpty(), err.constData());
    }

    void filesWhereADesktopLooks() {
        const QDir p(prefix.path());
        for (const char *file : {"bin/vivozi-ravor", "bin/vivozi-sensor-sim", "share/vivozi-ravor/RUZUROZezud20.uir",
                                 "share/vivozi-ravor/ol.bmp", "share/vivozi-ravor/zoravuzov.bmp",
                                 "share/vivozi-ravor/virudov.bmp", "share/vivozi-ravor/zurevi.bmp",
                                 "share/applications/vivozi-ravor.desktop",
                                 "share/icons/hicolor/scalable/apps/vivozi-ravor.svg"})
            QVERIFY2(QFileInfo::exists(p.filePath(file)), file);
        QVERIFY(QFileInfo(p.filePath("bin/vivozi-ravor")).isExecutable());
        QCOMPARE(QDir(p.filePath("bin")).entryList(QDir::Files), (QStringList{"vivozi-ravor", "vivozi-sensor-sim"}));

        QFile desktop(p.filePath("share/applications/vivozi-ravor.desktop"));
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        const QByteArray entry = desktop.readAll();
        for (const char *line : {"Name=VIVOZI-Ravor\n", "Exec=vivozi-ravor\n", "Icon=vivozi-ravor\n", "Terminal=false\n"})
            QVERIFY2(entry.contains(line), line);
        const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
        QVERIFY2(!validate.isEmpty(), "desktop-file-validate (package desktop-file-utils) is missing");
        QByteArray out, err;
        QCOMPARE(Run(validate, {desktop.fileName()}, &out, &err), 0);
        QVERIFY2(out.isEmpty() && err.isEmpty(), (out + err).constData());  // not even a hint
    }

    void installedProgramRuns() {
        const QString program = prefix.filePath("bin/vivozi-ravor");
        QByteArray out;
        QCOMPARE(Run(program, {"--version"}, &out), 0);
        QCOMPARE(out, QByteArray(program_info::kName) + ' ' + program_info::kVersion + '\n');

        // Against the installed simulated sensor: the program loads its
        // panels from share/ and goes on to learn the sensor.
        SimProcess sim;
        QVERIFY(!sim.start({"--eeprom", prefix.filePath("eeprom.dat")}, prefix.filePath("bin/vivozi-sensor-sim")).isEmpty());
        const QString trace = prefix.filePath("installed.trace");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("RAVOR_PORTS", sim.path());
        p.setProcessEnvironment(env);
        p.start(program, {"--trace", trace});
        const QByteArray firmwareLine = QString(" len %1: ").arg(ravor::kFirmwareBytes).toLatin1();
        QVERIFY(QTest::qWaitFor([&] {
            QFile f(trace);
            return p.state() == QProcess::NotRunning || (f.open(QIODevice::ReadOnly) && f.readAll().contains(firmwareLine));
        }, 20000));
        QVERIFY2(p.state() == QProcess::Running, p.readAllStandardError().constData());
        p.kill();
        p.waitForFinished(5000);

        // Without the panel file under share/ it ends at once, naming it.
        QVERIFY(QFile::rename(prefix.filePath("share/vivozi-ravor/RUZUROZezud20.uir"), prefix.filePath("moved.uir")));
        QByteArray err;
        QCOMPARE(Run(program, {}, nullptr, &err), 255);  // -1
        QVERIFY2(err.contains("RUZUROZezud20.uir"), err.constData());
    }
};

QTEST_MAIN(InstallTest)
#include "test_install.moc"

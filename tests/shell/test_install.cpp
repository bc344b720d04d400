// cmake --install into a temporary prefix: the files land where a desktop
// and man look for them, with the copyright file and changelog Debian wants,
// and the installed program runs from there, finding its panel file under
// share/.
#include "link/firmware_info.h"
#include "program_info.h"
#include "support/sim_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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

// The text of a gzip file, empty when it is none.
QByteArray Gunzip(const QString &path) {
    QByteArray out;
    return Run(QStringLiteral("gzip"), {"--decompress", "--stdout", path}, &out) == 0 ? out : QByteArray();
}

// The options a --help text lists in its option column ("  -h, --help  ...",
// "  --port <n>  ..."), not those its descriptions mention.
QStringList ListedOptions(const QByteArray &help) {
    static const QRegularExpression column(QStringLiteral("^ {2}(-\\S.*?)(?: {2}|$)"));
    static const QRegularExpression option(QStringLiteral("--?[A-Za-z][A-Za-z0-9-]*"));
    QStringList options;
    for (const QString &line : QString::fromUtf8(help).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = column.match(line);
        if (!m.hasMatch()) continue;
        for (const QRegularExpressionMatch &o : option.globalMatch(m.captured(1))) options << o.captured();
    }
    return options;
}

// Whether a manual page's source names an option as a word of its own
// (\- written for -, fonts switched inside).
bool PageNames(QString page, const QString &option) {
    page.replace(QLatin1String("\\-"), QLatin1String("-")).remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    return page.contains(QRegularExpression(QStringLiteral("(?<![A-Za-z0-9-])%1(?![A-Za-z0-9-])")
                                                .arg(QRegularExpression::escape(option))));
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

    // A page for each program in man1, compressed, under its own name, that
    // documents every option the installed program's --help lists.
    void manualPages() {
        const QDir p(prefix.path());
        QCOMPARE(QDir(p.filePath("share/man/man1")).entryList(QDir::Files),
                 (QStringList{"vivozi-ravor.1.gz", "vivozi-sensor-sim.1.gz"}));
        for (const QString program : {"vivozi-ravor", "vivozi-sensor-sim"}) {
            const QString page = QString::fromUtf8(Gunzip(p.filePath("share/man/man1/" + program + ".1.gz")));
            QVERIFY2(page.contains(".TH " + program.toUpper() + " 1 "), qPrintable(program));
            QVERIFY2(page.contains(".SH NAME\n" + program + " \\- "), qPrintable(program));
            QByteArray help;
            QCOMPARE(Run(p.filePath("bin/" + program), {"--help"}, &help), 0);
            const QStringList options = ListedOptions(help);
            QVERIFY2(options.contains("--help"), help.constData());
            for (const QString &option : options)
                QVERIFY2(PageNames(page, option), qPrintable(program + ".1 does not document " + option));
        }
    }

    // The license, as Debian reads it, and a changelog whose newest entry is
    // the installed program's version.
    void copyrightAndChangelog() {
        const QDir doc(prefix.filePath("share/doc/vivozi-ravor"));
        QCOMPARE(doc.entryList(QDir::Files), (QStringList{"changelog.gz", "copyright"}));
        QFile copyright(doc.filePath("copyright"));
        QVERIFY(copyright.open(QIODevice::ReadOnly));
        const QByteArray text = copyright.readAll();
        QVERIFY(text.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
        QVERIFY(text.contains("\nFiles: *\n"));
        QVERIFY(text.contains("\nLicense: GPL-3+\n"));
        QVERIFY(text.contains("/usr/share/common-licenses/GPL-3"));

        const QByteArray changelog = Gunzip(doc.filePath("changelog.gz"));
        const QByteArray top = QByteArray(program_info::kName) + " (" + program_info::kVersion + ") ";
        QVERIFY2(changelog.startsWith(top), changelog.left(80).constData());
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

// Run-time start, panels and the event loop.
#include "platform/panel_file.h"
#include "platform/panel_model.h"
#include "platform/program_files.h"
#include "platform/rs232.h"
#include "platform/startup_messages.h"
#include "platform/userint.h"
#include "platform/utility.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {
struct LoopState {
    QEventLoop *running = nullptr;
    bool quitRequested = false;
    int returnCode = 0;
};
LoopState &Loop() {
    static LoopState state;
    return state;
}
}  // namespace

int InitCVIRTE(int argc, char **argv) {
    if (QApplication::instance()) return 0;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Without a display Qt would abort; say why and let the caller end.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "vivozi-ravor: no display to show the panels on (DISPLAY is not set)\n");
        return -1;
    }
#endif
    static int storedArgc = 0;
    static char **storedArgv = nullptr;
    storedArgc = argc;
    storedArgv = argv;
#ifdef Q_OS_LINUX
    // Qt's own event dispatcher wakes and polls with fewer system calls than
    // the GLib one; the live loops wake it for every frame.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
#endif
    // Lives until the process ends: destroying it from a static destructor,
    // after Qt's own clean-up, crashes.
    {
        const StartupMessageGuard guard;  // an unusable display ends here with -1
        new QApplication(storedArgc, storedArgv);
    }
    QApplication::setApplicationName(QStringLiteral("vivozi-ravor"));
    QFont font = QApplication::font();
    font.setPointSize(9);
    QApplication::setFont(font);
    return 0;
}

int LoadPanel(int parent, const char *fileName, int resource) {
    if (!QApplication::instance() || parent != 0 || !fileName) return UIE_BadPanel;
    QString path = QString::fromLocal8Bit(fileName);
    if (QDir::isRelativePath(path)) path = ProgramFilePath(path);
    QString error;
    const int handle = LoadPanelFromFile(path, resource, &error);
    if (handle < 0) std::fprintf(stderr, "vivozi-ravor: %s\n", error.toLocal8Bit().constData());
    return handle;
}

int DisplayPanel(int panel) {
    Panel *p = FindPanel(panel);
    if (!p) return UIE_BadPanel;
    p->window->show();
    p->window->raise();
    return 0;
}

int HidePanel(int panel) {
    Panel *p = FindPanel(panel);
    if (!p) return UIE_BadPanel;
    p->window->hide();
    return 0;
}

int DiscardPanel(int panel) {
    Panel *p = FindPanel(panel);
    if (!p) return UIE_BadPanel;
    QWidget *window = p->window;
    AllPanels().erase(panel);
    window->hide();
    window->deleteLater();
    return 0;
}

int RunUserInterface() {
    LoopState &s = Loop();
    if (!s.quitRequested) {
        QEventLoop loop;
        s.running = &loop;
        loop.exec();
        s.running = nullptr;
    }
    s.quitRequested = false;
    ServiceComNotifications();
    return s.returnCode;
}

int QuitUserInterface(int returnCode) {
    LoopState &s = Loop();
    s.quitRequested = true;
    s.returnCode = returnCode;
    if (s.running) s.running->exit(returnCode);
    return 0;
}

namespace {
constexpr int kIdleWakeMs = 5;

// Dispatches pending events; with none pending, sleeps until the next one
// comes or idleMs have passed.
void ProcessEventsOrSleep(int idleMs) {
    // A waiting loop calls this over and over: events (bytes arriving, a
    // click) end the sleep at once; the bound only sets how often a loop
    // that waits for its clock alone (a time-out) looks at it.
    static QTimer *wake = [] {
        auto *t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
        return t;
    }();
    wake->start(idleMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    wake->stop();
    ServiceComNotifications();
}
}  // namespace

int ProcessSystemEvents() {
    if (!QCoreApplication::instance()) return 0;
    // Waking every millisecond instead costs about twice the CPU of a whole
    // live run.
    ProcessEventsOrSleep(kIdleWakeMs);
    return 0;
}

int ProcessSystemEventsFor(double seconds) {
    if (!QCoreApplication::instance()) return 0;
    int idleMs = kIdleWakeMs;
    if (TimerIsSteady()) {
        // Rounded up, so that the deadline has passed when the sleep ends;
        // never below a millisecond, never past an hour (also for NaN).
        const double ms = std::ceil(std::clamp(seconds, 0.0, 3600.0) * 1000.0);
        idleMs = ms >= 1.0 ? static_cast<int>(ms) : 1;
    }
    ProcessEventsOrSleep(idleMs);
    return 0;
}

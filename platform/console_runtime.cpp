#include "platform/console_runtime.h"

#include "platform/epoll_dispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The signal handler may only write to a pipe; the event loop reads it.
int wakePipe[2] = {-1, -1};
volatile std::sig_atomic_t interruptCame = 0;
std::function<void()> onInterrupt;

extern "C" void NoteInterrupt(int) {
    interruptCame = 1;
    const char byte = 1;
    if (wakePipe[1] >= 0) {
        const ssize_t written = write(wakePipe[1], &byte, 1);
        (void)written;  // a full pipe wakes the loop all the same
    }
}
}  // namespace

int InitConsoleRuntime(int argc, char **argv) {
    if (QCoreApplication::instance()) return 0;
    // Qt's own event dispatcher wakes and polls with fewer system calls than
    // the GLib one; an epoll set, where there is one, with fewer again when
    // many ports are open (see epoll_dispatcher.h).
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    if (std::unique_ptr<QAbstractEventDispatcher> dispatcher = MakeEpollDispatcher())
        QCoreApplication::setEventDispatcher(dispatcher.release());
    static int storedArgc = argc;
    // Lives until the process ends, as the window's application object does.
    new QCoreApplication(storedArgc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vivozi-ravor"));
    return 0;
}

void WatchInterrupts(std::function<void()> interrupted) {
    onInterrupt = std::move(interrupted);
    if (wakePipe[0] < 0) {
        if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        auto *notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, [] {
            char bytes[16];
            while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
            }
            if (onInterrupt) onInterrupt();
        });
    }
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    // The next one ends the program: a command that no longer listens
    // (stuck where no events are processed) can still be stopped.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool InterruptCame() { return interruptCame != 0; }

// The epoll dispatcher of the commands without a window, driven on a thread
// of its own: timers at their times, descriptors when ready, events posted
// from elsewhere, and the cases where a handler changes what is watched or
// runs a loop of its own.
#include "platform/epoll_dispatcher.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Runs body on a thread whose events go through the epoll dispatcher, and
// waits until it is done.
void OnEpollThread(const std::function<void()> &body) {
    QThread thread;
    std::unique_ptr<QAbstractEventDispatcher> dispatcher = MakeEpollDispatcher();
    QVERIFY(dispatcher);
    thread.setEventDispatcher(dispatcher.release());
    QObject context;
    context.moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, &context, [&] {
        body();
        thread.quit();
    });
    thread.start();
    QVERIFY(thread.wait(20000));
}

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { (void)pipe2(fds, O_CLOEXEC | O_NONBLOCK); }
    ~Pipe() {
        close(fds[0]);
        close(fds[1]);
    }
};

}  // namespace

class EpollDispatcherTest : public QObject {
    Q_OBJECT
private slots:
    // Timers fire no sooner than their interval, a repeating one again and
    // again, and a loop waits for them asleep rather than spinning.
    void timersFireAtTheirTimes() {
        qint64 singleAt = -1, repeats = 0, cpuMs = 0;
        OnEpollThread([&] {
            QElapsedTimer clock;
            clock.start();
            QEventLoop loop;
            QTimer repeat;
            QObject::connect(&repeat, &QTimer::timeout, [&] { ++repeats; });
            repeat.start(20);
            QTimer::singleShot(150, [&] { singleAt = clock.elapsed(); });
            QTimer::singleShot(400, &loop, &QEventLoop::quit);
            const std::clock_t before = std::clock();
            loop.exec();
            cpuMs = (std::clock() - before) * 1000 / CLOCKS_PER_SEC;
        });
        QVERIFY2(singleAt >= 150, qPrintable(QString::number(singleAt)));
        // Again and again, never more often than its interval allows (how
        // often on a busy machine is the machine's).
        QVERIFY2(repeats >= 2 && repeats <= 20, qPrintable(QString::number(repeats)));
        QVERIFY2(cpuMs < 200, qPrintable(QString("%1 ms of CPU in 400 ms").arg(cpuMs)));  // half: it slept
    }

    // A descriptor wakes its notifier once written to; a notifier that
    // removes itself, or the other one of the same descriptor, in its
    // handler is not called again.
    void descriptorsWakeTheirNotifiers() {
        int reads = 0, writes = 0, afterRemoval = 0;
        OnEpollThread([&] {
            Pipe pipe;
            QEventLoop loop;
            QSocketNotifier reader(pipe.fds[0], QSocketNotifier::Read);
            QSocketNotifier writer(pipe.fds[1], QSocketNotifier::Write);
            QObject::connect(&writer, &QSocketNotifier::activated, [&] {
                ++writes;
                writer.setEnabled(false);  // removed while being activated
                const char byte = 'x';
                (void)write(pipe.fds[1], &byte, 1);
            });
            QObject::connect(&reader, &QSocketNotifier::activated, [&] {
                ++reads;
                char byte;
                while (read(pipe.fds[0], &byte, 1) == 1) {
                }
                reader.setEnabled(false);
                QTimer::singleShot(50, &loop, &QEventLoop::quit);
            });
            loop.exec();
            // Written to again, the disabled notifier stays silent.
            const char byte = 'y';
            (void)write(pipe.fds[1], &byte, 1);
            QObject::connect(&reader, &QSocketNotifier::activated, [&] { ++afterRemoval; });
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
        });
        QCOMPARE(writes, 1);
        QCOMPARE(reads, 1);
        QCOMPARE(afterRemoval, 0);
    }

    // Events posted from another thread wake a loop that sleeps without a
    // timer; a timer whose handler runs a loop of its own is not sent again
    // from inside it, while the others go on.
    void postedEventsAndNestedLoops() {
        int nestedRepeats = 0, otherTicks = 0;
        bool woken = false;
        OnEpollThread([&] {
            QEventLoop loop;
            QObject receiver;
            std::thread poster([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                QMetaObject::invokeMethod(&receiver, [&] {
                    woken = true;
                    loop.quit();
                });
            });
            loop.exec();
            poster.join();

            QTimer outer, other;
            QObject::connect(&other, &QTimer::timeout, [&] { ++otherTicks; });
            QObject::connect(&outer, &QTimer::timeout, [&] {
                ++nestedRepeats;
                QEventLoop inner;
                QTimer::singleShot(100, &inner, &QEventLoop::quit);
                inner.exec();
                outer.stop();
                loop.quit();
            });
            outer.start(5);
            other.start(10);
            loop.exec();
        });
        QVERIFY(woken);
        QCOMPARE(nestedRepeats, 1);
        QVERIFY2(otherTicks >= 1, qPrintable(QString::number(otherTicks)));
    }
};

QTEST_MAIN(EpollDispatcherTest)
#include "test_epoll_dispatcher.moc"

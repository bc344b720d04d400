// Every test program runs on the event dispatcher the program itself runs
// on under Linux: Qt's own, not GLib's (platform/event_loop.cpp). QTEST_MAIN
// makes the application object before the program's start-up could choose,
// so the choice is made here, before main. Under GLib's, a timer that has
// just fired waits at idle priority for as long as any socket stays ready,
// which on a busy machine starves the tests' timers; the program never
// meets that.
#include <QByteArray>
#include <QtGlobal>

namespace {
const bool kProgramDispatcher = [] {
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    return true;
}();
}  // namespace

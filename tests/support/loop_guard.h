// However a test goes wrong, a running live loop ends after a while, so a
// failing test does not hang the suite.
#pragma once

#include "shell/RUZUROZezud20.h"

#include <QObject>
#include <QTimer>

class LoopGuard {
public:
    explicit LoopGuard(int ms = 20000) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] { ravor::stop_flag = 1; });
        timer_.start(ms);
    }

private:
    QTimer timer_;
};

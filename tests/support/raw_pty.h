// A pseudo-terminal for a scripted peer: the master for the peer, and a
// slave descriptor of its own that keeps the line up while the program
// closes and reopens its port, and makes it raw before anyone else opens it.
#pragma once

#include <QString>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

// Fills master, slave and path; false when no pseudo-terminal can be had.
inline bool OpenRawPty(int *master, int *slave, QString *path) {
    *master = posix_openpt(O_RDWR | O_NOCTTY);
    if (*master < 0 || grantpt(*master) != 0 || unlockpt(*master) != 0) return false;
    *path = QString::fromLocal8Bit(ptsname(*master));
    *slave = ::open(path->toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    termios t{};
    if (*slave >= 0 && tcgetattr(*slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(*slave, TCSANOW, &t);
    }
    return *slave >= 0;
}

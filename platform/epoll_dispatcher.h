// An event dispatcher over one epoll set, for the commands without a window
// (Linux only).
//
// Qt's own dispatcher hands the kernel the whole list of descriptors at
// every wake and the kernel looks at each of them. A monitor of hundreds of
// sensors wakes thousands of times a second, once for each frame, so most of
// its time went on poll looking at descriptors that had nothing. Here the
// kernel keeps the set and a wake costs only what is ready.
#pragma once

#include <QAbstractEventDispatcher>

#include <chrono>
#include <memory>

// Null where the system has no epoll.
std::unique_ptr<QAbstractEventDispatcher> MakeEpollDispatcher();

// A port over a serial device (QSerialPort): a path such as /dev/ttyUSB0,
// or COMn on Windows.
#pragma once

#include "platform/com_transport.h"

#include <QString>

#include <memory>

std::unique_ptr<ComTransport> MakeSerialTransport(const QString &device);

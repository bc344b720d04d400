// The sensor's end of the line: a pseudo-terminal whose slave device the
// program opens as its serial port.
#pragma once

#include <string>

namespace sim {

class PtyPort {
public:
    PtyPort() = default;
    PtyPort(const PtyPort &) = delete;
    PtyPort &operator=(const PtyPort &) = delete;
    ~PtyPort() { Close(); }

    // Opens master and slave, makes the line raw. false with error on failure.
    bool Open(std::string &error);

    // Closes both ends; the slave device disappears, as when a USB adapter
    // is pulled out.
    void Close();

    bool IsOpen() const { return master_ >= 0; }
    int Master() const { return master_; }
    const std::string &SlavePath() const { return slavePath_; }

    // The baud rate the device is set to now (whoever opened it may have
    // set it: a pseudo-terminal keeps the speed, though it ignores it): 0 for
    // a speed not in the usual list, -1 without a device.
    long LineSpeed() const;

private:
    int master_ = -1;
    // Our own descriptor of the slave: while it is open the master never
    // sees a hang-up when the program closes and reopens its port.
    int slave_ = -1;
    std::string slavePath_;
};

// A symbolic link to the device, removed again on request or destruction
// (only while it still points at our device).
class DeviceLink {
public:
    DeviceLink() = default;
    DeviceLink(const DeviceLink &) = delete;
    DeviceLink &operator=(const DeviceLink &) = delete;
    ~DeviceLink() { Remove(); }

    // Points linkPath at target, replacing an existing symbolic link; any
    // other kind of file at linkPath is refused.
    bool Make(const std::string &linkPath, const std::string &target, std::string &error);
    void Remove();

private:
    std::string link_;
    std::string target_;
};

}  // namespace sim

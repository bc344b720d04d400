// The ports a command runs on, as the user named them.
#pragma once

#include <QString>

namespace ravor::cli {

// The port number of a name the user gave; 0 with *why when it names no
// port.
int PortNumberOfName(const QString &name, QString *why);

}  // namespace ravor::cli

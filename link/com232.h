// The sensor link: frames, the port, the exchanges and the link check.
#pragma once

#include "link/frame.h"
#include "link/hardware_info.h"
#include "link/request_exchange.h"
#include "link/serial_link.h"

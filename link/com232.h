// The sensor link: frames, the port, the exchanges, the link check, the
// connect sequence, and what the sensor tells of itself and its video line.
#pragma once

#include "link/connect_sequence.h"
#include "link/firmware_info.h"
#include "link/frame.h"
#include "link/hardware_info.h"
#include "link/parameter_transfer.h"
#include "link/polled_exchange.h"
#include "link/request_exchange.h"
#include "link/serial_link.h"
#include "link/step_outcome.h"
#include "link/video_blocks.h"

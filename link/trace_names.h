// How the port trace names what crosses the line: a frame by its command
// word and sync word.
#pragma once

#include <string>

namespace ravor {

// " cmd <command> sync 0x<sync>" for a block of 36 bytes that starts with
// the request or the answer sync word; "" for any other block.
std::string DescribeTracedBlock(const unsigned char *bytes, int count);

}  // namespace ravor

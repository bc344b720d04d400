// The samples of a video data block, apart from the port: the answer's
// bytes as read, into the video line.
#pragma once

namespace ravor {

// Sample i of a block is bytes 2i and 2i + 1 of the answer, most significant
// first; it goes to line[start + i]. `bytesRead` bytes of the answer
// arrived: a sample whose bytes did not arrive reads 0, never bytes of an
// earlier answer. Samples that fall outside the line's 256 (any start is
// taken) are dropped.
void DecodeVideoBlock(const unsigned char *answer, int bytesRead, int samples, int start, unsigned short *line);

}  // namespace ravor

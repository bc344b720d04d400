// The sensor's protocol in one place: the line settings, frame length, sync
// words, command codes, the word positions of the parameter set, the run
// frame and the hardware answer, the answers that are not frames, the
// factory set and the word forms of the calibration line. Plain C++ without Qt, so that the
// program, the simulated sensor and the tests all take it from here.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace protocol {

// The line: 19200 baud, 8 data bits, no parity, 1 stop bit, no handshake.
constexpr long kBaudRate = 19200;
constexpr int kDataBits = 8;
constexpr int kParity = 0;  // none
constexpr int kStopBits = 1;
constexpr int kBitsPerByte = 1 + kDataBits + kStopBits;  // 10: start bit, data bits, stop bit

constexpr int kDataWords = 16;                   // data words per frame
constexpr int kFrameBytes = kDataWords * 2 + 4;  // 36: sync word, command word, data words

// The most run frames a second the line carries: a request and its answer
// frame, 72 bytes, at the baud rate.
constexpr double kRunFramesPerSecondMost = double(kBaudRate) / kBitsPerByte / (2 * kFrameBytes);

constexpr std::uint16_t kRequestSync = 0x0055;   // every request starts 00 55
constexpr std::uint16_t kAnswerSync = 0x00AA;    // every answer frame of the sensor starts 00 AA

// Command word of a request.
enum Command : std::uint16_t {
    kWriteRam = 1,
    kReadRam = 2,
    kWriteEeprom = 3,
    kReadEeprom = 4,
    kEcho = 5,
    kTeach = 6,
    kFirmware = 7,
    kRunFrame = 8,
    kVideo64 = 9,
    kHardware = 10,
    kVideo256OrReset = 11,  // the video line or the analog max/min reset: AsksForAnalogReset
    kCalibration = 12,
};

// Word positions of the parameter set in a frame's data words.
enum ParameterWord : int {
    kPower = 0,
    kRs232Mode = 1,
    kVideoThreshold = 2,  // vThd
    kAnalogMode = 3,
    kPolarity = 4,
    kEvalMode = 5,        // eMode: 0 left edge, 1 right edge, 2 width, 3 centre
    kEdgeBegin = 6,       // eBeg, first pixel of the edge window
    kEdgeEnd = 7,         // eEnd, last pixel of the edge window
    kSetpoint = 8,        // tVal
    kTolerance = 9,       // tTol
    kGain = 10,
    kEvalHardware = 11,
    kSlope = 12,          // micrometres per pixel x 128
    kIntersect = 13,      // micrometres + 10000
    kPixelBegin = 14,
    kPixelEnd = 15,
};

// Word positions of the run frame (the answer to kRunFrame).
enum RunFrameWord : int {
    kLeftEdge = 0,         // Ledge
    kRightEdge = 1,        // Redge
    kMeasuredPixels = 2,   // Mvalue
    kMicrometresLow = 3,   // umValue bits 0-15
    kMicrometresHigh = 4,  // umValue bits 16-31
    kRunSetpoint = 5,      // tVal
    kRunTolerance = 6,     // tTol
    kEdgeCount = 7,        // edcnt
    kMeasureStart = 8,     // mvstart
    kMeasureEnd = 9,       // mvend
    kPixelDelta = 10,      // pixdelta
    kAnalogMax = 11,       // anaMax
    kAnalogMin = 12,       // anaMin
    kInput0 = 13,          // in0
    kRunFrameWords = 14,   // words 14 and 15 carry nothing
};

// The measured value in micrometres: words 3 (bits 0-15) and 4 (bits 16-31)
// of the run frame, both unsigned.
constexpr std::uint32_t MicrometresOf(std::uint16_t low, std::uint16_t high) {
    return (std::uint32_t(high) << 16) + low;
}

// Word positions of the hardware answer (the answer to kHardware).
enum HardwareWord : int {
    kCcdType = 0,
    kCcdPixels = 1,
    kCcdResolution = 2,
    kBoardType = 3,
    kHardwareWords = 4,  // the other words carry nothing
};

// Data words of a kVideo64 request: the first sample of the block, and 1 on
// the last block of the line (0 before it).
enum Video64Word : int {
    kVideoStart = 0,
    kVideoLastBlock = 1,
};

// Sub-codes of kCalibration in data word 0; kCalibrationSetLine carries the
// slope and intercept words in words 1 and 2. The answer carries the
// sensor's slope and intercept words in words 0 and 1.
enum CalibrationCode : std::uint16_t {
    kCalibrationOff = 0,
    kCalibrationOn = 1,
    kCalibrationSetLine = 2,
};

// The analog value (anaMax, anaMin of a run frame) runs 0 .. 1023 of the
// pixel count; anaMin reads 1023 until a run frame since the last reset
// (AsksForAnalogReset) has lowered it.
constexpr std::uint16_t kAnalogFullScale = 1023;
constexpr std::uint16_t kNoAnalogMinimum = kAnalogFullScale;

// kVideo256OrReset with these data words (kDataWords of them) is the analog
// max/min reset: any word other than 0. All 0 asks for the video line.
constexpr bool AsksForAnalogReset(const std::uint16_t *words) {
    for (int i = 0; i < kDataWords; ++i)
        if (words[i] != 0) return true;
    return false;
}

// Makes the data words of a kVideo256OrReset request a reset whatever they
// held: words that are all 0 get 1 in word 0. The sensor reads nothing else
// from a reset's words (they are whatever the last exchange left), so the
// smallest value in the first word changes the least; words that already
// make a reset are left alone.
constexpr int kResetMarkWord = 0;
constexpr std::uint16_t kResetMark = 1;
constexpr void MakeAnalogReset(std::uint16_t *words) {
    if (!AsksForAnalogReset(words)) words[kResetMarkWord] = kResetMark;
}

// The answers that are not frames: plain bytes, read by counting them.
constexpr int kFirmwareBytes = 72;      // kFirmware: the firmware text
constexpr int kVideoSamples = 256;      // the CCD video line, one big-endian word a sample
constexpr int kVideoBlockSamples = 64;  // kVideo64 answers this many from a start index

// Board type 0 sends its firmware text one character a word, every other
// board the text itself.
constexpr bool FirmwareInWords(std::uint16_t board) { return board == 0; }
// Boards 0 and 100 send the video line in four 64-sample blocks (kVideo64,
// the last one flagged), every other board all of it at once
// (kVideo256OrReset with all data words 0, see AsksForAnalogReset).
constexpr bool VideoInBlocksOf64(std::uint16_t board) { return board == 0 || board == 100; }
constexpr int VideoBlockSamples(std::uint16_t board) {
    return VideoInBlocksOf64(board) ? kVideoBlockSamples : kVideoSamples;
}

using ParameterSet = std::array<std::uint16_t, kDataWords>;

// The set a sensor leaves the factory with; also the program's defaults.
constexpr ParameterSet kFactoryParameters = {500, 0,   512, 0, 1,    1,    1, 1024,
                                             512, 100, 1,   1, 4200, 9950, 1, 1024};

// The calibration line in the sensor's word forms.
constexpr double kSlopeScale = 128.0;       // slope word = micrometres per pixel x 128
constexpr double kInterceptOffset = 10000;  // intercept word = micrometres + 10000

// The low 16 bits of a value truncated toward zero, two's complement for
// negative values. Exact for every finite double (fmod is exact); NaN and
// the infinities give 0.
inline std::uint16_t LowWordOf(double value) {
    if (!std::isfinite(value)) return 0;
    double r = std::fmod(std::trunc(value), 65536.0);  // -65535 .. 65535, exact
    if (r < 0) r += 65536.0;
    return static_cast<std::uint16_t>(r);
}

inline std::uint16_t SlopeWord(double micrometresPerPixel) {
    return LowWordOf(micrometresPerPixel * kSlopeScale);
}
inline std::uint16_t InterceptWord(double micrometres) {
    return LowWordOf(micrometres + kInterceptOffset);
}
inline double SlopeOf(std::uint16_t word) { return word / kSlopeScale; }
inline double InterceptOf(std::uint16_t word) { return word - kInterceptOffset; }

}  // namespace protocol

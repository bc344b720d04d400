/*
 * Answers one whole request at a time: Handle takes the command and data words out of the frame,
 * acts on them in a switch, and returns a Reply with the answer bytes and a line of text
 * describing what happened. Empty bytes mean that nothing is sent back. State carried from one
 * request to the next is the RAM set, the EEPROM set, the calibration mode and the analog
 * extremes. Measurements use the RAM set, which is filled from the EEPROM set only at
 * construction, so a request can change the result of later ones.
 */
#include "sim/sensor.h"

#include <algorithm>

namespace sim {

using namespace protocol;

namespace {

// A block's start beyond this would run past the end of the line.
constexpr std::uint16_t kLastVideo64Start = kVideoSamples - kVideoBlockSamples;

std::string Describe(std::uint16_t command, const char *what) {
    return "command " + std::to_string(command) + " " + what;
}

}  // namespace

Sensor::Sensor(const Options &options, SensorModel &model, EepromStore &eeprom)
    : options_(options), model_(model), eeprom_store_(eeprom) {
    eeprom_ = eeprom_store_.Load();
    ram_ = eeprom_;
}

std::vector<unsigned char> Sensor::Frame(std::uint16_t command, const Words &words,
                                         std::uint16_t sync) const {
    std::vector<unsigned char> out(protocol::kFrameBytes);
    frame::Encode(out.data(), sync, command, words.data());
    return out;
}

// Sample answers are bare words, two bytes per sample, without the sync and command that Frame
// puts in front.
std::vector<unsigned char> Sensor::Samples(const std::uint16_t *samples, int count) const {
    std::vector<unsigned char> out(static_cast<std::size_t>(2 * count));
    for (int i = 0; i < count; ++i) frame::PutWord(out.data(), i, samples[i]);
    return out;
}

// A board that sends its firmware text in words sends one character code
// per big-endian word; every other board the text itself, zero-terminated
// and zero-padded.
std::vector<unsigned char> Sensor::FirmwareAnswer() const {
    std::vector<unsigned char> out(kFirmwareBytes, 0);
    const std::string &text = options_.firmware;
    if (FirmwareInWords(options_.board)) {
        const std::size_t chars = std::min<std::size_t>(text.size(), kFirmwareBytes / 2);
        for (std::size_t i = 0; i < chars; ++i)
            frame::PutWord(out.data(), static_cast<int>(i), static_cast<unsigned char>(text[i]));
    } else {
        // One byte is held back so that the last one stays zero and ends even a text that is too
        // long.
        const std::size_t chars = std::min<std::size_t>(text.size(), kFirmwareBytes - 1);
        std::copy_n(text.begin(), chars, out.begin());
    }
    // Resizing comes after the text is placed: a shorter length cuts it, a longer one adds zeros,
    // and 0 leaves no bytes, so no answer.
    if (options_.firmwareLength >= 0) out.resize(static_cast<std::size_t>(options_.firmwareLength), 0);
    return out;
}

Reply Sensor::RunFrame(double seconds) {
    const Measurement m = model_.Evaluate(model_.Line(seconds), ram_, calibrating_);
    const long pixels = model_.Pixels();
    const long fullScale = kAnalogFullScale;
    // Multiplying before dividing matters in integer arithmetic: the other order would give 0 for
    // every width below the pixel count. A width equal to the pixel count gives exactly full
    // scale.
    const auto analog = static_cast<std::uint16_t>(std::min(fullScale, m.mvalue * fullScale / pixels));
    // Updated before the words are filled, so the answer's extremes include its own measurement.
    // Teaching also measures but leaves them alone.
    anaMax_ = std::max(anaMax_, analog);
    anaMin_ = std::min(anaMin_, analog);
    Words words{};  // in0 and the words after the run frame's read 0
    words[kLeftEdge] = m.ledge;
    words[kRightEdge] = m.redge;
    words[kMeasuredPixels] = m.mvalue;
    // The micrometre value needs two words: 70000 goes out as low 4464 and high 1, since 65536 +
    // 4464 = 70000.
    words[kMicrometresLow] = static_cast<std::uint16_t>(m.umValue & 0xFFFF);
    words[kMicrometresHigh] = static_cast<std::uint16_t>(m.umValue >> 16);
    words[kRunSetpoint] = ram_[kSetpoint];
    words[kRunTolerance] = ram_[kTolerance];
    words[kEdgeCount] = m.edcnt;
    words[kMeasureStart] = m.mvstart;
    words[kMeasureEnd] = m.mvend;
    words[kPixelDelta] = m.pixdelta;
    words[kAnalogMax] = anaMax_;
    words[kAnalogMin] = anaMin_;
    return {Frame(kRunFrame, words),
            "run frame L=" + std::to_string(m.ledge) + " R=" + std::to_string(m.redge) +
                " M=" + std::to_string(m.mvalue) + " um=" + std::to_string(m.umValue) +
                " edges=" + std::to_string(m.edcnt)};
}

bool Sensor::Muted(std::uint16_t command) const {
    return options_.muteAll || options_.mute.count(command) != 0;
}

Reply Sensor::Handle(const unsigned char (&request)[protocol::kFrameBytes], double seconds) {
    const std::uint16_t command = frame::CommandOf(request);
    Words words{};
    frame::DecodeWords(request, words.data(), protocol::kDataWords);
    Reply reply;

    // Returns before either set or the store is touched. Teaching and the calibration line still
    // change the RAM set under this option.
    if ((command == kWriteRam || command == kWriteEeprom) && options_.keepSet)
        return {{}, Describe(command, "set not kept (--keep-set)")};

    switch (command) {
    case kWriteRam:
        ram_ = words;
        reply.what = Describe(command, "RAM set written");
        break;
    case kWriteEeprom:
        // Assigned before saving, so a failed save still leaves the new words for later EEPROM
        // reads. The RAM set stays as it was, and so do measurements.
        eeprom_ = words;
        if (eeprom_store_.Save(eeprom_))
            reply.what = Describe(command, "EEPROM set written");
        else
            reply.what = Describe(command, ("EEPROM set kept in memory only: " + eeprom_store_.LastError()).c_str());
        break;
    case kReadRam:
        reply = {Frame(command, ram_), Describe(command, "RAM set")};
        break;
    case kReadEeprom:
        reply = {Frame(command, eeprom_), Describe(command, "EEPROM set")};
        break;
    case kEcho: {
        const auto sync = static_cast<std::uint16_t>(options_.echoSync >= 0 ? options_.echoSync
                                                                            : protocol::kAnswerSync);
        reply = {Frame(command, words, sync), Describe(command, "echo")};
        break;
    }
    case kTeach: {
        const Measurement m = model_.Evaluate(model_.Line(seconds), ram_, calibrating_);
        // Only the RAM set learns the setpoint; the EEPROM set keeps its old one.
        ram_[kSetpoint] = m.mvalue;
        reply = {Frame(command, ram_), Describe(command, ("setpoint taught: " + std::to_string(m.mvalue)).c_str())};
        break;
    }
    case kFirmware:
        reply = {FirmwareAnswer(), Describe(command, "firmware text")};
        break;
    case kRunFrame:
        reply = RunFrame(seconds);
        break;
    case kVideo64: {
        // A start too near the end is pulled back to the last full block, so the copy below stays
        // inside the line.
        const auto start = std::min(words[kVideoStart], kLastVideo64Start);
        const VideoLine video = model_.Video(model_.Line(seconds));
        reply = {Samples(video.data() + start, kVideoBlockSamples),
                 "video block of " + std::to_string(kVideoBlockSamples) + " from " + std::to_string(start) +
                     " (flag " + std::to_string(words[kVideoLastBlock]) + ")"};
        break;
    }
    case kHardware: {
        Words hw{};
        hw[kCcdType] = options_.ccdType;
        hw[kCcdPixels] = static_cast<std::uint16_t>(model_.Pixels());
        hw[kCcdResolution] = options_.resolution;
        hw[kBoardType] = options_.board;
        // Only the command word inside the answer is replaced; the text and the mute check keep
        // the requested command.
        const auto answerCommand =
            static_cast<std::uint16_t>(options_.hwCommand >= 0 ? options_.hwCommand : kHardware);
        reply = {Frame(answerCommand, hw), Describe(command, "hardware description")};
        break;
    }
    case kVideo256OrReset: {
        if (!AsksForAnalogReset(words.data())) {
            const VideoLine video = model_.Video(model_.Line(seconds));
            reply = {Samples(video.data(), kVideoSamples), "video line of " + std::to_string(kVideoSamples)};
        } else {
            // With the maximum at 0, the next run frame's value takes its place whatever it is.
            anaMax_ = 0;
            anaMin_ = kNoAnalogMinimum;
            reply = {Frame(command, ram_), Describe(command, "analog max/min reset")};
        }
        break;
    }
    case kCalibration: {
        const char *what = "calibration: unknown sub-code, nothing changed";
        switch (words[0]) {
        case kCalibrationOn: calibrating_ = true; what = "calibration mode on"; break;
        case kCalibrationOff: calibrating_ = false; what = "calibration mode off"; break;
        case kCalibrationSetLine:
            ram_[kSlope] = words[1];
            ram_[kIntersect] = words[2];
            what = "calibration line set";
            break;
        default: break;
        }
        // Read back after the switch, so the answer shows the line now in force, even for an
        // unknown sub-code. Slope and intersect sit in words 0 and 1 here, but in words 1 and 2 of
        // the request.
        const Words line = {ram_[kSlope], ram_[kIntersect]};
        reply = {Frame(command, line), Describe(command, what)};
        break;
    }
    default:
        reply.what = Describe(command, "unknown, not answered");
        break;
    }

    // Muting comes last and removes only the bytes: a muted teach or reset has still taken effect.
    if (!reply.bytes.empty() && Muted(command)) {
        reply.bytes.clear();
        reply.what += " (muted)";
    }
    return reply;
}

}  // namespace sim

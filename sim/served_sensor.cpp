#include "sim/served_sensor.h"

#include <unistd.h>

#include "link/frame_codec.h"

namespace sim {

namespace {

// The data words of a frame (request or answer), for the log.
std::string WordsText(const unsigned char *frame) {
    std::string out;
    for (int i = 0; i < protocol::kDataWords; ++i) {
        if (i) out += ' ';
        out += std::to_string(frame::GetWord(frame + 4, i));
    }
    return out;
}

WriterConfig WriterOf(const Options &o, LineWrites writes) {
    return {o.paced, o.splitBytes, o.splitGapMs, o.lateMs,
            writes == LineWrites::kFrameSized ? protocol::kFrameBytes : 1};
}

// A whole request in the buffer is at most its own line time (and the line
// times of the requests queued before it) from being through; an hour
// stands for any of that.
constexpr Nanos kAnyTimeAhead = 3600 * kSeconds;

}  // namespace

ServedSensor::ServedSensor(Options options, LineWrites writes, Nanos start, Log log)
    : options_(std::move(options)),
      log_(std::move(log)),
      start_(start),
      takeAhead_(writes == LineWrites::kFrameSized ? kAnyTimeAhead : 0),
      eeprom_(options_.eepromPath),
      model_(options_.model),
      sensor_(options_, model_, eeprom_),
      device_(options_, log_),
      reader_(options_.paced),
      writer_(WriterOf(options_, writes)),
      garbageSource_(options_.model.seed ^ 0x9E3779B9u) {}

bool ServedSensor::Start(std::string &error) {
    if (!device_.PlugIn(error)) return false;
    const std::string pacing =
        options_.paced ? " at " + std::to_string(protocol::kBaudRate) + " baud line time" : " unpaced";
    log_("serving " + DevicePath() + pacing + ", EEPROM file " +
         (eeprom_.Path().empty() ? "none" : eeprom_.Path()));
    return true;
}

void ServedSensor::Read(Nanos now) {
    if (!device_.Present()) return;
    unsigned char buf[4096];
    ssize_t n;
    // A read that does not fill the buffer has most likely taken all there
    // is; should more wait, the device is still readable and comes back.
    do {
        n = ::read(device_.Master(), buf, sizeof buf);
        if (n > 0) reader_.Feed(buf, static_cast<std::size_t>(n), now);
    } while (n == static_cast<ssize_t>(sizeof buf));
}

bool ServedSensor::Advance(Nanos now, std::string &error) {
    const bool wasPresent = device_.Present();
    if (!device_.ChangeIfDue(now, error)) return false;
    if (wasPresent != device_.Present()) {
        // Unplugged, or a new device: what the old one had of the next
        // requests, and of an answer, is gone with it.
        reader_ = RequestReader(options_.paced);
        writer_.Drop();
        droppedLogged_ = 0;
    }
    if (!device_.Present()) return true;
    if (writer_.Busy()) {
        writer_.WriteDue(device_.Master(), now);
        if (!writer_.Busy()) AnswerDone(now);
    }
    TakeRequests(now);
    if (reader_.Dropped() != droppedLogged_) {
        log_("dropped " + std::to_string(reader_.Dropped() - droppedLogged_) +
             " bytes that did not form a request");
        droppedLogged_ = reader_.Dropped();
    }
    return true;
}

// Answers the requests received by now (or whole in the buffer, taken
// ahead), one at a time: the next is taken once the answer before it has
// gone out.
void ServedSensor::TakeRequests(Nanos now) {
    unsigned char request[protocol::kFrameBytes];
    while (!writer_.Busy() && !device_.Unplugging() && reader_.Take(now, request, takeAhead_)) {
        const Nanos received = reader_.LastReceivedAt();
        // What the program (or a device server in front of the device) set
        // the line to, each time it changes.
        if (options_.verbose && device_.LineSpeed() != speedLogged_) {
            speedLogged_ = device_.LineSpeed();
            log_("line speed " + std::to_string(speedLogged_) + " baud");
        }
        if (options_.verbose)
            log_("rx command " + std::to_string(frame::CommandOf(request)) + " words " + WordsText(request));
        const Reply reply = sensor_.Handle(request, static_cast<double>(received - start_) / kSeconds);
        if (reply.bytes.empty()) {
            log_("-- " + reply.what + ", no answer");
            continue;
        }
        std::vector<unsigned char> stream;
        std::uniform_int_distribution<int> garbageByte(1, 255);
        for (int i = 0; i < options_.garbage; ++i)
            stream.push_back(static_cast<unsigned char>(garbageByte(garbageSource_)));
        stream.insert(stream.end(), reply.bytes.begin(), reply.bytes.end());
        stream.insert(stream.end(), static_cast<std::size_t>(options_.extraBytes), 0xEE);
        answerBytes_ = stream.size();
        answerIsFrame_ = reply.bytes.size() == protocol::kFrameBytes;
        if (answerIsFrame_) answerFrame_ = reply.bytes;
        answerWhat_ = reply.what;
        stream.resize(device_.BytesToSend(stream.size()));
        answerToSend_ = stream.size();
        writer_.Queue(std::move(stream), received);
        writer_.WriteDue(device_.Master(), now);
        if (!writer_.Busy()) AnswerDone(now);
    }
}

void ServedSensor::AnswerDone(Nanos now) {
    if (options_.verbose) {  // the strings are built only for the log
        // A frame that went out whole is logged with its words.
        const std::size_t sent = writer_.Sent();
        const bool wholeFrame = sent == answerBytes_ && answerIsFrame_;
        log_("tx " + answerWhat_ + " (" + std::to_string(sent) + " of " + std::to_string(answerToSend_) +
             " bytes)" + (wholeFrame ? " words " + WordsText(answerFrame_.data()) : ""));
    }
    device_.AnswerSent(now);
}

Nanos ServedSensor::NextDeadline() const {
    const Nanos change = device_.NextChange();
    if (!device_.Present() || device_.Unplugging()) return change;
    if (writer_.Busy()) return writer_.NextDue();
    return reader_.NextDeadline();
}

}  // namespace sim

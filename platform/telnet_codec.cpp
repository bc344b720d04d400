/*
 * Translates between a port's plain bytes and the Telnet stream, without touching a socket: what
 * has to be sent is appended to strings the caller writes out. Option negotiation is kept per
 * direction, us_ for our side and them_ for the server's. COM-port requests made before the server
 * agrees to that option wait in pendingComPort_, and decode(), through onOption(), releases or
 * drops them. The server's answers to those requests gather in replies_, where the transport looks
 * for its line settings.
 */
#include "platform/telnet_codec.h"

namespace telnet {

namespace {
bool WeWant(unsigned char option) {
    return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}
// The COM-port option is left out: the client offers it, so a server's own WILL for it is answered
// with DONT.
bool WeWantOfServer(unsigned char option) { return option == kBinary || option == kSuppressGoAhead; }

void AppendCommand(std::string &wire, unsigned char verb, unsigned char option) {
    wire += static_cast<char>(kIac);
    wire += static_cast<char>(verb);
    wire += static_cast<char>(option);
}
}  // namespace

// Marking each option kWantYes lets onOption() take the server's agreement as an answer; at kNo it
// would reply again.
std::string ClientCodec::opening() {
    std::string wire;
    for (unsigned char option : {kBinary, kSuppressGoAhead, kComPortOption}) {
        us_[option] = Q::kWantYes;
        AppendCommand(wire, kWill, option);
    }
    for (unsigned char option : {kBinary, kSuppressGoAhead}) {
        them_[option] = Q::kWantYes;
        AppendCommand(wire, kDo, option);
    }
    return wire;
}

// The rate goes most significant byte first: 9600 is 00 00 25 80.
void ClientCodec::requestLine(const LineRequest &line, std::string &wire) {
    const unsigned char baud[4] = {static_cast<unsigned char>(line.baudRate >> 24),
                                   static_cast<unsigned char>(line.baudRate >> 16),
                                   static_cast<unsigned char>(line.baudRate >> 8),
                                   static_cast<unsigned char>(line.baudRate)};
    sendComPort(kSetBaudRate, baud, sizeof baud, wire);
    sendComPort(kSetDataSize, &line.dataSize, 1, wire);
    sendComPort(kSetParity, &line.parity, 1, wire);
    sendComPort(kSetStopSize, &line.stopSize, 1, wire);
}

void ClientCodec::requestControl(std::uint8_t value, std::string &wire) { sendComPort(kSetControl, &value, 1, wire); }

// Once the option is refused the request is dropped and wire stays as it was. The value passes
// through appendData(), since a 0xFF byte in it would otherwise read as a command.
void ClientCodec::sendComPort(std::uint8_t command, const unsigned char *value, std::size_t size, std::string &wire) {
    if (comPortRefused_) return;
    std::string request;
    request += static_cast<char>(kIac);
    request += static_cast<char>(kSb);
    request += static_cast<char>(kComPortOption);
    request += static_cast<char>(command);
    appendData(reinterpret_cast<const char *>(value), size, request);
    request += static_cast<char>(kIac);
    request += static_cast<char>(kSe);
    (us_[kComPortOption] == Q::kYes ? wire : pendingComPort_) += request;
}

// Doubles each 0xFF: 41 FF 42 becomes 41 FF FF 42.
void ClientCodec::appendData(const char *bytes, std::size_t count, std::string &wire) {
    for (std::size_t i = 0; i < count; ++i) {
        wire += bytes[i];
        if (static_cast<unsigned char>(bytes[i]) == kIac) wire += bytes[i];
    }
}

ComPortState ClientCodec::comPort() const {
    if (us_[kComPortOption] == Q::kYes) return ComPortState::kAccepted;
    return comPortRefused_ ? ComPortState::kRefused : ComPortState::kAsked;
}

// Appends to data and reply. The position in the stream is kept in in_, verb_ and sub_, so a
// command may be split between calls: an IAC ending one read is completed by the first byte of the
// next.
void ClientCodec::decode(const char *bytes, std::size_t count, std::string &data, std::string &reply) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        switch (in_) {
            case In::kData:
                if (b == kIac) in_ = In::kCommand;
                else data += static_cast<char>(b);
                break;
            case In::kCommand:
                in_ = In::kData;
                // The range test below relies on WILL, WONT, DO and DONT having consecutive codes.
                if (b == kIac) {
                    data += static_cast<char>(b);
                } else if (b >= kWill && b <= kDont) {
                    verb_ = b;
                    in_ = In::kOption;
                } else if (b == kSb) {
                    sub_.clear();
                    subTooLong_ = false;
                    in_ = In::kSub;
                }  // NOP, GA, AYT, a stray SE, any other: nothing to do
                break;
            case In::kOption:
                in_ = In::kData;
                onOption(verb_, b, reply);
                break;
            case In::kSub:
                // Past the limit bytes are dropped but still parsed up to IAC SE, so the tail
                // cannot leak into data.
                if (b == kIac) in_ = In::kSubCommand;
                else if (sub_.size() < kMaxSubnegotiation) sub_ += static_cast<char>(b);
                else subTooLong_ = true;
                break;
            case In::kSubCommand:
                if (b == kIac) {  // a doubled 0xFF inside
                    in_ = In::kSub;
                    if (sub_.size() < kMaxSubnegotiation) sub_ += static_cast<char>(b);
                    else subTooLong_ = true;
                } else if (b == kSe) {
                    in_ = In::kData;
                    if (!subTooLong_) onSubnegotiation();
                } else {
                    // A command where IAC SE belongs: the subnegotiation was
                    // cut short. It is dropped, and the command taken as one.
                    in_ = In::kCommand;
                    // Steps back so the loop reads this byte again as a command; at i = 0 the
                    // unsigned index wraps and ++i returns it to 0.
                    --i;
                }
                break;
        }
    }
}

// WILL and WONT speak of the server's side, DO and DONT of ours. Replies go out only when a state
// changes or an unwanted option is refused, which keeps both ends from answering each other
// endlessly.
void ClientCodec::onOption(unsigned char verb, unsigned char option, std::string &reply) {
    const bool theirs = verb == kWill || verb == kWont;
    Q &state = theirs ? them_[option] : us_[option];
    const bool enable = verb == kWill || verb == kDo;
    const bool wanted = theirs ? WeWantOfServer(option) : WeWant(option);
    const unsigned char yes = theirs ? kDo : kWill, no = theirs ? kDont : kWont;
    if (enable) {
        if (state == Q::kNo) {
            AppendCommand(reply, wanted ? yes : no, option);
            if (wanted) state = Q::kYes;
        } else {
            state = Q::kYes;  // an answer to our request, or a repeat: no reply
        }
    } else {
        // From kWantYes the refusal answers our own request, so nothing is sent back.
        if (state == Q::kYes) AppendCommand(reply, no, option);  // acknowledged once
        state = Q::kNo;
    }
    if (theirs || option != kComPortOption) return;
    if (state == Q::kYes) {
        comPortRefused_ = false;
        // Appended after any WILL written above, so the server sees the agreement before the
        // requests. A repeated DO finds the queue empty and sends nothing twice.
        reply += pendingComPort_;
        pendingComPort_.clear();
    } else if (!enable) {  // refused when asked, or withdrawn
        // A later DO lifts the refusal, but the requests dropped here have to be made again.
        comPortRefused_ = true;
        pendingComPort_.clear();
    }
}

void ClientCodec::onSubnegotiation() {
    // Option, command and at least one value byte, so v[0] exists in the cases below.
    if (sub_.size() < 3 || static_cast<unsigned char>(sub_[0]) != kComPortOption) return;
    const auto *v = reinterpret_cast<const unsigned char *>(sub_.data()) + 2;
    const std::size_t size = sub_.size() - 2;
    switch (static_cast<unsigned char>(sub_[1])) {
        case kServerReply + kSetBaudRate:
            // A shorter answer leaves the earlier rate in place; 00 01 C2 00 gives 115200.
            if (size >= 4)
                replies_.baudRate = static_cast<std::uint32_t>(v[0]) << 24 | static_cast<std::uint32_t>(v[1]) << 16 |
                                    static_cast<std::uint32_t>(v[2]) << 8 | v[3];
            break;
        case kServerReply + kSetDataSize: replies_.dataSize = v[0]; break;
        case kServerReply + kSetParity: replies_.parity = v[0]; break;
        case kServerReply + kSetStopSize: replies_.stopSize = v[0]; break;
        case kServerReply + kSetControl: replies_.control = v[0]; break;
        default: break;  // line and modem state notices, flow control: nothing the program acts on
    }
}

}  // namespace telnet

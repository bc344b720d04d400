// The client's side of a Telnet connection to a serial device server with
// the COM-port-control option of RFC 2217: the bytes that go on the wire for
// data and for the line settings, and what is data of what comes off it.
// Pure byte handling, no sockets, so that it can be tested and fuzzed alone
// (the transport is tcp_transport.h).
//
// Data travels as Telnet BINARY both ways, 0xFF doubled. Options are
// negotiated after RFC 1143 (each side's state kept per option, no reply to a
// reply, so no negotiation loops): the client asks for BINARY and
// SUPPRESS-GO-AHEAD both ways and offers COM-PORT-OPTION; everything else is
// refused, ECHO above all (an echoing server would hand the program its own
// requests as answers). Other Telnet commands (NOP, GA, AYT, ...) and
// subnegotiations of other options are taken off the stream and ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace telnet {

// Telnet commands (RFC 854).
enum : unsigned char {
    kSe = 240,  // end of a subnegotiation
    kNop = 241,
    kGoAhead = 249,
    kSb = 250,  // begin of a subnegotiation
    kWill = 251,
    kWont = 252,
    kDo = 253,
    kDont = 254,
    kIac = 255,  // interpret as command; doubled, a data byte 0xFF
};

// Options.
enum : unsigned char {
    kBinary = 0,
    kEcho = 1,
    kSuppressGoAhead = 3,
    kComPortOption = 44,  // RFC 2217
};

// COM-PORT-OPTION commands from client to server; the server answers each
// with its code + kServerReply and the value it now uses.
enum : unsigned char {
    kSetBaudRate = 1,  // 4 bytes, most significant first
    kSetDataSize = 2,  // 5 to 8
    kSetParity = 3,    // 1 none, 2 odd, 3 even, 4 mark, 5 space
    kSetStopSize = 4,  // 1 one, 2 two, 3 one and a half
    kSetControl = 5,   // 1 no flow control, 3 hardware flow control, ...
    kServerReply = 100,
};

enum : unsigned char { kControlNoFlow = 1, kControlHardwareFlow = 3 };

// Line settings as RFC 2217 words them.
struct LineRequest {
    std::uint32_t baudRate = 0;
    std::uint8_t dataSize = 0;
    std::uint8_t parity = 0;
    std::uint8_t stopSize = 0;
    bool operator==(const LineRequest &) const = default;
};

// What the server said it uses, each once it has said so.
struct LineReplies {
    std::optional<std::uint32_t> baudRate;
    std::optional<std::uint8_t> dataSize;
    std::optional<std::uint8_t> parity;
    std::optional<std::uint8_t> stopSize;
    std::optional<std::uint8_t> control;

    // All four line settings answered.
    bool complete() const { return baudRate && dataSize && parity && stopSize; }
    // All four answered with the values asked for.
    bool match(const LineRequest &r) const {
        return complete() && *baudRate == r.baudRate && *dataSize == r.dataSize && *parity == r.parity &&
               *stopSize == r.stopSize;
    }
};

enum class ComPortState { kAsked, kAccepted, kRefused };

class ClientCodec {
public:
    // A subnegotiation longer than this is taken off the stream but not
    // looked at (the longest one this client reads carries 6 bytes).
    static constexpr std::size_t kMaxSubnegotiation = 64;

    // What the client sends first: its requests for the options above.
    std::string opening();

    // COM-PORT-OPTION requests: appended to `wire` at once once the server
    // has taken the option, else kept until it does (and dropped if it
    // refuses).
    void requestLine(const LineRequest &line, std::string &wire);
    void requestControl(std::uint8_t value, std::string &wire);

    // Data for the wire: every 0xFF doubled.
    static void appendData(const char *bytes, std::size_t count, std::string &wire);

    // Takes bytes from the wire, in pieces cut anywhere: the data among them
    // is appended to `data`, what the client must answer to `reply`.
    void decode(const char *bytes, std::size_t count, std::string &data, std::string &reply);

    ComPortState comPort() const;
    const LineReplies &lineReplies() const { return replies_; }

private:
    enum class Q : unsigned char { kNo, kYes, kWantYes };  // RFC 1143, without the side that withdraws
    enum class In : unsigned char { kData, kCommand, kOption, kSub, kSubCommand };

    void onOption(unsigned char verb, unsigned char option, std::string &reply);
    void onSubnegotiation();
    void sendComPort(std::uint8_t command, const unsigned char *value, std::size_t size, std::string &wire);

    Q us_[256] = {};    // options this client performs
    Q them_[256] = {};  // options the server performs
    bool comPortRefused_ = false;
    std::string pendingComPort_;  // requests waiting for the server to take the option

    In in_ = In::kData;
    unsigned char verb_ = 0;  // WILL, WONT, DO or DONT awaiting its option
    std::string sub_;         // the subnegotiation being read, without IAC SB and IAC SE
    bool subTooLong_ = false;
    LineReplies replies_;
};

}  // namespace telnet

// The Telnet / RFC 2217 decoder of a remote port with whatever a server
// sends.
//
// Input: byte 0 bit 0 set: the client sent its opening first (and a line
// request waits for the COM-port option); byte 1 where the bytes are cut in
// two for a second decoder; the rest, the bytes from the server.
//
// Checks: the bytes cut anywhere decode as they do whole; no more data comes
// out than went in; every reply is well-formed commands, each option's
// answer at most once per negotiation received; and any data, escaped for
// the wire, decodes back to itself.
#include "fuzz/fuzz_check.h"
#include "platform/telnet_codec.h"

#include <cstdint>
#include <string>

namespace {

using telnet::ClientCodec;

struct Run {
    std::string data, reply;
    telnet::ComPortState comPort;
    telnet::LineReplies replies;
};

Run Decode(bool opened, const std::uint8_t *wire, std::size_t size, std::size_t cut) {
    ClientCodec codec;
    std::string opening;
    if (opened) {
        opening = codec.opening();
        codec.requestLine({19200, 8, 1, 1}, opening);
    }
    Run r;
    const char *bytes = reinterpret_cast<const char *>(wire);
    codec.decode(bytes, cut, r.data, r.reply);
    codec.decode(bytes + cut, size - cut, r.data, r.reply);
    r.comPort = codec.comPort();
    r.replies = codec.lineReplies();
    return r;
}

// The count of option negotiations (IAC WILL/WONT/DO/DONT x) in the input,
// subnegotiations and doubled IACs not counted: each may be answered once.
std::size_t Negotiations(const std::uint8_t *wire, std::size_t size) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < size; ++i)
        if (wire[i] == telnet::kIac) {
            const bool negotiation = wire[i + 1] >= telnet::kWill && wire[i + 1] <= telnet::kDont;
            n += negotiation;
            i += negotiation ? 2 : 1;  // the option byte, whatever it is, belongs to it
        }
    return n;
}

// A reply is option commands (IAC verb option) and COM-PORT requests
// (IAC SB 44 code value IAC SE) only; returns the option commands.
std::size_t CheckReply(const std::string &reply) {
    std::size_t commands = 0;
    std::size_t i = 0;
    auto at = [&reply](std::size_t k) { return static_cast<unsigned char>(reply[k]); };
    while (i < reply.size()) {
        FUZZ_CHECK(i + 2 < reply.size() && at(i) == telnet::kIac);
        if (at(i + 1) == telnet::kSb) {
            FUZZ_CHECK(at(i + 2) == telnet::kComPortOption);
            std::size_t end = i + 3;
            while (end + 1 < reply.size() && !(at(end) == telnet::kIac && at(end + 1) == telnet::kSe))
                end += at(end) == telnet::kIac ? 2 : 1;
            FUZZ_CHECK(end + 1 < reply.size());
            i = end + 2;
        } else {
            FUZZ_CHECK(at(i + 1) >= telnet::kWill && at(i + 1) <= telnet::kDont);
            ++commands;
            i += 3;
        }
    }
    return commands;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *input, std::size_t size) {
    const bool opened = size > 0 && (input[0] & 1);
    const std::size_t skip = size < 2 ? size : 2;
    const std::uint8_t *wire = input + skip;
    const std::size_t wireSize = size - skip;
    const std::size_t cut = size > 1 && wireSize > 0 ? input[1] % (wireSize + 1) : 0;

    const Run whole = Decode(opened, wire, wireSize, 0);
    const Run split = Decode(opened, wire, wireSize, cut);
    FUZZ_CHECK(whole.data == split.data);
    FUZZ_CHECK(whole.reply == split.reply);
    FUZZ_CHECK(whole.comPort == split.comPort);
    FUZZ_CHECK(whole.replies.baudRate == split.replies.baudRate && whole.replies.dataSize == split.replies.dataSize &&
               whole.replies.parity == split.replies.parity && whole.replies.stopSize == split.replies.stopSize &&
               whole.replies.control == split.replies.control);

    FUZZ_CHECK(whole.data.size() <= wireSize);
    FUZZ_CHECK(CheckReply(whole.reply) <= Negotiations(wire, wireSize));

    // The same bytes as data from the program: escaped and decoded back.
    std::string escaped;
    ClientCodec::appendData(reinterpret_cast<const char *>(wire), wireSize, escaped);
    ClientCodec reader;
    std::string data, reply;
    reader.decode(escaped.data(), escaped.size(), data, reply);
    FUZZ_CHECK(data == std::string(reinterpret_cast<const char *>(wire), wireSize));
    FUZZ_CHECK(reply.empty());
    return 0;
}

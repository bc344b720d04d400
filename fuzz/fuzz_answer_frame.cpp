// The receive side of the sensor link over any bytes on the line: which
// bytes the receive notification drops, which 36 it takes as an answer
// frame, and what the frame's words become in pp, the parameter variables
// and the live variables of both live loops.
//
// The input is the line's bytes in order. They are offered twice: all at
// once (a burst, up to the 1024 bytes a peek sees), and one by one (the
// notification runs whenever 36 or more wait).
#include "fuzz/fuzz_check.h"
#include "link/frame.h"
#include "link/frame_codec.h"
#include "live/gui.h"
#include "live/record.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Taking a run frame also appends it to a running recording; that needs the
// panels and a file and is tested on its own (test_record). Here no recording
// runs.
void ravor::RecordRunFrame() {}

namespace {

using namespace ravor;
constexpr int kFrame = protocol::kFrameBytes;

bool SyncStartsAt(const unsigned char *bytes, int i) {
    return bytes[i] == (protocol::kAnswerSync >> 8) && bytes[i + 1] == (protocol::kAnswerSync & 0xFF);
}

unsigned short WordOf(const unsigned char *frame, int dataWord) {
    return static_cast<unsigned short>(frame[4 + 2 * dataWord] * 256 + frame[5 + 2 * dataWord]);
}

constexpr unsigned short kStale = 0x5A5A;
constexpr unsigned int kStaleMicrometres = 0x5A5A5A5A;

void MakeLiveVariablesStale() {
    Ledge = Redge = Mvalue = tVal = tTol = edcnt = mvstart = mvend = pixdelta = anaMax = anaMin = in0 = kStale;
    umValue = kStaleMicrometres;
}

// The live variables after CopyRunFrame(count): words below the count are
// taken, the rest stay as they were; the micrometre value needs both its words.
void CheckLiveVariables(const unsigned char *frame, int count) {
    using namespace protocol;
    const int taken = std::clamp(count, 0, kRunLoopWords);
    unsigned short *words[kRunFrameWords] = {};  // the micrometre value's stay null
    words[kLeftEdge] = &Ledge;
    words[kRightEdge] = &Redge;
    words[kMeasuredPixels] = &Mvalue;
    words[kRunSetpoint] = &tVal;
    words[kRunTolerance] = &tTol;
    words[kEdgeCount] = &edcnt;
    words[kMeasureStart] = &mvstart;
    words[kMeasureEnd] = &mvend;
    words[kPixelDelta] = &pixdelta;
    words[kAnalogMax] = &anaMax;
    words[kAnalogMin] = &anaMin;
    words[kInput0] = &in0;
    for (int k = 0; k < kRunFrameWords; ++k)
        if (words[k]) FUZZ_CHECK(*words[k] == (k < taken ? WordOf(frame, k) : kStale));
    const unsigned int micrometres =
        static_cast<unsigned int>(WordOf(frame, kMicrometresHigh)) * 65536u + WordOf(frame, kMicrometresLow);
    FUZZ_CHECK(umValue == (taken > kMicrometresHigh ? micrometres : kStaleMicrometres));
    // A recording writes the variables as they are.
    for (int k = 0; k < kRunFrameWords; ++k)
        if (words[k]) FUZZ_CHECK(LiveValue(static_cast<RunFrameWord>(k)) == *words[k]);
    FUZZ_CHECK(LiveValue(kMicrometresLow) == umValue && LiveValue(kMicrometresHigh) == umValue);
}

// One frame as the notification takes it: read into szReadBuf, its sixteen
// data words into pp; then what a parameter read and the live loops do.
void CheckFrame(const unsigned char *frame) {
    std::memset(szReadBuf, 0xEE, sizeof szReadBuf);
    std::memcpy(szReadBuf, frame, kFrame);  // ComRd of 36 bytes
    std::memset(pp, 0xEE, sizeof pp);
    GetRxBuf(PNUM);
    for (int i = 0; i < PNUM; ++i) FUZZ_CHECK(pp[i] == WordOf(frame, i));
    // The link check and the hardware request look at the header.
    FUZZ_CHECK(frame::SyncOf(szReadBuf) == frame[0] * 256 + frame[1]);
    FUZZ_CHECK(frame::CommandOf(szReadBuf) == frame[2] * 256 + frame[3]);

    CopyPPtoVars();
    for (int i = 0; i < PNUM; ++i) FUZZ_CHECK(ParameterVariable(i) == pp[i]);
    unsigned short sent[PNUM];
    CopyVarsToPP();
    std::memcpy(sent, pp, sizeof sent);
    for (int i = 0; i < PNUM; ++i) FUZZ_CHECK(sent[i] == WordOf(frame, i));

    MakeLiveVariablesStale();
    CopyRunFrame(kRunLoopWords);
    CheckLiveVariables(frame, kRunLoopWords);
    MakeLiveVariablesStale();
    CopyRunFrame(kVideoLoopWords);
    CheckLiveVariables(frame, kVideoLoopWords);
    // Any count at all: the header's command byte, taken signed, picks one.
    const int count = static_cast<signed char>(frame[3]);
    MakeLiveVariablesStale();
    CopyRunFrame(count);
    CheckLiveVariables(frame, count);
}

// The line's input queue: the bytes that arrived and are not yet read.
struct Queue {
    const std::uint8_t *input;
    std::size_t front = 0;  // input position of the first byte waiting
    std::size_t end = 0;    // input position after the last byte that arrived
    int frames = 0;
    int mostPeeked = 0;

    int waiting() const { return static_cast<int>(end - front); }

    // One run of the receive notification. Returns false when it neither
    // dropped nor took anything (it waits for more bytes).
    bool notify() {
        const int n = std::min(waiting(), kBufferSize);  // ComPeek sees at most the buffer
        const unsigned char *peek = input + front;
        mostPeeked = std::max(mostPeeked, n);
        const frame::AnswerStep step = frame::NextAnswerStep(peek, n);

        FUZZ_CHECK(step.drop >= 0 && step.drop <= n);
        if (n < kFrame) FUZZ_CHECK(step.drop == 0 && !step.take);
        // Nothing before a sync word is dropped, and nothing but leftovers.
        for (int i = 0; i < step.drop; ++i) FUZZ_CHECK(!SyncStartsAt(peek, i));
        if (step.drop > 0) FUZZ_CHECK(step.drop + 1 < n && SyncStartsAt(peek, step.drop));
        // Whole frames only, and the notification never stalls with a frame's
        // worth of bytes waiting.
        if (step.take) FUZZ_CHECK(step.drop + kFrame <= n);
        if (n >= kFrame && !step.take) FUZZ_CHECK(step.drop > 0 && n - step.drop < kFrame);

        front += static_cast<std::size_t>(step.drop);
        if (step.take) {
            const unsigned char *frame = input + front;
            // A frame begins with the sync word, unless the bytes peeked held none.
            if (!SyncStartsAt(frame, 0))
                for (int i = 0; i + 1 < n; ++i) FUZZ_CHECK(!SyncStartsAt(peek, i));
            CheckFrame(frame);
            ++frames;
            front = end;  // FlushInQ: whatever came beyond the frame
        }
        return step.drop > 0 || step.take;
    }

    void notifyWhileFrameWaits() {
        while (waiting() >= kFrame)
            if (!notify()) break;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;

    Queue burst{data};
    burst.end = size;
    burst.notifyWhileFrameWaits();
    FUZZ_CHECK(burst.waiting() < kFrame);

    Queue trickle{data};
    while (trickle.end < size) {
        ++trickle.end;
        trickle.notifyWhileFrameWaits();
    }
    FUZZ_CHECK(trickle.waiting() < kFrame);
    // Byte by byte, the bytes are dropped or taken the moment 36 wait: no
    // more than a frame's worth ever piles up.
    FUZZ_CHECK(trickle.mostPeeked <= kFrame);
    return 0;
}

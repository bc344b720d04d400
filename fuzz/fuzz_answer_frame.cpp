// The receive side of the sensor link over any bytes on the line, through
// the program's own receive path: the port is a fake port (fake_port.h),
// opened as the program opens a port (OpenSensorPort installs the receive
// notification), the input goes into it, and the port layer hands it to
// the notification as it hands a device's bytes. Checked: which bytes the
// notification drops, which 36 it takes as an answer frame, and what the
// frame's words become in pp, the parameter variables and the live
// variables of both live loops.
//
// The input is the line's bytes in order. They arrive twice, on a port
// opened anew each time: all at once (a burst, of which a peek sees up to
// 1024 bytes), and one by one (the notification runs whenever 36 or more
// wait).
#include "fuzz/fuzz_check.h"
#include "link/frame.h"
#include "link/frame_codec.h"
#include "link/serial_link.h"
#include "live/gui.h"
#include "platform/fake_port.h"
#include "platform/rs232.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

using namespace ravor;
constexpr int kFrame = protocol::kFrameBytes;
constexpr int kPort = 1;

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

// A frame the notification took: in szReadBuf, its sixteen data words in
// pp; then what a parameter read and the live loops do with it.
void CheckFrame(const unsigned char *frame) {
    FUZZ_CHECK(std::memcmp(szReadBuf, frame, kFrame) == 0);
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

FakePort &Line() {
    static int argc = 1;
    static char name[] = "fuzz_answer_frame";
    static char *argv[] = {name, nullptr};
    static const QCoreApplication *app = new QCoreApplication(argc, argv);  // lives as long as the process
    static const std::shared_ptr<FakePort> line = AddFakePort(kPort);
    (void)app;
    return *line;
}

// The line as the port sees it: input[front, end) waits.
struct Pass {
    const std::uint8_t *input;
    FakePort &line;
    std::size_t front = 0;  // input position of the first byte waiting
    std::size_t end = 0;    // input position after the last byte put in
    int frames = 0;

    Pass(const std::uint8_t *in, FakePort &l) : input(in), line(l) {
        com = kPort;
        FUZZ_CHECK(OpenSensorPort(kPort) == 0);
        FUZZ_CHECK(line.isOpen() && line.waiting() == 0);
    }

    int waiting() const { return static_cast<int>(end - front); }

    void put(std::size_t count) {
        line.put(QByteArrayView(input + end, static_cast<qsizetype>(count)));
        end += count;
        FUZZ_CHECK(line.waiting() == waiting());
    }

    // Lets the notification run (deliver: as events are processed), then
    // checks what it did with the bytes that waited.
    template <typename Deliver>
    void notify(Deliver deliver) {
        const unsigned char *before = input + front;
        const int n = waiting();
        const int peeked = std::min(n, kBufferSize);  // what one ComPeek sees
        const qint64 read0 = line.bytesRead(), discarded0 = line.bytesDiscarded();
        rx_flag = 0;
        deliver();
        const int read = static_cast<int>(line.bytesRead() - read0);
        const int discarded = static_cast<int>(line.bytesDiscarded() - discarded0);
        FUZZ_CHECK(read >= 0 && discarded >= 0 && read + discarded <= n);
        FUZZ_CHECK(line.waiting() == n - read - discarded);

        const bool took = rx_flag == 1;
        // Bytes before the frame (or all that was read) are dropped.
        const int drop = took ? read - kFrame : read;
        FUZZ_CHECK(drop >= 0);
        if (n < kFrame) FUZZ_CHECK(read == 0 && discarded == 0 && !took);
        // Nothing before a sync word is dropped, and nothing but leftovers.
        for (int i = 0; i < drop; ++i) FUZZ_CHECK(!SyncStartsAt(before, i));
        if (drop > 0) FUZZ_CHECK(drop + 1 < n && SyncStartsAt(before, drop));
        if (took) {
            const unsigned char *frame = before + drop;
            // A frame begins with the sync word, unless the bytes peeked held none.
            if (!SyncStartsAt(frame, 0))
                for (int i = 0; i + 1 < peeked; ++i) FUZZ_CHECK(!SyncStartsAt(before, i));
            // Whatever came beyond the frame is flushed.
            FUZZ_CHECK(discarded == n - read && line.waiting() == 0);
            CheckFrame(frame);
            ++frames;
        } else {
            FUZZ_CHECK(discarded == 0);
        }
        front += static_cast<std::size_t>(read + discarded);
        // The notification never stalls with a frame's worth of bytes waiting.
        FUZZ_CHECK(waiting() < kFrame);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    FakePort &line = Line();

    // A burst: the bytes wait when events are next processed.
    Pass burst(data, line);
    burst.put(size);
    burst.notify([] { QCoreApplication::processEvents(); });
    FUZZ_CHECK(burst.frames <= 1);

    // Byte by byte, the bytes are dropped or taken the moment 36 wait: no
    // more than a frame's worth ever piles up.
    Pass trickle(data, line);
    while (trickle.end < size) {
        FUZZ_CHECK(trickle.waiting() < kFrame);
        trickle.put(1);
        trickle.notify([] { ServiceComNotifications(); });
    }
    // The ports closed on opening anew are freed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

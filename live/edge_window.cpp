// The edge window eBeg .. eEnd within the pixel range pixB .. pixE: what a
// value typed into one of their four boxes becomes.
#include "live/gui.h"

namespace ravor {

EdgeWindowEdit EditEdgeWindow(EdgeBox box, unsigned short typed, const EdgeWindow &now) {
    EdgeWindowEdit edit{typed, false, false};
    unsigned short &v = edit.shown;
    switch (box) {
        case EdgeBox::kEdgeLeft:
            // Within pixB .. pixE, one below pixE when beyond it; never wraps.
            if (v < now.pixB) v = now.pixB, edit.limited = true;
            if (v > now.pixE) v = static_cast<unsigned short>(now.pixE > 0 ? now.pixE - 1 : 0), edit.limited = true;
            edit.edgeTakes = edit.limited;
            break;
        case EdgeBox::kEdgeRight:
            // Within pixB .. pixE, one above pixB when below it; never wraps.
            if (v > now.pixE) v = now.pixE, edit.limited = true;
            if (v < now.pixB)
                v = static_cast<unsigned short>(now.pixB < 65535 ? now.pixB + 1 : now.pixB), edit.limited = true;
            edit.edgeTakes = edit.limited;
            break;
        case EdgeBox::kPixelBegin:
            // Pulls the left limit up, but never past the right one (none
            // below 0). A value the limit does not take is left as typed.
            if (v > now.eBeg && v >= now.eEnd && now.eEnd > 0)
                v = static_cast<unsigned short>(now.eEnd - 1), edit.limited = true;
            edit.edgeTakes = v > now.eBeg;
            break;
        case EdgeBox::kPixelEnd:
            // Pulls the right limit down, but never past the left one (none
            // above 65535). A value the limit does not take is left as typed.
            if (v < now.eEnd && v <= now.eBeg && now.eBeg < 65535)
                v = static_cast<unsigned short>(now.eBeg + 1), edit.limited = true;
            edit.edgeTakes = v < now.eEnd;
            break;
    }
    return edit;
}

EdgeWindow CurrentEdgeWindow() { return {eBeg, eEnd, pixB, pixE}; }

}  // namespace ravor

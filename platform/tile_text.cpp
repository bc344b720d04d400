#include "platform/tile_text.h"

#include <QBackingStore>
#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
// The nearest whole pixel of a position along a short text (halves away
// from 0), without the library call std::lround makes of it at every
// character.
int Round(qreal x) { return x >= 0 ? static_cast<int>(x + 0.5) : -static_cast<int>(-x + 0.5); }
}  // namespace

TileText::TileText(const QFont &font) : font_(QRawFont::fromFont(font)) {
    if (!font_.isValid()) return;
    ascent_ = static_cast<int>(std::ceil(font_.ascent()));
    lineHeight_ = ascent_ + static_cast<int>(std::ceil(font_.descent()));
}

// The character's glyph drawn once, white on nothing: its alpha is its
// coverage. The picture reaches half a line either side of the advance, for
// ink that overhangs it, and keeps only the rows and columns with ink.
const TileText::Tile &TileText::tile(char16_t c) {
    // Figures are mostly ASCII: those tiles are found by index.
    Tile *ascii = c < kAscii ? &ascii_[c] : nullptr;
    if (ascii && ascii->made) return *ascii;
    if (!ascii) {
        const auto found = tiles_.find(c);
        if (found != tiles_.end()) return found->second;
    }
    Tile &t = ascii ? *ascii : tiles_[c];
    t.made = true;
    if (!font_.isValid() || lineHeight_ <= 0) return t;
    const QList<quint32> glyphs = font_.glyphIndexesForString(QString(QChar(c)));
    if (glyphs.size() != 1 || glyphs[0] == 0) return t;
    t.valid = true;
    t.advance = font_.advancesForGlyphIndexes(glyphs).value(0).x();
    const int pad = lineHeight_ / 2 + 1;
    const int span = static_cast<int>(std::ceil(t.advance)) + 2 * pad;
    QImage ink(span, lineHeight_, QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    {
        QPainter painter(&ink);
        painter.setPen(Qt::white);
        QGlyphRun run;
        run.setRawFont(font_);
        run.setGlyphIndexes(glyphs);
        run.setPositions({QPointF(0, 0)});
        painter.drawGlyphRun(QPointF(pad, ascent_), run);
    }
    const auto alpha = [&ink](int x, int y) { return qAlpha(reinterpret_cast<const QRgb *>(ink.constScanLine(y))[x]); };
    int left = span, right = -1, top = lineHeight_, bottom = -1;
    for (int y = 0; y < lineHeight_; ++y)
        for (int x = 0; x < span; ++x)
            if (alpha(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left) return t;  // a space: no ink
    t.left = left - pad;
    t.width = right - left + 1;
    t.top = top;
    t.height = bottom - top + 1;
    t.overhang = std::max({0, -t.left, t.left + t.width - static_cast<int>(std::floor(t.advance))}) + 1;
    t.coverage.resize(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height));
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            t.coverage[static_cast<std::size_t>(y * t.width + x)] = static_cast<std::uint8_t>(alpha(left + x, top + y));
    return t;
}

bool TileText::covers(const QString &text) {
    for (const QChar c : text)
        if (!tileOf(c.unicode()).valid) return false;
    return font_.isValid();
}

// Where the character `count` of text starts, unrounded: two texts whose
// characters there start at the same place place the rest alike.
qreal TileText::advanceOf(const QString &text, qsizetype count) {
    qreal x = 0;
    for (qsizetype i = 0; i < count && i < text.size(); ++i) x += tileOf(text[i].unicode()).advance;
    return x;
}

int TileText::width(const QString &text) { return Round(advanceOf(text, text.size())); }

int TileText::overhangOf(const QString &text) {
    int most = 0;
    for (const QChar c : text) most = std::max(most, tileOf(c.unicode()).overhang);
    return most;
}

void TileText::setColours(const QColor &foreground, const QColor &background) {
    const QRgb fg = foreground.rgb(), bg = background.rgb();
    if (shadesValid_ && fg == foreground_ && bg == background_) return;
    foreground_ = fg;
    background_ = bg;
    shadesValid_ = true;
    const auto mix = [](int b, int f, int a) { return (b * (255 - a) + f * a + 127) / 255; };
    for (int a = 0; a < 256; ++a)
        shades_[a] = qRgb(mix(qRed(bg), qRed(fg), a), mix(qGreen(bg), qGreen(fg), a), mix(qBlue(bg), qBlue(fg), a));
}

// Where two texts drawn from the same indent differ: from the ink of the
// first character that differs to the ink of the last, which is the longer
// text's end unless both end alike from the same place on (a count's
// digits change, its words stay).
std::pair<int, int> TileText::changedSpan(const QString &before, const QString &after) {
    qsizetype same = 0;
    while (same < before.size() && same < after.size() && before[same] == after[same]) ++same;
    qsizetype tail = 0;
    while (tail < before.size() - same && tail < after.size() - same &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const int reach = std::max(overhangOf(before), overhangOf(after));
    const qreal endBefore = advanceOf(before, before.size() - tail), endAfter = advanceOf(after, after.size() - tail);
    const qreal end = endBefore == endAfter ? endBefore : std::max(advanceOf(before, before.size()), advanceOf(after, after.size()));
    return {Round(advanceOf(before, same)) - reach, Round(end) + reach};
}

void TileText::draw(QPainter &painter, const QRect &box, int indent, const QString &text, const QColor &foreground,
                    const QColor &background, const QRect &part) {
    const QRect drawn = part.isNull() ? box : (part & box);
    if (drawn.isEmpty()) return;
    // The picture spans the columns asked for as far as the ink reaches;
    // the rest is filled.
    const int h = box.height();
    const int from = drawn.left() - box.left();
    const int to = std::min(drawn.right() + 1 - box.left(), std::max(from, indent + width(text) + overhangOf(text)));
    const int w = to - from;
    coverage_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    const int top = (h - lineHeight_) / 2;  // the line centred upright
    int inkTop = h, inkBottom = 0;          // the lines with ink, [inkTop, inkBottom)
    qreal pen = indent;
    for (const QChar c : text) {
        const Tile &t = tileOf(c.unicode());
        const int x0 = Round(pen) + t.left - from;  // in the picture
        pen += t.advance;
        const int first = std::max(0, -x0), last = std::min(t.width, w - x0);  // the tile's columns inside it
        if (first >= last) continue;
        const int y0 = top + t.top;  // the tile's first line in the picture
        const int yFirst = std::max(0, -y0), yEnd = std::min(t.height, h - y0);
        if (yFirst >= yEnd) continue;
        inkTop = std::min(inkTop, y0 + yFirst);
        inkBottom = std::max(inkBottom, y0 + yEnd);
        for (int y = yFirst; y < yEnd; ++y) {
            const std::uint8_t *in = t.coverage.data() + y * t.width;
            std::uint8_t *out = coverage_.data() + (y0 + y) * w;
            for (int x = first; x < last; ++x) out[x0 + x] = std::max(out[x0 + x], in[x]);
        }
    }
    setColours(foreground, background);
    if (w > 0 && !drawInto(painter, drawn, box.top(), w, {inkTop, inkBottom})) {
        // Lines without ink are the background; only the others are
        // coloured by their coverage.
        pixels_.resize(coverage_.size());
        const std::size_t inkFrom = static_cast<std::size_t>(std::min(inkTop, h)) * static_cast<std::size_t>(w);
        const std::size_t inkTo = std::max(inkFrom, static_cast<std::size_t>(inkBottom) * static_cast<std::size_t>(w));
        std::fill(pixels_.begin(), pixels_.begin() + static_cast<std::ptrdiff_t>(inkFrom), background_);
        for (std::size_t i = inkFrom; i < inkTo; ++i) pixels_[i] = shades_[coverage_[i]];
        std::fill(pixels_.begin() + static_cast<std::ptrdiff_t>(inkTo), pixels_.end(), background_);
        // The rows asked for, as an image over the pixels: drawn whole, it
        // takes the painter's plain copy.
        const std::size_t firstRow = static_cast<std::size_t>(drawn.top() - box.top()) * static_cast<std::size_t>(w);
        const QImage picture(reinterpret_cast<const uchar *>(pixels_.data() + firstRow), w, drawn.height(),
                             w * static_cast<int>(sizeof(QRgb)), QImage::Format_RGB32);
        painter.drawImage(QPoint(drawn.left(), drawn.top()), picture);
    }
    if (box.left() + to <= drawn.right())
        painter.fillRect(QRect(box.left() + to, drawn.top(), drawn.right() + 1 - box.left() - to, drawn.height()), background);
}

// The coloured coverage written straight into the window's backing store
// that a widget's painter paints on, where the painter would only copy it:
// when the store is an image of opaque 32-bit pixels, the painter moves by
// whole pixels and clips to nothing but what the paint event asked for.
// Only inside that clip is written. False, nothing written, otherwise (a
// widget grabbed into a picture, say: there the painter copies the text).
bool TileText::drawInto(QPainter &painter, const QRect &drawn, int boxTop, int w, std::pair<int, int> inkLines) {
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping()) return false;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image || !painter.device() ||
        painter.device()->devType() != QInternal::Widget)
        return false;
    QBackingStore *store = static_cast<QWidget *>(painter.device())->window()->backingStore();
    if (!store || store->paintDevice() != device) return false;
    auto *image = static_cast<QImage *>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) return false;
    if (image->devicePixelRatio() != 1.0) return false;
    const QTransform &t = painter.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy())) return false;
    const QPoint offset(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    const QRect target = QRect(drawn.left(), drawn.top(), w, drawn.height()).translated(offset) & image->rect();
    uchar *const bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    const auto write = [&](const QRect &r) {
        const int left = r.left(), width = r.width();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            QRgb *out = reinterpret_cast<QRgb *>(bits + y * stride) + left;
            const int line = y - offset.y() - boxTop;  // of the text's box
            if (line < inkLines.first || line >= inkLines.second) {
                std::fill_n(out, width, background_);
                continue;
            }
            const std::uint8_t *in = coverage_.data() + static_cast<std::size_t>(line) * static_cast<std::size_t>(w) +
                                     (left - offset.x() - drawn.left());
            for (int x = 0; x < width; ++x) out[x] = shades_[in[x]];
        }
    };
    // The rectangles of a clip region do not overlap: each pixel is
    // written once.
    const QRegion system = engine->systemClip();
    if (system.isEmpty()) {
        write(target);
    } else {
        for (const QRect &allowed : system) {
            const QRect r = target & allowed;
            if (!r.isEmpty()) write(r);
        }
    }
    return true;
}

// Short texts that change often (a table of figures twice a second), drawn
// from tiles: each character's coverage is rendered once for the font, and
// a text is drawn by laying its tiles side by side and colouring what they
// cover, straight into the window's backing store when the painter paints
// there (else as a picture the painter copies). Qt blends every glyph into
// the target anew, several thousand instructions a glyph; here a glyph
// costs a few hundred.
//
// Tiles are laid at whole pixels and overlap where ink does (the greater
// coverage wins), without kerning: for figures and short words the text
// looks as Qt draws it, within a pixel.
#pragma once

#include <QColor>
#include <QFont>
#include <QRawFont>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

class QPainter;

class TileText {
public:
    explicit TileText(const QFont &font);

    // Whether every character of text has a glyph of its own in the font:
    // only then can it be drawn here.
    bool covers(const QString &text);
    // Its width in pixels as drawn here; covers(text) first.
    int width(const QString &text);
    // Fills `box` with `background` and draws text in `foreground`, `indent`
    // pixels from the box's left and centred upright; what does not fit is
    // cut off. Only `part` of the box when given. covers(text) first.
    void draw(QPainter &painter, const QRect &box, int indent, const QString &text, const QColor &foreground,
              const QColor &background, const QRect &part = QRect());
    // The columns, from the text's origin, where `after` drawn over `before`
    // changes pixels; both covered.
    std::pair<int, int> changedSpan(const QString &before, const QString &after);

private:
    static constexpr char16_t kAscii = 128;
    struct Tile {
        bool made = false;    // looked up in the font
        bool valid = false;   // the font has a glyph for the character
        qreal advance = 0;    // to the next character's origin
        int left = 0;         // where the ink starts, from the character's origin
        int width = 0;        // columns of ink
        int top = 0;          // the first line of the line's height with ink
        int height = 0;       // lines of ink
        std::vector<std::uint8_t> coverage;  // width by height
        int overhang = 0;     // how far the ink reaches past the origin or the advance
    };
    const Tile &tile(char16_t c);  // made when first asked for
    const Tile &tileOf(char16_t c) { return c < kAscii && ascii_[c].made ? ascii_[c] : tile(c); }
    void setColours(const QColor &foreground, const QColor &background);
    bool drawInto(QPainter &painter, const QRect &drawn, int boxTop, int w, std::pair<int, int> inkLines);
    qreal advanceOf(const QString &text, qsizetype count);
    int overhangOf(const QString &text);

    QRawFont font_;
    int ascent_ = 0, lineHeight_ = 0;
    std::array<Tile, kAscii> ascii_;
    std::unordered_map<char16_t, Tile> tiles_;  // the other characters
    std::vector<std::uint8_t> coverage_;  // the text being laid, a box's size
    std::vector<QRgb> pixels_;            // the same, coloured
    QRgb foreground_ = 0, background_ = 0;
    QRgb shades_[256] = {};               // background to foreground by coverage
    bool shadesValid_ = false;
};

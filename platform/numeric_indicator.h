// A numeric readout: a number drawn right-aligned in a flat box. Readouts
// change with every run frame, so they paint themselves in a few calls
// instead of through a spin box and the style machinery, and place the
// glyphs of their digits looked up once instead of laying out and shaping
// the text on every repaint. A plain widget, not a label: a label's new
// text asks its panel to lay out again, an event a frame for nothing, as a
// readout's size never follows its number. Screen readers get the number
// shown (accessibility.h), and hear of every change.
#pragma once

#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QWidget>

#include <array>
#include <cfloat>

class NumericIndicator : public QWidget {
    Q_OBJECT
public:
    // Digits after the point, cut to 0..kMaxDecimals as a spin box cuts them.
    static constexpr int kMaxDecimals = DBL_MAX_10_EXP + DBL_DIG;

    NumericIndicator(int decimals, QWidget *parent = nullptr);
    int decimals() const { return decimals_; }
    void setNumber(double value);
    // The number as shown.
    const QString &text() const { return text_; }
    // The number as shown, rounded to the readout's decimals.
    double shownNumber() const { return text().toDouble(); }

    // The range of the value type, for assistive technology.
    void setRange(double min, double max) { min_ = min; max_ = max; }
    double minimum() const { return min_; }
    double maximum() const { return max_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Draws the text right-aligned and centred in box from glyphs looked
    // up once; false for a text with other characters than kGlyphChars.
    bool drawFromGlyphs(QPainter &painter, const QRectF &box);

    static constexpr char kGlyphChars[] = "0123456789-.";
    static constexpr std::size_t kGlyphCount = sizeof(kGlyphChars) - 1;

    int decimals_;
    QString text_;
    double min_ = 0.0, max_ = 0.0;
    QRawFont rawFont_;  // invalid until first needed, and after a font change
    std::array<quint32, kGlyphCount> glyphs_{};
    std::array<qreal, kGlyphCount> advances_{};
    QList<quint32> runGlyphs_;  // kept between paints: their room is reused
    QList<QPointF> runPositions_;
};

/*
 * Turns graphs, strip charts and plain columns of numbers into complete file contents in memory,
 * then hands the bytes to one shared write step. Pictures go from the control lookup through a
 * PNG, SVG or PDF encoder, where an empty result means the drawing failed. Tables are first
 * gathered as one vector per column and then formatted by a common routine, which yields no value
 * when a name is missing. Arguments and content are checked before anything is written, so these
 * failures leave the target file untouched.
 */
#include "platform/graph_export.h"

#include "platform/graph_view.h"
#include "platform/panel_model.h"
#include "platform/text_codec.h"
#include "platform/whole_file.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// Null both for an unknown control and for one that holds neither a graph nor a strip chart;
// callers report the two alike.
PlotView *PlotOf(int panel, int control) {
    Control *c = FindControl(panel, control);
    if (!c) return nullptr;
    if (c->graph) return c->graph;
    return c->strip;
}

int Write(const char *fileName, const QByteArray &content) {
    // The file name is taken in the system's local 8-bit encoding, unlike the table headings,
    // which are decoded as Windows-1252.
    switch (WriteWholeFile(QString::fromLocal8Bit(fileName), content)) {
        case WholeFileResult::CannotCreate: return kGraphExportCannotCreate;
        case WholeFileResult::CannotWrite: return kGraphExportCannotWrite;
        case WholeFileResult::Written: break;
    }
    return 0;
}

// QCustomPlot's own rendering (the one behind its savePng and savePdf), but
// into memory: those write straight to the target's name.
QByteArray Png(QCustomPlot *plot, int scale) {
    // Scale multiplies the pixels, not the layout: an 800 by 600 plot at scale 2 gives a 1600 by
    // 1200 picture.
    const QPixmap pixmap = plot->toPixmap(plot->width(), plot->height(), scale);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (pixmap.isNull() || !buffer.open(QIODevice::WriteOnly) || !pixmap.save(&buffer, "PNG")) return {};
    return bytes;
}

// One device unit is one pixel as shown, and text keeps the screen's
// resolution, so the file looks like the screen at any zoom.
bool DrawVectors(QCustomPlot *plot, QPaintDevice *device) {
    QCPPainter painter;
    if (!painter.begin(device)) return false;
    painter.setMode(QCPPainter::pmVectorized);
    plot->toPainter(&painter, plot->width(), plot->height());
    // The generators complete their document when painting ends, so this must come before the
    // caller reads the bytes.
    return painter.end();
}

QByteArray Svg(QCustomPlot *plot) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(plot->size());
    svg.setViewBox(plot->rect());
    svg.setResolution(plot->logicalDpiX());
    svg.setTitle(plot->accessibleName());
    return DrawVectors(plot, &svg) ? bytes : QByteArray();
}

QByteArray Pdf(QCustomPlot *plot) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    const int dpi = plot->logicalDpiX();
    // Points are 1/72 inch: 960 pixels at 96 dpi make 720 points, which at the writer's same 96
    // dpi are 960 units again.
    const QSizeF points(plot->width() * 72.0 / dpi, plot->height() * 72.0 / dpi);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(dpi);
    // ExactMatch keeps Qt from swapping in a standard paper size close to this one, and the empty
    // margins let the plot fill the page.
    pdf.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                  QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    pdf.setTitle(plot->accessibleName());
    return DrawVectors(plot, &pdf) ? bytes : QByteArray();
}

// A field of comma-separated text, quoted when it holds a comma, a quote or
// a line end.
QByteArray CsvField(const QString &text) {
    QByteArray field = text.toUtf8();
    if (!field.contains(',') && !field.contains('"') && !field.contains('\n') && !field.contains('\r'))
        return field;
    // Inner quotes are doubled: a "b", c becomes "a ""b"", c".
    return '"' + field.replace("\"", "\"\"") + '"';
}

// The table as comma-separated text: the header, then a line per row with
// its index and the columns' values; rows where no column has a value (a
// strip chart's gap) are left out. Nothing when a name is missing.
std::optional<QByteArray> TableText(const char *indexName, const char *const *names,
                                    const std::vector<std::vector<double>> &columns) {
    if (!indexName || !names) return std::nullopt;
    QByteArray text = CsvField(FromCp1252(indexName));
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (!names[c]) return std::nullopt;
        text += ',' + CsvField(FromCp1252(names[c]));
    }
    text += '\n';
    // The first column sets the number of rows; without columns the result is the header alone.
    const std::size_t rows = columns.empty() ? 0 : columns.front().size();
    for (std::size_t i = 0; i < rows; ++i) {
        // The index counts gaps too, so leaving out row 1 gives lines numbered 0, 2, 3.
        QByteArray line = QByteArray::number(qulonglong(i));
        bool gap = true;
        for (const std::vector<double> &column : columns) {
            line += ',';
            // The comma is already in place, so later values keep their column: 1.5 and NaN in row
            // 3 give "3,1.5,".
            if (i >= column.size() || std::isnan(column[i])) continue;  // an empty field
            // The fewest digits that still read back as the same double.
            line += QByteArray::number(column[i], 'g', QLocale::FloatingPointShortest);
            gap = false;
        }
        if (!gap) text += line + '\n';
    }
    return text;
}

}  // namespace

int SaveGraphImage(int panel, int control, const char *fileName, GraphImageFormat format, int scale) {
    if (!fileName || !*fileName || scale < 1 || scale > kGraphImageMaxScale) return kGraphExportBadArgument;
    PlotView *plot = PlotOf(panel, control);
    if (!plot) return kGraphExportNotAGraph;
    if (plot->width() <= 0 || plot->height() <= 0) return kGraphExportCannotDraw;
    QByteArray content;
    switch (format) {
        case kGraphImagePng: content = Png(plot, scale); break;
        case kGraphImageSvg: content = Svg(plot); break;
        case kGraphImagePdf: content = Pdf(plot); break;
        // Reached when a caller passes a number outside the enum.
        default: return kGraphExportBadArgument;
    }
    if (content.isEmpty()) return kGraphExportCannotDraw;
    return Write(fileName, content);
}

int SaveStripChartTable(int panel, int control, const char *fileName, const char *indexName,
                        const char *const *traceNames, int traceCount) {
    if (!fileName || !*fileName) return kGraphExportBadArgument;
    Control *c = FindControl(panel, control);
    if (!c || !c->strip) return kGraphExportNotAGraph;
    // Must hold before the names are read, since one name is taken per trace.
    if (traceCount != c->strip->traceCount()) return kGraphExportBadArgument;
    std::vector<std::vector<double>> traces;
    // Traces are numbered from 1 in the chart, from 0 here.
    for (int t = 0; t < traceCount; ++t) traces.push_back(c->strip->visible(t + 1));
    const std::optional<QByteArray> text = TableText(indexName, traceNames, traces);
    return text ? Write(fileName, *text) : kGraphExportBadArgument;
}

int SaveTable(const char *fileName, const char *indexName, const char *const *columnNames,
              const double *const *columns, int columnCount, int rowCount) {
    if (!fileName || !*fileName || !columns || columnCount < 0 || rowCount < 0) return kGraphExportBadArgument;
    std::vector<std::vector<double>> table;
    for (int c = 0; c < columnCount; ++c) {
        if (!columns[c]) return kGraphExportBadArgument;
        // Copies rowCount values, so each column must hold at least that many.
        table.emplace_back(columns[c], columns[c] + rowCount);
    }
    const std::optional<QByteArray> text = TableText(indexName, columnNames, table);
    return text ? Write(fileName, *text) : kGraphExportBadArgument;
}

// The texts are string literals: callers must not free them. Success (0) also gives "".
const char *GraphExportErrorText(int code) {
    switch (code) {
        case kGraphExportBadArgument: return "bad argument";
        case kGraphExportNotAGraph: return "the control is not a graph";
        case kGraphExportCannotDraw: return "the graph cannot be drawn";
        case kGraphExportCannotCreate: return "the file cannot be created there";
        case kGraphExportCannotWrite: return "the file cannot be written";
        default: return "";
    }
}

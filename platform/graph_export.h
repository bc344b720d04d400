// Pictures of a graph or strip chart as files, and a strip chart's points or
// other columns of numbers as a table. Every file is written whole: beside the target first, then put in
// its place, so a failure leaves the old file (or none) and never half a one.
#pragma once

enum GraphImageFormat { kGraphImagePng, kGraphImageSvg, kGraphImagePdf };

// Errors (all negative).
enum {
    kGraphExportBadArgument = -1,
    kGraphExportNotAGraph = -2,
    kGraphExportCannotDraw = -3,
    kGraphExportCannotCreate = -4,
    kGraphExportCannotWrite = -5,
};

// Scales a PNG may be drawn at; SVG and PDF are drawn at the size shown (as
// lines and text, so they enlarge without loss).
constexpr int kGraphImageMaxScale = 4;

// Draws the graph or strip chart as it is shown (same size, data, axes and
// colours) into fileName: a PNG of scale (1..kGraphImageMaxScale) times the
// size in pixels, an SVG or a one-page PDF of the size shown. Returns 0 or a
// negative error.
int SaveGraphImage(int panel, int control, const char *fileName, GraphImageFormat format, int scale);

// Writes the points a strip chart shows as comma-separated text: a header of
// indexName and the traces' names (traceNames, one per trace, Windows-1252),
// then one line per point, oldest first: its place on the time axis and the
// traces' values there. Gaps (points where no trace has a value) are left
// out. Returns 0 or a negative error (traceCount must match the chart).
int SaveStripChartTable(int panel, int control, const char *fileName, const char *indexName,
                        const char *const *traceNames, int traceCount);

// Writes columns of numbers as comma-separated text: a header of indexName
// and the columns' names (columnNames, one per column, Windows-1252), then
// one line per row: its index (from 0) and the columns' values there.
// columns[c] holds rowCount values. Returns 0 or a negative error.
int SaveTable(const char *fileName, const char *indexName, const char *const *columnNames,
              const double *const *columns, int columnCount, int rowCount);

// A one-line English text for each error above; "" for codes it does not know.
const char *GraphExportErrorText(int code);

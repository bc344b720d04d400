#include "live/graph_export.h"

#include "live/gui.h"
#include "platform/context_menu.h"
#include "platform/file_select.h"
#include "platform/graph_export.h"
#include "platform/utility.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace ravor {

namespace {
constexpr std::size_t kPathSize = 1024;

struct ImageKind {
    const char *menuText;
    const char *title;  // in the dialog's title
    GraphImageFormat format;
    int scale;
    const char *extension;
};
constexpr ImageKind kImageKinds[] = {
    {"Save as &PNG...", "as PNG", kGraphImagePng, 1, "png"},
    {"Save as PNG (&2x)...", "as PNG, twice the size", kGraphImagePng, 2, "png"},
    {"Save as &SVG...", "as SVG", kGraphImageSvg, 1, "svg"},
    {"Save as P&DF...", "as PDF", kGraphImagePdf, 1, "pdf"},
};

// A table of numbers a graph offers as comma-separated text beside its
// pictures.
struct TableKind {
    const char *menuText;
    const char *title;  // in the dialog's title
    int (*save)(const char *path);
};

struct ExportedGraph {
    int control;
    const char *title;  // in the dialog's title
    const char *file;   // proposed file name, without extension
    const TableKind *table;  // nullptr: pictures only
};

// The strip chart's history, oldest first.
int SaveHistory(const char *path) {
    return SaveStripChartTable(pHandle, PANEL_STRIPCHART, path, "sample", kStripTraceNames, kStripTraces);
}

// The video line as the video graph draws it: each sample at its pixel
// position, with the threshold drawn beside it.
int SaveVideoLine(const char *path) {
    double intensity[kVideoSamples], threshold[kVideoSamples];
    std::copy(std::begin(adcbuf), std::end(adcbuf), intensity);
    std::copy(std::begin(thdArray), std::end(thdArray), threshold);
    const char *const names[] = {"pixel", "intensity", "video threshold"};
    const double *const columns[] = {VideoPositions(), intensity, threshold};
    return SaveTable(path, "sample", names, columns, 3, kVideoSamples);
}

constexpr TableKind kHistory = {"Save history as &CSV...", "history as CSV", SaveHistory};
constexpr TableKind kVideoLine = {"Save video line as &CSV...", "video line as CSV", SaveVideoLine};

const ExportedGraph kGraphs[] = {
    {PANEL_BARGRAPH, "bar graph", "bargraph", nullptr},
    {PANEL_STRIPCHART, "strip chart", "stripchart", &kHistory},
    {PANEL_VIDEOGRAPH, "video graph", "videograph", &kVideoLine},
};

// The folder of the last file chosen here; the home folder until then.
char lastFolder[kPathSize];

// Shown directly and whole: szStatus keeps the last exchange's outcome.
void ShowExportFailure(const char *why) { ShowStatusText(("Export failed: " + std::string(why)).c_str()); }

// Asks for the file to write; false when cancelled or the dialog failed.
bool ChooseFile(const ExportedGraph &graph, const char *what, const char *extension, char *path) {
    if (!lastFolder[0] && GetHomeDir(lastFolder, sizeof lastFolder) < 0) lastFolder[0] = '\0';
    char proposed[64], filter[16], title[96];
    std::snprintf(proposed, sizeof proposed, "%s.%s", graph.file, extension);
    std::snprintf(filter, sizeof filter, "*.%s", extension);
    std::snprintf(title, sizeof title, "Save %s %s", graph.title, what);
    const int result = FileSelectPopup(lastFolder, proposed, filter, title, VAL_SAVE_BUTTON,
                                       /*restrictDirectory*/ 0, /*restrictExtension*/ 1, /*allowCancel*/ 1,
                                       /*allowMakeDirectory*/ 1, path, kPathSize);
    if (result == kFileSelectPathTooLong) {
        char why[48];
        std::snprintf(why, sizeof why, "the path is longer than %zu characters", kPathSize - 1);
        ShowExportFailure(why);
    } else if (result < 0) {
        ShowExportFailure("the file dialog failed");
    }
    if (result <= 0) return false;
    if (const char *slash = std::strrchr(path, '/')) {
        const std::size_t n = std::max<std::size_t>(static_cast<std::size_t>(slash - path), 1);  // "/name": "/"
        std::memcpy(lastFolder, path, n);
        lastFolder[n] = '\0';
    }
    return true;
}

void Report(int result, const char *path) {
    if (result < 0) return ShowExportFailure(GraphExportErrorText(result));
    const char *slash = std::strrchr(path, '/');
    ShowStatusText(("Saved " + std::string(slash ? slash + 1 : path)).c_str());
}

void SaveImage(const ExportedGraph &graph, const ImageKind &kind) {
    char path[kPathSize];
    if (!ChooseFile(graph, kind.title, kind.extension, path)) return;
    Report(SaveGraphImage(pHandle, graph.control, path, kind.format, kind.scale), path);
}

void SaveTableOf(const ExportedGraph &graph) {
    char path[kPathSize];
    if (!ChooseFile(graph, graph.table->title, "csv", path)) return;
    Report(graph.table->save(path), path);
}
}  // namespace

void InstallGraphExport() {
    for (const ExportedGraph &graph : kGraphs) {
        std::vector<ContextMenuItem> items;
        for (const ImageKind &kind : kImageKinds)
            items.push_back({kind.menuText, [&graph, &kind] { SaveImage(graph, kind); }});
        if (graph.table) {
            items.push_back({"", nullptr});
            items.push_back({graph.table->menuText, [&graph] { SaveTableOf(graph); }});
        }
        SetCtrlContextMenu(pHandle, graph.control, std::move(items));
    }
}

}  // namespace ravor

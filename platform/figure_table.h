// Figures laid out as small tables of text (UTF-8), and the three ways they
// leave the program as text: tab-separated for the clipboard, CSV for a
// file, and columns padded with spaces for a terminal. One table's text is
// its column titles on a line, then one line a row; tables are parted by an
// empty line.
#pragma once

#include <string>
#include <vector>

struct FigureTable {
    std::string title;                           // what the table holds
    std::vector<std::string> columns;            // the first titles the rows' names
    std::vector<std::vector<std::string>> rows;  // each starts with its name
};

enum class FigureTextForm {
    kTabs,    // cells parted by tabs
    kCsv,     // cells parted by commas, quoted where they hold a comma or quote
    kPadded,  // cells padded to their column's width, parted by two spaces
};

std::string FigureTablesText(const std::vector<FigureTable> &tables, FigureTextForm form);

// Writes the tables as CSV, replacing the file whole (whole_file.h).
// Returns 0, or kFileCannotOpen / kFileCannotWrite of file_io.h.
int SaveFigureTablesCsv(const char *fileName, const std::vector<FigureTable> &tables);

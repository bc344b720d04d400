/*
 * Turns tables into one string in the chosen form, and can write the CSV form to a file.
 * FigureTablesText measures a table's columns first, then sends the titles and each row through
 * AppendLine, which joins the cells. The tables' own titles are not written.
 */
#include "platform/figure_table.h"

#include "platform/file_io.h"
#include "platform/whole_file.h"

#include <algorithm>

namespace {
// Characters as a terminal counts them: UTF-8 continuation bytes take no
// column of their own.
std::size_t Width(const std::string &text) {
    // The cast matters where char is signed. "µV" is three bytes, one of them a continuation byte,
    // so it counts 2.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string CsvCell(const std::string &cell) {
    if (cell.find_first_of(",\"\n\r") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (const char c : cell) {
        // A quote inside the cell is doubled: a"b comes out as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Reads widths for kPadded alone, where it needs an entry for each cell but the last.
void AppendLine(std::string &out, const std::vector<std::string> &cells, FigureTextForm form,
                const std::vector<std::size_t> &widths) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const bool last = i + 1 == cells.size();
        switch (form) {
            case FigureTextForm::kTabs: out += cells[i] + (last ? "" : "\t"); break;
            case FigureTextForm::kCsv: out += CsvCell(cells[i]) + (last ? "" : ","); break;
            case FigureTextForm::kPadded:
                out += cells[i];
                // In a column 5 wide, "ab" gets 5 - 2 + 2 = 5 spaces. The min keeps the unsigned
                // subtraction from wrapping below zero.
                if (!last) out += std::string(widths[i] - std::min(widths[i], Width(cells[i])) + 2, ' ');
                break;
        }
    }
    // Padding never ends a line.
    if (form == FigureTextForm::kPadded) out.erase(out.find_last_not_of(' ') + 1);
    out += '\n';
}
}  // namespace

std::string FigureTablesText(const std::vector<FigureTable> &tables, FigureTextForm form) {
    std::string out;
    for (const FigureTable &table : tables) {
        if (!out.empty()) out += '\n';
        std::vector<std::size_t> widths(table.columns.size(), 0);
        for (std::size_t i = 0; i < table.columns.size(); ++i) widths[i] = Width(table.columns[i]);
        for (const std::vector<std::string> &row : table.rows)
            for (std::size_t i = 0; i < row.size(); ++i) {
                // A row may hold more cells than there are titles; the extra columns get widths
                // too.
                if (i >= widths.size()) widths.push_back(0);
                widths[i] = std::max(widths[i], Width(row[i]));
            }
        AppendLine(out, table.columns, form, widths);
        for (const std::vector<std::string> &row : table.rows) AppendLine(out, row, form, widths);
    }
    return out;
}

int SaveFigureTablesCsv(const char *fileName, const std::vector<FigureTable> &tables) {
    // A null or empty name is turned away before any text is built.
    if (!fileName || !*fileName) return kFileBadArgument;
    const std::string csv = FigureTablesText(tables, FigureTextForm::kCsv);
    // The name is taken in the local 8-bit encoding, while the contents go out as the cells' own
    // bytes.
    switch (WriteWholeFile(QString::fromLocal8Bit(fileName), QByteArray::fromStdString(csv))) {
        case WholeFileResult::CannotCreate: return kFileCannotOpen;
        case WholeFileResult::CannotWrite: return kFileCannotWrite;
        case WholeFileResult::Written: break;
    }
    return 0;
}

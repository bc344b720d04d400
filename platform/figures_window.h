// A window of figures that follow a running computation: a caption, tables
// of text, a histogram with marked values, and buttons that reset, copy and
// save. Non-modal. It asks its source whether the figures changed twice a
// second while it is shown and redraws only when they did: nothing of it
// runs per frame of whatever feeds the source. Every figure reaches a screen
// reader as a table cell named with its row and column; Ctrl+C and
// "Copy all" copy the source's text, Escape or Close closes the window.
#pragma once

#include "platform/figure_table.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

struct HistogramMark {
    double x = 0;
    std::string name;  // written beside its line
    int color = 0;     // 0xRRGGBB
};

// Bars of equal width side by side from `first`; all texts UTF-8.
struct HistogramContent {
    std::string axis;         // the horizontal axis's title
    double first = 0, width = 1;
    std::vector<double> counts;
    std::vector<HistogramMark> marks;
    std::string description;  // what a screen reader says of it
};

struct FiguresContent {
    std::string caption;
    std::vector<FigureTable> tables;
    HistogramContent histogram;
};

struct FiguresSource {
    std::function<std::uint64_t()> generation;  // changes whenever the figures do
    std::function<FiguresContent()> content;
    std::function<void()> reset;                // "Reset ..."; the window redraws after it
    std::function<std::string()> text;          // what Ctrl+C and "Copy all" copy
    std::function<void()> save;                 // "Save as CSV..."
};

// Opens the window named `title` over the panel, or raises it when it is
// open already, and gives it the keyboard focus. resetText is the reset
// button's caption ('&' marks its key). The window is the panel's: it goes
// with it.
void ShowFiguresWindow(int panel, const std::string &title, const std::string &resetText, FiguresSource source);

// The open window of that title, or null.
QWidget *FiguresWindow(const std::string &title);

// How often an open window asks its source, in milliseconds.
constexpr int kFiguresRefreshMs = 500;

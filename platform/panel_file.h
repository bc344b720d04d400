// The panel file is a JSON text:
//   { "format": "ravor-panels/1",
//     "panels": [ { "resource": 1, "title": "...", "width": W, "height": H,
//                   "callback": "CC_...", "controls": [ {...}, ... ] } ] }
// A control: "name" (a name the program registered; anonymous controls are
// decorations and labels only), "kind" (numeric, string, ring, command,
// toggle, radio, check, textbox, textmsg, picture, decoration, graph,
// stripchart), "caption", "left", "top", "width", "height", and by kind:
// "type" (u16, int, uint, float, double), "min", "max", "value", "precision",
// "indicator", "items" ([[label, value], ...] or "ports"), "lines",
// "callback", "dimmed", "visible", "color", "cursors", "cursorColors",
// "traces", "points", "xmin", "xmax", "ymin", "ymax", "xlabel", "ylabel",
// "captionPos" (top, left, none), "captionWidth", "pointSize", "bold",
// "textColor", "image".
#pragma once

#include <QString>

struct PanelPlan;

// Builds panel `resource` of the file as a hidden top-level window and
// returns its handle, or a negative error with a one-line reason in *error.
// The file is read and checked whole (ReadPanelPlan) before any widget is
// made.
int LoadPanelFromFile(const QString &path, int resource, QString *error);

// Builds a checked panel as a hidden top-level window; returns its handle.
int BuildPanel(const PanelPlan &plan);

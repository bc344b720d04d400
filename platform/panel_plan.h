// The first step of loading a panel: the panel file's text read and checked
// against the names the program registered, before any widget exists. What
// it returns is what gets built: every control's kind, id, callback, value
// type, range and ring items; the entry itself still gives the look.
#pragma once

#include "platform/panel_model.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <limits>
#include <utility>
#include <vector>

struct ControlPlan {
    QJsonObject entry;  // position, size, caption, colours, font, plot set-up
    CtrlKind kind = CtrlKind::TextMsg;
    QString name;  // empty for an anonymous decoration or label
    int id = 0;
    CtrlCallbackPtr callback = nullptr;
    CtrlType type = CtrlType::None;
    // Numeric controls: the file's range, else their value type's; other
    // controls are not limited.
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool indicator = false;
    bool portList = false;                          // a ring whose items are the port table
    std::vector<std::pair<QString, double>> items;  // a ring's own items, never empty
};

struct PanelPlan {
    int resource = 0;
    QString title;
    int width = 800, height = 600;
    PanelCallbackPtr callback = nullptr;
    std::vector<ControlPlan> controls;  // in the file's order
    int nextDynamicId = 10000;          // the id after the anonymous controls'
};

// Reads panel `resource` from the text of a panel file; `source` names the
// file in the messages. Returns 0, or a negative error with a one-line reason
// in *error: UIE_BadFile (not JSON), UIE_BadPanel (no such panel, unknown
// panel callback) or UIE_BadControl (a control the program does not know,
// twice, of an unknown kind or value type, with min above max, a ring
// without items, an unknown callback, or a registered control missing).
int ReadPanelPlan(const QByteArray &text, const QString &source, int resource, PanelPlan *plan, QString *error);

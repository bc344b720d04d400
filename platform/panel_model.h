// What the platform keeps of every loaded panel and control. Internal to
// platform/: the program only sees handles and ids.
#pragma once

#include "platform/userint.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class GraphView;
class StripChartView;

enum class CtrlKind {
    Numeric, String, Ring, Command, Toggle, Radio, Check,
    TextBox, TextMsg, Picture, Decoration, Graph, StripChart
};

enum class CtrlType { None, U16, Int, UInt, Float, Double, Text };

struct Control {
    int id = 0;
    QString name;
    CtrlKind kind = CtrlKind::TextMsg;
    CtrlType type = CtrlType::None;
    bool indicator = false;
    QWidget *widget = nullptr;
    QLabel *caption = nullptr;
    // The value exactly as set: the widget only shows it, so display rounding
    // never changes what the program reads back.
    double value = 0.0;
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    std::vector<std::pair<QString, double>> items;  // ring: label, value
    bool portList = false;  // a ring whose items are the port table
    bool fitsText = false;  // a text message made at run time: sized to its text
    CtrlCallbackPtr callback = nullptr;
    GraphView *graph = nullptr;
    StripChartView *strip = nullptr;
};

class PanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit PanelWindow(int handle) : handle_(handle) {}
protected:
    void closeEvent(QCloseEvent *event) override;
private:
    int handle_;
};

struct Panel {
    int handle = 0;
    int resource = 0;
    PanelWindow *window = nullptr;
    PanelCallbackPtr callback = nullptr;
    std::map<int, std::unique_ptr<Control>> controls;
    int nextDynamicId = 10000;
};

// Lookup; null when the handle or id is unknown.
Panel *FindPanel(int handle);
Control *FindControl(int panel, int control);
std::map<int, std::unique_ptr<Panel>> &AllPanels();

// Dispatch of user events to the bound callbacks.
void RaiseCtrlEvent(int panel, int control, int event);
void RaisePanelEvent(int panel, int event);

// Value plumbing shared by the control functions.
double CoerceToControl(const Control &c, double value);
void ShowValue(Control &c);

// Fills a port ring from the port table as it is now, keeping its value.
void RefreshPortItems(Control &c);

// Puts a ring's items into its box, each with its whole text as its tooltip
// (a device path is longer than the box is wide); the box's own tooltip is
// its choice's (ShowChoiceAsToolTip, on every change of the choice).
void ShowRingItems(Control &c);
void ShowChoiceAsToolTip(QComboBox *box);

// Shows a text message's text. Its accessible name stays its caption; a text
// other than the caption is its accessible description, so that a screen
// reader finds what it shows (and Qt announces the change).
void ShowTextMessage(QLabel &label, const QString &text);

// Colours as 0xRRGGBB, set through the palette (style sheets cost much
// more to paint).
void SetBackground(QWidget *w, int color);
void SetTextColor(QWidget *w, int color);

// Registry lookups.
CtrlCallbackPtr LookupCtrlCallback(const QString &name, bool *found);
PanelCallbackPtr LookupPanelCallback(const QString &name, bool *found);
bool LookupControlId(const QString &name, int resource, int *id);
std::vector<std::pair<QString, int>> RegisteredControls(int resource);

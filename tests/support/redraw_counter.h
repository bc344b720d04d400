// Counts the redraws of a graph or strip chart of the main panel.
#pragma once

#include "platform/graph_view.h"
#include "platform/observe.h"
#include "shell/RUZUROZezud20.h"

#include <QObject>

struct RedrawCounter {
    int count = 0;
    QMetaObject::Connection connection;
    explicit RedrawCounter(int control) {
        if (auto *plot = qobject_cast<PlotView *>(GetCtrlWidget(ravor::pHandle, control)))
            connection = QObject::connect(plot, &PlotView::redrawn, [this] { ++count; });
    }
    ~RedrawCounter() { QObject::disconnect(connection); }
    RedrawCounter(const RedrawCounter &) = delete;
    RedrawCounter &operator=(const RedrawCounter &) = delete;
};

/*
 * Ties a key combination to a panel's window through a QShortcut the window owns, so shortcut and
 * action go when the window does.
 */
#include "platform/panel_shortcut.h"

#include "platform/panel_model.h"
#include "platform/userint.h"

#include <QKeySequence>
#include <QShortcut>

int SetPanelShortcut(int panel, const char *keys, std::function<void()> action) {
    Panel *p = FindPanel(panel);
    if (!p || !p->window) return UIE_BadPanel;
    // Null keys read as empty text, which gives an empty sequence and so UIE_BadValue.
    const QKeySequence sequence = QKeySequence::fromString(QString::fromLatin1(keys ? keys : ""));
    if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown) return UIE_BadValue;
    auto *shortcut = new QShortcut(sequence, p->window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, shortcut, [run = std::move(action)] {
        if (run) run();
    });
    return 0;
}

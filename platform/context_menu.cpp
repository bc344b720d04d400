/*
 * Puts a menu on a control by hanging a handler object on its widget as a direct, named child. The
 * two public functions find the control, then look that child up, so no table of menus is kept
 * beside the widgets. The handler filters the widget's events, turns a right click, the menu key
 * or Shift+F10 into a popup, and runs the chosen item's function. Deleting the handler takes the
 * menu away and gives the widget back the focus policy it had.
 */
#include "platform/context_menu.h"

#include "platform/panel_model.h"
#include "platform/text_codec.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

namespace {

const char *const kHandlerName = "contextMenuHandler";

// Watches one control for the mouse and keyboard requests of its menu.
class ContextMenuHandler : public QObject {
public:
    ContextMenuHandler(QWidget *control, std::vector<ContextMenuItem> items)
        : QObject(control), control_(control), menu_(new QMenu(control)),
          focusBefore_(control->focusPolicy()) {
        setObjectName(QLatin1String(kHandlerName));
        append(std::move(items));
        control_->installEventFilter(this);
        // Only a policy without the Tab bit is changed: ClickFocus becomes TabFocus, while
        // StrongFocus already includes Tab and stays.
        if (!(focusBefore_ & Qt::TabFocus)) control_->setFocusPolicy(Qt::TabFocus);
    }
    ~ContextMenuHandler() override {
        control_->removeEventFilter(this);
        control_->setFocusPolicy(focusBefore_);
        delete menu_;
    }

    void append(std::vector<ContextMenuItem> items) {
        for (ContextMenuItem &item : items) {
            if (item.text.empty()) {
                menu_->addSeparator();
                continue;
            }
            QAction *action = menu_->addAction(FromCp1252(item.text.c_str()));
            // The menu has hidden itself when an action triggers.
            QObject::connect(action, &QAction::triggered, action, [run = std::move(item.action)] {
                if (run) run();
            });
        }
    }
    bool empty() const { return menu_->actions().isEmpty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != control_) return false;
        if (event->type() == QEvent::ContextMenu) {
            auto *e = static_cast<QContextMenuEvent *>(event);
            open(e->reason() == QContextMenuEvent::Mouse ? e->globalPos() : keyboardPosition());
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            // Qt turns only the menu key into a context-menu event.
            auto *e = static_cast<QKeyEvent *>(event);
            if (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier) {
                open(keyboardPosition());
                return true;
            }
        }
        return false;
    }

private:
    // A key press has no mouse position, so the menu opens at the middle of the control.
    QPoint keyboardPosition() const { return control_->mapToGlobal(control_->rect().center()); }
    void open(const QPoint &where) {
        // Not exec(): the event loop, and with it a live loop's frames, goes
        // on while the menu is open.
        auto *line = qobject_cast<QLineEdit *>(control_);
        if (!line) {
            menu_->popup(where);
            return;
        }
        // A text box keeps its own items (Copy, Select All) above ours.
        QMenu *menu = line->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        // The actions are shared, not copied: they still belong to menu_, so deleting this
        // temporary menu on close leaves them for the next opening.
        menu->addActions(menu_->actions());
        menu->popup(where);
    }

    QWidget *control_;
    QPointer<QMenu> menu_;  // a child of the control, which may go first
    Qt::FocusPolicy focusBefore_;
};

}  // namespace

namespace {
ContextMenuHandler *HandlerOf(QWidget *control) {
    return static_cast<ContextMenuHandler *>(
        control->findChild<QObject *>(QLatin1String(kHandlerName), Qt::FindDirectChildrenOnly));
}
}  // namespace

int SetCtrlContextMenu(int panel, int control, std::vector<ContextMenuItem> items) {
    Control *c = FindControl(panel, control);
    if (!c) return FindPanel(panel) ? UIE_BadControl : UIE_BadPanel;
    // The old handler must go before the new one is made: its destructor restores the first focus
    // policy, which the new one then records as its own focusBefore_.
    delete HandlerOf(c->widget);
    if (!items.empty()) new ContextMenuHandler(c->widget, std::move(items));
    return 0;
}

int AddCtrlContextMenuItems(int panel, int control, std::vector<ContextMenuItem> items) {
    Control *c = FindControl(panel, control);
    if (!c) return FindPanel(panel) ? UIE_BadControl : UIE_BadPanel;
    if (items.empty()) return 0;
    ContextMenuHandler *handler = HandlerOf(c->widget);
    if (!handler) {
        new ContextMenuHandler(c->widget, std::move(items));
        return 0;
    }
    // An item with empty text is a separator; a menu still empty gets none at its top.
    if (!handler->empty()) handler->append({{"", nullptr}});
    handler->append(std::move(items));
    return 0;
}

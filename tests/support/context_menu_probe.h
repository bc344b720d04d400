// Opens a control's context menu as a user does and reads it as assistive
// technology does: by the accessible names of its items.
#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStringList>

// The menu key: Qt delivers it to the control as a keyboard context-menu
// event. Returns the menu it opened, or null.
inline QMenu *OpenMenuByKeyboard(QWidget *control) {
    const QPoint centre = control->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, centre, control->mapToGlobal(centre));
    QCoreApplication::sendEvent(control, &event);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

inline void CloseMenus() {
    while (QWidget *popup = QApplication::activePopupWidget()) popup->close();
}

// The names of the menu's items (separators left out), as announced.
inline QStringList AccessibleItemNames(QMenu *menu) {
    QStringList names;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; iface && i < iface->childCount(); ++i)
        if (QAccessibleInterface *item = iface->child(i); item && item->role() != QAccessible::Separator)
            names << item->text(QAccessible::Name);
    return names;
}

// Presses the item of that name through its accessible action; false when
// the menu has no such item.
inline bool PressAccessibleItem(QMenu *menu, const QString &name) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; iface && i < iface->childCount(); ++i) {
        QAccessibleInterface *item = iface->child(i);
        if (!item || item->text(QAccessible::Name) != name || !item->actionInterface()) continue;
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }
    return false;
}

#include "platform/panel_widgets.h"

#include <QKeyEvent>

namespace {
// Enter clicks: pressed, then clicked, as the mouse gives them. A held key
// clicks once.
bool ClickOnEnter(QAbstractButton *button, QKeyEvent *event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    if (event->modifiers() & ~Qt::KeypadModifier) return false;
    event->accept();
    if (!event->isAutoRepeat()) button->click();
    return true;
}
}  // namespace

void PanelPushButton::keyPressEvent(QKeyEvent *event) {
    if (!ClickOnEnter(this, event)) QPushButton::keyPressEvent(event);
}

void PanelRadioButton::keyPressEvent(QKeyEvent *event) {
    if (!ClickOnEnter(this, event)) QRadioButton::keyPressEvent(event);
}

void PanelCheckBox::keyPressEvent(QKeyEvent *event) {
    if (!ClickOnEnter(this, event)) QCheckBox::keyPressEvent(event);
}

void PanelSpinBox::enterValue(double v) {
    // A dimmed or hidden box takes no entry from the mouse either.
    if (!isEnabled() || !isVisible()) return;
    const double before = value();
    setValue(v);
    // Enter reports the value even when it stayed the same.
    if (value() == before) emit valueChanged(before);
    emit editingFinished();
}

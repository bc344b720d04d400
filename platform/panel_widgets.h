// The widgets behind the panels' operable controls. Each is its own class so
// that the platform can give it its own accessibility (accessibility.h), and
// each takes the keyboard as the mouse: Space (Qt's own) and Enter click a
// button, exactly as a click with the mouse does.
#pragma once

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>

// Command buttons and toggle buttons.
class PanelPushButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class PanelRadioButton : public QRadioButton {
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;
protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class PanelCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// A numeric box. Qt's accessibility sets a spin box's value through its
// "value" property; here that property takes the value as a whole entry, as
// a number typed and confirmed with Enter: reported as changed, then
// committed. Without the commit, work bound to it (the edge limits kept in
// their window) would never run for a value set by a screen reader.
class PanelSpinBox : public QDoubleSpinBox {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE enterValue)
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    void enterValue(double value);
};

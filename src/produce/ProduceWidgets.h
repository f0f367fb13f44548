#pragma once

#include <QString>

class CMoComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QWidget;

// The flat themed push button of the produce windows.
QPushButton* MakeProduceButton(const QString& label, QWidget* parent);
// The program's drop-down list, read-only, as the produce windows use it.
CMoComboBox* MakeProduceCombo(QWidget* parent);
// Gives a text field (or a spin box's) the dark flat look of the program's
// own fields.
void StyleProduceEdit(QWidget* edit);

// Enter and Escape, which the wizard's pages hand to the wizard.
bool IsWizardKey(const QKeyEvent* event);

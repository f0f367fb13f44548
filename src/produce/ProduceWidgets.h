#pragma once

#include <QString>

class QKeyEvent;
class QPushButton;
class QWidget;

// The flat themed push button of the produce windows.
QPushButton* MakeProduceButton(const QString& label, QWidget* parent);

// Enter and Escape, which the wizard's pages hand to the wizard.
bool IsWizardKey(const QKeyEvent* event);

#pragma once

#include <QString>

class QCheckBox;
class QPushButton;
class QWidget;
class CMoGroupBox;
class CMoStatic;

// The flat themed controls every option page builds the same way.
QCheckBox* MakeOptionCheck(QWidget* parent, const QString& text);
QPushButton* MakeOptionButton(QWidget* parent, const QString& text);
CMoStatic* MakeOptionLabel(QWidget* parent, const QString& text);
CMoGroupBox* MakeOptionGroup(QWidget* parent, const QString& title);
// Reads an edit's text as a decimal integer, 0 for text that is no number.
int ReadDecimal(const QString& text);

#pragma once

#include <QString>

#include <functional>

class QCheckBox;
class QPushButton;
class QWidget;
class CMoGroupBox;
class CMoStatic;
class QEvent;
class QKeyEvent;

// The flat themed controls every option page builds the same way.
QCheckBox* MakeOptionCheck(QWidget* parent, const QString& text);
QPushButton* MakeOptionButton(QWidget* parent, const QString& text);
CMoStatic* MakeOptionLabel(QWidget* parent, const QString& text);
CMoGroupBox* MakeOptionGroup(QWidget* parent, const QString& title);
// The width a label, check box, button, combo box or edit needs to show
// its text (a combo box: its longest item) in full; 0 for other widgets.
int NeededWidth(const QWidget* control);
// Makes a check box, combo box or edit at least as wide as its text needs,
// its right edge at most at rightLimit (the page's own coordinates): the
// fixed layouts are measured for another font.
void WidenToContent(QWidget* control, int rightLimit);
// Reads an edit's text as a decimal integer, 0 for text that is no number.
int ReadDecimal(const QString& text);
bool IsEnterKey(const QKeyEvent* key);
// What a number edit's event filter does: digits only, and Enter or leaving
// the edit commit it. True when the event is taken.
bool FilterNumberEditEvent(QEvent* event, const std::function<void()>& commit);

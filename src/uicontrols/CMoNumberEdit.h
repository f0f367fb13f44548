#pragma once

#include "uicontrols/CMoFlatEdit.h"

// The single-line number field of dialogs and panels: whole numbers (mode
// 0), decimals (mode 1) or free text (mode 2), stepping with Up and Down
// inside an optional range, optional ',' grouping, and numberEditEnter on
// Enter.  Values typed or pasted are brought into the range when they are
// committed (Enter or focus loss), so owners always read a value in range.
class CMoNumberEdit : public CMoFlatEdit {
    Q_OBJECT
public:
    enum Mode { WholeNumbers = 0, Decimals = 1, FreeText = 2 };

    explicit CMoNumberEdit(QWidget* parent = nullptr);

    void SetMode(int mode) { mode_ = mode; }
    int mode() const { return mode_; }
    void SetAllowNegative(bool allow) { allowNegative_ = allow; }
    void SetThousandsGrouping(bool grouping) { grouping_ = grouping; }
    void SetIntRange(int minimum, int maximum, bool clampMinimum, bool clampMaximum);
    void SetRange(double minimum, double maximum, bool clampMinimum, bool clampMaximum);
    void SetDecimalDigits(int digits); // only while in mode 1

    // Groups when grouping is on; repaints at once.
    void SetText(const QString& text);
    // The text without separators.
    QString GetPlainText() const;
    QString GetStoredText();

    // "1234567.5" gives "1,234,567.5"; text that already holds a ',' stays.
    static QString InsertThousandsSeparator(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool passesKey(const QKeyEvent* event) const;
    bool passesCharacter(QChar c) const;
    void step(int direction);
    void commitValue();

    bool grouping_ = false;
    bool allowNegative_ = false;
    int mode_ = WholeNumbers;
    int intMinimum_ = 0;
    int intMaximum_ = 0;
    double minimum_ = 0.0;
    double maximum_ = 0.0;
    bool clampMinimum_ = true;
    bool clampMaximum_ = true;
    bool intRangeSet_ = false;
    bool rangeSet_ = false;
    int decimalDigits_ = 1;
};

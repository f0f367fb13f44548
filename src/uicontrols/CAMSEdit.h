#pragma once

#include "platform/Colorref.h"

#include <QLineEdit>
#include <functional>
#include <memory>
#include <optional>

// An edit with a flat one-pixel border of its own and Ctrl+A to select all.
class CKerboEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CKerboEdit(QWidget* parent = nullptr);

    void SetBorder(bool on) { border_ = on; update(); }
    // Without a colour the border mixes the text and background colours.
    void SetBorderColor(std::optional<platform::COLORREF> colour) { borderColor_ = colour; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool border_ = true;
    std::optional<platform::COLORREF> borderColor_;
};

// An edit whose text is always valid: every text set, typed, pasted or cut
// passes through GetValidText.  Numeric kinds route typing, keys and focus
// loss to their behaviour.
class CAMSEdit : public CKerboEdit {
    Q_OBJECT
public:
    explicit CAMSEdit(QWidget* parent = nullptr);

    void SetBackColor(platform::COLORREF colour);
    void SetTextColor(platform::COLORREF colour) { textColor_ = colour; applyColors(); }
    // Sets the text, then its valid form.
    void SetText(const QString& text);
    void Redisplay();
    virtual QString GetValidText() const { return text(); }
    virtual bool ShouldEnter(QChar) const { return true; }

    class NumericBehavior;

protected:
    void changeEvent(QEvent* event) override;
    void applyColors();

private:
    void revalidateAfterEdit();

    std::optional<platform::COLORREF> backColor_;
    platform::COLORREF textColor_ = 0x000000;
};

// A signed decimal number with a limited count of whole digits and decimal
// places, kept inside a range when the edit loses the focus.
class CAMSEdit::NumericBehavior {
public:
    enum Flags : unsigned {
        KillFocusBeepIfInvalid = 0x0001,
        KillFocusBeepIfEmpty = 0x0002,
        KillFocusFixIfInvalid = 0x0004,
        KillFocusFixIfEmpty = 0x0008,
        KillFocusRefocusIfInvalid = 0x0010,
        KillFocusRefocusIfEmpty = 0x0020,
        KillFocusMessageIfInvalid = 0x0040,
        KillFocusMessageIfEmpty = 0x0080,
        KillFocusPadWholeZeros = 0x0100,
        KillFocusPadDecimalZeros = 0x0200,
        KillFocusNoPadIfEmpty = 0x0400,
        KillFocusTrimLeadingZeros = 0x0800,
        NoNegative = 0x1000,
        AutoDecimalPoint = 0x2000,
        PadDecimalsAlways = 0x4000,
        PadDecimalsOnSet = 0x8000,
    };
    using ErrorHandler = std::function<void(CAMSEdit* edit, const QString& message)>;

    NumericBehavior(CAMSEdit* edit, int maxWholeDigits, int maxDecimalPlaces);

    QString GetValidText() const;
    QString GetNumericText(const QString& text, bool useDot) const;
    double GetValue() const;
    bool IsValid() const;
    void SetRange(double minimum, double maximum);
    void SetMaxDecimalPlaces(int count);
    void AllowNegative(bool allow);
    bool ModifyFlags(unsigned add, unsigned remove);
    unsigned flags() const { return flags_; }
    void GetSeparators(QChar* decimalPoint, QChar* groupSeparator) const;
    void SetMessageCaption(const QString& caption) { caption_ = caption; }
    void SetErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }
    void SetRefocus(bool on) { refocus_ = on; }
    void SetStep(double step) { step_ = step; }
    // The report for a bad value, chosen by the range.
    QString ErrorMessage() const;
    static QString NumberText(double value, QChar decimalPoint);

    bool OnChar(QKeyEvent* event); // true when handled
    bool OnKeyDown(QKeyEvent* event);
    void OnKillFocus();

private:
    void adjust(int selStart, int selEnd);
    void AdjustWithinRange();
    void ShowErrorMessage();

    CAMSEdit* edit_;
    unsigned flags_ = 0;
    QString caption_ = QStringLiteral("Pixalto Velmora");
    ErrorHandler errorHandler_;
    int maxWhole_;
    int maxDecimals_;
    QChar negative_ = u'-';
    QChar point_ = u'.';
    QChar group_ = u',';
    bool adjusting_ = false;
    double minimum_;
    double maximum_;
    bool refocus_ = true;
    double step_ = 1.0;
};

class CAMSNumericEdit : public CAMSEdit {
    Q_OBJECT
public:
    // A negative count of whole digits also refuses the negative sign.
    CAMSNumericEdit(int maxWholeDigits, int maxDecimalPlaces, QWidget* parent = nullptr);
    NumericBehavior& behavior() { return behavior_; }
    QString GetValidText() const override { return behavior_.GetValidText(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    NumericBehavior behavior_;
};

class CAMSIntegerEdit : public CAMSNumericEdit {
    Q_OBJECT
public:
    explicit CAMSIntegerEdit(int maxWholeDigits, QWidget* parent = nullptr)
        : CAMSNumericEdit(maxWholeDigits, 0, parent) {}
};

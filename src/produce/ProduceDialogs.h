#pragma once

#include "uicontrols/CCustomBaseDlg.h"

#include <QString>

class CMoStatic;
class QPushButton;
class QWidget;

// The questions and pickers the produce pages put to the user; the tests
// answer them without windows.
class IProduceDialogs {
public:
    virtual ~IProduceDialogs() = default;
    virtual void Warn(QWidget* owner, const QString& text) = 0;
    // True only for Yes.
    virtual bool AskYesNo(QWidget* owner, const QString& text) = 0;
    // The picked folder, or an empty text.
    virtual QString PickFolder(QWidget* owner, const QString& start) = 0;
    // The chosen frame size differs from the project's: true to go on.
    virtual bool ConfirmDimensions(QWidget* owner, const QString& canvas, const QString& chosen) = 0;
};

// The program's message boxes and the toolkit's folder picker.
class CProduceDialogs : public IProduceDialogs {
public:
    void Warn(QWidget* owner, const QString& text) override;
    bool AskYesNo(QWidget* owner, const QString& text) override;
    QString PickFolder(QWidget* owner, const QString& start) override;
    bool ConfirmDimensions(QWidget* owner, const QString& canvas, const QString& chosen) override;
};

// Says that the picture will be scaled to a frame size other than the one in
// force; Continue ends it with IDOK, Cancel, Escape and the close button with
// IDCANCEL.
class CDlgProduceDimensionWarning : public CCustomBaseDlg {
    Q_OBJECT
public:
    explicit CDlgProduceDimensionWarning(QWidget* parent = nullptr);

    static QString MessageText();
    QPushButton* ContinueButton() const { return continue_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;

private:
    QPushButton* continue_ = nullptr;
    QPushButton* cancel_ = nullptr;
    CMoStatic* message_ = nullptr;
};

#pragma once

#include "uicontrols/CCustomBaseDlg.h"

#include <QRect>
#include <QString>

#include <array>
#include <functional>

class CMoScrollingStatic;
class CMoStatic;
class QCheckBox;
class QImage;
class QPushButton;
class QScreen;

// The program's message box: title strip, message picture, wrapped text,
// one of six button sets and, when asked for, a "Do not show again." check.
// It stores nothing; callers persist the check's answer.  The text is always
// shown whole: a box grows taller for a text its size would cut, up to
// most of the screen, and beyond that the text scrolls.
class CCustomMsgBox : public CCustomBaseDlg {
    Q_OBJECT
public:
    enum ButtonSet {
        MsgBoxOk = 0,
        MsgBoxOkCancel = 1,
        MsgBoxYesNo = 2,
        MsgBoxYesNoCancel = 3,
        MsgBoxAbortRetryIgnore = 4,
        MsgBoxRetryCancel = 5,
    };
    static constexpr int kCheckBoxId = 318;

    explicit CCustomMsgBox(QWidget* parent = nullptr);
    ~CCustomMsgBox() override;

    QString text;
    QString caption;
    int buttonSet = MsgBoxOk;
    const QImage* icon = nullptr;   // a skin picture, not owned
    int showAgainCheck = 0;
    int dontShowAgain = 0;          // the check box's state, also at the start
    QString checkText;              // the check box's text; empty: "Do not show again."
    int sizeOption = 0;
    int width;                      // device pixels
    int height;                     // device pixels, for size option 3

    // The push button that ends the dialog with `result` (IDOK ... IDNO).
    QPushButton* button(int result) const;
    QCheckBox* showAgainBox() const { return checkBox_; }
    CMoStatic* messageStatic() const { return message_; }
    CMoScrollingStatic* messageArea() const { return area_; }
    QRect iconRect() const { return iconRect_; }

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceButtons();
    int windowHeight() const;
    // The window's width once its longest line has the room it needs,
    // within two thirds of the screen.
    int fittedWidth() const;
    // The window's height once the text has the room it needs.
    int fittedHeight() const;
    QScreen* shownScreen() const;
    QRect messageRect(int cx, int cy) const;

    CMoScrollingStatic* area_ = nullptr;
    CMoStatic* message_ = nullptr;
    QCheckBox* checkBox_ = nullptr;
    // In the order OK, Cancel, Yes, No, Retry, Abort, Ignore.
    std::array<QPushButton*, 7> buttons_{};
    std::array<QRect, 3> slots_{};
    QRect iconRect_;
};

// Shows a message the user may silence: skipped (returning IDOK) while
// `isShown` says no; otherwise run with the check box, and the inverse of
// the answer handed to `storeShown`.
int RunSilenceableMessage(CCustomMsgBox& box, const std::function<bool()>& isShown,
                          const std::function<void(bool shown)>& storeShown);

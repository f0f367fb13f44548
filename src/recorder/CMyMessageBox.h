#pragma once

#include "recorder/CCustomBaseDlg.h"

#include <QImage>
#include <QRect>

class CMoStatic;

namespace recorder {

class CThemedButton;

// The recorder's message box: a text beside a warning or error picture,
// with OK and Cancel (set 1, the default), OK alone (2) or Yes and No (3).
// Closed without a button (Escape, its close picture, the window manager's
// close) it answers IDCLOSE: neither button was chosen.
class CMyMessageBox : public CCustomBaseDlg {
    Q_OBJECT
public:
    enum ButtonSet { OkCancel = 1, OkOnly = 2, YesNo = 3 };
    enum IconKind { ErrorIcon = 0, WarningIcon = 1 };

    explicit CMyMessageBox(QWidget* parent = nullptr, QString languageFile = {});

    void SetText(const QString& text) { text_ = text; }
    void SetWarningIcon(const QImage& picture) { warning_ = picture; }
    void SetErrorIcon(const QImage& picture) { error_ = picture; }
    void SetStyle(int buttonSet, int iconKind);
    void SetSize(int width, int height);

    // Whether the whole text shows in its place above the buttons, as the
    // box lays it out now.
    bool TextFits() const;
    QRect textRect() const;

    CThemedButton* okButton() const { return ok_; }
    CThemedButton* cancelButton() const { return cancel_; }
    QRect iconRect() const { return iconRect_; }
    int buttonSet() const { return buttonSet_; }

public slots:
    void reject() override;

protected:
    void OnInitDialog() override;
    void OnSize(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int okResult() const;
    // Widens and heightens the box from its set size until its text fits,
    // within the screen.
    void fitToText();
    QSize textNeeds(int boxWidth) const;
    int cancelResult() const;

    CMoStatic* textStatic_ = nullptr;
    CThemedButton* cancel_ = nullptr;
    CThemedButton* ok_ = nullptr;
    int iconKind_ = WarningIcon;
    QRect iconRect_;
    QImage warning_;
    QImage error_;
    int buttonSet_ = OkCancel;
    int width_;
    int height_;
    QString text_;
    QFont textFont_;
};

} // namespace recorder

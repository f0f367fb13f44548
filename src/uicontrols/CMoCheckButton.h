#pragma once

#include "platform/Colorref.h"
#include "uicontrols/SkinPicture.h"

#include <QWidget>

// A picture check button with optional hover, pressed and checked colour
// pairs.  A click checks it (when check-on-click is on); only SetCheck
// clears it.  It follows the widget's own enabled state.
class CMoCheckButton : public QWidget {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;

    explicit CMoCheckButton(QWidget* parent = nullptr, int controlId = 0);

    // The colour is both the normal fill and the normal border.
    void SetSkin(const SkinStrip& picture, COLORREF colour, const QString& text);
    void SetHoverColors(COLORREF fill, COLORREF border);
    void SetPressedColors(COLORREF fill, COLORREF border);
    void SetCheckedColors(COLORREF fill, COLORREF border);
    void SetCheck(bool checked);
    bool GetCheck() const { return checked_; }
    void SetCheckOnClick(bool on) { checkOnClick_ = on; }
    int GetFrameHeight() const { return picture_.frameHeight(); }
    int controlId() const { return controlId_; }
    QString text() const { return text_; }

signals:
    void clicked(int controlId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Pair {
        bool on = false;
        COLORREF fill = 0;
        COLORREF border = 0;
    };
    int controlId_;
    SkinStrip picture_;
    QString text_;
    COLORREF normal_ = 0;
    Pair hoverPair_, pressedPair_, checkedPair_;
    bool checkOnClick_ = true;
    bool checked_ = false;
    bool hover_ = false;
    bool pressed_ = false;
};

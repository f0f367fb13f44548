#pragma once

#include "platform/Colorref.h"
#include "uicontrols/SkinPicture.h"

#include <QFont>
#include <QWidget>

#include <optional>

// A picture check box with its caption beside the picture and a one-pixel
// border while hovered, pressed or checked.  Every press flips it, wherever
// the button is released.
class CCheckButton : public QWidget {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;

    explicit CCheckButton(QWidget* parent = nullptr, int controlId = 0);

    // Alignment: 0 and 2 picture centred with the caption after it, 1 picture
    // at the left, 3 caption at the right edge with the picture before it.
    void SetSkin(const SkinStrip& picture, COLORREF borderColour, const QString& text, int alignment);
    // The pressed back colour is also the checked one.
    void SetColors(COLORREF normalBack, COLORREF disabledBack, COLORREF hoverBack, COLORREF pressedBack,
                   COLORREF pressedText);
    void SetCaptionFont(const QFont& font) { font_ = font; }
    void SetCaptionGap(int gap) { gap_ = gap; }
    void SetEnabledFlag(bool enabled);
    bool IsEnabledFlag() const { return enabledFlag_; }
    void SetChecked(bool checked);
    bool IsChecked() const { return checked_; }
    int controlId() const { return controlId_; }

signals:
    void clicked(int controlId);

protected:
    virtual void DrawCaption(QPainter& painter, const QRect& box);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int controlId_;
    SkinStrip picture_;
    QString text_;
    int alignment_ = 0;
    int gap_ = 0;
    std::optional<QFont> font_;
    COLORREF border_ = 0;
    COLORREF backNormal_ = 0, backDisabled_ = 0, backHover_ = 0, backPressed_ = 0, backChecked_ = 0;
    COLORREF textNormal_ = 0xFFFFFF, textDisabled_ = 0x6B645A, textHover_ = 0xFFFFFF, textPressed_ = 0xFFFFFF,
             textChecked_ = 0xFFFFFF;
    bool enabledFlag_ = true;
    bool checked_ = false;
    bool hover_ = false;
    bool pressed_ = false;
};

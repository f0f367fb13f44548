#pragma once

#include "platform/Colorref.h"
#include "uicontrols/SkinPicture.h"

#include <QWidget>

// A toolbar or title-bar picture button: one frame of a skin strip on a
// solid back colour that follows hover, pressed and checked.  It keeps a
// logical enabled state beside the widget's own: while it is off the button
// shows its disabled frame and swallows clicks.  Its text is the tooltip
// text owners show on pictureButtonHover; it is never drawn.
class CMoButton : public QWidget {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;

    // A button taken over from a dialog's layout starts logically disabled;
    // one created on its own starts enabled.
    enum class Origin { OwnWindow, DialogControl };

    explicit CMoButton(QWidget* parent = nullptr, int controlId = 0, Origin origin = Origin::OwnWindow);

    void SetSkin(const SkinStrip& picture, COLORREF backColour, COLORREF hoverColour, COLORREF pressedColour,
                 COLORREF checkedColour, COLORREF borderColour, const QString& text);
    void SetEnabledState(bool enabled);
    bool IsEnabledState() const { return enabledState_; }
    void SetChecked(bool checked);
    bool IsChecked() const { return checked_; }
    QString GetText() const { return text_; }
    int GetFrameHeight() const { return picture_.frameHeight(); }
    int controlId() const { return controlId_; }

    bool isHovered() const { return hover_; }
    bool isPressed() const { return pressed_; }

signals:
    // Posted (queued) like the messages they stand for.
    void clicked(int controlId);
    void pictureButtonHover(CMoButton* button);
    void pictureButtonLeave();

protected:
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
    COLORREF back_ = 0, hoverColour_ = 0, pressedColour_ = 0, checkedColour_ = 0, border_ = 0;
    bool enabledState_ = false;
    bool checked_ = false;
    bool hover_ = false;
    bool pressed_ = false;
};

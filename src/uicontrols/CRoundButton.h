#pragma once

#include "platform/Colorref.h"
#include "uicontrols/SkinPicture.h"

#include <QFont>
#include <QWidget>

#include <optional>

// A picture button with a caption over its picture and normal, hover,
// disabled and pressed-or-checked frames; in toggle mode a press flips its
// checked state.  Clicks are swallowed while its logical enabled state is
// off.
class CRoundButton : public QWidget {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;

    // Caption alignment: 0 and 2 centred, 1 left, 3 right (ending 20 scaled
    // pixels before the frame's edge); any other value draws no caption.
    explicit CRoundButton(QWidget* parent = nullptr, int controlId = 0);

    void SetSkin(bool toggleMode, const SkinStrip& picture, COLORREF backColour, const QString& text, int alignment);
    void SetTextFont(int weight, int height);
    void SetEnabledState(bool enabled);
    bool IsEnabledState() const { return enabledState_; }
    void SetChecked(bool checked);
    bool IsChecked() const { return checked_; }
    void SetBackColor(COLORREF colour) { back_ = colour; }
    void SetCaptionColors(COLORREF enabled, COLORREF disabled);
    int GetFrameWidth() const { return picture_.frameWidth(); }
    int GetFrameHeight() const { return picture_.frameHeight(); }
    int controlId() const { return controlId_; }
    QString text() const { return text_; }

    // The frame the current state shows.
    int frameIndex() const;

signals:
    void clicked(int controlId);
    void roundButtonHover(CRoundButton* button);
    void roundButtonLeave();

protected:
    virtual void DrawCaption(QPainter& painter, int frameWidth, int frameHeight);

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
    COLORREF back_ = 0;
    COLORREF captionEnabled_ = 0xFFFFFF;
    COLORREF captionDisabled_ = 0xCBC4BA;
    int alignment_ = 0;
    std::optional<QFont> font_;
    bool toggleMode_ = false;
    bool enabledState_ = true;
    bool checked_ = false;
    bool hover_ = false;
    bool pressed_ = false;
};

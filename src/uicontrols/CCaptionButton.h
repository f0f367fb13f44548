#pragma once

#include "uicontrols/SkinPicture.h"

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;
class CCaptionButton;
class CCaptionCheckImageButton;

// What the caption bar's buttons ask of the bar that holds them.  Points
// are in the bar's coordinates.
class ICaptionButtonHost {
public:
    virtual ~ICaptionButtonHost() = default;
    // A click: the button's type goes to the main window.
    virtual void SendCaptionButton(int type) = 0;
    virtual void RepaintCaption() = 0;
    // Shows the tip window under a button; an empty text hides it.
    virtual void ShowCaptionTip(QPoint at, const QString& title, const QString& text) = 0;
    virtual void HideCaptionTip() = 0;
    // A press on any button closes an open menu title's popup; a press on
    // any button but the icon forgets the open window menu.
    virtual void CloseOpenMenu() = 0;
    virtual void ClearSystemMenuOpen() = 0;
    virtual bool IsSystemMenuOpen() const = 0;
    // The tool group: every member off, then `on` on.
    virtual void SwitchToolGroup(CCaptionCheckImageButton* on) = 0;
    // The properties pane's stored shown state, and the request to flip it.
    virtual bool IsPropertyPaneShown() const = 0;
    virtual void TogglePropertyPane() = 0;
    // Popups that run until closed: the window menu under the icon, the
    // display-scale menu under the box.
    virtual void OpenSystemMenu(QPoint at) = 0;
    virtual void OpenButtonMenu(int menuResource, QPoint at) = 0;
};

// One painted button of the main window's caption bar (not a widget).
class CCaptionButton {
public:
    CCaptionButton() = default;
    virtual ~CCaptionButton() = default;
    CCaptionButton(const CCaptionButton&) = delete;
    CCaptionButton& operator=(const CCaptionButton&) = delete;

    virtual void Create(ICaptionButtonHost* owner, const QString& text, const QString& tipTitle,
                        const QString& tipText, int type, bool visible, bool enabled, int menuResource);
    // Moves every rectangle so that the button's top-left is the point.
    virtual void MoveTo(QPoint topLeft);
    virtual void OnPress();
    virtual void OnRelease();
    virtual void OnHover();
    // An empty clip box draws every button.
    virtual void Draw(QPainter& painter, const QRect& clip) const;
    virtual void SetText(const QString& text);
    virtual void SetEnabled(bool enabled) { enabled_ = enabled; }

    QString kindName() const { return kindName_; }
    QString text() const { return text_; }
    QString tipTitle() const { return tipTitle_; }
    QString tipText() const { return tipText_; }
    int type() const { return type_; }
    int menuResource() const { return menuResource_; }
    const QRect& rect() const { return rect_; }
    bool isVisible() const { return visible_; }
    bool isEnabled() const { return enabled_; }
    bool isHovered() const { return hover_; }
    bool isPressed() const { return pressed_; }
    void SetVisible(bool visible) { visible_ = visible; }
    void ResetState() { hover_ = pressed_ = false; }
    void SetFont(const QFont& font) { font_ = font; }
    const QFont& font() const { return font_; }

protected:
    // True when the button draws nothing for this clip box.
    bool skipsDraw(const QRect& clip) const;
    void hideTip() const;
    void showTip() const;
    void moveRect(QRect& r, QPoint offset) { r.translate(offset); }

    QString kindName_ = QStringLiteral("CAPTION_BUTTON");
    QString text_, tipTitle_, tipText_;
    ICaptionButtonHost* owner_ = nullptr;
    bool visible_ = true;
    bool enabled_ = true;
    bool hover_ = false;
    bool pressed_ = false;
    int type_ = 0;
    int menuResource_ = -1;
    QRect rect_;
    QFont font_;
};

// The program icon; a press opens the window menu, a second one closes it.
class CCaptionIconButton : public CCaptionButton {
public:
    CCaptionIconButton() { kindName_ = QStringLiteral("CAPTION_ICON"); }
    void CreateWithIcon(ICaptionButtonHost* owner, const QPixmap& icon, int type, bool visible, bool enabled);
    void OnPress() override;
    void Draw(QPainter& painter, const QRect& clip) const override;

private:
    QPixmap icon_;
};

// A picture on a background that shows the state.
class CCaptionSimpleImageButton : public CCaptionButton {
public:
    CCaptionSimpleImageButton() { kindName_ = QStringLiteral("CAPTION_SIMPLE_IMAGE"); }
    // How the button is set before Create sizes it.
    void SetPicture(const SkinStrip& picture) { picture_ = picture; }
    void SetCloseColours(bool on) { closeColours_ = on; }
    void SetNarrowMargins(bool on) { narrowMargins_ = on; }
    void SetPictureOnly(bool on) { pictureOnly_ = on; }

    void Create(ICaptionButtonHost* owner, const QString& text, const QString& tipTitle, const QString& tipText,
                int type, bool visible, bool enabled, int menuResource) override;
    void MoveTo(QPoint topLeft) override;
    void OnPress() override;
    void OnHover() override;
    void Draw(QPainter& painter, const QRect& clip) const override;
    virtual void ApplyPictureLayout();

    const QRect& pictureRect() const { return pictureRect_; }
    const SkinStrip& picture() const { return picture_; }

protected:
    SkinStrip picture_;
    QRect pictureRect_;
    bool closeColours_ = false;
    bool narrowMargins_ = false;
    bool pictureOnly_ = false;
};

// One of the canvas tools (Edit, Pan, Crop); one of the group is on.
class CCaptionCheckImageButton : public CCaptionSimpleImageButton {
public:
    CCaptionCheckImageButton() { kindName_ = QStringLiteral("CAPTION_CHECK_IMAGE"); }
    void OnPress() override;
    void OnRelease() override;
    void Draw(QPainter& painter, const QRect& clip) const override;
    void ApplyPictureLayout() override;

    bool isOn() const { return on_; }
    void SetOn(bool on) { on_ = on; }

private:
    bool on_ = false;
};

// A picture followed by a text (Record, Produce and Share); as a toggle it
// is the Properties button.
class CCaptionTextImageButton : public CCaptionSimpleImageButton {
public:
    // The fixed colour of a toggle that is on.
    static constexpr unsigned kToggleOnColour = 0xE5732D;

    CCaptionTextImageButton() { kindName_ = QStringLiteral("CAPTION_TEXT_IMAGE"); }
    void SetToggle(bool toggle) { toggle_ = toggle; }
    void SetToggleState(bool on) { toggleState_ = on; }
    bool toggleState() const { return toggleState_; }
    bool isToggle() const { return toggle_; }
    const QRect& textRect() const { return textRect_; }

    void MoveTo(QPoint topLeft) override;
    void OnPress() override;
    void OnRelease() override;
    void Draw(QPainter& painter, const QRect& clip) const override;
    void ApplyPictureLayout() override;

private:
    QRect textRect_;
    bool textShown_ = true;
    bool toggleState_ = false;
    bool toggle_ = false;
};

// The display-scale box: the zoom text over its picture, with a popup.
class CCaptionComboboxButton : public CCaptionButton {
public:
    // The only menu the box opens.
    static constexpr int kDisplayMenu = 379;

    CCaptionComboboxButton() { kindName_ = QStringLiteral("CAPTION_COMBOBOX"); }
    void SetPicture(const SkinStrip& picture) { picture_ = picture; }
    void Create(ICaptionButtonHost* owner, const QString& text, const QString& tipTitle, const QString& tipText,
                int type, bool visible, bool enabled, int menuResource) override;
    void MoveTo(QPoint topLeft) override;
    void OnPress() override;
    void OnHover() override;
    void Draw(QPainter& painter, const QRect& clip) const override;
    void SetText(const QString& text) override;

    const QRect& textRect() const { return textRect_; }
    const QRect& pictureRect() const { return pictureRect_; }

private:
    void placeText();
    SkinStrip picture_;
    QRect textRect_;
    QRect pictureRect_;
};

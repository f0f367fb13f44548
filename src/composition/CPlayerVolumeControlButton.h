#pragma once

#include "core/Signal.h"
#include "platform/Colorref.h"
#include "uicontrols/SkinPicture.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class CMoSlider;
class CPlayerVolumeControlButton;

// The translucent popup with the vertical volume slider that opens over the
// volume button.  The slider position is the inverted volume, so its top is
// full volume.
class CVolumeControlDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSliderId = 32828;
    // Constant alpha of the whole popup, of 255.
    static constexpr int kAlpha = 209;

    explicit CVolumeControlDlg(CPlayerVolumeControlButton* owner);

    CMoSlider* Slider() const { return slider_; }
    // The application volume changed, here or elsewhere: the slider follows.
    void OnVolumeChanged(int volume);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<CPlayerVolumeControlButton> owner_;
    CMoSlider* slider_ = nullptr;
};

// The player toolbar's volume control: shows the sound or the mute
// picture after the stored application volume, toggles mute on a click and
// opens the volume popup while the mouse rests on it.  The toolbar shows
// its tooltips (hover and leave signals).
class CPlayerVolumeControlButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 32826;
    static constexpr int kHoverMs = 500;
    static constexpr int kHideCheckMs = 500;

    explicit CPlayerVolumeControlButton(QWidget* parent = nullptr);
    ~CPlayerVolumeControlButton() override;

    void SetBackColor(platform::COLORREF colour) { back_ = colour; }
    void SetPictures(const SkinStrip& sound, const SkinStrip& mute);
    void SetTooltips(const QString& mute, const QString& unmute);
    // The tooltip that goes with the stored volume.
    QString CurrentTooltip() const;
    void SetEnabledState(bool enabled);

    // The picture the button shows now: true for mute.
    bool ShowsMute() const;
    int FrameIndex() const;

    CVolumeControlDlg* Popup() const { return popup_.get(); }
    bool IsPopupOpen() const;
    // What the hover does, and the half-second check after a leave.
    void OpenPopup();
    void CheckHidePopup();
    // The wheel while the popup is open; true when it was taken.
    bool OnPopupWheel(int delta);
    // The popup's mouse left it: the hide check starts over.
    void RestartHideTimer();

signals:
    void volumeHover(CPlayerVolumeControlButton* button);
    void volumeLeave();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void hidePopup();

    platform::COLORREF back_ = 0;
    SkinStrip sound_;
    SkinStrip mute_;
    QString muteTip_;
    QString unmuteTip_;
    bool captured_ = false;
    bool pressed_ = false;
    bool hover_ = false;
    bool enabled_ = true;
    std::unique_ptr<CVolumeControlDlg> popup_;
    QTimer hoverTimer_;
    QTimer hideTimer_;
    Signal<int>::Connection volumeConnection_;
    Signal<bool>::Connection muteConnection_;
};

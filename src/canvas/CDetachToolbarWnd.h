#pragma once

#include "platform/Colorref.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class CPlayerVolumeControlButton;
class CPreviewProgress;
class CRoundButton;
class CTipWindow;
class QGraphicsOpacityEffect;
class QVariantAnimation;
struct PlayerToolbarState;

// The player strip of the detached and full-screen display windows.  It
// drives nothing itself: its buttons post the main window's player
// messages, and the main player toolbar's state comes back through
// ApplyState.  In full screen it is translucent and slides in and out.
class CDetachToolbarWnd : public QWidget {
    Q_OBJECT
public:
    enum ControlId : int {
        IdProgress = 2146,
        IdPlay = 2147,
        IdPause = 2148,
        IdPreviousMedia = 2149,
        IdNextMedia = 2150,
        IdPreviousFrame = 2151,
        IdNextFrame = 2152,
        IdFullScreen = 2153,
        IdExitFullScreen = 2154,
    };
    // The main window's player messages.
    enum Message : unsigned {
        MsgPlay = 1275,
        MsgPause = 1276,
        MsgPreviousFrame = 1278,
        MsgNextFrame = 1279,
        MsgPreviousMedia = 1280,
        MsgNextMedia = 1281,
        MsgSeek = 1282,
    };
    static constexpr int kSlideMs = 700;
    static constexpr int kFullScreenAlpha = 125; // of 255

    struct Services {
        // Posts a player message to the main window; empty posts nothing.
        std::function<void(unsigned message, std::intptr_t wParam)> post;
        CTipWindow* tip = nullptr;
    };

    explicit CDetachToolbarWnd(Services services, QWidget* parent = nullptr);
    ~CDetachToolbarWnd() override;

    static int StripHeight();

    void ApplyState(const PlayerToolbarState& state);
    void SetFullScreenLook(bool fullScreen);
    bool IsFullScreen() const { return fullScreen_; }
    // The two full-screen commands: swap the buttons and tell the window.
    void RunFullScreen();
    void RunExitFullScreen();

    // Slides the strip in (offset to 0) or out (offset to the strip height),
    // keeping its bottom edge.
    void SlideTo(bool shown);
    int Offset() const { return offset_; }
    bool IsSliding() const;

    CRoundButton* Button(int id) const;
    CPreviewProgress* Progress() const { return progress_; }
    CPlayerVolumeControlButton* VolumeButton() const { return volume_; }

signals:
    void fullScreenRequested();
    void exitFullScreenRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CRoundButton* makeButton(int id, const struct SkinPicture* picture, const char* key, const char* english,
                             const char* suffix);
    void onCommand(int id);
    void post(unsigned message, std::intptr_t wParam = 0);
    void layoutButtons();
    void applyOffset(int offset);

    Services services_;
    CRoundButton* play_ = nullptr;
    CRoundButton* pause_ = nullptr;
    CRoundButton* previousMedia_ = nullptr;
    CRoundButton* nextMedia_ = nullptr;
    CRoundButton* previousFrame_ = nullptr;
    CRoundButton* nextFrame_ = nullptr;
    CPlayerVolumeControlButton* volume_ = nullptr;
    CPreviewProgress* progress_ = nullptr;
    CRoundButton* fullScreenButton_ = nullptr;
    CRoundButton* exitFullScreenButton_ = nullptr;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    QVariantAnimation* slide_ = nullptr;
    bool fullScreen_ = false;
    int offset_ = 0;
};

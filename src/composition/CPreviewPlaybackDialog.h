#pragma once

#include "composition/CPreviewDialogBase.h"

#include <QRect>
#include <QTimer>

class CPreviewCaptionStrip;
class CPreviewPlayerWnd;

namespace KerboVE {
class IKerboVideoEngine;
}

// What the sound and video previews share: the clip player's host above a
// preview toolbar that plays, pauses and seeks, and the Space key.
class CPreviewPlaybackDialog : public CPreviewDialogBase {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 1000;

    ~CPreviewPlaybackDialog() override;

    // Opens the file in the player and starts playing it.
    bool Start(KerboVE::IKerboVideoEngine* engine);
    void OnPlay();
    void OnPause();

    CPreviewToolbar* Toolbar() const { return toolbar_; }
    CPreviewPlayerWnd* Host() const { return host_; }
    bool IsPausedPreview() const { return paused_; }
    int Reloads() const { return reloads_; }
    QTimer& LongPressTimer() { return longPress_; }

protected:
    CPreviewPlaybackDialog(QString path, double duration, bool audio, int rotation, QSize minimum, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    void LayoutContent() override;

private:
    QString path_;
    double duration_ = 0;
    bool audio_ = false;
    int rotation_ = 0;
    CPreviewPlayerWnd* host_ = nullptr;
    bool paused_ = true;
    bool spaceDown_ = false;
    bool longPressed_ = false;
    int reloads_ = 0;
    QTimer longPress_;
};

// The preview of a video of the media bin, with full screen.
class CPreviewVideoDialog : public CPreviewPlaybackDialog {
    Q_OBJECT
public:
    // size: the video's size after its rotation.
    CPreviewVideoDialog(QString path, double duration, QSize size, int rotation, QRect target, bool remembered = false,
                        QPoint position = {}, QWidget* parent = nullptr);
};

// The preview of a sound of the media bin: a small bar of fixed size,
// frameless under its own caption strip.
class CPreviewAudioDialog : public CPreviewPlaybackDialog {
    Q_OBJECT
public:
    CPreviewAudioDialog(QString path, double duration, QRect target, bool remembered = false, QPoint position = {},
                        QWidget* parent = nullptr);

    CPreviewCaptionStrip* Caption() const { return caption_; }

protected:
    void LayoutContent() override;

private:
    CPreviewCaptionStrip* caption_ = nullptr;
};

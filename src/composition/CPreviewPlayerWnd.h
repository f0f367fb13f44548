#pragma once

#include "composition/CPreviewPlayer.h"

#include <QWidget>

#include <memory>

namespace KerboVE {
class IKerboVideoEngine;
}

// The window that hosts one clip player: it paints the player's current
// picture letterboxed on the toolbar back, pauses the player at the end of
// the media and keeps the at-end flag, and hands every other report to the
// dialog's hooks.
class CPreviewPlayerWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 2095;

    CPreviewPlayerWnd(QString path, ClipPlayerHooks dialogHooks, QWidget* parent = nullptr);
    ~CPreviewPlayerWnd() override;

    // Opens the player on this window with the engine and loads the path.
    bool OpenMedia(KerboVE::IKerboVideoEngine* engine, int decodeVideo, int rotation);
    CPreviewPlayer& Player() { return *player_; }
    const QString& Path() const { return path_; }
    bool IsAtEnd() const { return atEnd_; }
    void SetAtEnd(bool atEnd) { atEnd_ = atEnd; }
    // Where the picture is painted now.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    std::unique_ptr<CPreviewPlayer> player_;
    bool atEnd_ = false;
};

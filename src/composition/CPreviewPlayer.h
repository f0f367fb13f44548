#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QTimer;

namespace KerboVE {
class IKerboVideoEngine;
}

// What a clip is played at: the picture size kept (each side at most 2880
// after the turn), the size asked of the engine, the frame rate (12 beyond
// 1920 pixels, 30 for other videos, 20 for sound alone) and the last frame.
struct ClipPlayerFormat {
    bool hasVideo = false;
    bool hasAudio = false;
    QSize texture;
    QSize option;
    int frameRate = 30;
    bool large = false; // wider than 1280 or higher than 720
    double duration = 0;
    int lastFrame = 0;
};
ClipPlayerFormat ClipPlayerFormatFor(QSize video, int rotation, bool hasVideo, bool hasAudio, double videoDuration,
                                     double audioDuration);
// Where a picture of the stream's shown aspect sits in a window: as large
// as fits, centred.
QRect ClipPlayerDestination(QSize window, QSize stream, int rotation);

// What the clip player tells its host; every call arrives on the host's
// thread.
struct ClipPlayerHooks {
    std::function<void(int ok)> opened;
    std::function<void()> started;
    std::function<void()> paused;
    std::function<void(int first, int last)> range;
    // flag 1 while playing and for sound-only seeks, 0 for the frame shown
    // after a seek.
    std::function<void(int frame, int flag)> position;
    std::function<void(double seconds)> time;
    // A block of sound was used up (sound-only sources): whole seconds and
    // twentieths.
    std::function<void(unsigned seconds, int twentieths)> audioPosition;
    std::function<void()> ended;
    std::function<void()> resumed;
    // A new picture is there to paint.
    std::function<void()> repaint;
};

struct ClipPlayerCore;

// Plays one media file for the preview dialogs: the file through the
// engine's single-file player, pictures handed to the host as images, the
// sound through a sound output at full volume.  Opens and seeks run on a
// command worker of its own, one at a time and the newest seek first; two
// decode workers run while playing; the refresh tick is a timer on the
// host's thread.  Every call is made on the host's thread.
class CPreviewPlayer {
public:
    explicit CPreviewPlayer(ClipPlayerHooks hooks);
    ~CPreviewPlayer();
    CPreviewPlayer(const CPreviewPlayer&) = delete;
    CPreviewPlayer& operator=(const CPreviewPlayer&) = delete;

    // host: whose thread the hooks and the tick run on.  0 without a host
    // or an engine.
    int Open(QObject* host, KerboVE::IKerboVideoEngine* engine, int decodeVideo, int rotation);
    void SetSource(const QString& path);
    // Returns at once; `started` follows once the queues hold enough.
    void Play();
    void Pause();
    void Seek(int frame);
    // One refresh step: the picture due now becomes the current one.
    void Refresh();
    // Always 1.
    int Close();

    bool IsPaused() const;
    bool HasSoundOutput() const;
    ClipPlayerFormat Format() const;
    double Position() const;
    // The picture shown now, upright; null before the first.
    QImage CurrentImage() const;
    // Seeks carried out by the engine so far (the tests count them).
    int SeeksDone() const;
    // The player's threads still running: none once closed, but for one
    // left behind stuck in the engine.
    int ThreadsRunning() const;

private:
    std::shared_ptr<ClipPlayerCore> core_;
    QPointer<QTimer> timer_;
};

#pragma once

#include "platform/PulseContext.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>

struct pa_stream;

namespace platform {

// The live level of one sound input, listened to as 16-bit stereo at
// 44100 Hz in blocks of 128 frames, whatever format a recording uses.
class AudioLevelMeter : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxLevel = 512;
    static constexpr int FramesPerBlock = 128;

    explicit AudioLevelMeter(QObject* parent = nullptr);
    ~AudioLevelMeter() override;

    // source: a name from listAudioSources. False with a reason when the
    // input cannot be opened.
    bool open(const QString& server, const QString& source, QString* error);
    // No signal is emitted after it returns.
    void close();
    bool isOpen() const { return stream_ != nullptr; }
    int level() const { return level_.load(); }

    // One block's level: the loudest left-channel sample scaled to 0..512,
    // falling by at most 4 a block so the bar does not flicker; 0 for an
    // empty block.
    static int nextLevel(const int16_t* stereo, size_t frames, int lastLevel);

signals:
    // Emitted on the sound server's thread when the level changes: connect
    // it queued.
    void levelChanged(int level);

private:
    static void onRead(pa_stream* s, size_t bytes, void* user);
    static void onStreamState(pa_stream* s, void* user);
    void consume(const int16_t* stereo, size_t frames);

    PulseContext pulse_;
    pa_stream* stream_ = nullptr;
    std::atomic<int> level_{0};
    // Frames of the block being filled, carried over between reads.
    int16_t pending_[FramesPerBlock * 2] = {};
    size_t pendingFrames_ = 0;
};

} // namespace platform

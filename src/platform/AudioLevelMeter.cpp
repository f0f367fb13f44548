/*
 * Records a sound input through PulseAudio and turns it into a level that other threads can read.
 * open() connects, starts the stream and waits until it is ready or has failed; from then on
 * onRead() hands the samples to consume(), which cuts them into fixed blocks and emits
 * levelChanged. The callbacks work on this object through a raw pointer, so close() detaches them
 * under the lock before it resets the shared state.
 */
#include "platform/AudioLevelMeter.h"

#include <pulse/context.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {

AudioLevelMeter::AudioLevelMeter(QObject* parent) : QObject(parent) {}

AudioLevelMeter::~AudioLevelMeter() { close(); }

int AudioLevelMeter::nextLevel(const int16_t* stereo, size_t frames, int lastLevel)
{
    if (frames == 0)
        return 0;
    // Only the left samples, at even indices, count. The shift by 6 maps 32767 to 511.
    int level = 0;
    for (size_t i = 0; i < frames; ++i)
        level = std::max(level, std::abs(int(stereo[2 * i])) >> 6);
    level = std::min(level, MaxLevel); // -32768 gives 512 exactly
    // A fall is a step of 4 whatever the block's peak: 300 followed by a peak of 100 gives 296.
    // Silence takes 512 down to 0 in 128 blocks, about 0.37 s.
    if (level < lastLevel)
        level = std::max(lastLevel - 4, 0);
    return level;
}

void AudioLevelMeter::consume(const int16_t* stereo, size_t frames)
{
    while (frames > 0) {
        // Reads need not match blocks: with 100 frames pending, a read of 300 is taken as 28, 128,
        // 128 and 16, which completes three blocks and leaves 16 pending.
        const size_t take = std::min(frames, size_t(FramesPerBlock) - pendingFrames_);
        std::memcpy(pending_ + 2 * pendingFrames_, stereo, take * 2 * sizeof(int16_t));
        pendingFrames_ += take;
        stereo += 2 * take;
        frames -= take;
        if (pendingFrames_ == size_t(FramesPerBlock)) {
            const int last = level_.load();
            const int next = nextLevel(pending_, pendingFrames_, last);
            pendingFrames_ = 0;
            if (next != last) {
                // Stored before the signal, so a slot that calls level() does not see the older
                // value.
                level_.store(next);
                emit levelChanged(next);
            }
        }
    }
}

void AudioLevelMeter::onRead(pa_stream* s, size_t, void* user)
{
    auto* self = static_cast<AudioLevelMeter*>(user);
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(s) > 0) {
        // With no bytes there is no fragment to drop, so this leaves without calling
        // pa_stream_drop.
        if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0)
            return;
        // A hole carries no samples: nothing to measure.
        if (data)
            self->consume(static_cast<const int16_t*>(data), bytes / (2 * sizeof(int16_t)));
        // A hole must be dropped too, or the next peek would return it again.
        pa_stream_drop(s);
    }
}

void AudioLevelMeter::onStreamState(pa_stream* s, void* user)
{
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state))
        static_cast<AudioLevelMeter*>(user)->pulse_.signal();
}

bool AudioLevelMeter::open(const QString& server, const QString& source, QString* error)
{
    close();
    if (!pulse_.connect(server, error))
        return false;
    bool ok = false;
    {
        PulseLock lock(pulse_);
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
        stream_ = pa_stream_new(pulse_.context(), "Level meter", &spec, nullptr);
        if (stream_) {
            pa_stream_set_state_callback(stream_, &AudioLevelMeter::onStreamState, this);
            pa_stream_set_read_callback(stream_, &AudioLevelMeter::onRead, this);
            pa_buffer_attr attr;
            // All bits set is PulseAudio's "use the default" value for these fields. The fragment
            // is 128 * 2 * 2 = 512 bytes, one block.
            std::memset(&attr, 0xff, sizeof attr); // server defaults for all but the fragment
            attr.fragsize = FramesPerBlock * 2 * sizeof(int16_t);
            const QByteArray name = source.toUtf8();
            if (pa_stream_connect_record(stream_, source.isEmpty() ? nullptr : name.constData(), &attr,
                                         PA_STREAM_ADJUST_LATENCY)
                >= 0) {
                // The state is read before each wait, since the stream may already be ready or
                // have failed.
                for (;;) {
                    const pa_stream_state_t s = pa_stream_get_state(stream_);
                    if (s == PA_STREAM_READY) {
                        ok = true;
                        break;
                    }
                    if (!PA_STREAM_IS_GOOD(s))
                        break;
                    pulse_.wait();
                }
            }
        }
        // The reason is read before close() drops the connection.
        if (!ok && error)
            *error = QStringLiteral("Cannot listen to the input \"%1\": %2").arg(source, pulse_.lastError());
    }
    if (!ok)
        close();
    return ok;
}

void AudioLevelMeter::close()
{
    if (stream_) {
        {
            PulseLock lock(pulse_);
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        stream_ = nullptr;
    }
    pulse_.disconnect();
    // This reset emits no levelChanged, so a display has to clear itself.
    level_.store(0);
    pendingFrames_ = 0;
}

} // namespace platform

// What the recording's encoder holds for a 4K screen, as the heap it takes
// from the allocator (more than it touches: the resident share is smaller).
// At 60 frames a second its frame threads and their reference pictures
// took 567 MB of heap, and the recorder peaked at 740 MB resident, over its
// 600; at 30 frames a second 357 MB, and the recorder stayed under.
#include "capture/CRecorderView.h"
#include "capture/VorcapLibrary.h"
#include "engine/IKerboVideoEngine.h"
#include "engine/KerboVEMediaSample.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <malloc.h>

namespace {

using namespace KerboVE;

// Bytes the allocator has handed out and not taken back.
std::int64_t heapInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    return std::int64_t(heap.uordblks + heap.hblkhd);
}

// The most the encoder holds over its first second of a moving picture.
std::int64_t encoderPeakBytes(int width, int height, int fps, const QString& folder)
{
    TestRecord rec;
    rec.region(0, 0, width, height);
    rec.video.FramesPerSecond = fps;
    TestRecord::set(&rec.video.TempVideoPath, folder + QStringLiteral("/~temp-encoder.mp4"));
    auto sample = KerboVERef<KerboVEMediaSample>::adopt(CreateVideoSample(width, height, 32, EngineModel::Encoder));
    auto encoder =
        KerboVERef<KerboVEVideoEncoder>::adopt(GetKerboVedioEngine(EngineModel::Encoder)->CreateVideoEncoder());
    if (!sample || !encoder)
        return -1;
    std::uint8_t* pixels = sample->GetData();
    std::memset(pixels, 0x40, std::size_t(width) * height * 4);
    const std::int64_t before = heapInUse();
    if (!vorcap::OpenRecordingEncoder(*encoder, rec.video))
        return -1;
    std::int64_t peak = 0;
    for (int frame = 0; frame < fps; ++frame) {
        // A bright band moving down the picture, so every frame differs.
        const int band = (frame * 37) % (height - 64);
        std::memset(pixels + std::size_t(band) * width * 4, 0xE0, std::size_t(64) * width * 4);
        sample->SetTime(double(frame) / fps);
        if (!encoder->WriteSample(0, sample.get()))
            return -1;
        std::memset(pixels + std::size_t(band) * width * 4, 0x40, std::size_t(64) * width * 4);
        peak = std::max(peak, heapInUse() - before);
    }
    encoder->Finish();
    return peak;
}

TEST(RecordingEncoder, A4KRecordingsEncoderStaysWithinItsShare)
{
    QTemporaryDir dir;
    for (int fps : {30, 60}) {
        const std::int64_t peak = encoderPeakBytes(3840, 2160, fps, dir.path());
        ASSERT_GE(peak, 0) << fps << " frames a second: the encoder refused the recording";
        const double mb = double(peak) / (1024.0 * 1024.0);
        std::printf("a 4K recording's encoder at %d frames a second holds %.0f MB\n", fps, mb);
        EXPECT_LE(mb, 380.0) << fps << " frames a second";
    }
}

} // namespace

// The sound of a produce: cells placed, trimmed, turned up or down and
// sped up as their records say; sound decoding for the preview.
#include "MediaFixtures.h"
#include "RecordingCallback.h"

#include "engine/AudioReader.h"
#include "engine/IKerboVideoEngine.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace KerboVE;
using fixtures::u16;

namespace {

float quarter(double, void*)
{
    return 0.25f;
}

// Produces a 3 s sound-only file from one cell of the half-silent clip
// (1 s silence, then a tone at 0.5) and returns its levels, 30 per second.
std::vector<uint8_t> produceLevels(const QString& out, double begin, double speed, double sourceBegin,
                                   KerboVEAudioGainCallback gain)
{
    auto media = KerboVERef<KerboVECellMedia>::adopt(CreateCellMedia());
    media->SetMediaType(CellMediaType::Sound);
    media->SetPath(u16(fixtures::halfSilent()));
    media->SetSourceBegin(sourceBegin);
    media->SetSourceLength(2.0 - sourceBegin);
    auto cell = KerboVERef<KerboVECell>::adopt(CreateCell());
    cell->SetBegin(begin);
    cell->SetDuration((2.0 - sourceBegin) / speed);
    cell->SetSpeed(speed);
    cell->SetCellMedia(media.get());
    cell->SetAudioGainCallback(gain, nullptr);
    auto layer = KerboVERef<KerboVELayer>::adopt(CreateLayer());
    layer->SetCells({cell.get()});
    auto a = KerboVERef<KerboVEAudioStreamInfo>::adopt(CreateAudioStreamInfo());
    a->SetSampleRate(44100);
    a->SetChannels(2);
    auto option = KerboVERef<KerboVELayerMergeOption>::adopt(CreateLayerMergeOption());
    option->SetOutputPath(u16(out));
    option->SetAudioInfo(a.get());
    option->SetLength(3.0);
    option->SetLayers({layer.get()});
    RecordingCallback cb;
    auto runner = KerboVERef<KerboVEJobRunner>::adopt(GetKerboVedioEngine(EngineModel::Application)->GetJobRunner());
    runner->SetCallback(&cb);
    if (!runner->Run(option.get()))
        return {};
    std::mutex m;
    std::vector<uint8_t> levels;
    GetKerboVedioEngine(EngineModel::Application)->DecodeAudioLevels(u16(out), 90, nullptr, &m, &levels);
    return levels;
}

// Where the tone is: the first and last level above a threshold.
std::pair<int, int> loudSpan(const std::vector<uint8_t>& levels, int threshold)
{
    int first = -1, last = -1;
    for (int i = 0; i < int(levels.size()); ++i)
        if (levels[i] > threshold) {
            if (first < 0)
                first = i;
            last = i;
        }
    return {first, last};
}

class TimelineSoundTest : public ::testing::Test {
protected:
    void TearDown() override { ShutdownKerboVedioEngine(); }
    QTemporaryDir dir_;
};

TEST_F(TimelineSoundTest, CellsArePlacedTrimmedAndScaled)
{
    struct Case {
        double begin, speed, sourceBegin;
        KerboVEAudioGainCallback gain;
        int firstLoud, lastLoud, level; // levels at 30 per second
    };
    const Case cases[] = {
        {0.5, 1.0, 0.0, nullptr, 45, 74, 50},  // tone from 1.5 s to 2.5 s
        {0.5, 1.0, 0.0, &quarter, 45, 74, 13}, // a quarter as loud
        {0.0, 1.0, 0.5, nullptr, 15, 44, 50},  // trimmed: the tone from 0.5 s
        {0.0, 2.0, 0.0, nullptr, 15, 29, 50},  // twice as fast: 0.5 s to 1 s
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::vector<uint8_t> levels =
            produceLevels(dir_.filePath(QString("mix%1.wav").arg(i++)), c.begin, c.speed, c.sourceBegin, c.gain);
        ASSERT_EQ(levels.size(), 90u) << i;
        const auto [first, last] = loudSpan(levels, 5);
        EXPECT_NEAR(first, c.firstLoud, 1) << i;
        EXPECT_NEAR(last, c.lastLoud, 1) << i;
        EXPECT_NEAR(levels[size_t((first + last) / 2)], c.level, 3) << i;
    }
}

TEST_F(TimelineSoundTest, PreviewFormatFromAnyStart)
{
    AudioReader r;
    ASSERT_TRUE(r.open(u16(fixtures::halfSilent()), 44100, 2, nullptr));
    ASSERT_TRUE(r.seek(1.5));
    std::vector<int16_t> pcm;
    EXPECT_EQ(r.readS16(44100, &pcm), 22050); // half a second is left
    EXPECT_TRUE(r.atEnd());
    ASSERT_EQ(pcm.size(), 44100u);
    int16_t peak = 0;
    for (int16_t v : pcm)
        peak = std::max<int16_t>(peak, int16_t(std::abs(v)));
    EXPECT_NEAR(peak, 16384, 400);
    // Seeking back to the silent part.
    ASSERT_TRUE(r.seek(0.25));
    pcm.clear();
    EXPECT_EQ(r.readS16(4410, &pcm), 4410);
    for (int16_t v : pcm)
        EXPECT_EQ(v, 0);
}

// The loop count of a GIF: 0 forever, L plays (the muxer writes L - 1
// repeats; one play writes no loop block at all).
TEST_F(TimelineSoundTest, GifLoopCounts)
{
    const struct {
        int loops;
        int written; // -1: no loop block
    } cases[] = {{0, 0}, {1, -1}, {3, 2}};
    for (const auto& c : cases) {
        const QString out = dir_.filePath(QString("loop%1.gif").arg(c.loops));
        auto media = KerboVERef<KerboVECellMedia>::adopt(CreateCellMedia());
        media->SetMediaType(CellMediaType::Picture);
        media->SetPath(u16(fixtures::cfrWithSound()));
        media->SetSourceLength(0.2);
        auto cell = KerboVERef<KerboVECell>::adopt(CreateCell());
        cell->SetDuration(0.2);
        cell->SetCellMedia(media.get());
        auto layer = KerboVERef<KerboVELayer>::adopt(CreateLayer());
        layer->SetCells({cell.get()});
        auto v = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
        v->SetCodec(codecs::GIFV);
        v->SetFrameRate(10);
        v->SetWidth(80);
        v->SetHeight(60);
        v->SetCodecParameter(c.loops);
        auto option = KerboVERef<KerboVELayerMergeOption>::adopt(CreateLayerMergeOption());
        option->SetOutputPath(u16(out));
        option->SetVideoInfo(v.get());
        option->SetContainer(codecs::MP4); // the ids are hints: the extension decides
        option->SetLength(0.2);
        option->SetLayers({layer.get()});
        auto runner = KerboVERef<KerboVEJobRunner>::adopt(GetKerboVedioEngine(EngineModel::Application)->GetJobRunner());
        ASSERT_TRUE(runner->Run(option.get())) << runner->GetLastError();
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const qsizetype at = bytes.indexOf("NETSCAPE2.0");
        if (c.written < 0) {
            EXPECT_EQ(at, -1) << c.loops;
        } else {
            ASSERT_GE(at, 0) << c.loops;
            const int value = uint8_t(bytes[at + 13]) | (uint8_t(bytes[at + 14]) << 8);
            EXPECT_EQ(value, c.written) << c.loops;
        }
        EXPECT_EQ(fixtures::streamOf(fixtures::probe(out), "video").value("width").toInt(), 80);
    }
}

} // namespace

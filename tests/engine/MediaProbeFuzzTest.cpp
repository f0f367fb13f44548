#include "MediaFixtures.h"
#include "common/FuzzCorpus.h"

#include "../../fuzz/MediaProbeFuzzEntry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readEntry(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A short PCM WAV made here: a small, fully structured seed.
QByteArray smallWav()
{
    auto le = [](QByteArray& b, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray data;
    for (int i = 0; i < 800; ++i)
        le(data, std::uint32_t((i * 97) & 0xFFFF), 2);
    QByteArray b("RIFF");
    le(b, std::uint32_t(36 + data.size()), 4);
    b += "WAVEfmt ";
    le(b, 16, 4);
    le(b, 1, 2);     // PCM
    le(b, 1, 2);     // mono
    le(b, 8000, 4);  // rate
    le(b, 16000, 4); // bytes per second
    le(b, 2, 2);
    le(b, 16, 2);
    b += "data";
    le(b, std::uint32_t(data.size()), 4);
    return b + data;
}

} // namespace

// The media probe fuzz target's entry over a fixed corpus: a crash or leak
// shows under the sanitizer build, an impossible fact as a failure.
TEST(MediaProbeFuzz, QuickProbeEntryOverAFixedCorpus)
{
    std::vector<QByteArray> seeds = {smallWav()};
    const QByteArray video = readEntry(fixtures::veryShort());
    if (!video.isEmpty() && video.size() < (1 << 20))
        seeds.push_back(video);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QByteArray failed;
    const int failures = fuzzcorpus::Replay(
        seeds, 120, 0x082EFA98EC4E6C89ull,
        [&](const QByteArray& in) {
            return FuzzMediaProbeOnce(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size()),
                                      folder.path());
        },
        &failed);
    EXPECT_EQ(failures, 0) << failed.left(64).toHex().toStdString();
}

// A transport stream whose second program's table comes only after the
// first program's packets, past what the probe reads: its streams appear
// while the probe's rate scan reads the packets (a read past the end of
// what the scan kept showed under AddressSanitizer).
TEST(MediaProbeFuzz, ATransportStreamThatAddsAProgramWhileItIsRead)
{
    // Longer than the probe analyses.
    const QString first = fixtures::make(
        "program1.ts", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-c:v", "mpeg2video",
                        "-mpegts_service_id", "1", "-mpegts_pmt_start_pid", "0x1000", "-mpegts_start_pid", "0x100",
                        "-f", "mpegts"});
    const QString second = fixtures::make(
        "program2.ts", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=48000:duration=1", "-c:v", "mpeg2video", "-c:a", "mp2",
                        "-mpegts_service_id", "2", "-mpegts_pmt_start_pid", "0x1100", "-mpegts_start_pid", "0x200",
                        "-f", "mpegts"});
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    const QByteArray joined = readEntry(first) + readEntry(second);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_TRUE(FuzzMediaProbeOnce(reinterpret_cast<const std::uint8_t*>(joined.constData()),
                                   std::size_t(joined.size()), folder.path()));

    // The first program is what the file shows.
    const QString path = folder.filePath(QStringLiteral("joined.ts"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(joined), joined.size());
    }
    std::string error;
    KerboVE::KerboVEMediaInfo* info = KerboVE::openMediaInfo(path.toStdU16String(), true, &error);
    ASSERT_NE(info, nullptr) << error;
    KerboVE::KerboVEMediaVideoStream* video = info->GetVideoStream();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetWidth(), 160);
    EXPECT_NEAR(video->GetFrameRate(), 25.0, 0.5);
    info->Release();
}

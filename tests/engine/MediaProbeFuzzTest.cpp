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

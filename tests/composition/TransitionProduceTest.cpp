#include "ComposedPictures.h"
#include "GeneratedMedia.h"
#include "TransitionFixtures.h"

#include "composition/CD2DTransition.h"
#include "composition/RenderProduceFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>

// A produced file dissolves between its clips: the neighbour's boundary
// frame is decoded from its file at the output size, and the file holds
// the composed frames.
TEST(TransitionProduce, AProducedFileDissolvesBetweenTheClips)
{
    GeneratedMedia media;
    const QString red = media.Make(QStringLiteral("red.mp4"), {"-f", "lavfi", "-i", "color=c=0xC81E1E:size=64x36:rate=30:duration=1.2",
                                                               "-pix_fmt", "yuv420p"});
    const QString blue = media.Make(QStringLiteral("blue.mp4"), {"-f", "lavfi", "-i", "color=c=0x1E1EC8:size=64x36:rate=30:duration=1.2",
                                                                 "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());

    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{64, 36, 1.0f});
    TransitionScene s;
    auto a = s.Clip(1, 0, 1, ElementTypeCode::Video, 0, red);
    auto b = s.Clip(1, 1, 2, ElementTypeCode::Video, 0, blue);
    TransitionScene::Pair(*a, *b, 0.5, TransitionKind::Fade);
    s.d.doc->SetProduceRange(0, 2);
    s.LeadToFiles({{a, red}, {b, blue}});

    auto context = s.ProduceContext();
    std::mutex keptMutex;
    std::map<int, QImage> kept;
    context->composed = [&](double t, const gfx::BitmapPtr& frame) {
        std::lock_guard<std::mutex> lock(keptMutex);
        kept[int(std::lround(t * 30))] = Shown(frame);
    };

    ProduceOutputSettings settings;
    settings.formatName = QStringLiteral("MP4");
    settings.width = 64;
    settings.height = 36;
    settings.frameRateText = QStringLiteral("30");
    settings.videoBitRateKbps = 5000;
    settings.useGpu = false;
    settings.outputPath = media.dir.filePath(QStringLiteral("dissolve.mp4"));
    ASSERT_TRUE(s.d.doc->ProduceToFile(settings, nullptr, MakeProduceFrameCallback(context)));
    context.reset();
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});

    ASSERT_TRUE(kept.count(6) && kept.count(54));
    const QRgb aColour = kept[6].pixel(32, 18), bColour = kept[54].pixel(32, 18);
    EXPECT_GT(qRed(aColour), 150);
    EXPECT_GT(qBlue(bColour), 150);
    // Over the cut the outgoing clip fades by p over the whole incoming
    // one: (1 - p) a + p b, not darkened towards the black background.
    for (int n : {18, 24, 29, 30, 36, 42}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(kept.count(n));
        const double t = n / 30.0, p = t - 0.5;
        auto expected = [&](int x, int y) { return int(std::lround((1 - p) * x + p * y)); };
        ExpectPixel(kept[n], 32, 18,
                    QColor(expected(qRed(aColour), qRed(bColour)), expected(qGreen(aColour), qGreen(bColour)),
                           expected(qBlue(aColour), qBlue(bColour))),
                    4);
    }
    // Half way both clips show strongly: red and blue each near half of
    // their own level.
    const QRgb middle = kept[30].pixel(32, 18);
    EXPECT_GT(qRed(middle), 100);
    EXPECT_GT(qBlue(middle), 100);
    KeepArtifact(QStringLiteral("produce_dissolve_24"), kept[24]);
    KeepArtifact(QStringLiteral("produce_dissolve_36"), kept[36]);

    // The file holds what was composed.
    const std::vector<QByteArray> decoded = DecodeFramesBgra(settings.outputPath, 64, 36);
    ASSERT_GE(decoded.size(), 40u);
    const auto* mid = reinterpret_cast<const unsigned char*>(decoded[36].constData()) + (18 * 64 + 32) * 4;
    EXPECT_NEAR(mid[2], qRed(kept[36].pixel(32, 18)), 8);
    EXPECT_NEAR(mid[0], qBlue(kept[36].pixel(32, 18)), 8);
    const auto* half = reinterpret_cast<const unsigned char*>(decoded[30].constData()) + (18 * 64 + 32) * 4;
    EXPECT_GT(half[2], 100);
    EXPECT_GT(half[0], 100);
}

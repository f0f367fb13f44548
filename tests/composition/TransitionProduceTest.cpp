#include "ComposedPictures.h"
#include "CompositionFixtures.h"
#include "GeneratedMedia.h"
#include "TransitionFixtures.h"

#include "composition/CD2DTransition.h"
#include "composition/RenderProduceFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Produces a 64 x 36 MP4 of `outgoing` from `sourceBegin` s of it over
// 0 .. 1 s and `incoming` from its start over 1 .. 2 s, joined by a 1-s
// fade; `composed` sees each frame as it goes to the encoder.
bool ProduceDissolve(const QString& outgoing, double sourceBegin, const QString& incoming, int kbps,
                     const QString& path, std::function<void(double, const gfx::BitmapPtr&)> composed = nullptr,
                     std::shared_ptr<ProduceFrameContext>* keptContext = nullptr)
{
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{64, 36, 1.0f});
    TransitionScene s;
    auto a = s.Clip(1, 0, 1, ElementTypeCode::Video, sourceBegin, outgoing);
    auto b = s.Clip(1, 1, 2, ElementTypeCode::Video, 0, incoming);
    TransitionScene::Pair(*a, *b, 0.5, TransitionKind::Fade);
    s.d.doc->SetProduceRange(0, 2);
    s.LeadToFiles({{a, outgoing}, {b, incoming}});
    auto context = s.ProduceContext();
    context->composed = std::move(composed);
    if (keptContext)
        *keptContext = context;
    const bool made = s.d.doc->ProduceToFile(Mp4Output(path, 64, 36, kbps), nullptr, MakeProduceFrameCallback(std::move(context)));
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
    return made;
}

// The mean of each 4:2:0 plane of a w x h frame.
std::array<double, 3> PlaneMeans(const QByteArray& frame, int w, int h)
{
    const int sizes[3] = {w * h, w * h / 4, w * h / 4};
    std::array<double, 3> means{};
    int at = 0;
    for (int i = 0; i < 3; ++i) {
        double sum = 0;
        for (int k = 0; k < sizes[i]; ++k)
            sum += std::uint8_t(frame[at + k]);
        means[std::size_t(i)] = sum / sizes[i];
        at += sizes[i];
    }
    return means;
}

} // namespace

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

    std::mutex keptMutex;
    std::map<int, QImage> kept;
    const QString produced = media.dir.filePath(QStringLiteral("dissolve.mp4"));
    ASSERT_TRUE(ProduceDissolve(red, 0, blue, 5000, produced, [&](double t, const gfx::BitmapPtr& frame) {
        std::lock_guard<std::mutex> lock(keptMutex);
        kept[int(std::lround(t * 30))] = Shown(frame);
    }));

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
    const std::vector<QByteArray> decoded = DecodeFramesBgra(produced, 64, 36);
    ASSERT_GE(decoded.size(), 40u);
    const auto* mid = reinterpret_cast<const unsigned char*>(decoded[36].constData()) + (18 * 64 + 32) * 4;
    EXPECT_NEAR(mid[2], qRed(kept[36].pixel(32, 18)), 8);
    EXPECT_NEAR(mid[0], qBlue(kept[36].pixel(32, 18)), 8);
    const auto* half = reinterpret_cast<const unsigned char*>(decoded[30].constData()) + (18 * 64 + 32) * 4;
    EXPECT_GT(half[2], 100);
    EXPECT_GT(half[0], 100);
}

// A dissolve of a clip cut from the middle of its file into another, both
// of another flat colour in every frame (BT.709, the produced file's own
// matrix): each produced frame of the fade is, in the planes the files hold, its outgoing frame (the last of the
// clip's source range once that has ended) and its incoming frame (the
// clip's first before it begins) mixed by the fade's share at that frame.
// A neighbour frame from the wrong time, a share a frame early or late, or
// a mix through 8-bit RGB each move some plane of some of these frames by
// more than the step and a half allowed for the encoder.  The mix reads
// no converted rows of the clips' pictures, so the clip after it is still
// converted only where it is drawn on.
TEST(TransitionProduce, ADissolveMixesTheNeighbourFramesOfItsTimeInTheirOwnPlanes)
{
    constexpr int kW = 64, kH = 36;
    GeneratedMedia media;
    const auto make = [&](const char* name, const char* lum, const char* cb, const char* cr) {
        return media.Make(QString::fromLatin1(name),
                          {"-f", "lavfi", "-i",
                           QStringLiteral("color=c=gray:size=%1x%2:rate=30:duration=2,format=yuv420p,"
                                          "geq=lum='%3':cb='%4':cr='%5'")
                               .arg(kW)
                               .arg(kH)
                               .arg(QLatin1String(lum), QLatin1String(cb), QLatin1String(cr)),
                           "-pix_fmt", "yuv420p", "-c:v", "libx264", "-qp", "0", "-colorspace", "bt709"});
    };
    // Frames 40 .. 59 of the outgoing file rise by 6 steps a frame, the
    // incoming file's first ones fall by as much.
    const QString outgoing = make("rising.mp4", "clip(20+6*(N-40),16,235)", "clip(90+3*(N-40),16,240)",
                                  "clip(200-3*(N-40),16,240)");
    const QString incoming = make("falling.mp4", "clip(230-6*N,16,235)", "clip(200-3*N,16,240)", "clip(60+3*N,16,240)");
    ASSERT_FALSE(outgoing.isEmpty());
    ASSERT_FALSE(incoming.isEmpty());
    const std::vector<QByteArray> out = DecodeFrames(outgoing, kW, kH, QStringLiteral("yuv420p"), kW * kH * 3 / 2);
    const std::vector<QByteArray> in = DecodeFrames(incoming, kW, kH, QStringLiteral("yuv420p"), kW * kH * 3 / 2);
    ASSERT_EQ(out.size(), 60u);
    ASSERT_GE(in.size(), 30u);

    // The outgoing clip shows its file's second 1 .. 2; the fade runs from
    // 0.5 s to 1.5 s.
    const QString path = media.dir.filePath(QStringLiteral("dissolve.mp4"));
    std::shared_ptr<ProduceFrameContext> context;
    ASSERT_TRUE(ProduceDissolve(outgoing, 1.0, incoming, 8000, path, nullptr, &context));
    ASSERT_TRUE(context);
    EXPECT_FALSE(context->paysAllRows) << "after the dissolve every picture was converted whole";

    const std::vector<QByteArray> produced = DecodeFrames(path, kW, kH, QStringLiteral("yuv420p"), kW * kH * 3 / 2);
    ASSERT_GE(produced.size(), 55u);
    // Before, at both ends of and across the fade, and after it.
    for (int n : {10, 15, 16, 22, 29, 30, 31, 37, 44, 50}) {
        SCOPED_TRACE(n);
        const double share = std::clamp((n - 15) / 30.0, 0.0, 1.0);
        const std::array<double, 3> o = PlaneMeans(out[std::size_t(30 + std::min(n, 29))], kW, kH);
        const std::array<double, 3> i = PlaneMeans(in[std::size_t(std::max(n - 30, 0))], kW, kH);
        const std::array<double, 3> got = PlaneMeans(produced[std::size_t(n)], kW, kH);
        for (std::size_t p = 0; p < 3; ++p)
            EXPECT_NEAR(got[p], o[p] * (1 - share) + i[p] * share, 1.5) << "plane " << p;
    }
}

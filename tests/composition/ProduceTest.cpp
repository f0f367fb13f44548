#include "CompositionFixtures.h"
#include "ComposedPictures.h"
#include "GeneratedMedia.h"

#include "composition/RenderProduceFrame.h"
#include "core/CFrameRateTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// PSNR of the colour channels of a shown frame against top-down BGRA rows.
double Psnr(const QImage& shown, const QByteArray& bgra)
{
    double sum = 0;
    long count = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            const auto* q = reinterpret_cast<const unsigned char*>(bgra.constData()) + (y * shown.width() + x) * 4;
            const int d[3] = {qBlue(p) - q[0], qGreen(p) - q[1], qRed(p) - q[2]};
            for (int v : d)
                sum += double(v) * v;
            count += 3;
        }
    const double mse = sum / double(count);
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

TEST(ProduceFrames, AProduceWritesTheComposedFramesInTheirOrder)
{
    GeneratedMedia media;
    const QString a = media.Make(QStringLiteral("a.mp4"),
                                 {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=1", "-pix_fmt", "yuv420p"});
    const QString b = media.Make(QStringLiteral("b.mp4"),
                                 {"-f", "lavfi", "-i", "smptehdbars=size=320x180:rate=30:duration=1", "-pix_fmt",
                                  "yuv420p"});
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());

    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{320, 180, 1.0f});
    StackDocument d(2);
    auto top = d.Clip(1, 0, 1, ElementTypeCode::Video, a);
    d.Clip(2, 0, 1, ElementTypeCode::Video, b);
    // Both tracks show: the upper one is translucent.
    top->GetController()->GetImageProperty()->opacity = 60;
    d.doc->SetProduceRange(0, 1);

    auto context = std::make_shared<ProduceFrameContext>();
    context->manager = std::make_shared<CMoMultiLayerManager>();
    BuildStack(*context->manager, *d.doc, nullptr);
    context->renderer = std::make_shared<CMoLayerRenderer>();
    std::mutex keptMutex;
    std::map<int, QImage> kept;
    context->composed = [&](double t, const gfx::BitmapPtr& frame) {
        const int n = int(std::lround(t * 30));
        if (n % 7 == 3) {
            std::lock_guard<std::mutex> lock(keptMutex);
            kept[n] = Shown(frame);
        }
    };

    const ProduceOutputSettings settings = Mp4Output(media.dir.filePath(QStringLiteral("out.mp4")), 320, 180, 20000);
    ASSERT_TRUE(d.doc->ProduceToFile(settings, nullptr, MakeProduceFrameCallback(context)));
    context.reset();

    const std::vector<QByteArray> frames = DecodeFramesBgra(settings.outputPath, 320, 180);
    ASSERT_GE(frames.size(), 29u);
    ASSERT_GE(kept.size(), 3u);
    for (const auto& [n, shown] : kept) {
        ASSERT_LT(std::size_t(n), frames.size());
        KeepArtifact(QStringLiteral("produce_frame_%1").arg(n), shown);
        EXPECT_GE(Psnr(shown, frames[std::size_t(n)]), 35.0) << "frame " << n;
        // The neighbouring frame of a moving source differs more: the file
        // holds the frames in their order.
        if (std::size_t(n + 1) < frames.size()) {
            EXPECT_GT(Psnr(shown, frames[std::size_t(n)]), Psnr(shown, frames[std::size_t(n + 1)])) << n;
        }
    }
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
}

// The callback hands the engine a sample it no longer shares with anyone:
// one the engine still holds is never composed into again, and one it has
// let go of is taken again instead of a new one.
TEST(ProduceFrames, SamplesAreReusedOnlyOnceTheEngineLetsGo)
{
    auto context = std::make_shared<ProduceFrameContext>();
    context->manager = std::make_shared<CMoMultiLayerManager>();
    context->renderer = std::make_shared<CMoLayerRenderer>();
    context->background = gfx::ColorF{0.2f, 0.4f, 0.6f, 1};
    KerboVE::KerboVEFrameCallback callback = MakeProduceFrameCallback(context);
    KerboVE::KerboVEFrameInput input;
    auto compose = [&](double t) {
        input.time = t;
        KerboVE::KerboVEMediaSample* made = nullptr;
        EXPECT_EQ(callback.function(KerboVE::EngineModel::Application, &made, &input, 64, 36, callback.context), 0);
        return KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(made);
    };
    auto first = compose(0);
    auto second = compose(1.0 / 30);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get()) << "a held sample was composed into again";
    const KerboVE::KerboVEMediaSample* released = first.get();
    first = {};
    auto third = compose(2.0 / 30);
    EXPECT_EQ(third.get(), released);
    EXPECT_TRUE(third->IsBottomUp());
    EXPECT_DOUBLE_EQ(third->GetTime(), 2.0 / 30);
    // The reused sample holds the new frame: the background in every row.
    for (int y = 0; y < 36; ++y)
        ASSERT_NEAR(third->Row(y)[2], 0.2 * 255, 1.5) << y;
    third = {};
    second = {};
    if (callback.release)
        callback.release(callback.context);
}

// Samples the engine has let go of are not kept beyond the one taken
// again: after a stretch that held several at once (a dissolve at 4K
// holds a few 33 MB frames), the pool shrinks to what is in flight.
TEST(ProduceFrames, ThePoolKeepsOnlyTheSamplesInFlight)
{
    auto context = std::make_shared<ProduceFrameContext>();
    context->manager = std::make_shared<CMoMultiLayerManager>();
    context->renderer = std::make_shared<CMoLayerRenderer>();
    KerboVE::KerboVEFrameCallback callback = MakeProduceFrameCallback(context);
    KerboVE::KerboVEFrameInput input;
    int n = 0;
    auto compose = [&] {
        input.time = n++ / 30.0;
        KerboVE::KerboVEMediaSample* made = nullptr;
        EXPECT_EQ(callback.function(KerboVE::EngineModel::Application, &made, &input, 64, 36, callback.context), 0);
        return KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(made);
    };
    std::vector<const KerboVE::KerboVEMediaSample*> released;
    {
        std::vector<KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>> inFlight;
        for (int i = 0; i < 4; ++i)
            inFlight.push_back(compose());
        EXPECT_EQ(context->samples.size(), 4u);
        for (const auto& s : inFlight)
            released.push_back(s.get());
    }
    auto next = compose();
    ASSERT_TRUE(next);
    EXPECT_NE(std::find(released.begin(), released.end(), next.get()), released.end())
        << "a sample let go of was not taken again";
    EXPECT_EQ(context->samples.size(), 1u) << "samples nobody holds are kept";
    auto after = compose();
    EXPECT_NE(after.get(), next.get());
    EXPECT_EQ(context->samples.size(), 2u);
    next = {};
    after = {};
    if (callback.release)
        callback.release(callback.context);
}

// A frame that cannot be composed leaves the engine's output slot as it was.
TEST(ProduceFrames, AFailedFrameLeavesTheOutputSlotAlone)
{
    struct Case {
        const char* what;
        bool renderer;
        bool manager;
        int width;
    };
    const Case cases[] = {
        {"no renderer", false, true, 64},
        {"no layer manager", true, false, 64},
        {"no width", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto context = std::make_shared<ProduceFrameContext>();
        if (c.manager)
            context->manager = std::make_shared<CMoMultiLayerManager>();
        if (c.renderer)
            context->renderer = std::make_shared<CMoLayerRenderer>();
        KerboVE::KerboVEFrameCallback callback = MakeProduceFrameCallback(context);
        KerboVE::KerboVEFrameInput input;
        auto* const sentinel = reinterpret_cast<KerboVE::KerboVEMediaSample*>(std::uintptr_t(0x10));
        KerboVE::KerboVEMediaSample* slot = sentinel;
        EXPECT_EQ(callback.function(KerboVE::EngineModel::Application, &slot, &input, c.width, 36, callback.context),
                  -1);
        EXPECT_EQ(slot, sentinel);
        callback.release(callback.context);
    }
}

namespace {

// A decoded frame as the timeline decoder hands it over: bottom-up BGRA,
// opaque, a gradient of its own shade; `known` says which frame of a file
// it is.
KerboVE::KerboVERef<KerboVE::KerboVEMediaSample> DecodedFrame(int w, int h, int shade, bool known)
{
    auto s = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(
        KerboVE::KerboVEMediaSample::makePicture(w, h, 32, true));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = s->Row(y) + 4 * x;
            p[0] = std::uint8_t(shade), p[1] = std::uint8_t(4 * x), p[2] = std::uint8_t(6 * y), p[3] = 255;
        }
    s->SetOpaque(true);
    if (known)
        s->SetSourceFrame(KerboVE::SourceFrame{u"/media/clip1.mp4", 0.0, 1.0});
    return s;
}

} // namespace

// A decoded frame that is the whole produced frame as it is, is composed on
// in place and handed on itself, with the very bytes composing into a frame
// of its own gives; its layer then knows no source frame (its rows are no
// longer the decoded picture a transition could take). Any other bottom
// picture is copied and left as it was.
TEST(ProduceFrames, AWholeOpaqueDecodedFrameIsComposedOnInPlace)
{
    constexpr int W = 64, H = 36;
    struct Case {
        const char* name;
        int width, height, opacity;
        bool known, taken;
    } cases[] = {
        {"a known frame, whole and unmoved", W, H, 100, true, true},
        {"a picture that says no frame (a still)", W, H, 100, false, false},
        {"translucent", W, H, 60, true, false},
        {"smaller than the frame", W / 2, H / 2, 100, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{W, H, 1.0f});
        StackDocument d(2);
        auto bottom = d.Clip(2, 0, 1);
        bottom->GetController()->GetImageProperty()->opacity = c.opacity;
        auto top = d.Clip(1, 0, 1);
        top->GetController()->GetImageProperty()->opacity = 50;
        auto context = std::make_shared<ProduceFrameContext>();
        context->manager = std::make_shared<CMoMultiLayerManager>();
        BuildStack(*context->manager, *d.doc, nullptr);
        context->renderer = std::make_shared<CMoLayerRenderer>();
        KerboVE::KerboVEFrameCallback callback = MakeProduceFrameCallback(context);
        auto compose = [&](KerboVE::KerboVEMediaSample* under, KerboVE::KerboVEMediaSample* over) {
            KerboVE::KerboVEFrameInput input;
            input.time = 0.5;
            input.samples = {under, over};
            input.masks = {nullptr, nullptr};
            KerboVE::KerboVEMediaSample* made = nullptr;
            EXPECT_EQ(callback.function(KerboVE::EngineModel::Application, &made, &input, W, H, callback.context), 0);
            return KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(made);
        };
        const auto over = DecodedFrame(W, H, 200, true);
        // The frame composed into a sample of its own, from the same pixels.
        const auto reference = compose(DecodedFrame(c.width, c.height, 30, false).get(), over.get());
        const auto under = DecodedFrame(c.width, c.height, 30, c.known);
        const QByteArray before(reinterpret_cast<const char*>(under->GetBuffer()), int(under->GetLength()));
        const auto frame = compose(under.get(), over.get());
        ASSERT_TRUE(reference && frame);
        EXPECT_EQ(frame.get() == under.get(), c.taken);
        EXPECT_TRUE(frame->IsBottomUp());
        EXPECT_DOUBLE_EQ(frame->GetTime(), 0.5);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(frame->GetBuffer()), int(frame->GetLength())),
                  QByteArray(reinterpret_cast<const char*>(reference->GetBuffer()), int(reference->GetLength())));
        if (!c.taken) {
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(under->GetBuffer()), int(under->GetLength())), before)
                << "a picture that was not taken was drawn on";
        }
        KerboVE::SourceFrame source;
        context->manager->GetLayerFramePicture(MakeLayerKey(0, 0), &source);
        EXPECT_EQ(source.IsKnown(), c.known && !c.taken);
        if (callback.release)
            callback.release(callback.context);
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
    }
}

// A frame composed on its decoded picture, which carries the planes it was
// converted from, tells the encoder which rows were drawn on (every row
// that changed among them, top row first), so that it compares no other;
// a frame composed anew tells nothing (all rows).
TEST(ProduceFrames, AFrameComposedOnItsPictureTellsTheRowsDrawnOn)
{
    constexpr int W = 64, H = 36;
    struct Case {
        const char* name;
        float scale;
        bool taken;
    } cases[] = {{"a quarter-size picture above", 0.25f, true},
                 {"a picture above all of it", 1.0f, true},
                 {"composed anew under a translucent picture", 0.25f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{W, H, 1.0f});
        StackDocument d(2);
        auto bottom = d.Clip(2, 0, 1);
        if (!c.taken)
            bottom->GetController()->GetImageProperty()->opacity = 60;
        auto top = d.Clip(1, 0, 1);
        top->GetController()->GetImageProperty()->opacity = 50;
        top->GetController()->GetImageProperty()->transform.xScale = c.scale;
        top->GetController()->GetImageProperty()->transform.yScale = c.scale;
        auto context = std::make_shared<ProduceFrameContext>();
        context->manager = std::make_shared<CMoMultiLayerManager>();
        BuildStack(*context->manager, *d.doc, nullptr);
        context->renderer = std::make_shared<CMoLayerRenderer>();
        KerboVE::KerboVEFrameCallback callback = MakeProduceFrameCallback(context);
        const auto under = DecodedFrame(W, H, 30, true);
        // The planes' samples do not matter to the composition.
        std::vector<std::uint8_t> samples(std::size_t(W) * H * 2, 128);
        auto planes = std::make_shared<KerboVE::SourcePlanes>();
        planes->data[0] = samples.data();
        planes->data[1] = planes->data[2] = samples.data() + W * H;
        planes->stride[0] = W;
        planes->stride[1] = planes->stride[2] = W / 2;
        planes->width = W;
        planes->height = H;
        under->SetSourcePlanes(planes);
        const QByteArray before(reinterpret_cast<const char*>(under->GetBuffer()), int(under->GetLength()));
        const auto over = DecodedFrame(W, H, 200, true);
        KerboVE::KerboVEFrameInput input;
        input.time = 0.5;
        input.samples = {under.get(), over.get()};
        input.masks = {nullptr, nullptr};
        KerboVE::KerboVEMediaSample* made = nullptr;
        ASSERT_EQ(callback.function(KerboVE::EngineModel::Application, &made, &input, W, H, callback.context), 0);
        const auto frame = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(made);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame.get() == under.get(), c.taken);
        std::int32_t first = -1, count = -1;
        frame->GetChangedRows(&first, &count);
        if (!c.taken) {
            EXPECT_EQ(first, 0);
            EXPECT_EQ(count, H);
        } else if (c.scale < 1) {
            EXPECT_GT(count, 0);
            EXPECT_LT(count, H / 2);
        } else {
            EXPECT_GE(count, H - 1);
        }
        if (c.taken) {
            int outside = 0;
            for (int row = 0; row < H; ++row) {
                // Memory rows are bottom-up.
                const int memory = H - 1 - row;
                const bool same = std::memcmp(frame->GetBuffer() + std::size_t(memory) * W * 4,
                                              before.constData() + std::size_t(memory) * W * 4, W * 4) == 0;
                outside += !same && (row < first || row >= first + count);
            }
            EXPECT_EQ(outside, 0) << "rows drawn on outside those told";
        }
        if (callback.release)
            callback.release(callback.context);
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
    }
}

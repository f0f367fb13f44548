#include "CompositionFixtures.h"
#include "ComposedPictures.h"

#include "composition/CMoImageLayer.h"
#include "composition/CMoLayerRenderer.h"
#include "composition/SamplePictures.h"
#include "common/TempDir.h"
#include "core/COptions.h"
#include "model/CCaptionOptions.h"
#include "engine/KerboVEMediaSample.h"
#include "model/elements/CTText.h"
#include "model/properties/CFilterProperty.h"
#include "model/properties/CPropertyLayer.h"
#include "pimage/AdjustmentLayerKinds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <json/value.h>
#include <QPainter>
#include <map>
#include <thread>

namespace {

// The three channels differ, so a frame with red and blue swapped would not pass for background.
const QColor kBackground(10, 20, 30);
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kGrey(128, 128, 128);

// Scales the channels to 0..1 and forces alpha to 1, so the alpha of the given colour is ignored.
gfx::ColorF ToColorF(QColor c)
{
    return gfx::ColorF{float(c.redF()), float(c.greenF()), float(c.blueF()), 1.0f};
}

// A caption as the caption kind will hand it over: top-down, straight
// alpha, in project pixels; never ready, so only the caption pass draws it.
class TestCaptionLayer : public CMoLayer {
public:
    // As wide as the default 64-pixel project and 8 rows high; the rows expected in the caption
    // tests are worked out from this height.
    QSize size{64, 8};
    QColor colour = kBlue;
    int IsCaptionLayer() const override { return 1; }
    int IsReady() const override { return 0; }
    // Makes a new bitmap from the current size and colour on each call, so a test can recolour a
    // layer after the stack is built.
    gfx::BitmapPtr Render(const LayerDrawContext&, float) override
    {
        auto b = gfx::Bitmap::Create({std::uint32_t(size.width()), std::uint32_t(size.height())},
                                     gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Straight,
                                     gfx::BITMAP_OPTIONS_TARGET);
        b->image().fill(colour);
        return b;
    }
};

// A text as the text kind hands it over: top-down, of the project's size,
// the upper half red and the lower half blue.  Placed at the canvas centre
// at the canvas's reduction; its effect paints green wherever the placed
// text left the canvas empty.
class TestTextLayer : public CMoLayer {
public:
    // Copied from Compose when the layer is made; while it is 0 the renderer is expected not to
    // call LayoutText.
    int effects = 0;
    // Stays the default, invalid QSize until LayoutText runs, which is how a test tells that no
    // effect pass took place.
    QSize seenCanvas;
    float seenFactor = 0;
    int IsTextLayer() const override { return 1; }
    int HasTextEffects() const override { return effects; }
    gfx::BitmapPtr Render(const LayerDrawContext& context, float) override
    {
        // The picture takes its size from the draw context while GetTransformState uses the
        // project member, so the two must agree for the text to be centred.
        const QSize size = context.projectSize;
        auto b = gfx::Bitmap::Create({std::uint32_t(size.width()), std::uint32_t(size.height())},
                                     gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied,
                                     gfx::BITMAP_OPTIONS_TARGET);
        QImage image = b->image();
        image.fill(kBlue);
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, size.width(), size.height() / 2), kRed);
        return b;
    }
    // Scales by the factor and centres what results. A 200x200 project on a 300x300 canvas at
    // factor 1 is moved by (300 - 200) / 2 = 50 on both axes; 2400x1350 at 0.8 fills 1920x1080 and
    // is not moved.
    LayerTransformState GetTransformState(QSize size, double, float factor) const override
    {
        LayerTransformState state;
        state.matrix._11 = factor;
        state.matrix._22 = factor;
        state.matrix._41 = (float(size.width()) - float(project.width()) * factor) / 2.0f;
        state.matrix._42 = (float(size.height()) - float(project.height()) * factor) / 2.0f;
        return state;
    }
    // Records the canvas and factor it was called with, then returns a copy of the placed text
    // with the empty pixels turned green. Green in the final frame therefore means that canvas
    // around the text was not cut away.
    gfx::BitmapPtr LayoutText(const pimage::CDirect2DContextWrapperPtr&, const gfx::BitmapPtr& placed, QSize canvas,
                              float factor) override
    {
        seenCanvas = canvas;
        seenFactor = factor;
        auto out = gfx::Bitmap::Create({std::uint32_t(canvas.width()), std::uint32_t(canvas.height())},
                                       gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied,
                                       gfx::BITMAP_OPTIONS_TARGET);
        for (int y = 0; y < canvas.height(); ++y) {
            // Rows are copied one by one through row(), so the two bitmaps may have different
            // strides; placed must be at least as large as the canvas.
            std::memcpy(out->row(y), placed->row(y), std::size_t(canvas.width()) * 4);
            // A QRgb is 0xAARRGGBB, which on a little-endian machine lies in memory as B, G, R, A,
            // the layout of this bitmap format.
            auto* row = reinterpret_cast<QRgb*>(out->row(y));
            for (int x = 0; x < canvas.width(); ++x)
                if (qAlpha(row[x]) == 0)
                    row[x] = qRgba(0, 255, 0, 255);
        }
        return out;
    }

    // Must be set before the layer is placed, since GetTransformState centres by it; Compose fills
    // it in when it makes the layer.
    QSize project;
};

// An annotation draws itself in output space, whatever the canvas zoom.
class TestAnnotationLayer : public CMoImageLayer {
public:
    // Only the answer about its kind differs from an image layer, so it takes its picture through
    // SetLayerImages and is drawn by the inherited code.
    int IsAnnotationLayer() const override { return 1; }
};

// A document with everything needed to compose it. Add elements and set options first, then call
// Frame, which builds the stack when there is none yet. The callbacks capture this, so an instance
// must not be copied or moved.
struct Compose {
    explicit Compose(int tracks = 2, QSize project = QSize(64, 36)) : d(tracks), project(project)
    {
        options.frameRate = [] { return 30.0; };
        options.captionPosition = 0;
        // Both watermark callbacks read the members when they are called, so a test can change the
        // mark between two frames without a new renderer.
        options.watermark = [this] { return watermark; };
        options.loadPicture = [this](const QString&) { return watermarkPicture; };
        services.makeLayer = [this](int kind) -> MoLayerPtr {
            if (kind == LayerKind::Caption)
                return std::make_shared<TestCaptionLayer>();
            if (kind == LayerKind::Annotation)
                return std::make_shared<TestAnnotationLayer>();
            if (kind == LayerKind::Text && !realText) {
                auto text = std::make_shared<TestTextLayer>();
                text->effects = textEffects;
                // Inside the constructor a bare project would name the parameter, which this
                // lambda does not capture.
                text->project = this->project;
                // Kept so that a test can read what the layer saw; a second Build would append
                // another layer here.
                texts.push_back(text);
                return text;
            }
            return nullptr;
        };
    }
    // A still of one colour on document track n.
    std::shared_ptr<TestVideo> Still(int track, QSize size, QColor colour, double begin = 0, double end = 10)
    {
        auto e = d.Clip(track, begin, end, ElementTypeCode::Image);
        // The key is the element's address, which stays valid because the track holds the element.
        // The picture is looked up in Build, so it can be replaced until then.
        pictures[e.get()] = SolidPicture(size.width(), size.height(), colour);
        return e;
    }
    std::shared_ptr<TestVideo> Element(int track, int type, double begin = 0, double end = 10)
    {
        return d.Clip(track, begin, end, type);
    }
    // The stack of the document as it is now, and a frame of it.
    void Build()
    {
        // Replaces the whole stack, dropping the layers of the former one along with any pictures
        // set on them. Opacity and blend mode need no rebuild: OpacityAndBlendModes changes them
        // between frames of one stack.
        manager = std::make_shared<CMoMultiLayerManager>(services);
        BuildStack(*manager, *d.doc, [this](const CTElement& e) {
            auto it = pictures.find(&e);
            return it == pictures.end() ? pimage::CDIBRef() : it->second;
        });
        renderer = std::make_shared<CMoLayerRenderer>(options);
        renderer->SetLayerManager(manager);
    }
    // Draws at time t into a target of the project's size, whatever the scale, so zooming out
    // leaves background around the content. Scale comes before offset here but after it in
    // RenderFrame.
    gfx::BitmapPtr Frame(double t, float scale = 1.0f, QPoint offset = {}, int withWatermark = 0)
    {
        // Builds only the first time. After a change to the tracks a test has to call Build
        // itself, or the old stack is drawn.
        if (!manager)
            Build();
        wrapper->BeginDraw();
        gfx::BitmapPtr f = renderer->RenderFrame(wrapper, QRect(QPoint(0, 0), project), offset, scale, project, t,
                                                 withWatermark, ToColorF(kBackground));
        wrapper->EndDraw();
        return f;
    }

    StackDocument d;
    QSize project;
    CompositorOptions options;
    LayerManagerServices services;
    WatermarkValues watermark;
    pimage::CDIBRef watermarkPicture;
    // Looked up by address only; an element without an entry gets a null picture.
    std::map<const CTElement*, pimage::CDIBRef> pictures;
    // Handed to a text layer when it is made, so it has to be set before Build.
    int textEffects = 0;
    bool realText = false; // text elements get the stack's own text layer
    std::vector<std::shared_ptr<TestTextLayer>> texts;
    LayerManagerPtr manager;
    std::shared_ptr<CMoLayerRenderer> renderer;
    pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
};

} // namespace

TEST(Compositor, EmptyTimelineAndTimesOutsideEveryLayerGiveTheBackground)
{
    // Two tracks without elements: the stack exists but has nothing to draw.
    Compose empty;
    const QImage none = Shown(empty.Frame(1.0));
    ASSERT_FALSE(none.isNull());
    EXPECT_EQ(none.size(), QSize(64, 36));
    ExpectPixel(none, 0, 0, kBackground, 1);
    ExpectPixel(none, 63, 35, kBackground, 1);

    Compose later;
    // Shown from 5 to 6 while the frame is taken at 1, so a still that would cover the whole frame
    // must leave no trace.
    later.Still(1, QSize(64, 36), kRed, 5, 6);
    const QImage outside = Shown(later.Frame(1.0));
    ExpectPixel(outside, 32, 18, kBackground, 1);
    ExpectMatchesReference(QStringLiteral("background"), outside);
}

TEST(Compositor, EarlierTracksCoverLaterOnesAndDisabledTracksAreSkipped)
{
    Compose c;
    // Covers columns 0 to 31 and, after the flip, rows 18 to 35; the point (40, 5) lies outside it
    // and shows the track below.
    c.Still(1, QSize(32, 18), kRed);
    c.Still(2, QSize(64, 36), kGreen);
    const QImage both = Shown(c.Frame(1.0));
    // The picture's first row is at the bottom of the frame.
    ExpectPixel(both, 5, 30, kRed);
    ExpectPixel(both, 40, 5, kGreen);
    ExpectMatchesReference(QStringLiteral("two_tracks"), both);

    c.d.Track(1)->SetEnabled(0);
    // BuildStack asks whether a track is enabled, so the change takes effect only in a new stack.
    c.Build();
    const QImage second = Shown(c.Frame(1.0));
    ExpectPixel(second, 5, 30, kGreen);
    KeepArtifact(QStringLiteral("disabled_track"), second);
}

TEST(Compositor, OpacityAndBlendModes)
{
    Compose c;
    auto top = c.Still(1, QSize(64, 36), kRed);
    c.Still(2, QSize(64, 36), kGrey);
    // Half of red over grey 128 gives 0.5 * 255 + 0.5 * 128 = 191.5 for red and 64 for green and
    // blue, within the tolerance of 2 of the expected colour.
    top->GetController()->GetImageProperty()->opacity = 50;
    const QImage half = Shown(c.Frame(1.0));
    ExpectPixel(half, 10, 10, QColor(191, 64, 64), 2);
    ExpectMatchesReference(QStringLiteral("opacity_50"), half);
    // Back to full opacity, since the colours in the blend table hold for an unattenuated top
    // layer.
    top->GetController()->GetImageProperty()->opacity = 100;

    struct BlendCase {
        int id;
        QColor expected; // red over mid grey; invalid: only that a frame comes
    };
    const BlendCase cases[] = {
        {0, kRed}, {1, QColor(255, 128, 128)}, {2, QColor(128, 0, 0)}, {6, QColor(127, 128, 128)},
        {7, QColor(128, 0, 0)}, {8, QColor(255, 128, 128)},
    };
    // Tested with count before it is indexed, because indexing an unknown id would insert an
    // invalid colour.
    std::map<int, QColor> known;
    for (const BlendCase& b : cases)
        known[b.id] = b.expected;
    std::vector<int> ids;
    // Tries 0 to 24 and then 27 and 28; the ids 25 and 26 are not covered.
    for (int id = 0; id <= 24; ++id)
        ids.push_back(id);
    ids.push_back(27);
    ids.push_back(28);
    for (int id : ids) {
        SCOPED_TRACE(id);
        // Set on the element while the stack stays the same, so the layer has to read the mode at
        // each draw.
        top->GetController()->blendMode = id;
        const QImage blended = Shown(c.Frame(1.0));
        ASSERT_FALSE(blended.isNull());
        KeepArtifact(QStringLiteral("blend_%1").arg(id), blended);
        if (known.count(id))
            ExpectPixel(blended, 20, 20, known[id], 2);
    }
}

TEST(Compositor, CaptionsAreDrawnOnlyInTheirPassAboveEveryTrack)
{
    struct PositionCase {
        int position;
        int firstRow, lastRow; // shown rows the 8-row caption covers in a 36-row frame
    };
    // An 8-row caption in 36 rows starts at 36 - 8 = 28 at the bottom, at (36 - 8) / 2 = 14 in the
    // middle and at 0 at the top. Position 5 is expected to land where 2 does.
    const PositionCase cases[] = {{0, 28, 35}, {1, 14, 21}, {2, 0, 7}, {5, 0, 7}};
    for (const PositionCase& p : cases) {
        SCOPED_TRACE(p.position);
        Compose c;
        // Set before the first Frame, which creates the renderer from these options.
        c.options.captionPosition = p.position;
        c.Still(1, QSize(64, 36), kRed);                   // the topmost track covers everything
        c.Element(2, ElementTypeCode::Caption);             // the caption lies below it
        const QImage frame = Shown(c.Frame(1.0));
        ExpectPixel(frame, 30, p.firstRow, kBlue);
        ExpectPixel(frame, 30, p.lastRow, kBlue);
        // The rows just outside the caption must still be red, which pins its height as well as
        // its place; the guards keep the probes inside the frame.
        if (p.firstRow > 0)
            ExpectPixel(frame, 30, p.firstRow - 1, kRed);
        if (p.lastRow < 35)
            ExpectPixel(frame, 30, p.lastRow + 1, kRed);
        KeepArtifact(QStringLiteral("caption_position_%1").arg(p.position), frame);

        // The track pass alone leaves the caption out.
        gfx::BitmapPtr target = CreateSolidD2DBitmap(c.wrapper, c.project, ToColorF(kBackground));
        // BuildStack numbers tracks from the last document track up, so index 0 is document track
        // 2, the one with the caption. Its pass must leave the target at the background colour.
        c.renderer->RenderTrack(c.wrapper, 0, target, QRect(QPoint(0, 0), c.project), {}, 1.0f, c.project, 1.0);
        ExpectPixel(Shown(target), 30, p.firstRow, kBackground, 1);
    }
}

TEST(Compositor, TheCaptionPaneChosenPositionPlacesTheCaption)
{
    // The caption pane writes the position into the caption option group;
    // every frame is placed by it, whatever its owner handed over.
    TempHome home;
    // Declared after the temporary home, so it is destroyed while that home still exists.
    COptions store(QStringLiteral("Software/Test/CaptionPosition"));
    COptions::SetInstance(&store);
    const std::pair<int, int> cases[] = {{2, 0}, {1, 14}, {0, 28}}; // position, first row covered
    for (const auto& [position, firstRow] : cases) {
        SCOPED_TRACE(position);
        {
            // The inner block releases the lock before the frame is composed and the options are
            // read again.
            auto lock = LockOptions<CCaptionOptions>();
            ASSERT_TRUE(lock.Get());
            lock->position = position;
        }
        Compose c;
        // Differs from the stored position in the first two cases, so those pass only if the
        // stored value wins over this one.
        c.options.captionPosition = 0;
        c.Still(1, QSize(64, 36), kRed);
        c.Element(2, ElementTypeCode::Caption);
        const QImage frame = Shown(c.Frame(1.0));
        ExpectPixel(frame, 30, firstRow, kBlue);
        ExpectPixel(frame, 30, firstRow + 7, kBlue);
    }
    // The store is local to this test; a global pointer left to it would dangle in the tests that
    // follow.
    COptions::SetInstance(nullptr);
}

TEST(Compositor, OnlyTheTopmostCaptionIsShown)
{
    Compose c(3);
    // Ends at 2, while the caption on track 3 runs from 0 to 10: both are current at 1 and only
    // the lower one at 3.
    auto upper = c.Element(1, ElementTypeCode::Caption, 0.5, 2);
    c.Element(3, ElementTypeCode::Caption);
    c.Build();
    // The cast holds because makeLayer creates a TestCaptionLayer for this kind. The layer exists
    // only after Build, and Frame does not replace it since a manager is already there.
    static_cast<TestCaptionLayer*>(c.manager->GetLayerByElement(upper.get()).get())->colour = kGreen;
    ExpectPixel(Shown(c.Frame(1.0)), 30, 30, kGreen);
    // The lower caption shows once the upper one has ended.
    ExpectPixel(Shown(c.Frame(3.0)), 30, 30, kBlue);
}

TEST(Compositor, WatermarkPositions)
{
    struct WatermarkCase {
        int position;
        QSize picture;
        QPoint topLeft; // in the shown frame
    };
    // With a margin of 4, the 20x10 mark ends at 200 - 4 = 196 and 100 - 4 = 96 for position 8,
    // and is centred at (200 - 20) / 2 = 90 and (100 - 10) / 2 = 45 for position 4. A mark wider
    // than the frame starts at the margin for both 0 and 2.
    const WatermarkCase cases[] = {
        {0, {20, 10}, {4, 4}}, {8, {20, 10}, {200 - 4 - 20, 100 - 4 - 10}}, {4, {20, 10}, {90, 45}},
        {0, {300, 10}, {4, 4}}, {2, {300, 10}, {4, 4}},
    };
    for (const WatermarkCase& w : cases) {
        SCOPED_TRACE(testing::Message() << w.position << " " << w.picture.width());
        Compose c(1, QSize(200, 100));
        c.watermark = WatermarkValues{QStringLiteral("mark.png"), w.position, 100};
        c.watermarkPicture = SolidPicture(w.picture.width(), w.picture.height(), kGreen);
        const QImage frame = Shown(c.Frame(0.0, 1.0f, {}, 1));
        ASSERT_FALSE(frame.isNull());
        ExpectPixel(frame, w.topLeft.x(), w.topLeft.y(), kGreen);
        if (w.topLeft.x() > 0)
            ExpectPixel(frame, w.topLeft.x() - 1, w.topLeft.y(), kBackground, 1);
        // Needs no guard: the smallest y in the table is 4, so the row above is inside the frame.
        ExpectPixel(frame, w.topLeft.x(), w.topLeft.y() - 1, kBackground, 1);
        KeepArtifact(QStringLiteral("watermark_%1_%2").arg(w.position).arg(w.picture.width()), frame);
        // Without the flag, or without a picture, the frame still comes.
        ExpectPixel(Shown(c.Frame(0.0)), w.topLeft.x(), w.topLeft.y(), kBackground, 1);
        // From here on loadPicture returns a null picture; the mark is still asked for, and a
        // frame has to come all the same.
        c.watermarkPicture = pimage::CDIBRef();
        EXPECT_TRUE(c.Frame(0.0, 1.0f, {}, 1));
    }
}

TEST(Compositor, AnnotationsIgnoreTheCanvasZoomAndAZeroTargetGivesNothing)
{
    Compose c(2);
    auto mark = c.Element(1, ElementTypeCode::Annotation);
    c.Still(2, QSize(10, 10), kRed);
    c.Build();
    // The track index counts from the bottom of the stack: document track 1 of 2 was added last
    // and is track 1 here. The annotation was built without a picture, so this gives it one.
    c.manager->SetLayerImages(SolidPicture(10, 10, kBlue), pimage::CDIBRef(), 1, 1.0);
    const QImage zoomed = Shown(c.Frame(1.0, 0.5f, QPoint(20, 0)));
    // The image is halved and moved by the offset; the annotation is not.
    ExpectPixel(zoomed, 2, 33, kBlue);
    // A halved 10x10 annotation would reach only column 4 and row 31, so blue at (8, 28) shows
    // that it kept its full size.
    ExpectPixel(zoomed, 8, 28, kBlue);
    // The 10x10 still shrinks to 5x5 and moves 20 to the right, covering columns 20 to 24; column
    // 26 is already background.
    ExpectPixel(zoomed, 22, 33, kRed);
    ExpectPixel(zoomed, 26, 33, kBackground, 1);
    KeepArtifact(QStringLiteral("annotation_zoom"), zoomed);

    c.wrapper->BeginDraw();
    // A target of zero width yields a null frame rather than an empty bitmap.
    EXPECT_FALSE(c.renderer->RenderFrame(c.wrapper, QRect(0, 0, 0, 36), {}, 1, c.project, 1.0, 0, ToColorF(kBackground)));
    c.wrapper->EndDraw();
    // A renderer that was never given a layer manager also answers with a null frame.
    CMoLayerRenderer lonely;
    EXPECT_FALSE(lonely.RenderFrame(c.wrapper, QRect(0, 0, 64, 36), {}, 1, c.project, 1.0, 0, ToColorF(kBackground)));
}

TEST(Compositor, TwoThreadsComposingAShakingLayerMatchOneThread)
{
    Compose c(1, QSize(96, 54));
    auto clip = c.Still(1, QSize(96, 54), kRed);
    // A picture with detail, so that a shake moves something.
    pimage::CDIBRef picture = SolidPicture(96, 54, kRed);
    // Adds full green to every eighth column, which makes yellow stripes on red. In a plain red
    // picture a sideways shift would hardly show.
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 96; x += 8)
            picture->GetRow(y)[4 * x + 1] = 255;
    c.pictures[clip.get()] = picture;
    // The property is created by the type id less 3, here 26, while MakeLayer below takes the type
    // id 29 itself; the two must be changed together.
    auto shake = std::dynamic_pointer_cast<CFilterProperty>(
        CPropertyController::CreateProperty(clip->GetController(), PropertyTypeId::FilterSelector, 29 - 3));
    // Spans all the times composed below, so the shake is active in each of the frames.
    shake->SetTimes(0, 10);
    shake->settings = std::make_shared<pimage::CAdjustmentLayerShakeSettings>();
    auto row = clip->GetController()->MakeLayer(29);
    clip->GetController()->AppendLayer(row);
    row->AddProperty(shake);
    // The stack has to be built after the filter row is attached, and before the threads start, as
    // both of them share it.
    c.Build();

    const std::vector<double> times = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    // Composes the same times in the same order with the given renderer and wrapper. It touches
    // the shared Compose only to read the project size, so two threads can run it at once.
    auto composeAll = [&](const std::shared_ptr<CMoLayerRenderer>& renderer,
                          const pimage::CDirect2DContextWrapperPtr& wrapper) {
        std::vector<QImage> out;
        for (double t : times) {
            wrapper->BeginDraw();
            out.push_back(Shown(renderer->RenderFrame(wrapper, QRect(0, 0, 96, 54), {}, 1, c.project, t, 0,
                                                      ToColorF(kBackground))));
            wrapper->EndDraw();
        }
        return out;
    };
    const std::vector<QImage> alone = composeAll(c.renderer, c.wrapper);
    // Guards the comparison below: if the shake did nothing, matching frames would prove nothing
    // about threads.
    EXPECT_NE(alone[0], alone[2]) << "the shake moves the picture between frames";
    std::vector<QImage> first, second;
    // Each thread has its own renderer and its own device context; the manager with its layers is
    // the state they share.
    auto r1 = std::make_shared<CMoLayerRenderer>(c.options), r2 = std::make_shared<CMoLayerRenderer>(c.options);
    r1->SetLayerManager(c.manager);
    r2->SetLayerManager(c.manager);
    std::thread a([&] { first = composeAll(r1, pimage::CreateDirect2DDeviceContext()); });
    std::thread b([&] { second = composeAll(r2, pimage::CreateDirect2DDeviceContext()); });
    // Both results are read only after the joins, which make the threads' writes visible here.
    a.join();
    b.join();
    for (std::size_t i = 0; i < times.size(); ++i) {
        // A difference of 0 demands identical pixels, so the shake must depend on the time alone
        // and not on which thread drew before.
        EXPECT_EQ(MaxChannelDifference(first[i], alone[i]), 0) << times[i];
        EXPECT_EQ(MaxChannelDifference(second[i], alone[i]), 0) << times[i];
    }
}

TEST(Compositor, FiltersReadFromAProjectDrawTheirEffect)
{
    // Left half red, right half mid grey: enough for each filter to show.
    auto picture = [] {
        pimage::CDIBRef dib = SolidPicture(64, 36, kGrey);
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 32; ++x) {
                // Bytes are in blue, green, red order and alpha is left at 255; writing 0, 0, 255
                // turns the pixel red.
                std::uint8_t* p = dib->GetRow(y) + 4 * x;
                p[0] = 0, p[1] = 0, p[2] = 255;
            }
        return dib;
    };
    // Builds the JSON object that ReadJson takes, so a filter is set up from stored keys rather
    // than through its fields.
    auto json = [](std::initializer_list<std::pair<const char*, Json::Value>> keys) {
        Json::Value o(Json::objectValue);
        for (const auto& [k, v] : keys)
            o[k] = v;
        return o;
    };
    struct Case {
        const char* name;
        int typeId;
        Json::Value stored;
        std::function<void(const QImage& filtered, const QImage& plain)> check;
    };
    // The probes at column 10 lie in the red half and those at column 50 in the grey half; column
    // 30 is red but only two columns from the edge at 32.
    const Case cases[] = {
        {"black_and_white", 4, json({{"red", 30}, {"green", 59}, {"blue", 11}, {"brightness", 0}}),
         [](const QImage& f, const QImage&) {
             // Grey means equal channels, allowing 2 for rounding; the limit of 200 also rules out
             // a red that merely went white.
             const QColor c = f.pixelColor(10, 18);
             EXPECT_LE(std::abs(c.red() - c.green()), 2) << c.name().toStdString();
             EXPECT_LE(std::abs(c.green() - c.blue()), 2) << c.name().toStdString();
             EXPECT_LT(c.red(), 200) << "red is no longer red";
         }},
        {"hue_shift", 21, json({{"hue", 50}}),
         [](const QImage& f, const QImage&) {
             const QColor c = f.pixelColor(10, 18);
             // Asks only that the red channel falls and another one rises, so the exact hue the
             // filter reaches is left open.
             EXPECT_LT(c.red(), 100) << c.name().toStdString();
             EXPECT_GT(std::max(c.green(), c.blue()), 150) << c.name().toStdString();
         }},
        {"mirror", 23, json({{"axis", 0}, {"horizontal", 1}}),
         [](const QImage& f, const QImage& p) {
             EXPECT_GT(MaxChannelDifference(f, p), 100);
             // The right half now reflects the left.
             ExpectPixel(f, 53, 18, kRed);
             // The left half must stay as it was. A plain flip would bring the grey of column 63 -
             // 10 = 53 here, so this tells a reflection from a flip.
             ExpectPixel(f, 10, 18, kRed);
         }},
        {"exposure", 5, json({{"brightness", 50}, {"contrast", 0}}),
         [](const QImage& f, const QImage& p) {
             EXPECT_GT(f.pixelColor(50, 18).red(), p.pixelColor(50, 18).red() + 20);
         }},
        {"blur", 9, json({{"radius", 20}, {"angle", 0}, {"blurtype", 0}}),
         [](const QImage& f, const QImage& p) {
             // Confirms that the unfiltered pixel has no green, so what is found after the blur
             // came from the grey half.
             EXPECT_EQ(p.pixelColor(30, 18).green(), 0);
             EXPECT_GT(f.pixelColor(30, 18).green(), 10) << "the grey bleeds into the red";
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Compose c(1);
        auto clip = c.Still(1, QSize(64, 36), kRed);
        // Replaces the red picture before the first Frame builds the stack.
        c.pictures[clip.get()] = picture();
        // Taken before the filter is attached, so both frames come from the same document and
        // differ only by the filter.
        const QImage plain = Shown(c.Frame(1.0));

        auto filter = std::dynamic_pointer_cast<CFilterProperty>(
            CPropertyController::CreateProperty(clip->GetController(), PropertyTypeId::FilterSelector, k.typeId - 3));
        ASSERT_TRUE(filter);
        // Goes through the stored form, so a key that is not read correctly shows up as a wrong
        // effect.
        filter->ReadJson(k.stored);
        filter->SetTimes(0, 10);
        auto row = clip->GetController()->MakeLayer(k.typeId);
        clip->GetController()->AppendLayer(row);
        row->AddProperty(filter);
        // Without this, Frame would go on with the stack built for the plain picture.
        c.Build();
        const QImage filtered = Shown(c.Frame(1.0));
        ASSERT_FALSE(filtered.isNull());
        KeepArtifact(QStringLiteral("filter_%1").arg(QString::fromLatin1(k.name)), filtered);
        k.check(filtered, plain);
    }
}

TEST(Compositor, TextEffectCanvasSizes)
{
    struct Case {
        QSize project, canvas;
        float factor;
    };
    // Sides below 300 are raised to 300, then the whole is reduced to fit 1920x1080. So 4000x200
    // becomes 4000x300, the factor is 1920 / 4000 = 0.48, and the canvas height is 300 * 0.48 =
    // 144 rather than 200 * 0.48 = 96.
    const Case cases[] = {
        {{1280, 720}, {1280, 720}, 1.0f}, {{200, 200}, {300, 300}, 1.0f},  {{100, 1000}, {300, 1000}, 1.0f},
        {{3840, 2160}, {1920, 1080}, 0.5f}, {{2400, 1350}, {1920, 1080}, 0.8f}, {{4000, 200}, {1920, 144}, 0.48f},
    };
    for (const Case& c : cases) {
        // Starts at 0, which is no expected factor, so a call that leaves it unwritten fails.
        float f = 0;
        EXPECT_EQ(CMoLayerRenderer::TextEffectCanvas(c.project, &f), c.canvas) << c.project.width();
        EXPECT_FLOAT_EQ(f, c.factor) << c.project.width();
    }
}

TEST(Compositor, TextIsDrawnUprightWithOrWithoutEffects)
{
    struct Case {
        const char* name;
        QSize project;
        int effects;
        QSize canvas; // what the effect is drawn on; empty: no effect pass
        float factor;
    };
    // The effect cases cover a canvas equal to the project, a larger one that must be cropped, and
    // a reduced one that must be enlarged by 1 / 0.8 = 1.25 to fill the frame again.
    const Case cases[] = {
        {"plain", {64, 36}, 0, {}, 0},
        {"effects_1280x720", {1280, 720}, 1, {1280, 720}, 1.0f},
        {"effects_200x200", {200, 200}, 1, {300, 300}, 1.0f},
        {"effects_2400x1350", {2400, 1350}, 1, {1920, 1080}, 0.8f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Compose c(1, k.project);
        c.textEffects = k.effects;
        c.Element(1, ElementTypeCode::Text);
        const QImage frame = Shown(c.Frame(1.0));
        ASSERT_FALSE(frame.isNull());
        // One text element and one Build make one layer; the lines below index it.
        ASSERT_EQ(c.texts.size(), 1u);
        KeepArtifact(QStringLiteral("text_%1").arg(QString::fromLatin1(k.name)), frame);
        const int w = k.project.width(), h = k.project.height();
        // Right side up: the text's top is at the top of the frame, and
        // nothing of the effect's empty canvas shows.
        ExpectPixel(frame, w / 2, h / 4, kRed);
        // The layer draws top-down while the frame keeps its bottom row first, so a flip left out
        // or done twice would swap the red and blue halves.
        ExpectPixel(frame, w / 2, 3 * h / 4, kBlue);
        // The corners catch green from the effect: on the 300x300 canvas the 200x200 text has a
        // 50-pixel green border on all sides.
        ExpectPixel(frame, 2, 2, kRed);
        ExpectPixel(frame, w - 3, h - 3, kBlue);
        // With no effects both sizes are default, invalid ones, so equality shows that LayoutText
        // was not called.
        EXPECT_EQ(c.texts[0]->seenCanvas, k.canvas);
        if (k.effects) {
            EXPECT_FLOAT_EQ(c.texts[0]->seenFactor, k.factor);
        }
    }

    // A text that is not shown at the time draws nothing.
    Compose later;
    later.Element(1, ElementTypeCode::Text, 5, 6);
    ExpectPixel(Shown(later.Frame(1.0)), 32, 18, kBackground, 1);
}

TEST(Compositor, ATextElementIsLaidOutAndDrawnUprightOffTheUiThread)
{
    Compose c(1, QSize(160, 90));
    c.realText = true;
    auto style = PlainTextStyle(QStringLiteral("T"), 60, 0x000000FF); // red
    auto text = CTText::Create(c.d.Track(1), c.d.doc, style);
    text->SetBeginTime(0);
    text->SetEndTime(10);
    c.d.Track(1)->AddChild(text);
    // The stack is built on the test's thread; only the layout and drawing of the text happen on
    // the worker.
    c.Build();

    QImage frame;
    // Uses the device context created on the main thread; the join right after it lets frame be
    // read without a lock.
    std::thread worker([&] { frame = Shown(c.Frame(1.0)); });
    worker.join();
    ASSERT_FALSE(frame.isNull());
    KeepArtifact(QStringLiteral("text_element"), frame);

    // The ink of the letter: its widest row is the bar, at the top.
    int top = -1, bottom = -1, widestRow = -1, widest = 0;
    for (int y = 0; y < frame.height(); ++y) {
        int count = 0;
        for (int x = 0; x < frame.width(); ++x) {
            const QColor p = frame.pixelColor(x, y);
            // Counts clearly red pixels only: the background has a red of 10, and faint edge
            // pixels fall below the limit.
            count += p.red() > 150 && p.green() < 100 ? 1 : 0;
        }
        if (count == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        // The strict comparison keeps the first of equally wide rows, so for a bar several rows
        // thick this is its upper edge.
        if (count > widest)
            widest = count, widestRow = y;
    }
    ASSERT_GE(top, 0) << "the text is drawn";
    EXPECT_GT(bottom - top, 20) << "at its font size";
    // In an upside-down T the bar would be at the bottom, putting the widest row beyond the upper
    // third of the ink.
    EXPECT_LT(widestRow - top, (bottom - top) / 3) << "right side up";
    ExpectPixel(frame, 2, 2, kBackground, 1);
}

namespace {

// A decoded frame of one colour as the engine hands it over: bottom-up,
// marked opaque when its format has no alpha.
pimage::CDIBRef DecodedPicture(QSize size, QColor colour, bool opaque)
{
    // The holder takes over the reference from makePicture and drops it on return, so the picture
    // returned must not depend on this local.
    auto frame = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(
        KerboVE::KerboVEMediaSample::makePicture(size.width(), size.height(), 32, true));
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            std::uint8_t* p = frame->Row(y) + 4 * x;
            p[0] = std::uint8_t(colour.blue());
            p[1] = std::uint8_t(colour.green());
            p[2] = std::uint8_t(colour.red());
            p[3] = std::uint8_t(colour.alpha());
        }
    // The mark is independent of the alpha bytes: a test can pass alpha 255 without it, and the
    // renderer then has no promise that the picture covers what is below.
    frame->SetOpaque(opaque);
    return LayerPictureOfSample(frame.get());
}

} // namespace

// The frame is cleared only when something of the background can show:
// drawn into a bitmap holding anything, it is the new frame's picture,
// and the background is there wherever the decoded picture leaves a gap.
TEST(Compositor, AFrameDrawnIntoTheCallersBitmapIsTheNewFramesPicture)
{
    struct Case {
        const char* what;
        QSize picture;
        bool opaque;
        int alpha, opacity, xOffset;
        bool backgroundAtLeft; // the shown frame's left column
    };
    // Gaps arise in two cases: the 32x18 picture leaves the rows above 18 free, and the shift by
    // one pixel frees column 0. In the others the picture covers the frame, though not always with
    // full opacity.
    const Case cases[] = {
        {"an opaque picture over all of it", {64, 36}, true, 255, 100, 0, false},
        {"a smaller one", {32, 18}, true, 255, 100, 0, true},
        {"at half opacity", {64, 36}, true, 255, 50, 0, false},
        {"one pixel to the right", {64, 36}, true, 255, 100, 1, true},
        {"opaque pixels nobody vouched for", {64, 36}, false, 255, 100, 0, false},
        {"half-covered pixels", {64, 36}, false, 128, 100, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Compose s;
        auto clip = s.Element(2, ElementTypeCode::Video);
        s.Still(1, QSize(8, 8), kGreen);
        clip->GetController()->GetImageProperty()->opacity = float(c.opacity);
        clip->GetController()->GetImageProperty()->transform.xOffset = float(c.xOffset);
        s.Build();
        QColor colour = kRed;
        colour.setAlpha(c.alpha);
        // Track 0 is the bottom of the stack, here document track 2 with the video; the time
        // matches that of the frames below.
        s.manager->SetMovingLayerImages(DecodedPicture(c.picture, colour, c.opaque), pimage::CDIBRef(), 0, 1.0);
        // The expected picture, drawn into a bitmap of the renderer's own.
        const QImage fresh = Shown(s.Frame(1.0));
        auto into = gfx::Bitmap::Create({64, 36}, gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied,
                                        gfx::BITMAP_OPTIONS_TARGET);
        // Fills the bitmap with a value no layer produces, so an area neither cleared nor drawn
        // differs from the fresh frame.
        for (int y = 0; y < 36; ++y)
            std::memset(into->row(y), 0xab, 64 * 4);
        s.wrapper->BeginDraw();
        const gfx::BitmapPtr drawn = s.renderer->RenderFrameInto(s.wrapper, into, QRect(0, 0, 64, 36), QPoint(), 1.0f,
                                                                 s.project, 1.0, 0, ToColorF(kBackground));
        s.wrapper->EndDraw();
        // Compares the pointers: the frame must be in the caller's own bitmap, not in another one
        // with the same content.
        ASSERT_EQ(drawn, into);
        const QImage shown = Shown(drawn);
        EXPECT_EQ(MaxChannelDifference(shown, fresh), 0);
        // Only plain background or plain red is checked at the corner. With half opacity or alpha
        // 128 the colour there is a mix, and the comparison with the fresh frame has to do.
        if (c.backgroundAtLeft)
            ExpectPixel(shown, 0, 0, kBackground, 1);
        else if (c.opacity == 100 && c.alpha == 255)
            ExpectPixel(shown, 0, 0, kRed, 1);
        ExpectPixel(shown, 4, 32, kGreen, 1);
    }
}

// A frame composed on a taken picture tells which part of it was drawn on
// since: the box of a still laid over it (every pixel that changed inside
// it), nothing where nothing lies above, all of it for a still over the
// whole frame, a text, or a picture that was not taken.
TEST(Compositor, AFrameComposedOnAPictureTellsWhereItWasDrawnOn)
{
    struct Case {
        const char* what;
        QSize still; // above the picture; empty: none
        int xOffset;
        bool text, takes, whole;
    };
    const Case cases[] = {
        {"a small still above", {8, 8}, 0, false, true, false},
        {"a small still a pixel to the right", {8, 8}, 1, false, true, false},
        {"nothing above", {}, 0, false, true, false},
        {"a still over all of it", {64, 36}, 0, false, true, true},
        {"a text above", {}, 0, true, true, true},
        {"a picture that was not taken", {8, 8}, 0, false, false, true},
    };
    const QRect all(0, 0, 64, 36);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Three tracks keep the order fixed: the video at the bottom, the still above it and the
        // text on top.
        Compose s(3);
        s.Element(3, ElementTypeCode::Video);
        if (!c.still.isEmpty()) {
            auto still = s.Still(2, c.still, kGreen);
            still->GetController()->GetImageProperty()->opacity = 50;
            still->GetController()->GetImageProperty()->transform.xOffset = float(c.xOffset);
        }
        if (c.text)
            s.Element(1, ElementTypeCode::Text);
        s.Build();
        const pimage::CDIBRef picture = DecodedPicture({64, 36}, kRed, true);
        s.manager->SetMovingLayerImages(picture, pimage::CDIBRef(), 0, 1.0);
        auto into = gfx::Bitmap::Create({64, 36}, gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied,
                                        gfx::BITMAP_OPTIONS_TARGET);
        // Stands for the caller's decision whether to take the decoded picture as the base of the
        // frame; the layer and the bitmap offered are ignored.
        const CMoLayerRenderer::PictureTaker takes = [&](LayerKey, const gfx::Bitmap&) { return c.takes; };
        // Starts as an arbitrary non-empty box, so the case with nothing above passes only if the
        // renderer really empties it.
        QRect changed(1, 2, 3, 4);
        s.wrapper->BeginDraw();
        const gfx::BitmapPtr frame = s.renderer->RenderFrameOnPicture(s.wrapper, into, all, QPoint(), 1.0f, s.project,
                                                                      1.0, 0, ToColorF(kBackground), takes, {}, &changed);
        s.wrapper->EndDraw();
        ASSERT_TRUE(frame);
        // (A text's drawing leaves the frame in the caller's bitmap.)
        if (!c.text) {
            // When the picture is taken, the frame comes back in a bitmap other than the caller's;
            // when it is refused, the caller's bitmap is used.
            EXPECT_EQ(frame != into, c.takes);
        }
        // For the small stills the box may be up to 8 + 2 = 10 rows high, one spare row on either
        // side; the pixel count below makes sure that it is not too small.
        if (c.whole)
            EXPECT_EQ(changed, all);
        else if (c.still.isEmpty())
            EXPECT_TRUE(changed.isEmpty()) << changed.x() << "," << changed.y() << " " << changed.width() << "x"
                                           << changed.height();
        else
            EXPECT_LE(changed.height(), c.still.height() + 2);
        int outside = 0;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x) {
                // Reads the bitmap unflipped, because the reported box is in the bitmap's own rows
                // and not in those of the shown frame.
                const std::uint8_t* p = frame->row(y) + 4 * x;
                // Compares exactly, without tolerance: a pixel of the red picture that was not
                // drawn on must come through unchanged.
                const bool red = p[0] == 0 && p[1] == 0 && p[2] == 255;
                outside += !red && !changed.contains(x, y);
            }
        EXPECT_EQ(outside, 0) << "pixels drawn on outside the part told";
    }
}

TEST(Compositor, ABitmapThatDoesNotFitTheTargetIsRefused)
{
    Compose s;
    s.Still(1, QSize(8, 8), kGreen);
    s.Build();
    const auto make = [](std::uint32_t w, std::uint32_t h, gfx::DxgiFormat f) {
        return gfx::Bitmap::Create({w, h}, f, gfx::AlphaMode::Premultiplied, gfx::BITMAP_OPTIONS_TARGET);
    };
    // One column too narrow, the right size in another pixel format, and no bitmap at all: in
    // these cases a null result is expected rather than a frame in some other bitmap.
    for (const gfx::BitmapPtr& wrong : {make(63, 36, gfx::DxgiFormat::B8G8R8A8_UNorm),
                                        make(64, 36, gfx::DxgiFormat::R16G16B16A16_UNorm), gfx::BitmapPtr()})
        EXPECT_FALSE(s.renderer->RenderFrameInto(s.wrapper, wrong, QRect(0, 0, 64, 36), QPoint(), 1.0f, s.project,
                                                 1.0, 0, ToColorF(kBackground)));
}

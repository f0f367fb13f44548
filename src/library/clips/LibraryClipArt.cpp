// Makes the library's preview clips and the media of the shipped default
// contents at build time.  The transition, animation, tool and behaviour
// clips are composed by the program's own compositor from a small timeline
// of two generated landscapes, so each clip shows what the item does; the
// engine's encoder writes them.  The shipped overlays (element, mask and
// preview clips, thumbnail) and library media are painted here as well.
// Usage: velmora-libraryclips <theme folder> <shipped contents folder>.

#include "composition/CD2DTransition.h"
#include "composition/CMoLayerRenderer.h"
#include "composition/TimelineRenderers.h"
#include "core/AppPaths.h"
#include "document/CElementFactory.h"
#include "engine/IKerboVideoEngine.h"
#include "model/CBehaviorPresetManager.h"
#include "model/CMediaInfo.h"
#include "model/CTDocument.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/elements/CTContainer.h"
#include "model/elements/CTMedia.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CFilterProperty.h"
#include "model/properties/CLayerProperty.h"
#include "model/properties/CTransitionProperty.h"
#include "pimage/AdjustmentLayerKinds.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CDirect2DManager.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImagePlugInStartup.h"
#include "platform/AtomicFile.h"
#include "uicontrols/artwork/LibraryScene.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// The library cell at the largest DPI class; the hover player scales down.
constexpr int kClipWidth = 240;
constexpr int kClipHeight = 140;
constexpr double kFps = 30;
// 72 frames at 30 a second. The timelines below end at 2.4 s to match, so a change here means
// changing their times too.
constexpr int kClipFrames = 72; // 2.4 s, the items' preview duration

std::u16string u16(const QString& s)
{
    return s.toStdU16String();
}

// Frames handed to the engine's encoder, upright 32-bit, at 30 a second.
class ClipWriter {
public:
    // Describes raw 32-bit frames going in and H.264 of the same size coming out, then starts the
    // encoder. The folder is made first so that the output path can be created. False when there
    // is no encoder or it refuses the options.
    bool Open(const QString& path, QSize size)
    {
        using namespace KerboVE;
        QDir().mkpath(QFileInfo(path).absolutePath());
        size_ = size;
        encoder_ = KerboVERef<KerboVEVideoEncoder>::adopt(
            GetKerboVedioEngine(EngineModel::Encoder)->CreateVideoEncoder());
        auto option = KerboVERef<KerboVEEncoderOption>::adopt(CreateEncoderOption());
        option->SetOutputPath(u16(path));
        auto in = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
        in->SetCodec(codecs::RawVideo32);
        in->SetSampleFormat(PixelFormat::BGRA32);
        in->SetWidth(size.width());
        in->SetHeight(size.height());
        auto out = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
        out->SetCodec(codecs::H264);
        out->SetWidth(size.width());
        out->SetHeight(size.height());
        out->SetFrameRate(kFps);
        option->SetInputVideoInfo(in.get());
        option->SetOutputVideoInfo(out.get());
        return encoder_ && encoder_->Initialize(option.get());
    }
    // Needs a successful Open before it, since encoder_ is used without a test. Each call writes
    // the next frame in order.
    bool Add(const QImage& frame)
    {
        using namespace KerboVE;
        // ARGB32 pixels lie in memory as blue, green, red, alpha on a little-endian machine, which
        // is the BGRA32 announced in Open. The scaling ignores the aspect ratio, so a frame of
        // another shape is stretched.
        const QImage upright = frame.convertToFormat(QImage::Format_ARGB32).scaled(size_);
        auto sample = KerboVERef<KerboVEMediaSample>::adopt(
            CreateVideoSample(size_.width(), size_.height(), 32, EngineModel::Encoder));
        if (!sample)
            return false;
        const int stride = size_.width() * 4;
        // The rows are packed in the sample without padding: a clip 240 wide has rows of 960
        // bytes, and row 10 begins at byte 9600.
        for (int y = 0; y < size_.height(); ++y)
            std::memcpy(sample->GetBuffer() + std::size_t(y) * std::size_t(stride), upright.constScanLine(y),
                        std::size_t(stride));
        // The time comes from the count of frames written so far: the first is at 0 s and the one
        // with index 45 at 1.5 s.
        sample->SetTime(double(index_++) / kFps);
        return encoder_->WriteSample(0, sample.get());
    }
    bool Finish() { return encoder_ && encoder_->Finish(); }

private:
    KerboVE::KerboVERef<KerboVE::KerboVEVideoEncoder> encoder_;
    QSize size_;
    int index_ = 0;
};

// Asks frameAt for the frames 0 to frames - 1, once each and in rising order, so a callback may
// change its scene from one frame to the next. The first frame that fails ends the clip.
bool writeClip(const QString& path, QSize size, int frames, const std::function<QImage(int)>& frameAt)
{
    ClipWriter writer;
    if (!writer.Open(path, size)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(path));
        return false;
    }
    for (int i = 0; i < frames; ++i)
        if (!writer.Add(frameAt(i))) {
            std::fprintf(stderr, "cannot write frame %d of %s\n", i, qPrintable(path));
            return false;
        }
    return writer.Finish();
}

// The picture is encoded in memory before the disk is touched, so a failed encoding leaves a file
// already at the path as it was.
bool writePicture(const QString& path, const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A name ending in ".jpg" gets JPEG at quality 90; every other name gets PNG at Qt's default
    // setting, which is what -1 asks for.
    const bool jpeg = path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
    if (!image.save(&buffer, jpeg ? "JPG" : "PNG", jpeg ? 90 : -1))
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!platform::writeFileAtomically(path, bytes, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(error));
        return false;
    }
    return true;
}

// A timeline of generated pictures composed as the program composes one.
class ClipScene {
public:
    explicit ClipScene(QTemporaryDir& scratch) : scratch_(scratch)
    {
        // The canvas values are static, not part of one document, and are set before the document
        // is created and initialised.
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{kClipWidth, kClipHeight, 1.0f});
        doc_ = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
        doc_->InitNew();
        // Many clips put a backdrop on track 2 behind the picture on track 1, so a track is added
        // to the new document.
        doc_->AddChild(CTDocument::CreateTrack(doc_, false));
        setup_.canvas = QSize(kClipWidth, kClipHeight);
        setup_.compositor.frameRate = [] { return kFps; };
        setup_.compositor.transitions.proxyFactor = [] { return 1.0f; };
    }

    // A picture element on track n (1 the top one) from begin to end.
    std::shared_ptr<CTMedia> Picture(int track, const QImage& picture, double begin, double end)
    {
        // The number starts again at 0 in each ClipScene, so scenes sharing a scratch folder
        // overwrite each other's pictures. Finish one scene before filling the next.
        const QString path = scratch_.filePath(QStringLiteral("picture%1.png").arg(made_++));
        picture.save(path);
        auto media = std::make_shared<CMediaInfo>();
        media->fullPath = path;
        media->fileName = QFileInfo(path).fileName();
        media->kind = MediaKind::Image;
        media->state = MediaState::Decoded;
        // made_ was already raised for the file name, so picture0.png has id 1 and no medium gets
        // id 0.
        media->id = made_;
        media->UpdateFacts([&](MediaFacts& f) {
            f.width = picture.width();
            f.height = picture.height();
            f.duration = end - begin;
        });
        const TrackPtr t = doc_->GetTrack(track);
        auto element = CElementFactory::CreateMediaElement(doc_, t, media);
        element->SetBeginTime(begin);
        element->SetEndTime(end);
        // The source range starts at 0 wherever the element lies on the timeline: an element from
        // 1.2 to 2.4 s shows its source from 0 to 1.2 s.
        element->SetSourceBegin(0);
        element->SetSourceEnd(end - begin);
        t->AddChild(element);
        // Placed as the canvas places a picture it first shows: at its own
        // size (the pictures are never larger than the clip), centred.
        if (ImagePropertyPtr base = element->GetController()->GetBaseImageProperty()) {
            base->matrixWidth = picture.width();
            base->matrixHeight = picture.height();
            base->internalScaleX = base->internalScaleY = 1;
            // A framed picture of 144 x 84 on the 240 x 140 canvas gets the offsets 48 and 28.
            base->internalOffsetX = (kClipWidth - picture.width()) / 2;
            base->internalOffsetY = (kClipHeight - picture.height()) / 2;
            base->fitCanvasWidth = kClipWidth;
            base->fitCanvasHeight = kClipHeight;
        }
        return element;
    }

    // The frame at t, upright.
    QImage Frame(double t)
    {
        // The renderer is made at the first frame and kept for the rest, so the callers put their
        // elements, transitions and animations into the document before asking for a frame.
        if (!renderer_)
            renderer_ = TimelineRenderers::CreateTimelineRenderer(*doc_, setup_);
        const QSize project(kClipWidth, kClipHeight);
        wrapper_->BeginDraw();
        const gfx::BitmapPtr frame =
            renderer_->RenderFrame(wrapper_, QRect(QPoint(0, 0), project), QPoint(), 1.0f, project, t, 0,
                                   gfx::ColorF{0, 0, 0, 1});
        wrapper_->EndDraw();
        if (!frame) {
            // A time for which nothing is composed becomes a black frame, so the clip keeps its
            // full number of frames.
            QImage none(project, QImage::Format_ARGB32);
            none.fill(Qt::black);
            return none;
        }
        // Composed pictures run bottom-up.
        return frame->image().mirrored(false, true).convertToFormat(QImage::Format_ARGB32);
    }
    bool Write(const QString& path)
    {
        // The last frame, index 71, is taken at about 2.37 s, still inside the 2.4 s timeline.
        return writeClip(path, QSize(kClipWidth, kClipHeight), kClipFrames,
                         [this](int i) { return Frame(double(i) / kFps); });
    }
    const DocumentPtr& Document() const { return doc_; }

private:
    // Held by reference: the folder must outlive the scene, whose picture files lie in it.
    QTemporaryDir& scratch_;
    DocumentPtr doc_;
    TimelineRenderers::RendererSetup setup_;
    std::shared_ptr<CMoLayerRenderer> renderer_;
    pimage::CDirect2DContextWrapperPtr wrapper_ = pimage::CreateDirect2DDeviceContext();
    int made_ = 0;
};

// The flag of LibraryScene picks the landscape: false gives the dusk and true the sea.
QImage sceneA()
{
    return LibraryScene(QSize(kClipWidth, kClipHeight), false);
}
QImage sceneB()
{
    return LibraryScene(QSize(kClipWidth, kClipHeight), true);
}

// The backdrop the animated and tool clips play over: the first landscape
// dimmed, as the thumbnails show it.
QImage dimmedBackdrop()
{
    QImage img = sceneA();
    QPainter p(&img);
    // Black at alpha 90 of 255 takes away about 35 % of the brightness, so the picture in front
    // stands out.
    p.fillRect(img.rect(), QColor(0, 0, 0, 90));
    return img;
}

// The landscape at a fraction of the clip with a white frame round it.
QImage framedPicture(double fraction, bool second = true)
{
    // Both sides are rounded down to even numbers, so Picture can centre the result on the
    // even-sized canvas without losing half a pixel. A fraction of 0.6 gives 144 x 84 and 0.4
    // gives 96 x 56.
    const QSize size(int(kClipWidth * fraction) / 2 * 2, int(kClipHeight * fraction) / 2 * 2);
    QImage img = LibraryScene(size, second);
    QPainter p(&img);
    p.setPen(QPen(Qt::white, 2));
    // A pen 2 wide runs along the middle of the line, so the inset of 1 keeps the whole frame
    // inside the picture.
    p.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));
    return img;
}

// The file is a bare name; main adds the "Transition" folder and ".mp4".
struct TransitionClip {
    int kind;
    const char* file;
};
const TransitionClip kTransitionClips[] = {
    {TransitionKind::SlideLeft, "Trans_SlideLeft"}, {TransitionKind::SlideRight, "Trans_SlideRight"},
    {TransitionKind::Barn, "Trans_Barn"}, {TransitionKind::Insert, "Trans_Insert"},
    {TransitionKind::DepositUp, "Trans_DepositUp"}, {TransitionKind::Blinds, "Trans_Blinds"},
    {TransitionKind::Checkerboard, "Trans_Checkerboard"}, {TransitionKind::Skew, "Trans_Skew"},
    {TransitionKind::Fold, "Trans_Fold"}, {TransitionKind::RoundZoom, "Trans_RoundZoom"},
    {TransitionKind::Fade, "Trans_Fade"}, {TransitionKind::ZigZag, "Trans_ZigZag"},
    {TransitionKind::Pixelate, "Trans_Pixelate"}, {TransitionKind::FadeThroughBlack, "Trans_FadeThroughBlack"},
    {TransitionKind::Iris, "Trans_Iris"}, {TransitionKind::RadialWipe, "Trans_RadialWipe"},
    {TransitionKind::Wheel, "Trans_Wheel"}, {TransitionKind::Strips, "Trans_Strips"},
    {TransitionKind::SlideTop, "Trans_SlideTop"}, {TransitionKind::SlideBottom, "Trans_SlideBottom"},
    {TransitionKind::PuzzleIn, "Trans_PuzzleIn"}, {TransitionKind::PuzzleOut, "Trans_PuzzleOut"},
    {TransitionKind::Stretch, "Trans_Stretch"}, {TransitionKind::Spiral, "Trans_Spiral"},
    {TransitionKind::Flip, "Trans_Flip"}, {TransitionKind::FadeThroughWhite, "Trans_FadeThroughWhite"},
    {TransitionKind::Ripple, "Trans_Ripple"}, {TransitionKind::CircleStretch, "Trans_CircleStretch"},
    {TransitionKind::Cube, "Trans_Cube"}, {TransitionKind::GradientWipe, "Trans_GradientWipe"},
    {TransitionKind::RandomDissolve, "Trans_RandomDissolve"}, {TransitionKind::RandomBars, "Trans_RandomBars"},
};
// Catches a kind added without a row here. It compares counts only, so a kind listed twice in
// place of another would pass.
static_assert(std::size(kTransitionClips) == TransitionKind::Count);

// The dusk cut to the sea at 1.2 s, the transition over 0.4..2.0 s.
bool transitionClip(QTemporaryDir& scratch, int kind, const QString& path)
{
    ClipScene s(scratch);
    // The two pictures meet at 1.2 s without a gap, which makes the cut that the transition joins.
    auto a = s.Picture(1, sceneA(), 0, 1.2);
    auto b = s.Picture(1, sceneB(), 1.2, 2.4);
    // Both elements get a transition property of the same kind: slot 1 on the outgoing one and
    // slot 0 on the incoming one. Each lasts 0.8 s on its side of the cut, so together they reach
    // from 1.2 - 0.8 = 0.4 s to 1.2 + 0.8 = 2.0 s.
    auto make = [kind](const CTElement& e, int which) {
        auto t = std::dynamic_pointer_cast<CTransitionProperty>(
            CPropertyController::CreateProperty(e.GetController(), PropertyTypeId::Transition, kind));
        if (!t)
            return false;
        e.GetController()->GetTransitionController()->SetTransition(which, t);
        t->SetDuration(0.8);
        t->SetConnected(1);
        return true;
    };
    // When either half cannot be made, no clip is written and the caller gets false.
    if (!make(*a, 1) || !make(*b, 0))
        return false;
    return s.Write(path);
}

// An animation of the preset on the element over [begin, end], from the
// element's value there to the preset's end state, which endState may
// change further; false when none can be made.
bool addAnimation(CTMedia& e, int preset, double begin, double end,
                  const std::function<void(CImageProperty&)>& endState = nullptr)
{
    CPropertyController* c = e.GetController();
    CAnimationPropertyController* animations = c ? c->GetAnimationController() : nullptr;
    auto a = animations ? std::dynamic_pointer_cast<CImageAnimationProperty>(
                              CPropertyController::CreateProperty(c, PropertyTypeId::ImageAnimation, preset))
                        : nullptr;
    if (!a)
        return false;
    a->SetTimes(begin, end);
    a->UpdateOffsetsInElement();
    // Start and end are read from the element before this animation is added, so they hold the
    // effect of earlier animations but not its own. That lets one animation carry on where the one
    // before it stopped.
    a->SetStartProperty(c->GetPlacedValueAt(begin));
    a->SetEndProperty(c->GetPlacedValueAt(end));
    // The preset goes over the copied end value and endState runs after it, so a caller's changes
    // win over the preset's.
    a->ApplyPreset();
    if (endState)
        endState(*a->EndState());
    animations->AddAnimation(a);
    return true;
}

// An animation of the preset over the framed sea in front of the dimmed dusk.
bool animationClip(QTemporaryDir& scratch, int type, const QString& path)
{
    ClipScene s(scratch);
    s.Picture(2, dimmedBackdrop(), 0, 2.4);
    // The scale-to-fit clip starts from a smaller picture, 120 x 70 instead of 144 x 84, which
    // leaves more room to grow.
    auto e = s.Picture(1, framedPicture(type == AnimationType::ScaleToFit ? 0.5 : 0.6), 0, 2.4);
    CPropertyController* c = e->GetController();
    auto add = [&](int preset, double begin, double end, const std::function<void(CImageProperty&)>& endState) {
        return addAnimation(*e, preset, begin, end, endState);
    };
    bool ok = true;
    switch (type) {
    case AnimationType::Custom:
        // A path of the user's own: across and turned.
        ok = add(type, 0.2, 2.1, [](CImageProperty& p) {
            // On the 240 x 140 canvas these are offsets of 52.8 and 16.8.
            p.transform.xOffset = kClipWidth * 0.22f;
            p.transform.yOffset = kClipHeight * 0.12f;
            p.transform.zRotate = 20;
            p.transform.xScale = p.transform.yScale = 0.8f;
        });
        break;
    case AnimationType::Restore:
        // Moved away first, then back to the element's own place.
        ok = add(AnimationType::TiltLeft, 0.1, 0.9, nullptr) && add(type, 1.2, 2.2, nullptr);
        break;
    case AnimationType::FullOpacity:
        // The base opacity is lowered before the animation is made, because addAnimation reads its
        // start value from the element.
        if (ImagePropertyPtr base = c->GetBaseImageProperty())
            base->opacity = 15;
        ok = add(type, 0.2, 2.1, nullptr);
        break;
    default: ok = add(type, 0.2, 2.1, nullptr); break;
    }
    return ok && s.Write(path);
}

// A filter of the kind over the whole element, its settings made per frame.
std::shared_ptr<CFilterProperty> addFilter(const std::shared_ptr<CTMedia>& e, int filterKey)
{
    CPropertyController* c = e->GetController();
    auto filter = std::dynamic_pointer_cast<CFilterProperty>(
        CPropertyController::CreateProperty(c, PropertyTypeId::FilterSelector, filterKey));
    if (!filter)
        return nullptr;
    filter->SetTimes(e->GetBeginTime(), e->GetEndTime());
    auto row = c->MakeLayer(filterKey + 3);
    // The layer joins the controller first and the filter then joins the layer.
    c->AppendLayer(row);
    row->AddProperty(filter);
    return filter;
}

// A green screen in front of the sea: the removed colour widens until the
// sea shows through.
bool removeColorClip(QTemporaryDir& scratch, const QString& path)
{
    ClipScene s(scratch);
    s.Picture(2, sceneB(), 0, 2.4);
    // The block below ends the painter before the picture is saved by Picture, so all drawing has
    // reached the image by then.
    QImage screen(kClipWidth, kClipHeight, QImage::Format_RGB32);
    {
        QPainter p(&screen);
        QLinearGradient g(0, 0, kClipWidth, 0);
        // The left edge is exactly the colour to be removed and the right edge is a duller green.
        // A growing tolerance therefore reaches the left part first and moves across, while the
        // orange ball lies far from the key colour.
        g.setColorAt(0, QColor(0, 255, 0));
        g.setColorAt(1, QColor(70, 200, 60));
        p.fillRect(screen.rect(), g);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF0, 0x8A, 0x3C));
        p.drawEllipse(QPointF(kClipWidth * 0.5, kClipHeight * 0.55), kClipHeight * 0.28, kClipHeight * 0.28);
    }
    auto e = s.Picture(1, screen, 0, 2.4);
    auto filter = addFilter(e, 24);
    if (!filter)
        return false;
    return writeClip(path, QSize(kClipWidth, kClipHeight), kClipFrames, [&](int i) {
        const double t = double(i) / kFps;
        // Each frame gets a new settings object in place of the last one, so settings already
        // handed to the renderer are not altered.
        auto settings = std::make_shared<pimage::CAdjustmentLayerRemoveColorSettings>(0x00FF00);
        // The tolerance is 0 until 0.4 s, 20 at 1.1 s and 40 from 1.8 s on, so the clip begins
        // with the untouched screen and ends with a moment of the result.
        settings->Set(QStringLiteral("Tolerance"), std::clamp((t - 0.4) / 1.4, 0.0, 1.0) * 40);
        filter->settings = settings;
        return s.Frame(t);
    });
}

// Coloured balls on the sea; only red, then green, then blue keeps its colour.
bool colorPassClip(QTemporaryDir& scratch, const QString& path)
{
    ClipScene s(scratch);
    QImage picture = sceneB();
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QColor balls[] = {QColor(230, 30, 30), QColor(30, 200, 50), QColor(30, 90, 240)};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(balls[i]);
            // The balls stand at 60, 120 and 180 across the 240 pixels with a radius of 22.4, so
            // they do not touch.
            p.drawEllipse(QPointF(kClipWidth * (0.25 + 0.25 * i), kClipHeight * 0.62), kClipHeight * 0.16,
                          kClipHeight * 0.16);
        }
    }
    auto e = s.Picture(1, picture, 0, 2.4);
    auto filter = addFilter(e, 29);
    if (!filter)
        return false;
    // A COLORREF keeps red in the lowest byte, the reverse of the usual hex notation: 0x1E1EE6 is
    // red 230, green 30, blue 30. The three values equal the ball colours above in the same order,
    // so a change to one list needs the same change in the other.
    const platform::COLORREF passes[] = {0x1E1EE6, 0x32C81E, 0xF05A1E};
    return writeClip(path, QSize(kClipWidth, kClipHeight), kClipFrames, [&](int i) {
        // Each colour holds for 24 frames, 0.8 s: frames 0 to 23 pass red, 24 to 47 green and the
        // rest blue. The limit of 2 keeps the index inside the array should the clip grow longer.
        auto settings = std::make_shared<pimage::CAdjustmentLayerColorPassSettings>(passes[std::min(2, i / 24)]);
        settings->Set(QStringLiteral("Similarity"), 30);
        filter->settings = settings;
        return s.Frame(double(i) / kFps);
    });
}

// The framed sea crossing the dusk, slowly and then at three times the pace.
bool clipSpeedClip(QTemporaryDir& scratch, const QString& path)
{
    ClipScene s(scratch);
    s.Picture(2, dimmedBackdrop(), 0, 2.4);
    auto e = s.Picture(1, framedPicture(0.4), 0, 2.4);
    CPropertyController* c = e->GetController();
    if (ImagePropertyPtr base = c->GetBaseImageProperty())
        base->transform.xOffset = -kClipWidth * 0.3f;
    auto move = [&](double begin, double end, float x) {
        return addAnimation(*e, AnimationType::Custom, begin, end, [x](CImageProperty& p) { p.transform.xOffset = x; });
    };
    // The first move goes from -72 to -24 in 1.2 s and the second from -24 to 72 in 0.4 s. Their
    // order matters: the second begins with the value the first one leaves at 1.3 s.
    if (!move(0.1, 1.3, -kClipWidth * 0.1f) || !move(1.3, 1.7, kClipWidth * 0.3f))
        return false;
    return s.Write(path);
}

// The type picks the animation and the file is a bare name, to which main adds the "Animation"
// folder and ".mp4".
struct NamedClip {
    const char* file;
    int type;
};
const NamedClip kAnimationClips[] = {
    {"Animation_Custom", AnimationType::Custom},         {"Animation_Restore", AnimationType::Restore},
    {"Animation_NoOpacity", AnimationType::NoOpacity},   {"Animation_FullOpacity", AnimationType::FullOpacity},
    {"Animation_TiltLeft", AnimationType::TiltLeft},     {"Animation_TiltRight", AnimationType::TiltRight},
    {"Animation_ScaleUp", AnimationType::ScaleUp},       {"Animation_ScaleDown", AnimationType::ScaleDown},
    {"Animation_ScaleToFit", AnimationType::ScaleToFit},
};

// The shipped behaviour presets, each on the framed sea over the dimmed
// dusk: an In behaviour plays after a moment of backdrop, an Out one ends
// before the clip does, so each shows its whole movement.
bool behaviorClips(QTemporaryDir& scratch, const QString& folder)
{
    CBehaviorPresetManager& presets = CBehaviorPresetManager::Instance();
    // The presets are loaded only when the manager is not already on this folder. The paths are
    // compared as text, so another spelling of the same folder loads again.
    if (CBehaviorPresetManager::GetBehaviorPresetFolder() != folder)
        presets.LoadFolder(folder);
    bool ok = true;
    for (int type = 0; type < 3; ++type)
        for (const BehaviorDataPtr& preset : presets.List(type)) {
            // A preset that names no preview video has nowhere to write to and is passed over
            // without counting as a failure.
            if (preset->previewVideo.isEmpty())
                continue;
            ClipScene s(scratch);
            s.Picture(2, dimmedBackdrop(), 0, 2.4);
            // Type 0 enters at 0.3 s, type 2 leaves at 2.1 s and type 1 stays for the whole 2.4 s.
            // Outside these times only the backdrop shows.
            const double begin = type == 0 ? 0.3 : 0.0, end = type == 2 ? 2.1 : 2.4;
            auto e = s.Picture(1, framedPicture(0.6), begin, end);
            CBehaviorPropertyController* b = e->GetController()->GetBehaviorController();
            // Applied the way a drop does it: PreviewDrop prepares a pending behaviour, which is
            // then made the element's own. A preset that does not apply is reported and makes the
            // result false, but the others still get their clips.
            if (!b || !b->PreviewDrop(preset->id, e->GetRect())) {
                std::fprintf(stderr, "behaviour %d does not apply\n", preset->id);
                ok = false;
                continue;
            }
            b->SetBehavior(b->GetPendingBehavior());
            // The pending slot is emptied only after its behaviour was handed over, so the frames
            // show the behaviour as set and not a drop preview.
            b->SetPendingBehavior(nullptr);
            // The write stands left of the && so that it still runs after an earlier failure; the
            // other way round, the first failure would skip all later files.
            ok = s.Write(preset->previewVideo) && ok;
            if (!preset->thumbnail.isEmpty())
                ok = writePicture(preset->thumbnail, s.Frame(type == 2 ? 1.9 : 0.6 + 0.5 * type)) && ok;
        }
    return ok;
}

// ---- The shipped overlays and library media -------------------------

constexpr int kElementFrames = 90; // 3 s
// The painters below take the size as an argument and place things by fractions of it, so the same
// art serves these 16:9 clips and the 240 x 140 previews.
const QSize kElementSize(320, 180);

// Points that drift with the frame: each keeps its own seed, so a loop of
// the clip shows the same particles.
template <typename Each>
void particles(int count, unsigned seed, Each each)
{
    // A fixed seed gives the same numbers at each call, and each particle draws four of them in
    // the order x, y, speed, size. Changing that order, or drawing one more, changes all the
    // pictures made with it. x and y lie in [0, 1), speed and size in [0.5, 1.5).
    QRandomGenerator random(seed);
    for (int i = 0; i < count; ++i) {
        const double x = random.generateDouble(), y = random.generateDouble();
        const double speed = 0.5 + random.generateDouble(), size = 0.5 + random.generateDouble();
        each(x, y, speed, size);
    }
}

// Opaque black, which adds nothing when a clip is laid on with the screen mode.
QImage blackFrame(QSize size)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::black);
    return img;
}

QImage warmLeak(int frame, QSize size)
{
    QImage img = blackFrame(size);
    QPainter p(&img);
    const double t = double(frame) / kElementFrames, w = size.width(), h = size.height();
    const QColor colours[] = {QColor(255, 140, 40), QColor(255, 70, 110), QColor(255, 210, 120)};
    for (int i = 0; i < 3; ++i) {
        // The sine runs through one full turn in the 90 frames of the element clip, so the last
        // frame leads back to the first. The i * 0.3 shifts the three glows against each other so
        // they do not sway together.
        const QPointF c(w * (0.15 + 0.35 * i + 0.25 * std::sin(2 * M_PI * (t + i * 0.3))), h * (0.3 + 0.2 * i));
        QRadialGradient g(c, h * 0.7);
        g.setColorAt(0, colours[i]);
        g.setColorAt(1, Qt::transparent);
        // The glows add up where they overlap, instead of the later one covering the earlier.
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        p.fillRect(img.rect(), g);
    }
    return img;
}

QImage oldFilm(int frame, QSize size)
{
    QImage img(size, QImage::Format_ARGB32);
    const double w = size.width(), h = size.height();
    // Gives an uneven but repeatable brightness from 235 to 254: frame 0 has 235, frame 1 has 254,
    // frame 2 has 253, and the pattern repeats after 20 frames. The highest value stays inside the
    // 255 that QColor allows.
    const int flicker = 235 + (frame * 7919 % 20);
    img.fill(QColor(flicker, flicker - 8, flicker - 24));
    QPainter p(&img);
    QRadialGradient vignette(QPointF(w / 2, h / 2), w * 0.62);
    // The middle stays clear up to 60 % of the radius; the browning starts there and grows towards
    // the corners.
    vignette.setColorAt(0.6, Qt::transparent);
    vignette.setColorAt(1, QColor(60, 40, 20, 200));
    p.fillRect(img.rect(), vignette);
    // The seed changes only every third frame, so a scratch stays in place for a tenth of a
    // second. The specks further down take a new seed, and so new places, with each frame.
    particles(3, 17u + unsigned(frame / 3), [&](double x, double, double, double size) {
        p.setPen(QPen(QColor(70, 60, 50, 170), size));
        p.drawLine(QPointF(x * w, 0), QPointF(x * w + size * 3, h));
    });
    particles(6, 101u + unsigned(frame), [&](double x, double y, double, double size) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(50, 40, 30, 160));
        p.drawEllipse(QPointF(x * w, y * h), size * 1.5, size * 1.5);
    });
    return img;
}

// Particles drifting through a black frame, looping each element clip:
// rising sparks or falling snow.
QImage driftingParticles(int frame, QSize size, bool rising)
{
    QImage img = blackFrame(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double t = double(frame) / kElementFrames, w = size.width(), h = size.height();
    particles(rising ? 60 : 90, rising ? 7u : 11u, [&](double x, double y, double speed, double s) {
        const double yy = std::fmod(y + 1 + (rising ? -t : t) * speed, 1.0);
        const double wobble = rising ? 0.02 * std::sin(12 * yy + x * 9) : 0.03 * std::sin(6 * yy + x * 20);
        // Sparks are opaque at the bottom and fade to 40 % at the top, and larger ones are
        // yellower: green goes from 183 at size 0.5 to 250 close to size 1.5. Snow is plain white.
        p.setBrush(rising ? QColor(255, int(150 + 100 * s / 1.5), 60, int(255 * (0.4 + 0.6 * yy))) : QColor(Qt::white));
        const double r = s * (rising ? 2 : 1.6);
        // The added 1 keeps the argument positive, since the wobble can reach -0.03. A particle at
        // x 0.99 with a wobble of 0.02 comes back in at 0.01 on the left edge.
        p.drawEllipse(QPointF(w * std::fmod(x + wobble + 1, 1.0), h * yy), r, r);
    });
    return img;
}

// A gilded border; its mask is the border alone.
QImage simpleFrame(int frame, QSize size, bool mask)
{
    QImage img = blackFrame(size);
    QPainter p(&img);
    const double w = size.width(), h = size.height(), band = h * 0.08;
    QPainterPath border;
    // Two rectangles in one path: under QPainterPath's default odd-even rule the inner one becomes
    // a hole, so a fill colours the border only. The band is 14.4 wide at a height of 180.
    border.addRect(QRectF(0, 0, w, h));
    border.addRect(QRectF(band, band, w - 2 * band, h - 2 * band));
    if (mask) {
        // White marks what the element shows and black what it hides. The mask is the same in each
        // frame; only the shine on the gold moves.
        p.fillPath(border, Qt::white);
        return img;
    }
    QLinearGradient gold(0, 0, w, h);
    const double shine = double(frame) / kElementFrames;
    gold.setColorAt(0, QColor(150, 110, 40));
    // The limits keep the moving stop off 0 and 1, where it would replace the colour of an end
    // stop and not lie between the two.
    gold.setColorAt(std::clamp(shine, 0.05, 0.95), QColor(250, 225, 150));
    gold.setColorAt(1, QColor(150, 110, 40));
    p.fillPath(border, gold);
    p.setPen(QPen(QColor(90, 60, 20), 2));
    p.drawRect(QRectF(band, band, w - 2 * band, h - 2 * band));
    return img;
}

// 3, 2, 1 in a ring whose arc runs down each second; its mask is the drawing.
QImage countDown(int frame, QSize size, bool mask)
{
    QImage img = blackFrame(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height(), r = h * 0.36;
    // Frames 0 to 29 show 3, 30 to 59 show 2 and the rest 1. The limit keeps a frame past 89 at 1.
    const int second = std::min(2, frame / 30);
    const double part = double(frame % 30) / 30;
    const QRectF ring(w / 2 - r, h / 2 - r, 2 * r, 2 * r);
    const QColor ink = mask ? Qt::white : QColor(250, 250, 250);
    p.setPen(QPen(mask ? Qt::white : QColor(240, 180, 60), h * 0.05));
    // QPainter counts angles in sixteenths of a degree, from 90 degrees at the top, and a negative
    // span runs clockwise. At frame 45 half a second has passed and the span is -2880, half the
    // ring.
    p.drawArc(ring, 90 * 16, int(-360 * 16 * (1 - part)));
    p.setPen(QPen(ink, 1));
    p.setBrush(mask ? QColor(Qt::white) : QColor(20, 20, 20, 255));
    p.drawEllipse(ring.adjusted(h * 0.05, h * 0.05, -h * 0.05, -h * 0.05));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(r * 1.1));
    f.setBold(true);
    p.setFont(f);
    p.setPen(mask ? Qt::white : QColor(250, 250, 250));
    // The digit is left out of the mask because the filled white disc already covers its place.
    if (!mask)
        p.drawText(ring, Qt::AlignCenter, QString::number(3 - second));
    return img;
}

// The mode is used for the preview and thumbnail only; the element clip itself is written
// unblended. Without a mask the element stays opaque and the mode alone decides what shows
// through.
struct OverlayArt {
    const char* base;
    QPainter::CompositionMode mode; // how the preview lays the element
    std::function<QImage(int, QSize)> element;
    std::function<QImage(int, QSize)> mask; // none: no mask clip
};

// The element laid over the dusk as its blend mode or mask would.
QImage overlayPreviewFrame(const OverlayArt& art, int frame)
{
    const QSize size(kClipWidth, kClipHeight);
    QImage out = sceneA().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Plain ARGB32, not premultiplied, so that the loop below can replace a pixel's alpha and
    // leave its colour as it is.
    QImage element = art.element(frame, size).convertToFormat(QImage::Format_ARGB32);
    if (art.mask) {
        const QImage mask = art.mask(frame, size).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < element.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(element.scanLine(y));
            const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            // The mask's grey becomes the alpha: white gives 255 and shows the element, black
            // gives 0 and shows the landscape. Both pictures were painted at the same size, which
            // lets one pair of indices serve both.
            for (int x = 0; x < element.width(); ++x)
                row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qGray(m[x]));
        }
    }
    QPainter p(&out);
    p.setCompositionMode(art.mode);
    p.drawImage(0, 0, element);
    return out;
}

bool overlayContents(const QString& folder)
{
    // Light on black goes with Screen, where black leaves the backdrop unchanged, and the bright
    // film with Multiply, where white would do so. The frame and the countdown cover the backdrop
    // and therefore bring a mask.
    const std::vector<OverlayArt> arts = {
        {"WarmLeak", QPainter::CompositionMode_Screen, warmLeak, nullptr},
        {"OldFilm", QPainter::CompositionMode_Multiply, oldFilm, nullptr},
        {"Sparks", QPainter::CompositionMode_Screen, [](int f, QSize s) { return driftingParticles(f, s, true); },
         nullptr},
        {"Snowfall", QPainter::CompositionMode_Screen, [](int f, QSize s) { return driftingParticles(f, s, false); },
         nullptr},
        {"SimpleFrame", QPainter::CompositionMode_SourceOver, [](int f, QSize s) { return simpleFrame(f, s, false); },
         [](int f, QSize s) { return simpleFrame(f, s, true); }},
        {"CountDown", QPainter::CompositionMode_SourceOver, [](int f, QSize s) { return countDown(f, s, false); },
         [](int f, QSize s) { return countDown(f, s, true); }},
    };
    bool ok = true;
    for (const OverlayArt& art : arts) {
        // The base name ties an overlay's files together: "SimpleFrame" gives SimpleFrame.mp4,
        // SimpleFrame_Mask.mp4, SimpleFrame_Preview.mp4 and SimpleFrame.png. An art without a mask
        // gets no "_Mask" file.
        const QString base = folder + QLatin1Char('/') + QLatin1String(art.base);
        ok = writeClip(base + QStringLiteral(".mp4"), kElementSize, kElementFrames,
                       [&](int i) { return art.element(i, kElementSize); }) && ok;
        if (art.mask)
            ok = writeClip(base + QStringLiteral("_Mask.mp4"), kElementSize, kElementFrames,
                           [&](int i) { return art.mask(i, kElementSize); }) && ok;
        ok = writeClip(base + QStringLiteral("_Preview.mp4"), QSize(kClipWidth, kClipHeight), kClipFrames,
                       [&](int i) { return overlayPreviewFrame(art, i); }) && ok;
        // The thumbnail is frame 36, the middle of the 72 preview frames, and so matches a moment
        // of the preview.
        ok = writePicture(base + QStringLiteral(".png"), overlayPreviewFrame(art, kClipFrames / 2)) && ok;
    }
    return ok;
}

// The dusk brightening as its sun climbs.
QImage sunrise(int frame, QSize size)
{
    QImage img = LibraryScene(size, false);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = double(frame) / kElementFrames;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 244, 200));
    // The sun's centre climbs from 75 % of the height towards 35 %.
    p.drawEllipse(QPointF(size.width() * 0.45, size.height() * (0.75 - 0.4 * t)), size.height() * 0.1,
                  size.height() * 0.1);
    // Drawn after the sun so that it dims it too. Its alpha falls from 160 at the first frame to
    // 80 at frame 45 and almost 0 at the end.
    p.fillRect(img.rect(), QColor(20, 10, 40, int(160 * (1 - t))));
    return img;
}

// The sea with a light swell running along it.
QImage tide(int frame, QSize size)
{
    QImage img = LibraryScene(size, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = double(frame) / kElementFrames, w = size.width(), h = size.height();
    for (int band = 0; band < 3; ++band) {
        QPainterPath wave;
        const double base = h * (0.8 + 0.06 * band);
        wave.moveTo(0, h);
        // The curve is built from points 4 pixels apart. The widths used here, 320 and 240, are
        // multiples of 4, so the last point falls on the right edge.
        for (int x = 0; x <= size.width(); x += 4)
            wave.lineTo(x, base + h * 0.025 * std::sin(x / w * 6 * M_PI + t * 2 * M_PI * (band + 1)));
        wave.lineTo(w, h);
        wave.closeSubpath();
        p.fillPath(wave, QColor(180, 235, 230, 70 + 30 * band));
    }
    return img;
}

// Writes two clips, one still and a thumbnail for each. A failure does not stop the files after
// it, but the result is false.
bool libraryContents(const QString& folder)
{
    bool ok = writeClip(folder + QStringLiteral("/Sunrise.mp4"), kElementSize, kElementFrames,
                        [](int i) { return sunrise(i, kElementSize); });
    const QSize cell(kClipWidth, kClipHeight);
    ok = writePicture(folder + QStringLiteral("/Sunrise.png"), sunrise(kElementFrames / 2, cell)) && ok;
    ok = writeClip(folder + QStringLiteral("/Tide.mp4"), kElementSize, kElementFrames,
                   [](int i) { return tide(i, kElementSize); }) && ok;
    ok = writePicture(folder + QStringLiteral("/Tide.png"), tide(0, cell)) && ok;
    ok = writePicture(folder + QStringLiteral("/Lagoon.jpg"), LibraryScene(QSize(640, 360), true)) && ok;
    ok = writePicture(folder + QStringLiteral("/Lagoon_Thumb.png"), LibraryScene(cell, true)) && ok;
    return ok;
}

} // namespace

// Returns 2 when an argument is missing, 1 when the scratch folder or some output could not be
// made, and 0 when all was written. A failed clip does not stop the rest, so one run reports as
// many problems as it can.
int main(int argc, char** argv)
{
    // Must exist before the painting starts: Qt needs a QGuiApplication for drawing text, as
    // countDown does.
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <theme folder> <shipped contents folder>\n", argv[0]);
        return 2;
    }
    const QString theme = QString::fromLocal8Bit(argv[1]);
    const QString contents = QString::fromLocal8Bit(argv[2]);
    // The presets the clips show are the shipped ones.
    AppPaths::SetShippedContentsFolder(contents);
    // As the editor starts: pictures, the filter contexts, then the picture
    // readers the image layers load their files with.
    pimage::CreateDIBFactory();
    pimage::CreateDirect2DManager();
    StartImagePlugIns(CPlugInManager::Instance());
    // Declared before the scenes are made and destroyed when main returns, which also removes the
    // pictures the scenes left there.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    bool ok = true;
    for (const TransitionClip& clip : kTransitionClips)
        ok = transitionClip(scratch, clip.kind,
                            theme + QStringLiteral("/Transition/%1.mp4").arg(QLatin1String(clip.file))) && ok;
    for (const NamedClip& clip : kAnimationClips)
        ok = animationClip(scratch, clip.type,
                           theme + QStringLiteral("/Animation/%1.mp4").arg(QLatin1String(clip.file))) && ok;
    ok = removeColorClip(scratch, theme + QStringLiteral("/Advance/Advance_RemoveColor.mp4")) && ok;
    ok = clipSpeedClip(scratch, theme + QStringLiteral("/Advance/Advance_ClipSpeed.mp4")) && ok;
    ok = colorPassClip(scratch, theme + QStringLiteral("/Advance/Advance_ColorPass.mp4")) && ok;
    ok = behaviorClips(scratch, contents + QStringLiteral("/Behavior")) && ok;
    ok = overlayContents(contents + QStringLiteral("/Overlay")) && ok;
    ok = libraryContents(contents + QStringLiteral("/Library")) && ok;
    return ok ? 0 : 1;
}

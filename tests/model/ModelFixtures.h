/*
 * Builds a small timeline document that tests can edit, lay out and paint without a real window.
 * DocumentFixture creates the document, gives it the fixed-zoom viewer and registers it as the
 * application document; the media helpers and AddClip then fill its track with items already
 * marked as decoded. Both directions of the viewer's time and pixel conversion go through whole
 * frames, so positions in tests land on frame boundaries. DrawnPropertyRow runs the whole path in
 * one call, from attaching a property through layout to pixels.
 */
#pragma once

#include "core/CDpiHelper.h"
#include "engine/KerboVECell.h"
#include "model/CAudioInfo.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "model/properties/CLayerProperty.h"
#include "model/controllers/CPropertyController.h"
#include "model/CTDocument.h"
#include "model/elements/CTMedia.h"
#include "model/IViewer.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>

// A timeline window of fixed zoom: pixelsPerSecond, frames at fps.
class FakeViewer : public IViewer {
public:
    double fps = 30;
    double pixelsPerSecond = 100;
    // The area starts 46 pixels down, so a test turning a document point into a client point adds
    // 46 to y after taking off the scroll.
    TRect client{0, 46, 1000, 446};
    int invalidations = 0;

    TRect GetClientArea() const override { return client; }
    double GetFrameRate() const override { return fps; }
    void Invalidate(const TRect&, bool) override { ++invalidations; }
    double PixelsToTime(int pixels, bool nearest) const override
    {
        const double frames = pixels / pixelsPerSecond * fps;
        // Snaps to a frame before returning seconds. With the defaults, 52 pixels are 15.6 frames:
        // nearest gives frame 16 (0.533 s), otherwise frame 15 (0.5 s). Floor also sends negative
        // pixels to the earlier frame.
        return (nearest ? std::round(frames) : std::floor(frames)) / fps;
    }
    int TimeToPixels(double time, bool nearest, int) const override
    {
        // The frame is chosen first and only then rounded to a pixel: 0.99 s is 29.7 frames, so
        // nearest gives frame 30 at pixel 100, and otherwise frame 29 at pixel 97.
        const double frames = nearest ? std::round(time * fps) : std::floor(time * fps);
        return int(std::lround(frames / fps * pixelsPerSecond));
    }
};

// A media element as the video kind will be: source-bounded, a cell with
// picture and sound, the clip speed and the freeze frames in it.
class TestVideo : public CTMedia {
public:
    TestVideo(const ContainerPtr& parent, const DocumentPtr& document, MediaInfoPtr media, int type = ElementTypeCode::Video)
        : CTMedia(parent, document, std::move(media))
    {
        SetTypeCode(type);
        SetController(std::make_unique<CPropertyController>(this));
    }
    ElementPtr Clone() const override
    {
        auto copy = std::make_shared<TestVideo>(GetParent(), GetDocument(), media_, typeCode_);
        copy->begin_ = begin_;
        copy->end_ = end_;
        copy->sourceBegin_ = sourceBegin_;
        copy->sourceEnd_ = sourceEnd_;
        // The constructor has already given the copy a controller bound to itself, so the contents
        // are copied across instead of sharing the original's controller. The copy names the same
        // parent but is not added to its children here.
        copy->GetController()->CopyFrom(*GetController());
        return copy;
    }
    bool HasFreeDuration() const override { return typeCode_ == ElementTypeCode::Image; }
    void FillEngineCell(KerboVE::KerboVECell* cell) override
    {
        auto media = KerboVE::KerboVERef<KerboVE::KerboVECellMedia>::adopt(KerboVE::CreateCellMedia());
        media->SetMediaType(typeCode_ == ElementTypeCode::Image ? KerboVE::CellMediaType::StillPicture
                                                                 : KerboVE::CellMediaType::PictureAndSound);
        cell->SetCellMedia(media.get());
        cell->SetSpeed(GetController()->GetClipSpeed());
        cell->SetRotation(rotation);
        // Without a freeze frame controller the cell simply gets no freeze frames.
        if (auto* frames = GetController()->GetFreezeFrameController())
            frames->FillEngineCell(cell);
        CTMedia::FillEngineCell(cell);
    }
    void Draw(QPainter& dc, QPoint origin) override
    {
        DrawBody(dc, origin);
        DrawPropertyRows(dc, origin);
        DrawPropertyStrip(dc, origin);
        DrawPropertyToggle(dc, origin);
        // Later calls paint over earlier ones, so the selection frame comes last to stay visible.
        DrawSelectionFrame(dc, origin);
    }
    int rotation = 0;
    using CTElement::SetTypeCode;
};

// An element of free duration without media (the text kind's place).
class TestText : public CTElement {
public:
    TestText(const ContainerPtr& parent, const DocumentPtr& document) : CTElement(parent, document)
    {
        SetTypeCode(ElementTypeCode::Text);
        SetController(std::make_unique<CPropertyController>(this));
    }
    bool HasFreeDuration() const override { return true; }
    void Draw(QPainter& dc, QPoint origin) override { DrawBody(dc, origin); }
};

inline MediaInfoPtr MakeMedia(const QString& path, double duration, int kind = MediaKind::Video)
{
    auto m = std::make_shared<CMediaInfo>();
    m->fullPath = path;
    m->kind = kind;
    // The state is set by hand; nothing here opens the path, so the file need not exist.
    m->state = MediaState::Decoded;
    m->SetDuration(duration);
    m->UpdateFacts([&](MediaFacts& facts) { facts.thumbnailWidth = 160; });
    m->UpdateFacts([&](MediaFacts& facts) { facts.thumbnailHeight = 90; });
    return m;
}

// A decoded full-HD video file, with a sound stream when asked.
inline std::shared_ptr<CVideoInfo> MakeVideoInfo(double duration, bool withSound, int rotation = 0)
{
    auto v = std::make_shared<CVideoInfo>();
    v->fullPath = QStringLiteral("/m/clip.mp4");
    v->state = MediaState::Decoded;
    v->SetDuration(duration);
    v->UpdateFacts([&](MediaFacts& facts) { facts.width = 1920; });
    v->UpdateFacts([&](MediaFacts& facts) { facts.height = 1080; });
    v->UpdateFacts([&](MediaFacts& facts) { facts.rotation = rotation; });
    // Each info made here gets this same id, so tests needing distinct ids must set their own.
    v->id = 7;
    if (withSound) {
        auto sound = std::make_shared<CAudioInfo>();
        sound->SetDuration(duration);
        v->SetAudio(sound);
        v->UpdateFacts([&](MediaFacts& facts) { facts.hasAudio = true; });
    }
    return v;
}

// The source range is as long as the timeline range: begin 2, end 5 and sourceBegin 1 give a
// source end of 4. Nothing here checks that against mediaDuration.
inline std::shared_ptr<TestVideo> AddClip(const DocumentPtr& doc, const TrackPtr& track, double begin, double end,
                                          double sourceBegin = 0, double mediaDuration = 100)
{
    // The name carries the begin time in milliseconds, 1.5 giving clip1500.mp4, so clips with
    // equal begins share a path.
    auto media = MakeMedia(QStringLiteral("/media/clip%1.mp4").arg(int(begin * 1000)), mediaDuration);
    if (doc->GetMediaManager())
        doc->GetMediaManager()->Add(media);
    auto clip = std::make_shared<TestVideo>(track, doc, media);
    clip->SetBeginTime(begin);
    clip->SetEndTime(end);
    clip->SetSourceBegin(sourceBegin);
    clip->SetSourceEnd(sourceBegin + (end - begin));
    // The clip joins the track only once its times are set.
    track->AddChild(clip);
    return clip;
}

// A new document with a viewer at 96 DPI, and the services it is given.
struct DocumentFixture {
    explicit DocumentFixture(DocumentServices services = {})
    {
        // Fixed before the document exists, so pixel sizes do not follow the machine's screen.
        CDpiHelper::SetDpiForTesting(96, 96);
        doc = CTDocument::Create(nullptr, std::move(services));
        doc->InitNew();
        doc->SetViewer(&viewer);
        CTDocument::SetAppDocument(doc);
        track = doc->GetTrack(1);
    }
    ~DocumentFixture()
    {
        // The application document is one shared slot, so a second live fixture would replace the
        // first, and either one's end empties it.
        CTDocument::SetAppDocument(nullptr);
    }
    // Declared before the document, which is given its address, so it is destroyed after the
    // fixture's own document reference is released.
    FakeViewer viewer;
    DocumentPtr doc;
    TrackPtr track;
};

// The property added to the clip and drawn alone, its row shown, on a
// black canvas the size of the fixture's view; null when it drew nothing.
inline std::unique_ptr<QImage> DrawnPropertyRow(DocumentFixture& f, CTElement& clip,
                                                const std::shared_ptr<CLayerProperty>& property)
{
    clip.GetController()->AddLayerProperty(property);
    clip.ShowPropertyRows(1);
    f.doc->Layout(f.viewer.client);
    auto canvas = std::make_unique<QImage>(1000, 446, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; without the fill, tests could not tell drawn from
    // undrawn.
    canvas->fill(Qt::black);
    QPainter dc(canvas.get());
    if (!property->Draw(dc, QPoint()))
        return nullptr;
    return canvas;
}

#pragma once

#include "CompositionFixtures.h"

#include "composition/CMoLayerRenderer.h"
#include "composition/RenderProduceFrame.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/properties/CTransitionProperty.h"

#include <QColor>
#include <QImage>
#include <map>
#include <utility>
#include <vector>

// A clip whose preview size follows its media's size, as the image kinds'
// does.
class SizedClip : public TestVideo {
public:
    using TestVideo::TestVideo;
    QSize mediaSize{64, 36};
    bool CanAcceptTransition() const override { return true; }
    QSize GetPreviewSize(double scale) const override
    {
        const double s = scale > 0 && scale < 1 ? scale : 1.0;
        return QSize(int(mediaSize.width() * s + 0.5), int(mediaSize.height() * s + 0.5));
    }
};
using ClipPtr = std::shared_ptr<SizedClip>;

// A text that takes transitions, as the text kind does.
class TransitionText : public TestText {
public:
    using TestText::TestText;
    bool CanAcceptTransition() const override { return true; }
};

// A picture in which every pixel tells where it came from: colour a on the
// left fading to colour b on the right, with a darker band over the top
// quarter (top-down rows).
inline pimage::CDIBRef PatternPicture(int width, int height, QColor a, QColor b)
{
    pimage::CDIBRef dib = SolidPicture(width, height, a);
    for (int y = 0; y < height; ++y) {
        // The picture's first row is its bottom row.
        const bool band = y >= height - height / 4;
        std::uint8_t* row = dib->GetRow(y);
        for (int x = 0; x < width; ++x) {
            const float t = width > 1 ? float(x) / float(width - 1) : 0.0f;
            const float k = band ? 0.5f : 1.0f;
            row[4 * x + 0] = std::uint8_t((a.blue() + (b.blue() - a.blue()) * t) * k);
            row[4 * x + 1] = std::uint8_t((a.green() + (b.green() - a.green()) * t) * k);
            row[4 * x + 2] = std::uint8_t((a.red() + (b.red() - a.red()) * t) * k);
            row[4 * x + 3] = 255;
        }
    }
    return dib;
}

// One track (or more) of clips with transitions, the stack built from it
// and a renderer whose neighbour frames come from a cache of its own.
struct TransitionScene {
    explicit TransitionScene(int tracks = 1, QSize project = QSize(64, 36)) : d(tracks), project(project)
    {
        options.frameRate = [this] { return fps; };
        options.transitions.frames = frames;
        options.transitions.proxyFactor = [] { return 1.0f; };
    }

    ClipPtr Clip(int track, double begin, double end, int type = ElementTypeCode::Video, double sourceBegin = 0,
                 QString path = QString())
    {
        if (path.isEmpty())
            path = QStringLiteral("/media/scene%1.mp4").arg(nextId);
        auto media = MakeMedia(path, 100, type == ElementTypeCode::Image ? MediaKind::Image : MediaKind::Video);
        media->id = nextId++;
        auto clip = std::make_shared<SizedClip>(d.Track(track), d.doc, media, type);
        clip->mediaSize = project;
        clip->SetBeginTime(begin);
        clip->SetEndTime(end);
        clip->SetSourceBegin(sourceBegin);
        clip->SetSourceEnd(sourceBegin + (end - begin));
        d.Track(track)->AddChild(clip);
        return clip;
    }
    std::shared_ptr<TransitionText> Text(int track, double begin, double end)
    {
        auto text = std::make_shared<TransitionText>(d.Track(track), d.doc);
        text->SetBeginTime(begin);
        text->SetEndTime(end);
        d.Track(track)->AddChild(text);
        return text;
    }
    // A transition of the kind over `length` seconds at one end of the
    // element (which 0 its beginning, 1 its end).
    static TransitionPtr Place(const CTElement& e, int which, double length, int kind)
    {
        auto t = std::static_pointer_cast<CTransitionProperty>(
            CPropertyController::CreateProperty(e.GetController(), PropertyTypeId::Transition, kind));
        e.GetController()->GetTransitionController()->SetTransition(which, t);
        t->SetDuration(length);
        return t;
    }
    // A connected pair over the cut between a and the following b.
    static std::pair<TransitionPtr, TransitionPtr> Pair(const CTElement& a, const CTElement& b, double length, int kind)
    {
        TransitionPtr out = Place(a, 1, length, kind), in = Place(b, 0, length, kind);
        out->SetConnected(1);
        in->SetConnected(1);
        return {out, in};
    }

    void Build()
    {
        manager = std::make_shared<CMoMultiLayerManager>(services);
        BuildStack(*manager, *d.doc, [this](const CTElement& e) {
            auto it = pictures.find(&e);
            return it == pictures.end() ? pimage::CDIBRef() : it->second;
        });
        renderer = std::make_shared<CMoLayerRenderer>(options);
        renderer->SetLayerManager(manager);
    }
    LayerKey KeyOf(const CTElement& e) const { return manager->FindLayerIndexByElement(&e); }
    // The cache leads the clips' media ids to these video files.
    void LeadToFiles(std::vector<std::pair<ClipPtr, QString>> files)
    {
        frames->SetMediaLookup([files = std::move(files)](std::int32_t id, MediaFrameSource* source) {
            for (const auto& [clip, path] : files)
                if (clip->GetMediaId() == id) {
                    source->path = path;
                    source->kind = MediaKind::Video;
                    return true;
                }
            return false;
        });
    }
    // What a produce run of the scene composes with: a stack of its own
    // over the document and a renderer reading the scene's cache.
    std::shared_ptr<ProduceFrameContext> ProduceContext() const
    {
        auto context = std::make_shared<ProduceFrameContext>();
        context->manager = std::make_shared<CMoMultiLayerManager>();
        BuildStack(*context->manager, *d.doc, nullptr);
        context->renderer = std::make_shared<CMoLayerRenderer>(options);
        context->frames = frames;
        return context;
    }
    // The neighbour frame a transition reads, put into the cache.
    void CacheBoundary(const CTElement& neighbour, int direction, pimage::CDIBRef picture)
    {
        frames->Put(TransitionBoundaryFrameKey(neighbour, direction, fps), picture);
    }
    gfx::BitmapPtr Frame(double t, float scale = 1.0f)
    {
        if (!manager)
            Build();
        wrapper->BeginDraw();
        gfx::BitmapPtr f = renderer->RenderFrame(wrapper, QRect(QPoint(0, 0), project), QPoint(), scale, project, t, 0,
                                                 background);
        wrapper->EndDraw();
        return f;
    }

    StackDocument d;
    QSize project;
    double fps = 30;
    gfx::ColorF background{0, 0, 0, 1};
    MediaFrameCachePtr frames = std::make_shared<CMediaFrameCacheManager>(1.0e8, 100);
    CompositorOptions options;
    LayerManagerServices services;
    std::map<const CTElement*, pimage::CDIBRef> pictures;
    LayerManagerPtr manager;
    std::shared_ptr<CMoLayerRenderer> renderer;
    pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
    int nextId = 11;
};

#include "ComposedPictures.h"
#include "GeneratedMedia.h"
#include "TransitionFixtures.h"

#include "composition/CD2DTransition.h"
#include "composition/RenderProduceFrame.h"
#include "engine/IKerboVideoEngine.h"
#include "engine/KerboVEMediaSample.h"
#include "engine/KerboVEPlayer.h"
#include "model/properties/CClipSpeedProperty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace KerboVE;

namespace {

// The outgoing clip of a dissolve, as a case: its file (moving pictures, so
// that another frame shows), its speed and the source time it starts at.
struct OutgoingClip {
    const char* name;
    int width, height, rate;
    double speed, trim;
    bool taken; // the boundary frame comes from the layer, not the file
};

struct ProducedRun {
    std::map<int, QImage> frames;
    int decoded = 0;
};

// Every frame of a two-clip timeline with a 1-s dissolve, pulled from the
// timeline player and composed as a produce run does.  `forget` drops
// what the decoder said about each picture, so every neighbour frame is
// decoded from its file.
ProducedRun produce(const OutgoingClip& c, const QString& a, const QString& b, bool forget)
{
    ProducedRun run;
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{64, 36, 1.0f});
    TransitionScene s;
    auto first = s.Clip(1, 0, 1, ElementTypeCode::Video, c.trim, a);
    first->SetSourceEnd(c.trim + c.speed);
    if (c.speed != 1.0) {
        auto speed = std::dynamic_pointer_cast<CClipSpeedProperty>(
            CPropertyController::CreateProperty(first->GetController(), PropertyTypeId::ClipSpeed));
        speed->SetTimes(0, 1);
        first->GetController()->AddLayerProperty(speed);
        speed->SetSpeed(c.speed);
    }
    auto second = s.Clip(1, 1, 2, ElementTypeCode::Video, 0, b);
    TransitionScene::Pair(*first, *second, 0.5, TransitionKind::Fade);
    s.LeadToFiles({{first, a}, {second, b}});

    auto context = s.ProduceContext();
    context->composed = [&](double t, const gfx::BitmapPtr& frame) { run.frames[int(std::lround(t * 30))] = Shown(frame); };
    auto hold = std::make_unique<std::shared_ptr<ProduceFrameContext>>(context);

    IKerboVideoEngine* engine = GetKerboVedioEngine(EngineModel::Preview);
    auto player = KerboVERef<KerboVEPlayer>::adopt(engine ? engine->GetPlayer() : nullptr);
    auto option = s.d.doc->BuildPlayOption();
    if (!player || !player->OpenComposition(option.get()) || !player->Seek(0))
        return run;
    KerboVEPlayRecord record;
    while (player->NextVideoFrame(&record)) {
        KerboVEFrameInput input;
        input.time = record.time;
        for (auto& sample : record.samples) {
            if (forget && sample)
                sample->SetSourceFrame(SourceFrame());
            input.samples.push_back(sample.get());
        }
        for (auto& m : record.masks)
            input.masks.push_back(m.get());
        KerboVEMediaSample* out = nullptr;
        if (RenderProduceFrame(EngineModel::Preview, &out, &input, 64, 36, hold.get()) == 0 && out)
            out->Release();
        record = KerboVEPlayRecord();
    }
    player->Close();
    run.decoded = context->renderer->BoundaryFramesDecoded();
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
    return run;
}

} // namespace

// The outgoing clip's last frame through a dissolve is taken from its own
// layer only where that is the frame the file decode gives; every composed
// frame is the same as when each neighbour frame is decoded from its file.
TEST(BoundaryFrame, TheLayersLastFrameStandsInOnlyForTheSameFrame)
{
    const OutgoingClip cases[] = {
        {"at the project size", 64, 36, 30, 1.0, 0.0, true},
        {"trimmed", 64, 36, 30, 1.0, 0.4, true},
        {"25 fps", 64, 36, 25, 1.0, 0.0, true},
        {"twice as fast", 64, 36, 30, 2.0, 0.0, false},
        {"half as fast", 64, 36, 30, 0.5, 0.3, true},
        {"larger than the project", 128, 72, 30, 1.0, 0.0, false},
        {"smaller than the project", 32, 18, 30, 1.0, 0.0, false},
    };
    GeneratedMedia media;
    const QString b = media.Make(QStringLiteral("b.mp4"), {"-f", "lavfi", "-i",
                                                           "testsrc2=size=64x36:rate=30:duration=2", "-pix_fmt",
                                                           "yuv420p", "-g", "12"});
    ASSERT_FALSE(b.isEmpty());
    for (const OutgoingClip& c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = media.Make(
            QStringLiteral("a-%1x%2-%3.mp4").arg(c.width).arg(c.height).arg(c.rate),
            {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=3").arg(c.width).arg(c.height).arg(c.rate),
             "-vf", "hue=H=2*PI*t", "-pix_fmt", "yuv420p", "-g", "12"});
        ASSERT_FALSE(a.isEmpty());
        const ProducedRun taken = produce(c, a, b, false), decoded = produce(c, a, b, true);
        ASSERT_EQ(taken.frames.size(), 60u);
        ASSERT_EQ(decoded.frames.size(), 60u);
        // The incoming clip's first frame is always decoded (its layer has
        // shown nothing yet); the outgoing one's last only when not taken.
        EXPECT_EQ(decoded.decoded, 2);
        EXPECT_EQ(taken.decoded, c.taken ? 1 : 2);
        for (const auto& [n, picture] : decoded.frames) {
            SCOPED_TRACE(n);
            ASSERT_EQ(taken.frames.at(n), picture);
        }
    }
}

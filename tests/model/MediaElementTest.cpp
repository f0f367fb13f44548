/*
 * Builds image, video and sound elements from made-up media facts and checks their lengths, source
 * ranges, saved keys, clip speed and freeze frames. Times on elements are in seconds, while the
 * older project generations read here count frames. What playback would receive is checked through
 * cellOf, which has an element fill an engine cell. The freeze frame tests depend on an order of
 * calls: the freeze frame joins its controller before InsertFreezeFrame shifts the element's
 * contents, and leaves it before RemoveFreezeFrame shifts them back.
 */
#include "ModelFixtures.h"

#include "model/properties/CAnimationProperty.h"
#include "model/CAudioInfo.h"
#include "model/properties/CAudioProperty.h"
#include "model/properties/CClipSpeedProperty.h"
#include "model/elements/CTAudio.h"
#include "model/elements/CTImage.h"
#include "model/elements/CTVideo.h"

#include <gtest/gtest.h>
#include <json/json.h>

namespace {
// Only the path, state and duration are filled in. The state is set to Decoded by hand, because no
// decoder runs to set it.
std::shared_ptr<CAudioInfo> makeAudioInfo(double duration)
{
    auto a = std::make_shared<CAudioInfo>();
    a->fullPath = QStringLiteral("/m/song.mp3");
    a->state = MediaState::Decoded;
    a->SetDuration(duration);
    return a;
}
// The returned reference owns the cell. A caller that ignores the result releases the cell at
// once, which the envelope slot test uses to make and drop cells in a loop.
KerboVE::KerboVERef<KerboVE::KerboVECell> cellOf(CTElement& e)
{
    auto cell = KerboVE::KerboVERef<KerboVE::KerboVECell>::adopt(KerboVE::CreateCell());
    e.FillEngineCell(cell.get());
    return cell;
}
} // namespace

struct DefaultLengthCase {
    int kind;
    double fps;
    double duration;
    // Expected end of the element on the timeline; for video and sound it is the expected source
    // end too.
    double end;
};

TEST(MediaElements, DefaultLengths)
{
    // Lengths come out in whole frames. A 5 second image at 29.97 is 149.85 frames and gets 150.
    // At 30, 10.02 seconds is 300.6 frames: video goes up to 301, sound goes down to 300. A sound
    // of 0.01 seconds is 0.3 frames, which would leave nothing, so it gets one frame.
    const DefaultLengthCase cases[] = {
        {ElementTypeCode::Image, 30, 5, 5.0},
        {ElementTypeCode::Image, 29.97, 5, 150 / 29.97},
        {ElementTypeCode::Video, 30, 10, 10.0},
        {ElementTypeCode::Video, 30, 10.02, 301 / 30.0},
        {ElementTypeCode::Audio, 30, 10.02, 10.0},
        {ElementTypeCode::Audio, 30, 0.01, 1 / 30.0}, // never shorter than a frame
        {ElementTypeCode::Video, 30, 0.0, 1 / 30.0},
    };
    for (const auto& c : cases) {
        DocumentFixture f;
        // The rate has to be set before ApplyDefaultDuration, whose result depends on it.
        f.viewer.fps = c.fps;
        ElementPtr e;
        if (c.kind == ElementTypeCode::Image)
            e = CTImage::Create(f.track, f.doc, MakeMedia("/m/a.png", 0, MediaKind::Image));
        else if (c.kind == ElementTypeCode::Video)
            e = CTVideo::Create(f.track, f.doc, MakeVideoInfo(c.duration, false));
        else
            e = CTAudio::Create(f.track, f.doc, makeAudioInfo(c.duration));
        e->ApplyDefaultDuration();
        EXPECT_NEAR(e->GetBeginTime(), 0, 1e-9) << c.kind << " " << c.duration;
        EXPECT_NEAR(e->GetEndTime(), c.end, 1e-6) << c.kind << " " << c.duration;
        if (c.kind != ElementTypeCode::Image) {
            EXPECT_NEAR(e->GetSourceEnd(), c.end, 1e-6);
        }
    }
}

TEST(MediaElements, SizesPreviewAndRotation)
{
    DocumentFixture f;
    auto wide = MakeMedia("/m/w.png", 0, MediaKind::Image);
    wide->UpdateFacts([&](MediaFacts& facts) { facts.width = 8000; });
    wide->UpdateFacts([&](MediaFacts& facts) { facts.height = 2000; });
    auto image = CTImage::Create(f.track, f.doc, wide);
    // At full scale the longer side is held to 4096 and the other follows in proportion: 2000 *
    // 4096 / 8000 = 1024. At half scale 4000 is already below that limit, so the size is simply
    // halved.
    EXPECT_EQ(image->GetPreviewSize(1.0), QSize(4096, 1024));
    EXPECT_EQ(image->GetPreviewSize(0.5), QSize(4000, 1000));
    for (int rotation : {0, 90, 180, 270}) {
        auto v = CTVideo::Create(f.track, f.doc, MakeVideoInfo(5, false, rotation));
        // A quarter turn swaps width and height and a half turn does not. Both size getters have
        // to account for the rotation.
        const bool swapped = rotation == 90 || rotation == 270;
        EXPECT_EQ(v->GetDisplaySize(), swapped ? QSize(1080, 1920) : QSize(1920, 1080)) << rotation;
        EXPECT_EQ(v->GetContentSize(), swapped ? QSize(1080, 1920) : QSize(1920, 1080)) << rotation;
    }
    auto v = CTVideo::Create(f.track, f.doc, MakeVideoInfo(5, false));
    v->SetSourceBegin(1.5);
    // The source begin of 1.5 seconds goes into the key as 15000000, ten million units to the
    // second, above the low 16 bits. The value is widened to 64 bits before the shift because the
    // result does not fit in 32.
    EXPECT_EQ(v->GetFrameKey(), std::int64_t(7 | (std::uint64_t(15000000) << 16)));
}

TEST(MediaElements, SplitAndCutKeepTheSourceContinuous)
{
    DocumentFixture f;
    auto v = CTVideo::Create(f.track, f.doc, MakeVideoInfo(20, true));
    v->SetBeginTime(2);
    v->SetEndTime(8);
    v->SetSourceBegin(1);
    v->SetSourceEnd(7);
    f.track->AddChild(v);
    ElementList pieces;
    // The split at 5 lies 3 seconds into the element, so the source is divided at 1 + 3 = 4. The
    // first piece has to end exactly where the second begins, or frames would be lost or repeated.
    v->SplitAt(pieces, 5);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(pieces[0]->GetSourceEnd(), 4, 1e-9);
    EXPECT_NEAR(pieces[1]->GetSourceBegin(), 4, 1e-9);
    EXPECT_NEAR(pieces[1]->GetBeginTime(), 5, 1e-9);

    auto a = CTAudio::Create(f.track, f.doc, makeAudioInfo(20));
    a->SetBeginTime(0);
    a->SetEndTime(10);
    a->SetSourceEnd(10);
    ElementList cut;
    // Cutting 3 to 5 leaves source 0 to 3 and 5 to 10. The source keeps its gap while the timeline
    // closes it.
    a->CutRange({3, 5}, cut);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_NEAR(cut[0]->GetSourceEnd(), 3, 1e-9);
    EXPECT_NEAR(cut[1]->GetSourceBegin(), 5, 1e-9);
    EXPECT_NEAR(cut[1]->GetBeginTime(), 3, 1e-9); // moved back over the gap
    ElementList none;
    // A cut over the whole element leaves no piece at all. The CopyRange below still reaches 10,
    // so the cuts have not shortened the element they were called on.
    a->CutRange({0, 10}, none);
    EXPECT_TRUE(none.empty());
    EXPECT_NEAR(a->CopyRange({TimeRange{0, 10}})->GetEndTime(), 10, 1e-9);
}

// The envelope a cell reads lives as long as the element or the cell,
// whichever lasts longer, and no longer: making and dropping elements over
// and over leaves nothing behind.
TEST(MediaElements, EnvelopeSlotsLiveWithTheirElementsAndCells)
{
    DocumentFixture f;
    // Waveform jobs hold the property until their peaks come; these never do.
    f.doc->StopWaveformService();
    // The count is shared by the whole process, so the checks compare against this starting value
    // and not against zero.
    const long before = EnvelopeGainSlot::LiveCount();
    // With many rounds, even one slot left behind per element shows up as a clear difference.
    for (int i = 0; i < 500; ++i) {
        auto sound = CTVideo::Create(f.track, f.doc, MakeVideoInfo(10, true));
        sound->SetEndTime(4);
        sound->SetSourceEnd(4);
        f.track->AddChild(sound);
        cellOf(*sound);
        // The track holds its own reference; without this call the elements would outlive the loop
        // and their slots would still be counted.
        f.track->RemoveChild(sound);
    }
    EXPECT_EQ(EnvelopeGainSlot::LiveCount(), before);

    // A cell still on an engine thread keeps reading after its element went.
    auto sound = CTVideo::Create(f.track, f.doc, MakeVideoInfo(10, true));
    sound->SetEndTime(4);
    sound->SetSourceEnd(4);
    // This raw pointer belongs to the element and must not be used after the reset below.
    CAudioProperty* audio = sound->GetController()->GetEnabledAudioProperty();
    audio->AddControlPoint(audio->MakeControlPoint(2.0, 50, 0, false));
    auto cell = cellOf(*sound);
    sound.reset();
    // The one remaining slot is held by the cell alone.
    EXPECT_EQ(EnvelopeGainSlot::LiveCount(), before + 1);
    // The envelope falls from 100 percent at 0 to 50 at 2.0, so halfway, at 1.0, it gives 75
    // percent.
    EXPECT_FLOAT_EQ(cell->GainAt(1.0), 0.75f);
    cell = {};
    EXPECT_EQ(EnvelopeGainSlot::LiveCount(), before);
}

TEST(MediaElements, EngineCells)
{
    DocumentFixture f;
    auto image = CTImage::Create(f.track, f.doc, MakeMedia("/m/a.png", 0, MediaKind::Image));
    image->SetEndTime(3);
    EXPECT_EQ(cellOf(*image)->GetCellMedia()->GetMediaType(), KerboVE::CellMediaType::StillPicture);

    auto withSound = CTVideo::Create(f.track, f.doc, MakeVideoInfo(10, true, 90));
    withSound->SetEndTime(4);
    withSound->SetSourceEnd(4);
    auto cell = cellOf(*withSound);
    EXPECT_EQ(cell->GetCellMedia()->GetMediaType(), KerboVE::CellMediaType::PictureAndSound);
    EXPECT_EQ(cell->GetRotation(), 90);
    EXPECT_FLOAT_EQ(cell->GainAt(1.0), 1.0f);
    // The callback reads a published copy: a later edit replaces it whole.
    CAudioProperty* audio = withSound->GetController()->GetEnabledAudioProperty();
    audio->AddControlPoint(audio->MakeControlPoint(2.0, 50, 0, false));
    // The cell is not filled again after the edit, so the new gain shows that an existing cell
    // sees later envelope changes.
    EXPECT_FLOAT_EQ(cell->GainAt(1.0), 0.75f);

    // Differs from the video above in having no sound, which alone turns the cell's type from
    // PictureAndSound into Picture.
    auto silent = CTVideo::Create(f.track, f.doc, MakeVideoInfo(10, false));
    EXPECT_EQ(cellOf(*silent)->GetCellMedia()->GetMediaType(), KerboVE::CellMediaType::Picture);

    auto sound = CTAudio::Create(f.track, f.doc, makeAudioInfo(10));
    sound->SetEndTime(2);
    auto soundCell = cellOf(*sound);
    EXPECT_EQ(soundCell->GetCellMedia()->GetMediaType(), KerboVE::CellMediaType::Sound);
    EXPECT_TRUE(soundCell->GetFreezeFrames().empty());
}

TEST(MediaElements, VideoProjectKeysInEveryGeneration)
{
    DocumentFixture f;
    auto v = CTVideo::Create(f.track, f.doc, MakeVideoInfo(20, true));
    v->SetBeginTime(1);
    v->SetEndTime(5);
    v->SetSourceBegin(2);
    v->SetSourceEnd(6);
    v->GetController()->blendMode = 3;
    auto freeze = std::dynamic_pointer_cast<CFreezeFrameProperty>(CPropertyController::CreateProperty(v->GetController(), 38));
    // The freeze frame starts at 2 in an element that begins at 1, so the offset expected after
    // the reload is 1.
    freeze->SetTimes(2, 3);
    v->GetController()->GetFreezeFrameController()->AddFreezeFrame(freeze);
    Json::Value out(Json::objectValue);
    v->WriteJson(out, false);
    EXPECT_EQ(out["audioEnable"].asInt(), 1);
    EXPECT_DOUBLE_EQ(out["internalbegintimestamp"].asDouble(), 2);

    // The new element starts from the same media but its own default times, so the values checked
    // below have to come from the saved object.
    auto back = CTVideo::Create(f.track, f.doc, MakeVideoInfo(20, true));
    back->ReadJson(out);
    EXPECT_NEAR(back->GetSourceEnd(), 6, 1e-9);
    EXPECT_EQ(back->GetController()->blendMode, 3);
    ASSERT_EQ(back->GetController()->GetFreezeFrameController()->GetFreezeFrames().size(), 1u);
    EXPECT_NEAR(back->GetController()->GetFreezeFrameController()->GetFreezeFrames()[0]->offset, 1, 1e-9);
    ASSERT_TRUE(back->GetController()->GetEnabledAudioProperty());

    // audioEnable 0 removes the sound; the cell is then picture only.
    out["audioEnable"] = 0;
    // The media has sound, so the missing audio property can only come from the key.
    auto mute = CTVideo::Create(f.track, f.doc, MakeVideoInfo(20, true));
    mute->ReadJson(out);
    EXPECT_FALSE(mute->GetController()->GetAudioProperty());
    EXPECT_EQ(cellOf(*mute)->GetCellMedia()->GetMediaType(), KerboVE::CellMediaType::Picture);

    // A hand-made generation-4 element: frames at 30 per second, freeze
    // frames in thousandths of a frame.
    Json::Value v4;
    // Element times divide by 30: begin 30 is 1 second, and the source runs from 45 / 30 = 1.5 for
    // 90 / 30 = 3 seconds, up to 4.5. Freeze frame times divide by 1000 as well, so 45000 is 1.5
    // and 90000 is 3.0.
    Json::Reader().parse(R"({"_type":"VIDEO","begintimestamp":30,"duration":90,"internalbegintimestamp":45,
        "internalduration":90,"blendmode":2,
        "attributesFreezeFrames":[{"begintimestamp":45000,"endtimestamp":90000}],
        "attributesAudioControlPoints":[{"percent":50,"timestamp":90,"default":1}]})", v4);
    auto old = CTVideo::Create(f.track, f.doc, MakeVideoInfo(20, true));
    old->ReadJsonV4(v4);
    EXPECT_NEAR(old->GetBeginTime(), 1, 1e-9);
    EXPECT_NEAR(old->GetSourceBegin(), 1.5, 1e-9);
    EXPECT_NEAR(old->GetSourceEnd(), 4.5, 1e-9);
    EXPECT_EQ(old->GetController()->blendMode, 2);
    const auto& frames = old->GetController()->GetFreezeFrameController()->GetFreezeFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NEAR(frames[0]->GetBeginTime(), 1.5, 1e-9);
    EXPECT_NEAR(frames[0]->GetEndTime(), 3.0, 1e-9);
    EXPECT_NEAR(old->GetController()->GetAudioProperty()->GetControlPoints()[0]->timestamp, 3.0, 1e-9);

    // Generation 3: no blend mode, animations or freeze frames.
    auto v3 = CTVideo::Create(f.track, f.doc, MakeVideoInfo(20, true));
    // Reads the same object as above, so the blend mode and the freeze frame are present in the
    // input and have to be ignored.
    v3->ReadJsonV3(v4);
    EXPECT_EQ(v3->GetController()->blendMode, 0);
    EXPECT_TRUE(v3->GetController()->GetFreezeFrameController()->GetFreezeFrames().empty());
}

TEST(MediaElements, AudioAndImageProjectKeys)
{
    DocumentFixture f;
    auto a = CTAudio::Create(f.track, f.doc, makeAudioInfo(20));
    a->SetBeginTime(1);
    a->SetEndTime(3);
    a->SetSourceBegin(4);
    a->SetSourceEnd(6);
    a->separatedFlag = 1;
    Json::Value out(Json::objectValue);
    a->WriteJson(out, false);
    // The saved key is spelled differently from the separatedFlag field; code that reads or writes
    // projects has to use the key's spelling.
    EXPECT_EQ(out["seperatedFlag"].asInt(), 1);
    auto back = CTAudio::Create(f.track, f.doc, makeAudioInfo(20));
    back->ReadJson(out);
    EXPECT_NEAR(back->GetSourceBegin(), 4, 1e-9);
    EXPECT_EQ(std::static_pointer_cast<CTAudio>(a->Clone())->separatedFlag, 1);

    Json::Value v3;
    // In frames at 30 per second: the begin of 60 is 2 seconds, and the source starts at 1 second
    // and lasts 1, so it ends at 2. The row in attributesLayers is there to show that it is
    // skipped.
    Json::Reader().parse(R"({"begintimestamp":60,"duration":30,"internalbegintimestamp":30,"internalduration":30,
        "attributesLayers":[{"layertype":134,"layerproperties":[]}]})", v3);
    auto old = CTAudio::Create(f.track, f.doc, makeAudioInfo(20));
    old->ReadJsonV3(v3);
    EXPECT_NEAR(old->GetBeginTime(), 2, 1e-9);
    EXPECT_NEAR(old->GetSourceEnd(), 2, 1e-9);
    EXPECT_TRUE(old->GetController()->GetLayers().empty()); // generation 3 reads no rows
    // The input names no control points, yet the envelope still holds one.
    EXPECT_EQ(old->GetController()->GetAudioProperty()->GetControlPoints().size(), 1u);

    auto image = CTImage::Create(f.track, f.doc, MakeMedia("/m/a.png", 0, MediaKind::Image));
    image->SetEndTime(4);
    image->GetController()->blendMode = 5;
    Json::Value io(Json::objectValue);
    image->WriteJson(io, false);
    // A still image has no source range to save, unlike video and sound.
    EXPECT_FALSE(io.isMember("internalbegintimestamp"));
    auto image2 = CTImage::Create(f.track, f.doc, MakeMedia("/m/a.png", 0, MediaKind::Image));
    image2->ReadJson(io);
    EXPECT_EQ(image2->GetController()->blendMode, 5);
    auto image3 = CTImage::Create(f.track, f.doc, MakeMedia("/m/a.png", 0, MediaKind::Image));
    // The object carries blend mode 5, as the read before shows, and the generation 3 reader
    // leaves it at 0.
    image3->ReadJsonV3(io);
    EXPECT_EQ(image3->GetController()->blendMode, 0);
}

TEST(ClipSpeed, SettingASpeedSnapsTheLength)
{
    DocumentFixture f;
    auto v = CTVideo::Create(f.track, f.doc, MakeVideoInfo(20, true));
    v->SetEndTime(4);
    v->SetSourceEnd(4);
    f.track->AddChild(v);
    auto speed = std::dynamic_pointer_cast<CClipSpeedProperty>(CPropertyController::CreateProperty(v->GetController(), 33));
    speed->SetTimes(0, 4);
    v->GetController()->AddLayerProperty(speed);
    // 4 seconds at speed 3 last 4 / 3 seconds, exactly 40 frames at 30 per second, so the
    // requested speed is kept.
    speed->SetSpeed(3.0, true);
    EXPECT_NEAR(speed->GetEndTime(), 40 / 30.0, 1e-9);
    EXPECT_NEAR(speed->GetSpeed(), 3.0, 1e-9);
    EXPECT_NEAR(v->GetEndTime(), 40 / 30.0, 1e-9);
    // 4 / 7 seconds is 17.14 frames, which snaps to 17. The speed is then recomputed from the
    // snapped length, about 7.06 and not 7, so that the clip still covers its 4 seconds of source.
    speed->SetSpeed(7.0, true);
    EXPECT_NEAR(speed->GetEndTime(), 17 / 30.0, 1e-9);
    EXPECT_NEAR(speed->GetSpeed(), 4 / (17 / 30.0), 1e-9);
    // The source position follows the speed.
    EXPECT_NEAR(v->GetSourceBegin() + v->ConvertTimeBySpeed(17 / 30.0, 1), 4, 1e-6);
    speed->SetSpeed(0.0, true); // refused
    EXPECT_NEAR(speed->GetSpeed(), 4 / (17 / 30.0), 1e-9);

    // A missing or damaged "speedscalar" plays at normal speed.
    for (const char* text : {R"({"begintimestamp":0,"endtimestamp":4})", R"({"speedscalar":-2})", R"({"speedscalar":0})"}) {
        Json::Value o;
        Json::Reader().parse(text, o);
        CClipSpeedProperty p(nullptr);
        p.ReadJson(o);
        EXPECT_DOUBLE_EQ(p.GetSpeed(), 1.0) << text;
    }
    speed->SetSpeed(1.5);
    speed->SetTimes(2, 6);
    // The tooltip shows the begin and the length, 6 - 2 = 4 seconds, not the end. Setting new
    // times has left the speed at 1.5.
    EXPECT_EQ(speed->GetSpeedTooltipText(),
              QStringLiteral("Clip speed: 1.50x\nStart time: 0:00:02;00\nDuration: 0:00:04;00\n"));
}

TEST(FreezeFrames, InsertLengthensAndHoldsTheEnvelopeLevel)
{
    DocumentFixture f;
    auto v = CTVideo::Create(f.track, f.doc, MakeVideoInfo(20, true));
    v->SetEndTime(6);
    v->SetSourceEnd(6);
    f.track->AddChild(v);
    CAudioProperty* audio = v->GetController()->GetEnabledAudioProperty();
    audio->AddControlPoint(audio->MakeControlPoint(4.0, 50, 0, false));
    auto freeze = std::dynamic_pointer_cast<CFreezeFrameProperty>(CPropertyController::CreateProperty(v->GetController(), 38));
    freeze->SetTimes(2, 4);
    v->GetController()->GetFreezeFrameController()->AddFreezeFrame(freeze);
    std::vector<LayerPropertyPtr> removedRows, addedRows;
    std::vector<PropertyPtr> removed, added;
    TransitionDurations durations{};
    // The still range of 2 to 4 adds 2 seconds, so the element goes from 6 to 8, and its source
    // end grows by the same amount. The control point at 4.0 moves to 6.0 and keeps its 50
    // percent.
    v->GetController()->InsertFreezeFrame(*freeze, removedRows, addedRows, removed, added, durations);
    EXPECT_NEAR(v->GetEndTime(), 8, 1e-9);
    EXPECT_NEAR(v->GetSourceEnd(), 8, 1e-9);
    // The later point moved by the frozen length; the range is level.
    ASSERT_TRUE(freeze->startPoint && freeze->endPoint);
    EXPECT_EQ(freeze->startPoint->percent, freeze->endPoint->percent);
    EXPECT_EQ(audio->EnvelopeValueAt(6.0), 50);
    auto cell = cellOf(*v);
    ASSERT_EQ(cell->GetFreezeFrames().size(), 1u);
    EXPECT_DOUBLE_EQ(cell->GetFreezeFrames()[0].begin, 2);

    // Same order as for the insertion: first the controller's list, then the element's contents.
    // Afterwards the control point is back at 4.0.
    v->GetController()->GetFreezeFrameController()->RemoveFreezeFrame(freeze);
    v->GetController()->RemoveFreezeFrame(*freeze, removedRows, addedRows, removed, added, durations);
    EXPECT_NEAR(v->GetEndTime(), 6, 1e-9);
    EXPECT_EQ(audio->EnvelopeValueAt(4.0), 50);

    // Rescaling doubles the distance from the element's begin.
    CFreezeFrameProperty scaled(nullptr);
    scaled.SetTimes(1, 2);
    scaled.RescaleTimes(0, 6, 0, 12, 12, 6);
    EXPECT_NEAR(scaled.GetBeginTime(), 2, 1e-9);
    EXPECT_NEAR(scaled.GetEndTime(), 4, 1e-9);
    EXPECT_NEAR(scaled.offset, 2, 1e-9);
    // This freeze frame has no controller and was never laid out, so no point can hit its bar.
    EXPECT_FALSE(scaled.HitTestBar(QPoint(0, 0)));
}

TEST(FreezeFrames, FiltersSpanAndAnimationsSplitAtTheStillRange)
{
    DocumentFixture f;
    auto v = CTVideo::Create(f.track, f.doc, MakeVideoInfo(20, false));
    v->SetEndTime(10);
    v->SetSourceEnd(10);
    f.track->AddChild(v);
    CPropertyController* c = v->GetController();
    // Adds the filters out of time order on purpose of no check but the row's: the lists compared
    // below are sorted by begin.
    auto filterAt = [&](double b, double e) {
        auto p = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(c, 3, 11));
        p->SetTimes(b, e);
        c->AddLayerProperty(p);
        return p;
    };
    auto across = filterAt(3, 6);
    auto later = filterAt(7, 8);
    auto earlier = filterAt(0.5, 2);
    auto anim = std::dynamic_pointer_cast<CImageAnimationProperty>(
        CPropertyController::CreateProperty(c, PropertyTypeId::ImageAnimation, 0));
    anim->SetTimes(2, 6);
    anim->UpdateOffsetsInElement();
    c->GetAnimationController()->AddAnimation(anim);
    anim->EndState()->opacity = 0;
    // Taken before the insertion, which replaces the animation by two parts. It is the value
    // halfway through 2 to 6, where the still range will start.
    const float opacityAt4 = std::dynamic_pointer_cast<CImageProperty>(anim->GetValueAt(4))->opacity;

    auto freeze = std::dynamic_pointer_cast<CFreezeFrameProperty>(CPropertyController::CreateProperty(c, 38));
    freeze->SetTimes(4, 6);
    c->GetFreezeFrameController()->AddFreezeFrame(freeze);
    std::vector<LayerPropertyPtr> removedRows, addedRows;
    std::vector<PropertyPtr> removed, added;
    TransitionDurations durations{};
    c->InsertFreezeFrame(*freeze, removedRows, addedRows, removed, added, durations);
    EXPECT_NEAR(v->GetEndTime(), 12, 1e-9);
    auto times = [&] {
        std::vector<std::pair<double, double>> out;
        for (const auto& p : c->GetLayers()[0]->GetProperties())
            out.push_back({p->GetBeginTime(), p->GetEndTime()});
        return out;
    };
    // A filter across the still range spans it; the later one moves on.
    const std::vector<std::pair<double, double>> inserted{{0.5, 2}, {3, 8}, {9, 10}};
    EXPECT_EQ(times(), inserted);
    // The untouched filter stays itself; the changed ones are copies.
    EXPECT_EQ(c->GetLayers()[0]->GetProperties()[0], earlier);
    EXPECT_EQ(removedRows.size(), 2u);
    EXPECT_EQ(addedRows.size(), 2u);
    EXPECT_EQ(across->GetBeginTime(), 3); // the originals keep their times for undo
    EXPECT_EQ(later->GetBeginTime(), 7);
    // The animation is split at the still range and carries its value there.
    const auto& animations = c->GetAnimationController()->GetAnimations();
    // The parts run from 2 to 4 and from 6 to 8, so together they still last the animation's
    // original 4 seconds.
    ASSERT_EQ(animations.size(), 2u);
    EXPECT_DOUBLE_EQ(animations[0]->GetEndTime(), 4);
    EXPECT_DOUBLE_EQ(animations[1]->GetBeginTime(), 6);
    EXPECT_DOUBLE_EQ(animations[1]->GetEndTime(), 8);
    // Time 5 lies between the two parts, where neither animation runs, so the value reached at 4
    // has to be held.
    auto held = std::dynamic_pointer_cast<CImageProperty>(c->GetAnimatedValueAt(5));
    ASSERT_TRUE(held);
    EXPECT_NEAR(held->opacity, opacityAt4, 0.01);

    // Removing the freeze frame gives the filters their times back.
    c->GetFreezeFrameController()->RemoveFreezeFrame(freeze);
    // Fresh lists, so that they hold only what the removal changed and can be swapped back below.
    std::vector<LayerPropertyPtr> removedRows2, addedRows2;
    std::vector<PropertyPtr> removed2, added2;
    c->RemoveFreezeFrame(*freeze, removedRows2, addedRows2, removed2, added2, durations);
    EXPECT_NEAR(v->GetEndTime(), 10, 1e-9);
    const std::vector<std::pair<double, double>> joined{{0.5, 2}, {3, 6}, {7, 8}};
    EXPECT_EQ(times(), joined);
    // Undo the removal as a command would: the lists swap back.
    for (const auto& p : addedRows2)
        c->GetLayers()[0]->RemoveProperty(p);
    // The old entries return only after the new ones are gone, so that versions of one filter,
    // such as 3 to 6 and 3 to 8, are never on the row together.
    for (const auto& p : removedRows2)
        c->GetLayers()[0]->AddProperty(p);
    EXPECT_EQ(times(), inserted);
}

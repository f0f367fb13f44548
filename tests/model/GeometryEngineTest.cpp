/*
 * Checks where clips end up on screen and what the engine is given to play or export. The geometry
 * cases lay a clip out in a track rectangle and compare its parts, at a scale of 100 pixels per
 * second; the drawing case compares painted pixels with the skin's colours. The media cases keep
 * trims inside the source file. The composition cases share the Timeline scene and turn it into a
 * play option and a merge option, which treat text and the order of cells differently.
 */
#include "ModelFixtures.h"

#include "engine/KerboVEOptions.h"
#include "model/properties/CClipSpeedProperty.h"
#include "core/CFrameRateTable.h"
#include "model/TimelineSkin.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(ElementGeometry, RowsGrowUpwardAndStripSitsAtTheBottom)
{
    DocumentFixture f;
    auto clip = AddClip(f.doc, f.track, 1, 3);
    CPropertyController* c = clip->GetController();
    // Two filters over the same time take a row each; at 17 pixels a row they add the 34 expected
    // below.
    for (int index : {1, 2}) {
        auto p = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(c, 3, index));
        p->SetTimes(1, 2);
        c->AddLayerProperty(p);
    }
    clip->ShowPropertyRows(1);
    // The clip sits 2 pixels inside the track, from 102 to 153. From the bottom up come the 7
    // pixel strip from 146, the rows from 112 and then the body, so opening rows pushes the top up
    // to 68 and leaves the bottom where it is.
    clip->Layout(TRect(0, 100, 1000, 155));
    const TRect r = clip->GetRect();
    EXPECT_EQ(r.top, 102 - 34);
    EXPECT_EQ(r.bottom, 153);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(clip->GetStripRect().top, 153 - 7);
    EXPECT_EQ(clip->GetRowsRect(), TRect(100, 153 - 7 - 34, 300, 153 - 7));
    EXPECT_EQ(clip->GetBodyRect().bottom, 153 - 41);
    EXPECT_TRUE(clip->HitPropertyToggle(QPoint(200, 150)));
    // x 150 is 1.5 s, inside the filter; x 250 is 2.5 s, still on the clip but past the filter's
    // end, so nothing is found.
    EXPECT_EQ(c->LayerPropertyAtPoint(QPoint(150, clip->GetRowsRect().top + 3)), c->GetLayers()[0]->GetProperties()[0].get());
    EXPECT_EQ(c->LayerPropertyAtPoint(QPoint(250, clip->GetRowsRect().top + 3)), nullptr);
}

TEST(ElementGeometry, MinimumWidthAndTrimHandles)
{
    DocumentFixture f;
    auto tiny = AddClip(f.doc, f.track, 1, 1.01);
    tiny->Layout(TRect(0, 100, 1000, 155));
    // 0.01 s would be 1 pixel wide, so the minimum of 3 applies. A clip this narrow has no strip,
    // and so no toggle to hit.
    EXPECT_EQ(tiny->GetWidth(), 3);
    EXPECT_TRUE(tiny->GetStripRect().IsEmpty());
    EXPECT_FALSE(tiny->HitPropertyToggle(QPoint(100, 150)));
    auto six = AddClip(f.doc, f.track, 2, 2.06);
    six->Layout(TRect(0, 100, 1000, 155));
    // A handle takes at most half the width: 3 of 6 pixels here, while the 20 pixel clip below
    // gets the full 4.
    EXPECT_EQ(six->GetLeftHandleRect().Width(), 3);
    auto wide = AddClip(f.doc, f.track, 3, 3.2);
    wide->Layout(TRect(0, 100, 1000, 155));
    EXPECT_EQ(wide->GetLeftHandleRect().Width(), 4);
    // A hit also records which handle was taken and how far from the edge, so the two checks below
    // depend on this call: the right edge is at 320, and 320 - 318 = 2.
    EXPECT_TRUE(wide->HitTrimHandle(QPoint(318, 120)));
    EXPECT_TRUE(wide->IsRightHandleGrabbed());
    EXPECT_EQ(wide->GetGrabOffset(), 2);
}

TEST(MediaElement, TrimStaysInsideTheSource)
{
    DocumentFixture f;
    // On the timeline from 5 to 8, starting 1 s into a 10 s file. The trims below build on each
    // other, so their order matters.
    auto clip = AddClip(f.doc, f.track, 5, 8, 1.0, 10.0);
    clip->TrimTo(1, 3.0); // two seconds left, only one available
    EXPECT_NEAR(clip->GetBeginTime(), 4.0, 1e-9);
    EXPECT_NEAR(clip->GetSourceBegin(), 0.0, 1e-9);
    // The clip now begins at 4 with source begin 0, so the whole file fits and the end stops at 4
    // + 10 = 14.
    clip->TrimTo(0, 20.0); // beyond the file's end
    EXPECT_NEAR(clip->GetSourceEnd(), 10.0, 1e-9);
    EXPECT_NEAR(clip->GetEndTime(), 4.0 + 10.0, 1e-9);
    clip->TrimTo(1, 30.0); // past the end: one frame left
    EXPECT_NEAR(clip->GetBeginTime(), 14.0 - 1.0 / 30, 1e-9);
    EXPECT_NEAR(clip->GetSourceBegin(), 10.0 - 1.0 / 30, 1e-9);

    auto still = AddClip(f.doc, f.track, 20, 25, 2.0);
    // A still picture has no position in a source, so trimming its begin sets the source begin to
    // 0 instead of moving it on from 2.0.
    still->SetTypeCode(ElementTypeCode::Image);
    still->TrimTo(1, 22);
    EXPECT_DOUBLE_EQ(still->GetSourceBegin(), 0);
}

TEST(MediaElement, ThumbnailBoxAndTooltip)
{
    DocumentFixture f;
    auto clip = AddClip(f.doc, f.track, 0, 3);
    clip->GetMediaInfo()->UpdateFacts([&](MediaFacts& facts) { facts.thumbnailWidth = 1920; });
    clip->GetMediaInfo()->UpdateFacts([&](MediaFacts& facts) { facts.thumbnailHeight = 1080; });
    clip->Layout(TRect(0, 100, 1000, 155));
    clip->LayoutThumbnail();
    // The widths fit a height of 40 cut to whole pixels, though the box itself measures 39: 40 *
    // 1920 / 1080 = 71.1, and for the second size 40 * 640 / 480 = 53.3.
    EXPECT_EQ(clip->GetThumbnailRect().Width(), 71);
    EXPECT_EQ(clip->GetThumbnailRect().Height(), 39);
    clip->GetMediaInfo()->UpdateFacts([&](MediaFacts& facts) { facts.thumbnailWidth = 640; });
    clip->GetMediaInfo()->UpdateFacts([&](MediaFacts& facts) { facts.thumbnailHeight = 480; });
    clip->LayoutThumbnail();
    EXPECT_EQ(clip->GetThumbnailRect().Width(), 53);
    EXPECT_TRUE(clip->GetTooltipText().startsWith(QStringLiteral("Name:\t\tclip0.mp4\nStart time:\t0:00:00;00\n")));
}

TEST(ElementDrawing, BodyAndStripPaintIntoAnImage)
{
    DocumentFixture f;
    auto clip = AddClip(f.doc, f.track, 1, 4);
    auto p = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(clip->GetController(), 3, 1));
    p->SetTimes(1, 2);
    clip->GetController()->AddLayerProperty(p);
    clip->ShowPropertyRows(1);
    f.doc->Layout(f.viewer.client);
    clip->Select(1);
    QImage image(1000, 500, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        // The painter lives in its own block so that it has finished before the image is read.
        QPainter dc(&image);
        f.doc->Draw(dc, QPoint(0, 0));
    }
    const TimelineSkin& skin = TimelineSkin::Of(clip.get());
    const TRect body = clip->ToViewRect(clip->GetBodyRect());
    const TRect strip = clip->ToViewRect(clip->GetStripRect());
    const TRect row = clip->ToViewRect(clip->GetController()->GetLayers()[0]->GetRowRect());
    // Allows a difference of 1 per channel, so that rounding while painting does not fail the
    // test.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 && std::abs(a.blue() - b.blue()) <= 1;
    };
    const QColor bodyPixel = image.pixelColor(body.left + 20, body.top + 10);
    const QColor stripPixel = image.pixelColor(strip.left + 20, strip.top + 3);
    const QColor filterPixel = image.pixelColor(row.left + 20, row.top + 8);
    // The filter covers 1 s to 2 s of a clip that runs to 4, so near the right end only the row's
    // own colour shows.
    const QColor rowPixel = image.pixelColor(row.right - 20, row.top + 8);
    // Gathered first so that a failing picture is saved for inspection; the checks below then name
    // the colour that is off.
    const bool ok = near(bodyPixel, skin.elementBorder) && near(stripPixel, skin.propertyStrip)
        && near(filterPixel, skin.filterBar) && near(rowPixel, skin.propertyBar);
    if (!ok)
        image.save(QStringLiteral(VELMORA_BIN_DIR "/element-drawing.png"));
    EXPECT_TRUE(near(bodyPixel, skin.elementBorder)) << bodyPixel.name().toStdString();
    EXPECT_TRUE(near(stripPixel, skin.propertyStrip)) << stripPixel.name().toStdString();
    EXPECT_TRUE(near(filterPixel, skin.filterBar)) << filterPixel.name().toStdString();
    EXPECT_TRUE(near(rowPixel, skin.propertyBar)) << rowPixel.name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(5, 445), skin.trackSeparator));
}

namespace {
// A scene of three tracks with one example of each case the composition has to deal with: a clip
// with rotation, speed and a freeze frame, a clip whose file is missing, a text, a disabled track,
// and a clip moved out of its order in the track.
struct Timeline : DocumentFixture {
    TrackPtr a, b, c;
    std::shared_ptr<TestVideo> late, early, missing, onB;
    std::shared_ptr<TestText> text;
    Timeline()
    {
        a = f1();
        b = CTDocument::CreateTrack(doc, false);
        c = CTDocument::CreateTrack(doc, false);
        doc->AddChild(b);
        doc->AddChild(c);
        late = AddClip(doc, a, 4, 6, 1.0);
        early = AddClip(doc, a, 0, 3, 2.0);
        early->rotation = 90;
        auto speed = std::dynamic_pointer_cast<CClipSpeedProperty>(CPropertyController::CreateProperty(early->GetController(), 33));
        speed->SetTimes(0, 3);
        speed->SetSpeed(2.0);
        early->GetController()->AddLayerProperty(speed);
        auto freeze = std::dynamic_pointer_cast<CFreezeFrameProperty>(CPropertyController::CreateProperty(early->GetController(), 38));
        freeze->SetTimes(1, 1.5);
        early->GetController()->GetFreezeFrameController()->AddFreezeFrame(freeze);
        missing = AddClip(doc, a, 7, 8);
        missing->SetMediaMissing(1);
        text = std::make_shared<TestText>(b, doc);
        text->SetBeginTime(1);
        text->SetEndTime(2);
        b->AddChild(text);
        onB = AddClip(doc, c, 2, 5);
        c->SetEnabled(0);
        // Out of order behind the track's back, as a move leaves it.
        late->MoveTo(-1);
        doc->ApplyDefaultDuration();
    }
    TrackPtr f1() { return track; }
};
} // namespace

TEST(EngineComposition, PlayOptionLayersAndCells)
{
    Timeline t;
    t.early->Select(1);
    // Starts at a value that is neither a real id nor the -1 of an element without one, so the
    // check below proves that it was written.
    int selected = -2;
    auto option = t.doc->BuildPlayOption(&selected);
    EXPECT_EQ(option->GetWidth(), 4096);
    EXPECT_EQ(option->GetHeight(), 4096);
    EXPECT_DOUBLE_EQ(option->GetFrameRate(), 30);
    EXPECT_EQ(option->GetFormat(), 21);
    EXPECT_EQ(option->GetSampleRate(), 44100);
    EXPECT_DOUBLE_EQ(option->GetDuration(), t.doc->GetEndTime());
    const auto& layers = option->GetLayers();
    ASSERT_EQ(layers.size(), 3u); // C, B, A; no layer for the virtual track
    EXPECT_EQ(layers[0]->GetId(), t.c->GetId());
    EXPECT_TRUE(layers[0]->GetCells().empty()); // disabled
    EXPECT_EQ(layers[1]->GetId(), t.b->GetId());
    ASSERT_EQ(layers[1]->GetCells().size(), 1u); // the text plays in the preview
    const auto& cells = layers[2]->GetCells();
    ASSERT_EQ(cells.size(), 2u); // the missing file gets none
    // The moved clip begins at -1 and so comes before the one at 0, although the track still lists
    // it second.
    EXPECT_EQ(cells[0]->GetElementId(), t.late->GetId()); // sorted by begin
    const KerboVE::KerboVECell* e = cells[1].get();
    EXPECT_EQ(e->GetElementId(), t.early->GetId());
    EXPECT_DOUBLE_EQ(e->GetBegin(), 0);
    EXPECT_DOUBLE_EQ(e->GetDuration(), 3);
    EXPECT_DOUBLE_EQ(e->GetSpeed(), 2.0);
    EXPECT_EQ(e->GetRotation(), 90);
    ASSERT_EQ(e->GetFreezeFrames().size(), 1u);
    EXPECT_DOUBLE_EQ(e->GetFreezeFrames()[0].begin, 1);
    // The engine is given a length and not an end: 1.5 - 1 = 0.5.
    EXPECT_DOUBLE_EQ(e->GetFreezeFrames()[0].length, 0.5);
    ASSERT_TRUE(e->GetCellMedia());
    EXPECT_EQ(QString::fromStdU16String(e->GetCellMedia()->GetPath()), t.early->GetName());
    EXPECT_DOUBLE_EQ(e->GetCellMedia()->GetSourceBegin(), 2.0);
    EXPECT_DOUBLE_EQ(e->GetCellMedia()->GetSourceLength(), 3.0);
    EXPECT_EQ(selected, t.early->GetId());
    // The live track keeps its own order.
    EXPECT_EQ(t.a->GetChild(0), t.early);

    // The option is a snapshot: editing the timeline later changes nothing in it.
    t.early->MoveTo(20);
    // The cell pointer is borrowed from the option, which is still held here.
    EXPECT_DOUBLE_EQ(e->GetBegin(), 0);
}

TEST(EngineComposition, MergeOptionForProduce)
{
    Timeline t;
    t.doc->SetProduceRange(1, 6);
    ProduceOutputSettings s;
    // Odd sizes go up to the next even number: 1921 to 1922 and 1079 to 1080. The rate and the
    // codec name below are not usable either and are replaced by defaults, without refusing the
    // export.
    s.width = 1921;
    s.height = 1079;
    s.frameRateText = QStringLiteral("61");
    s.videoCodecName = QStringLiteral("nonsense");
    s.formatName = QStringLiteral("WEBM");
    s.outputPath = QStringLiteral("/out/movie.webm");
    auto option = t.doc->BuildMergeOption(s);
    ASSERT_TRUE(option->GetVideoInfo());
    EXPECT_EQ(option->GetVideoInfo()->GetWidth(), 1922);
    EXPECT_EQ(option->GetVideoInfo()->GetHeight(), 1080);
    EXPECT_DOUBLE_EQ(option->GetVideoInfo()->GetFrameRate(), 30);
    EXPECT_EQ(option->GetVideoInfo()->GetCodec(), 0x2007);
    EXPECT_EQ(option->GetContainer(), 0x300A);
    EXPECT_DOUBLE_EQ(option->GetStart(), 1);
    // The range runs from 1 to 6, so the length is 5, while the layer's duration below is 6,
    // counted up to the end of the range.
    EXPECT_DOUBLE_EQ(option->GetLength(), 5);
    ASSERT_TRUE(option->GetAudioInfo());
    const auto& layers = option->GetLayers();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_TRUE(layers[1]->GetCells().empty()); // no text in produce
    EXPECT_DOUBLE_EQ(layers[2]->GetDuration(), 6);
    // Unlike the play option, this one keeps the track's order, so the clip at 0 comes before the
    // one moved to -1.
    EXPECT_EQ(layers[2]->GetCells()[0]->GetElementId(), t.early->GetId()); // track order

    s.frameRateText = QStringLiteral("5");
    // The format name still says WEBM, but the output is now an mp3 and gets no video info.
    s.outputPath = QStringLiteral("/out/sound.mp3");
    auto sound = t.doc->BuildMergeOption(s);
    EXPECT_FALSE(sound->GetVideoInfo());

    auto quiet = CTDocument::Create(nullptr);
    quiet->InitNew();
    // A document holding only text has nothing to be heard, so no audio info is made.
    auto words = std::make_shared<TestText>(quiet->GetTrack(1), quiet);
    quiet->GetTrack(1)->AddChild(words);
    EXPECT_FALSE(quiet->BuildMergeOption(s)->GetAudioInfo());
}

TEST(EngineComposition, OutputParamsFromTheFirstVideo)
{
    DocumentFixture f;
    auto media = MakeMedia(QStringLiteral("/media/new.mp4"), 10);
    media->UpdateFacts([&](MediaFacts& facts) { facts.frameRate = 25; });
    // The video has no parent and is not on the timeline yet. While the timeline is empty its 25
    // frames per second pick the table entry; once a clip is there, the table's current entry is
    // used.
    auto video = std::make_shared<TestVideo>(nullptr, f.doc, media);
    QSize size;
    int flag = 0;
    f.doc->GetEngineOutputParams({video}, &size, &flag);
    EXPECT_EQ(flag, CFrameRateTable::Instance().FindNearest(25).flag);
    AddClip(f.doc, f.track, 0, 1);
    f.doc->GetEngineOutputParams({video}, &size, &flag);
    EXPECT_EQ(flag, CFrameRateTable::Instance().GetCurrent().flag);
    EXPECT_EQ(size, QSize(1920, 1080));
}

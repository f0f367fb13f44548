/*
 * Checks that overlay and annotation elements keep their contents when project text is loaded,
 * saved and loaded again, and that content from packs is listed in what is written. The tests
 * start either from JSON text or from a document built in code, and look at both the loaded
 * elements and the raw saved JSON. Where text is loaded twice, the second save must give the same
 * bytes as the first. The overlay and behaviour managers are singletons that outlive a test, so
 * the libraries are filled before an element refers to them and reloaded afterwards.
 */
#include "ProjectFileFixtures.h"

#include "model/CAdvanceItemManager.h"
#include "model/CBehaviorPresetManager.h"
#include "model/properties/CBehaviorProperty.h"
#include "model/COverlayItemManager.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTAnnotationBasic.h"
#include "model/elements/CTOverlay.h"
#include "model/properties/CAnnotationProperty.h"
#include "model/TimelineInvariants.h"

#include <json/reader.h>

namespace {

struct LibraryProjects : ProjectFilesFixture {
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the overlay library is filled and
        // dropped while the base fixture still stands.
        ProjectFilesFixture::SetUp();
        // The overlay library as installed here: overlay 12 only.
        const QString folder = COverlayItemManager::GetOverlayFolder();
        QDir().mkpath(folder);
        // The tests rely on two of these values: elements refer to id 12, and the default caption
        // comes back as the overlay's display name.
        writeTestFile(folder + "/leak.json", R"({"id": 12, "category": 1, "caption_key": "",
            "default_caption": "Light Leak", "preview_video": "p.mp4", "element_video": "leak.mp4",
            "preview_thumbnail": "t.jpg", "element_video_duration": 30})");
        // Has to follow the write above: from here FindById(12) gives an item, while id 77, used
        // below, has no file.
        COverlayItemManager::Instance().LoadAll();
    }
    void TearDown() override
    {
        COverlayItemManager::Instance().LoadFolder(QString());
        ProjectFilesFixture::TearDown();
    }

    // A generation-4 file as the older version wrote it.
    static QByteArray olderProject(const QByteArray& elements)
    {
        // The caller's text goes inside the second track's brackets, so it must be comma-separated
        // objects without a trailing comma. The count is fixed at 3, so pass three elements. They
        // end up in track 1, as the virtual track 0 stays empty.
        return QByteArray(R"({
  "appclient": {"name": "Pixalto Montaro", "platform": "Windows", "version": "4.2.0.77"},
  "canvassetting": {"width": 1920, "height": 1080, "lockratio": 0,
     "backgroundcolor": {"r": 0, "g": 0, "b": 0},
     "scale": {"scalefitchecked": 1, "scaletext": "100%", "scaletype": 8, "scalevalue": 100}},
  "projectsetting": {"isautosave": 0, "iszip": 0},
  "globalcaptionattributes": {"fontname": "Arial", "fontsize": 20, "alignment": 2, "opacity": 80,
     "position": 1, "backgroundcolor": {"r": 1, "g": 2, "b": 3}, "foregroundcolor": {"r": 255, "g": 255, "b": 255}},
  "mediabin": [],
  "timeline": {"duration": 240, "leftselection": 0, "rightselection": 0, "playhead": 15, "trackcount": 2,
    "tracks": [
      {"isvirtual": 1, "height": 55, "name": "", "defaultname": "", "islock": 0, "isdisable": 0, "count": 0, "telements": []},
      {"isvirtual": 0, "height": 80, "name": "Track 1", "defaultname": "Track 1", "islock": 0, "isdisable": 0,
       "count": 3, "telements": [)") + elements + "]}]}}";
    }
    static Json::Value parse(const QByteArray& bytes)
    {
        Json::Value root;
        // An ASSERT cannot be used in a function that returns a value. After a parse error the
        // caller gets whatever root holds and its own checks go on.
        EXPECT_TRUE(Json::Reader().parse(bytes.constData(), bytes.constData() + bytes.size(), root));
        return root;
    }
};

} // namespace

TEST_F(LibraryProjects, GenerationFourOverlayAndAnnotationLoadWithTheirContents)
{
    // Times count thirtieths of a second, and the elements lie apart: 0 to 45, 60 to 90, 120 to
    // 150. The key "atrributesAnnotation" must keep this spelling, because reading it is part of
    // what is tested.
    const QByteArray text = olderProject(R"(
      {"_type": "OVERLAY", "begintimestamp": 0, "duration": 45, "id": 12},
      {"_type": "BLUR", "begintimestamp": 60, "duration": 30, "blendmode": 3, "annotationstyle": 5,
       "atrributesAnnotation": {"degree": 40, "invert": 1,
         "attributesImage": {"opacity": 80, "transform": {"xoffset": 0.25, "xscale": 0.5}}}},
      {"_type": "OVERLAY", "begintimestamp": 120, "duration": 30, "id": 77})");
    LoadedProject a = load(text, home.file(QStringLiteral("projects/old.mtrpx")));
    ASSERT_TRUE(a.parsed);
    ASSERT_EQ(a.result.failure, 0);
    TrackPtr track = a.document->GetTrack(1);
    // Three, not two: the overlay with the unknown id counts as a child too. It stops here on
    // failure, since the children are fetched by index below.
    ASSERT_EQ(track->GetChildCount(), 3);
    auto overlay = std::dynamic_pointer_cast<CTOverlay>(track->GetChild(0));
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->GetOverlayItem(), COverlayItemManager::Instance().FindById(12));
    EXPECT_EQ(overlay->GetDisplayName(), "Light Leak");
    // Begins at 0 and lasts 45 units: 45 / 30 = 1.5 seconds.
    EXPECT_DOUBLE_EQ(overlay->GetEndTime(), 1.5);
    auto blur = std::dynamic_pointer_cast<CTAnnotationBasic>(track->GetChild(1));
    ASSERT_TRUE(blur);
    const AnnotationPropertyPtr& settings = blur->GetController()->GetAnnotationProperty();
    EXPECT_EQ(settings->degree, 40);
    EXPECT_EQ(settings->invert, 1);
    EXPECT_FLOAT_EQ(settings->GetImageProperty()->transform.xScale, 0.5f);
    EXPECT_EQ(blur->GetController()->blendMode, 3);
    // The input says 5, so 0 shows that the value is passed over, not that it was absent.
    EXPECT_EQ(blur->annotationStyle, 0u) << "generation 4 does not store the style";
    // An overlay this library lacks keeps its place and its id.
    auto unknown = std::dynamic_pointer_cast<CTOverlay>(track->GetChild(2));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->GetOverlayItem()->id, 77);
    EXPECT_TRUE(CheckTimelineInvariants(*a.document).isEmpty());

    const QByteArray saved = save(a);
    // The saved text is parsed directly instead of through the loader, so the key names and
    // numbers in the file itself are checked.
    const Json::Value elements = parse(saved)["timeline"]["tracks"][1]["telements"];
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0]["id"].asInt(), 12);
    // What was read from the differently spelled key is written under "attributesAnnotation".
    EXPECT_EQ(elements[1]["attributesAnnotation"]["degree"].asInt(), 40);
    EXPECT_EQ(elements[1]["blendmode"].asInt(), 3);
    EXPECT_EQ(elements[1]["annotationtype"].asInt(), 6);
    EXPECT_EQ(elements[2]["id"].asInt(), 77);
    LoadedProject b = load(saved);
    ASSERT_EQ(b.result.failure, 0);
    // The first save need not match the older text, so stability is checked one step later:
    // loading the saved bytes and saving again must change nothing.
    EXPECT_EQ(save(b), saved);
}

TEST_F(LibraryProjects, AnnotationsOfOneItemKeepTheirStylesThroughLoadAndSave)
{
    auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
    doc->InitNew();
    // Both annotations below are made from this one item, so a style or setting stored on the item
    // instead of the element would come out equal for the two.
    const AnnotationItemPtr mosaic = CAdvanceItemManager::Instance().FindAnnotationItem(CAdvanceItemManager::Mosaic);
    for (int i = 0; i < 2; ++i) {
        auto blur = CTAnnotationBasic::Create(doc->GetTrack(1), doc, mosaic);
        // Gives 0 to 2 and 3 to 5, so the two do not overlap on their track.
        blur->SetBeginTime(3 * i);
        blur->SetEndTime(3 * i + 2);
        blur->annotationStyle = std::uint32_t(i + 1);
        blur->GetController()->GetAnnotationProperty()->invert = i;
        doc->GetTrack(1)->AddChild(blur);
    }
    CProject settings;
    settings.InitFromOptions(*options, false);
    // A document built in code has no LoadedProject for save() to take, so the writer is called
    // directly to get the first text.
    const QByteArray text = ProjectFileWriter::SerializeProjectJson(
        ProjectFileWriter::BuildProjectJson(*doc, settings, CCaptionOptions(), false, false));
    LoadedProject a = load(text);
    ASSERT_EQ(a.result.failure, 0);
    const QByteArray saved = save(a);
    const Json::Value elements = parse(saved)["timeline"]["tracks"][1]["telements"];
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0]["annotationstyle"].asInt(), 1);
    EXPECT_EQ(elements[1]["annotationstyle"].asInt(), 2);
    EXPECT_EQ(elements[1]["attributesAnnotation"]["invert"].asInt(), 1);
    LoadedProject b = load(saved);
    EXPECT_EQ(save(b), saved);
}

TEST_F(LibraryProjects, PackOverlaysAndBehavioursAreListedAsUsedContent)
{
    const QString pack = home.file(QStringLiteral("packs/21"));
    QDir().mkpath(pack);
    writeTestFile(pack + "/snow.json", R"({"id": 40, "default_caption": "Snow", "preview_video": "p.mp4",
        "element_video": "snow.mp4", "preview_thumbnail": "t.jpg", "element_video_duration": 2})");
    COverlayItemManager::Instance().LoadPackFile(pack + "/snow.json", 21);
    writeTestFile(pack + "/spin.json", R"({"id": 401, "type": 0, "duration": 1})");
    writeTestFile(pack + "/fade.json", R"({"id": 402, "type": 2, "duration": 1})");
    CBehaviorPresetManager::Instance().LoadPackFile(pack + "/spin.json", 21);
    // Written to the same folder as the other preset but registered under 1. The number passed
    // decides the pack, not the folder, so 402 must stay out of the list.
    CBehaviorPresetManager::Instance().LoadPackFile(pack + "/fade.json", 1); // a built-in one

    auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
    doc->InitNew();
    TrackPtr track = doc->GetTrack(1);
    auto built = CElementFactory::CreateOverlayElement(doc, track, COverlayItemManager::Instance().FindById(12));
    auto packed = CElementFactory::CreateOverlayElement(doc, track, COverlayItemManager::Instance().FindById(40));
    ASSERT_TRUE(built && packed);
    built->SetEndTime(1);
    packed->SetBeginTime(1);
    packed->SetEndTime(2);
    track->AddChild(built);
    track->AddChild(packed);
    auto picture = std::make_shared<CMediaInfo>();
    picture->kind = MediaKind::Image;
    picture->fullPath = QStringLiteral("/m/a.png");
    auto image = CElementFactory::CreateMediaElement(doc, track, picture);
    image->SetBeginTime(2);
    image->SetEndTime(4);
    track->AddChild(image);
    // One property carries two presets: 401 from pack 21, given here, and 402, set on the next
    // line. Just the first may be listed.
    auto behavior = std::make_shared<CBehaviorProperty>(image->GetController(), 401);
    behavior->SetBehavior(2, CBehaviorPresetManager::Instance().Find(402));
    image->GetController()->SetBehavior(behavior);

    CProject settings;
    settings.InitFromOptions(*options, false);
    const Json::Value root = ProjectFileWriter::BuildProjectJson(*doc, settings, CCaptionOptions(), false, false);
    ASSERT_TRUE(root.isMember("usedpacks"));
    const Json::Value& used = root["usedpacks"];
    // Comparing the full set of keys also shows that overlay 12, loaded from the library folder,
    // and preset 402 add no entry of their own.
    EXPECT_EQ(used.getMemberNames(), std::vector<std::string>{"21"});
    const Json::Value& contents = used["21"]["usedcontents"];
    // Overlays and behaviours of a pack share one list, here 40 and then 401.
    ASSERT_EQ(contents.size(), 2u);
    EXPECT_EQ(contents[0].asInt(), 40);
    EXPECT_EQ(contents[1].asInt(), 401);
    // TearDown reloads only the overlay manager, so the behaviour manager is reloaded here.
    CBehaviorPresetManager::Instance().LoadAll();
}

/*
 * Checks the data that a produce is built from, step by step. CProduceOptions keeps the user's
 * choices in the registry store, BuildOutputSettings turns the chosen lists into plain values, and
 * BuildProduceJob adds the upload part. PrepareProduce then freezes a copy of the document and
 * builds the merge option for it from those settings and the produce range. The canvas size is
 * static state of CTDocument, so a test that changes it has to put it back.
 */
#include "common/TempDir.h"
#include "composition/CompositionFixtures.h"

#include "core/CodecNames.h"
#include "engine/KerboVEStreamInfo.h"
#include "produce/CProduceOptions.h"
#include "produce/ProduceJobBuild.h"
#include "produce/ProduceRecords.h"
#include "composition/CD2DTransition.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/elements/CTImage.h"
#include "model/elements/CTText.h"
#include "model/elements/CTVideo.h"
#include "model/properties/CTransitionProperty.h"

#include <gtest/gtest.h>

// Works on one temporary home in stages: load from an empty store, load with values put there by
// hand, save, and read back through a new object.
TEST(ProduceOptions, AnEmptyStoreGivesTheDefaultsAndTheChannelNameIsSpeltAsStored)
{
    TempHome home;
    {
        CProduceOptions o(kProductSubKey);
        o.Load();
        EXPECT_EQ(o.outputType, 0);
        EXPECT_EQ(o.outputLoopCount, 0);
        // Gathered into one list, so that a single comparison covers all nine texts; the order
        // must match the expected list below.
        const QStringList got{o.outputFormat,         o.outputVideoCodec,      o.outputVideoFrameSize,
                              o.outputVideoBitrate,   o.outputVideoFrameRate,  o.outputAudioCodec,
                              o.outputAudioSampleRate, o.outputAudioChannel,   o.outputAudioBitrate};
        EXPECT_EQ(got, (QStringList{"MP4", "H264", "1280x720", "30000", "29.97", "AAC", "48000", "2", "128"}));
    }
    {
        // A value under the correctly spelt name is not the one read.
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, kProductSubKey);
        key.SetString(QStringLiteral("OutputAudioChannel"), QStringLiteral("6"));
        // The loop count is read from the same key, which proves that Load did see it; the
        // channel's "2" is therefore the default and not the sign of an unread store.
        key.SetDword(QStringLiteral("OutputLoopCount"), 3);
        key.Close();
        CProduceOptions o(kProductSubKey);
        o.Load();
        EXPECT_EQ(o.outputAudioChannel, QStringLiteral("2"));
        EXPECT_EQ(o.outputLoopCount, 3);
        o.outputAudioChannel = QStringLiteral("1");
        o.outputFormat = QStringLiteral("WEBM");
        ASSERT_TRUE(o.Save());
    }
    // A new object, so the values can only have come from the store and not from members set
    // earlier.
    CProduceOptions back(kProductSubKey);
    back.Load();
    EXPECT_EQ(back.outputAudioChannel, QStringLiteral("1"));
    EXPECT_EQ(back.outputFormat, QStringLiteral("WEBM"));
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kProductSubKey);
    // Save writes under the misspelt name and leaves the 6 under the correct one alone. The
    // spelling is part of the stored format: changing it would lose the channel setting of
    // existing users.
    EXPECT_EQ(key.QueryString(QStringLiteral("OutputAusioChannel")).value_or(QString()), QStringLiteral("1"));
    EXPECT_EQ(key.QueryString(QStringLiteral("OutputAudioChannel")).value_or(QString()), QStringLiteral("6"));

    // The store makes the group once it is registered.
    COptions store;
    RegisterProduceOptions(store);
    COptionsGroupLock<CProduceOptions> held(store.GetProduceOptions());
    ASSERT_NE(held.Get(), nullptr);
    EXPECT_EQ(held->outputFormat, QStringLiteral("WEBM"));
}

// Codec lookup ignores case, so "h264" and "H264" give the same id, and it gives 0 for "GIF" and
// for the empty name, although "GIFV" has an id of its own. The copy functions must also cope with
// the same object as source and target.
TEST(ProduceRecords, CodecNamesAndCopies)
{
    const std::pair<const char*, std::uint32_t> names[] = {
        {"h264", 0x2007}, {"H264", 0x2007}, {"GIF", 0}, {"GIFV", 0x4005}, {"", 0}, {"webm", 0x300A}, {"mp3", 0x1007},
    };
    for (const auto& [name, id] : names)
        EXPECT_EQ(std::uint32_t(LookupCodecId(QString::fromLatin1(name))), id) << name;

    ProduceOutputSettings s;
    s.formatName = QStringLiteral("mp4");
    s.outputPath = QStringLiteral("/tmp/a.mp4");
    s.width = 641;
    const ProduceOutputSettings before = s;
    // Copying onto itself must change nothing; a copy that first cleared its target would lose the
    // path here.
    CopyOutputSettings(s, s);
    EXPECT_EQ(s.outputPath, before.outputPath);
    EXPECT_EQ(s.width, 641);
    ProduceOutputSettings t;
    // Compares addresses: the function returns the target itself, not another copy.
    EXPECT_EQ(&CopyOutputSettings(t, s), &t);
    EXPECT_EQ(t.formatName, QStringLiteral("mp4"));

    ProduceUploadInfo u;
    u.title = QStringLiteral("T");
    u.shareTwitter = 1;
    CopyUploadInfo(u, u);
    ProduceUploadInfo v;
    CopyUploadInfo(v, u);
    EXPECT_EQ(v.title, QStringLiteral("T"));
    EXPECT_EQ(v.shareTwitter, 1);
}

// The merge option a produce builds over its frozen copy.
TEST(ProduceRecords, TheMergeOptionFollowsTheOutputRules)
{
    // Both sides are odd on purpose: the option must round the canvas up to even numbers, 321x179
    // becoming 322x180.
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{321, 179, 1.0f});
    StackDocument d(2);
    // Only track 1 gets a clip, yet two layers are expected below, so a track without elements
    // counts too.
    d.Clip(1, 0, 2, ElementTypeCode::Video);
    d.doc->SetProduceRange(0, 2);

    struct Case {
        const char* path;
        const char* format;
        const char* fps;
        int width, height;
        bool video;
        double expectedFps;
        bool mp3;
    };
    // Frame rates of 4, 61 and "x" fall back to 30, while 29.97 and 60 are kept. The last three
    // rows are sound only: they have no video stream, so their 0 for expectedFps is never
    // compared.
    const Case cases[] = {
        {"/o/a.mp4", "MP4", "29.97", 641, 359, true, 29.97, false},
        {"/o/a.mp4", "MP4", "4", 640, 360, true, 30, false},
        {"/o/a.mp4", "MP4", "61", 640, 360, true, 30, false},
        {"/o/a.mp4", "MP4", "x", 640, 360, true, 30, false},
        {"/o/a.webm", "WEBM", "60", 640, 360, true, 60, false},
        {"/o/a.mp3", "MP3", "30", 640, 360, false, 0, true},
        {"/o/a.wav", "WAV", "30", 640, 360, false, 0, false},
        {"/o/a.M4A", "M4A", "30", 640, 360, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ProduceOutputSettings s;
        s.outputPath = QString::fromLatin1(c.path);
        s.formatName = QString::fromLatin1(c.format);
        s.frameRateText = QString::fromLatin1(c.fps);
        s.width = c.width;
        s.height = c.height;
        const PreparedProduce prepared = d.doc->PrepareProduce(s);
        ASSERT_TRUE(prepared.option);
        ASSERT_TRUE(prepared.frozen);
        KerboVE::KerboVEVideoStreamInfo* video = prepared.option->GetVideoInfo();
        EXPECT_EQ(video != nullptr, c.video);
        if (video) {
            EXPECT_EQ(video->GetWidth() % 2, 0);
            // Rounds up to the next even number: 641 gives 642 & ~1 = 642, and 640 gives 641 & ~1
            // = 640, so even sizes stay as they are.
            EXPECT_EQ(video->GetWidth(), (c.width + 1) & ~1);
            EXPECT_EQ(video->GetHeight(), (c.height + 1) & ~1);
            EXPECT_DOUBLE_EQ(video->GetFrameRate(), c.expectedFps);
        }
        ASSERT_NE(prepared.option->GetAudioInfo(), nullptr);
        EXPECT_EQ(prepared.option->GetAudioInfo()->GetSampleFormat() == KerboVE::kSampleFormatMp3, c.mp3);
        // This is the rounded canvas and not the output size, which is why it is the same for
        // every row.
        EXPECT_EQ(prepared.option->GetWidth(), 322);
        EXPECT_EQ(prepared.option->GetHeight(), 180);
        EXPECT_EQ(prepared.option->GetLayers().size(), 2u);
    }

    // No element with picture or sound: the job has no audio stream.
    StackDocument titles(1);
    // The settings ask for MP4 as the first rows do, and those got an audio stream; here the only
    // element is an image, and that alone makes the difference.
    titles.Clip(1, 0, 2, ElementTypeCode::Image);
    titles.doc->SetProduceRange(0, 2);
    ProduceOutputSettings s;
    s.outputPath = QStringLiteral("/o/b.mp4");
    s.formatName = QStringLiteral("MP4");
    EXPECT_EQ(titles.doc->PrepareProduce(s).option->GetAudioInfo(), nullptr);
    // Puts the default canvas back, since the values belong to the class and would otherwise reach
    // later tests.
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
}

// The copy must have the same shape as the live document but share no elements with it, so that
// edits made during a produce can't reach the render.
TEST(ProduceRecords, TheFrozenCopyIsNotTheLiveTree)
{
    StackDocument d(2);
    auto clip = d.Clip(1, 0, 2, ElementTypeCode::Video);
    d.Clip(2, 1, 3, ElementTypeCode::Video);
    // Disabled before the freeze, so that the copy has a state other than the usual one to carry
    // over.
    d.Track(2)->SetEnabled(0);
    d.doc->SetProduceRange(0.5, 3);
    const auto frozen = d.doc->CreateFrozenCopy();
    ASSERT_EQ(frozen->GetChildCount(), d.doc->GetChildCount());
    ASSERT_EQ(frozen->GetTrack(1)->GetChildCount(), 1);
    const ElementPtr copy = frozen->GetTrack(1)->GetChild(0);
    EXPECT_NE(copy.get(), clip.get());
    // The copied element must point to the frozen document; a pointer to the live one would lead
    // the render back to the tree being edited.
    EXPECT_EQ(copy->GetDocument(), frozen);
    EXPECT_FALSE(frozen->GetTrack(2)->IsEnabled());
    // The virtual track is copied too and stays at index 0, so track numbers mean the same in both
    // documents.
    EXPECT_TRUE(frozen->GetTrack(0)->isVirtual);
    // An edit of the live element after the freeze leaves the copy alone.
    clip->SetEndTime(1.0);
    EXPECT_DOUBLE_EQ(copy->GetEndTime(), 2.0);
    ProduceOutputSettings s;
    s.outputPath = QStringLiteral("/o/c.mp4");
    s.formatName = QStringLiteral("MP4");
    const PreparedProduce prepared = d.doc->PrepareProduce(s);
    // The range 0.5 to 3 becomes a start of 0.5 and a length of 3 - 0.5 = 2.5; the option holds a
    // length, not an end time.
    EXPECT_DOUBLE_EQ(prepared.option->GetStart(), 0.5);
    EXPECT_DOUBLE_EQ(prepared.option->GetLength(), 2.5);
}

// Produce renders the frozen copy: a dissolve between two elements that
// take transitions must still find its other half there, or it dips to
// black.
TEST(ProduceRecords, TheFrozenCopyKeepsEveryConnectedTransition)
{
    StackDocument d(1);
    const TrackPtr track = d.Track(1);
    auto style = std::make_shared<CTextStyleData>();
    style->content = QStringLiteral("T");
    // The order gives each cut a different pair of types: video to image, image to text, and text
    // to video.
    std::vector<ElementPtr> live{CTVideo::Create(track, d.doc, MakeVideoInfo(10, true)),
                                 CTImage::Create(track, d.doc, MakeMedia(QStringLiteral("/m/p.png"), 5, MediaKind::Image)),
                                 CTText::Create(track, d.doc, style),
                                 CTVideo::Create(track, d.doc, MakeVideoInfo(10, false))};
    // Each element lasts two seconds and starts where the last one ends, 0-2, 2-4, 4-6 and 6-8, so
    // neighbours touch at every cut.
    for (std::size_t i = 0; i < live.size(); ++i) {
        live[i]->SetBeginTime(2.0 * double(i));
        live[i]->SetEndTime(2.0 * double(i + 1));
        live[i]->SetSourceEnd(2.0);
        track->AddChild(live[i]);
    }
    // A connected fade at each of the three cuts.
    for (std::size_t i = 0; i + 1 < live.size(); ++i)
        for (const auto& [element, which] : {std::pair{live[i], 1}, std::pair{live[i + 1], 0}}) {
            // A cut needs two properties, one in slot 1 of the element that leaves and one in slot
            // 0 of the element that comes in. Three cuts make six, and the two middle elements
            // carry one at each end.
            auto t = std::static_pointer_cast<CTransitionProperty>(CPropertyController::CreateProperty(
                element->GetController(), PropertyTypeId::Transition, TransitionKind::Fade));
            ASSERT_TRUE(t);
            element->GetController()->GetTransitionController()->SetTransition(which, t);
            t->SetDuration(0.5);
            t->SetConnected(1);
        }
    const auto frozen = d.doc->CreateFrozenCopy();
    const TrackPtr copies = frozen->GetTrack(1);
    ASSERT_EQ(copies->GetChildCount(), int(live.size()));
    for (int i = 0; i + 1 < copies->GetChildCount(); ++i) {
        SCOPED_TRACE(i);
        const ElementPtr out = copies->GetChild(i), in = copies->GetChild(i + 1);
        // The same types in the same order show that each copy stands at its original's place, so
        // the neighbours compared below are the right ones.
        ASSERT_EQ(out->GetTypeCode(), live[std::size_t(i)]->GetTypeCode());
        const TransitionPtr leaving = CTransitionPropertyController::Of(out.get())->GetTransition(1);
        const TransitionPtr coming = CTransitionPropertyController::Of(in.get())->GetTransition(0);
        ASSERT_TRUE(leaving && coming);
        // Each half must find the neighbouring copy. A half still tied to the live element would
        // fail here, since the comparison is with the frozen one.
        EXPECT_EQ(leaving->GetConnectedElement(), in.get());
        EXPECT_EQ(coming->GetConnectedElement(), out.get());
        EXPECT_EQ(leaving->GetKind(), TransitionKind::Fade);
        EXPECT_DOUBLE_EQ(coming->GetLength(), 0.5);
    }
}

// Follows the choices made in the lists into the output settings, and those into a job for each
// output type.
TEST(ProduceRecords, OutputSettingsAndJobsFromTheChosenLists)
{
    // Makes a list with the given entry chosen; -1 means that none of its entries is chosen, which
    // for the size list stands for a custom size.
    auto list = [](QStringList values, int current) {
        ProduceParameterList l;
        l.values = std::move(values);
        l.currentIndex = l.defaultIndex = current;
        return l;
    };
    ProduceFormatLists lists;
    lists.fileExt = QStringLiteral("MP4");
    lists.videoCodec = list({"H264"}, 0);
    lists.videoBitrate = list({"5000", "20000"}, 1);
    lists.videoFrameRate = list({"29.97"}, 0);
    lists.audioCodec = list({"AAC"}, 0);
    // The chosen "5.1" must become 6 channels and not 5, so the text can't simply be read as a
    // number.
    lists.audioChannels = list({"2", "5.1"}, 1);
    lists.audioBitrate = list({"128"}, 0);
    lists.audioSampleRate = list({"48000"}, 0);
    lists.loopCount = 2;
    struct Case {
        QStringList sizes;
        int current;
        const char* saved;
        int width, height;
    };
    // An entry after the first is used as it stands; the first entry and -1 read the saved text
    // instead. That text is split at its last "x", and each side gives its leading number: " 20x
    // 30 cm" gives 20 and 30, whereas "20x30px" splits at the final letter, leaving 20 on the left
    // and nothing, so 0, on the right.
    const Case cases[] = {
        {{"1920x1080", "1280x720"}, 1, "640x360", 1280, 720},
        {{"1920x1080", "1280x720"}, 0, "640x360", 640, 360},  // the first entry reads the saved size
        {{"1920x1080", "1280x720"}, -1, "700x394", 700, 394}, // a custom size
        {{"N/A"}, 0, "720", 0, 720},                            // no "x": all of it is the height
        {{"a"}, 0, " 20x 30 cm", 20, 30},
        {{"a"}, 0, "20x30px", 20, 0}, // the last "x" splits
    };
    for (const Case& c : cases) {
        // Only the size changes from case to case, so the other expected values are the same each
        // time: names in lower case, the second bitrate, and the loop count as integerSetting.
        lists.size = list(c.sizes, c.current);
        const ProduceOutputSettings s = BuildOutputSettings(lists, QString::fromLatin1(c.saved), QStringLiteral("/o/f.mp4"));
        EXPECT_EQ(s.width, c.width) << c.saved;
        EXPECT_EQ(s.height, c.height) << c.saved;
        EXPECT_EQ(s.formatName, QStringLiteral("mp4"));
        EXPECT_EQ(s.videoCodecName, QStringLiteral("h264"));
        EXPECT_EQ(s.videoBitRateKbps, 20000);
        EXPECT_EQ(s.audioChannels, 6);
        EXPECT_EQ(s.integerSetting, 2);
    }
    ProduceUploadInfo upload;
    upload.title = QStringLiteral("A film");
    ProduceOutputSettings s;
    s.outputPath = QStringLiteral("/o/f.mp4");
    const std::pair<QString, UploadKind> types[] = {
        {kFileOutputType, UploadKind::FileOnly}, {kYouTubeOutputType, UploadKind::YouTube},
        {kVimeoOutputType, UploadKind::Vimeo}};
    // The same upload data goes in each time. A file-only job must drop it, leaving title and file
    // empty, while both upload kinds keep the title and take the produced file's path as the file
    // to send.
    for (const auto& [type, kind] : types) {
        const ProduceJob job = BuildProduceJob(type, s, upload);
        EXPECT_EQ(job.uploadKind, kind);
        EXPECT_EQ(job.output.outputPath, s.outputPath);
        EXPECT_EQ(job.upload.title, kind == UploadKind::FileOnly ? QString() : upload.title);
        EXPECT_EQ(job.upload.uploadFile, kind == UploadKind::FileOnly ? QString() : s.outputPath);
    }
}

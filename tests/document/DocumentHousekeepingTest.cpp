#include "DocumentTestFixtures.h"

#include "document/CElementFactory.h"
#include "document/DocumentQueries.h"
#include "model/CAudioInfo.h"
#include "model/CDocumentWaveService.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CTransitionProperty.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/IVideoFrameSource.h"
#include "model/NotificationCodes.h"

#include <gtest/gtest.h>

namespace {

// The media bin's side as the document sees it: which items were asked for.
class RecordingManager : public CMediaInfoManager {
public:
    void RequestAudioLevels(const MediaInfoPtr& media) override { requested.push_back(media); }
    std::vector<MediaInfoPtr> requested;
};

class RecordingFrameSource : public IVideoFrameSource {
public:
    pimage::CDIBRef GetMediaThumbnail(const CTDocument*, std::int32_t, bool) const override { return {}; }
    pimage::CDIBRef FindCachedFrame(const CTDocument*, std::int32_t, bool, double) const override { return {}; }
    void RequestFrame(const CTDocument*, std::int32_t mediaId, bool, std::int32_t elementId, double) override
    {
        requests.push_back({mediaId, elementId});
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> requests; // media id, element id
};

class SelectionObserver : public CObserver {
public:
    void Notify(CObservable*, CObserverNotificationData* data) override { codes.push_back(data->code); }
    std::vector<int> codes;
};

template <class Info = CMediaInfo>
std::shared_ptr<Info> makeMedia(int kind, const QString& path, std::int32_t id, int state = MediaState::Decoded)
{
    return MakeTestMedia<Info>(kind, path, id, state);
}

struct HousekeepingFixture : DocumentTest {
    void SetUp() override
    {
        DocumentTest::SetUp();
        SetVideoFrameSource(frames);
    }
    void TearDown() override
    {
        SetVideoFrameSource(nullptr);
        doc->StopWaveformService();
    }
    ElementPtr add(const MediaInfoPtr& media, double b, double e)
    {
        auto el = CElementFactory::CreateMediaElement(doc, track, media);
        el->SetBeginTime(b);
        el->SetEndTime(e);
        track->AddChild(el);
        return el;
    }
    std::shared_ptr<RecordingManager> useRecordingManager()
    {
        auto m = std::make_shared<RecordingManager>();
        doc->SetMediaManager(m);
        return m;
    }
    std::shared_ptr<RecordingFrameSource> frames = std::make_shared<RecordingFrameSource>();
};

} // namespace

TEST_F(HousekeepingFixture, SavedSelectionTouchesOnlyTheElementsItNames)
{
    ElementPtr a = add(makeMedia(MediaKind::Image, QStringLiteral("/m/a.png"), 1), 0, 2);
    ElementPtr b = add(makeMedia(MediaKind::Image, QStringLiteral("/m/b.png"), 2), 2, 4);
    ElementPtr c = add(makeMedia(MediaKind::Image, QStringLiteral("/m/c.png"), 3), 4, 6);
    b->Select(1);
    c->Select(1);
    SelectionObserver observer;
    doc->Attach(&observer);

    // a is selected again, b deselected; c is not in the map and keeps its flag.
    DocumentQueries::SavedSelection saved{{a->GetId(), 1}, {b->GetId(), 0}, {987654, 1}};
    DocumentQueries::RestoreSavedSelection(*doc, saved);
    doc->Detach(&observer);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_TRUE(c->IsSelected());
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(observer.codes, (std::vector<int>{Notification::SelectionChanged, Notification::SelectionChangedSecond,
                                                 Notification::SelectedPropertiesChanged}));

    // An empty map changes nothing but still tells the observers.
    DocumentQueries::SavedSelection none;
    DocumentQueries::RestoreSavedSelection(*doc, none);
    EXPECT_TRUE(a->IsSelected() && c->IsSelected());
    EXPECT_FALSE(b->IsSelected());
}

TEST_F(HousekeepingFixture, SyncTransitionsUpdatesOnlyTheFlaggedEnds)
{
    ElementPtr left = add(makeMedia(MediaKind::Image, QStringLiteral("/m/a.png"), 1), 0, 4);
    ElementPtr right = add(makeMedia(MediaKind::Image, QStringLiteral("/m/b.png"), 2), 4, 8);
    CTransitionPropertyController* lc = CTransitionPropertyController::Of(left.get());
    CTransitionPropertyController* rc = CTransitionPropertyController::Of(right.get());
    ASSERT_TRUE(lc && rc);
    auto end = std::make_shared<CTransitionProperty>(left->GetController(), 3);
    lc->SetTransition(1, end);
    end->SetDuration(1);
    auto start = std::make_shared<CTransitionProperty>(right->GetController(), 3);
    rc->SetTransition(0, start);
    start->SetDuration(1);

    // Only end transitions are looked at: the right clip has none, and the
    // left clip's end connects with its neighbour's start of the same length
    // when that neighbour is not in the list.
    DocumentQueries::SyncTransitions(ElementList{left}, 0, 1);
    EXPECT_TRUE(end->IsConnected());
    EXPECT_TRUE(start->IsConnected());

    // The start flag alone leaves the end transitions untouched.
    end->SetConnected(0);
    start->SetConnected(0);
    start->SetDuration(2);
    DocumentQueries::SyncTransitions(ElementList{left}, 1, 0);
    EXPECT_FALSE(end->IsConnected());

    // Unequal lengths: the right clip's start drops the connection.
    end->SetConnected(1);
    start->SetConnected(1);
    DocumentQueries::SyncTransitions(ElementList{right}, 1, 0);
    EXPECT_FALSE(start->IsConnected());
    EXPECT_FALSE(end->IsConnected());

    // Elements without transitions (audio) and empty slots are skipped.
    ElementPtr sound = add(makeMedia(MediaKind::Audio, QStringLiteral("/m/s.wav"), 3), 8, 9);
    DocumentQueries::SyncTransitions(ElementList{sound, nullptr}, 1, 1);
}

TEST_F(HousekeepingFixture, ATextStyleIsInUseWhileATextElementCarriesIt)
{
    auto style = std::make_shared<CTextStyleData>();
    style->name = QStringLiteral("Title");
    EXPECT_FALSE(DocumentQueries::IsTextStyleInUse(*doc, QStringLiteral("Title")));
    ElementPtr text = CElementFactory::CreateTextElement(doc, track, style);
    text->SetBeginTime(0);
    text->SetEndTime(2);
    track->AddChild(text);
    EXPECT_TRUE(DocumentQueries::IsTextStyleInUse(*doc, QStringLiteral("title"))) << "names compare without case";
    EXPECT_FALSE(DocumentQueries::IsTextStyleInUse(*doc, QStringLiteral("Subtitle")));
    EXPECT_FALSE(DocumentQueries::IsTextStyleInUse(*doc, QString()));
    track->RemoveChild(text);
    EXPECT_FALSE(DocumentQueries::IsTextStyleInUse(*doc, QStringLiteral("Title")));
}

TEST_F(HousekeepingFixture, AudioDecodeAsksForEveryElementThatCarriesSound)
{
    auto manager = useRecordingManager();
    auto audioInfo = makeMedia<CAudioInfo>(MediaKind::Audio, QStringLiteral("/m/s.wav"), 1);
    auto plainAudio = makeMedia(MediaKind::Audio, QStringLiteral("/m/t.wav"), 2);
    auto stream = makeMedia<CAudioInfo>(MediaKind::Audio, QStringLiteral("/m/v.mp4"), 3);
    auto video = makeMedia<CVideoInfo>(MediaKind::Video, QStringLiteral("/m/v.mp4"), 4);
    video->SetAudio(stream);
    auto mute = makeMedia(MediaKind::Video, QStringLiteral("/m/mute.mp4"), 5);
    auto image = makeMedia(MediaKind::Image, QStringLiteral("/m/i.png"), 6);

    ElementList list{add(audioInfo, 0, 1), add(plainAudio, 1, 2), add(video, 2, 3),
                     add(mute, 3, 4),      add(image, 4, 5),      nullptr};
    DocumentQueries::RequestAudioDecode(*doc, list);
    EXPECT_TRUE(list.empty());
    // A video's sound is its stream's item; a plain audio item stands for itself.
    EXPECT_EQ(manager->requested, (std::vector<MediaInfoPtr>{audioInfo, plainAudio, stream}));

    // The model's plain manager ignores the requests; no manager at all is fine.
    ElementList again{add(audioInfo, 5, 6)};
    doc->SetMediaManager(std::make_shared<CMediaInfoManager>());
    DocumentQueries::RequestAudioDecode(*doc, again);
    EXPECT_TRUE(again.empty());
    doc->SetMediaManager(nullptr);
    ElementList third{add(audioInfo, 6, 7)};
    DocumentQueries::RequestAudioDecode(*doc, third);
    EXPECT_TRUE(third.empty());
}

TEST_F(HousekeepingFixture, DecodedMediaRefreshesItsVideosAndRepaints)
{
    auto video = makeMedia(MediaKind::Video, QStringLiteral("/m/v.mp4"), 7);
    ElementPtr first = add(video, 0, 2);
    ElementPtr second = add(video, 3, 5);
    add(makeMedia(MediaKind::Video, QStringLiteral("/m/other.mp4"), 8), 6, 7);
    frames->requests.clear();
    viewer.invalidations = 0;

    EXPECT_TRUE(DocumentQueries::OnMediaDecoded(*doc, QStringLiteral("/m/v.mp4")));
    using Request = std::pair<std::int32_t, std::int32_t>;
    EXPECT_EQ(frames->requests, (std::vector<Request>{{7, first->GetId()}, {7, second->GetId()}}));
    EXPECT_EQ(viewer.invalidations, 1);
    EXPECT_TRUE(viewer.lastWasWhole);

    // A path no element shows, or none at all, repaints nothing.
    frames->requests.clear();
    EXPECT_FALSE(DocumentQueries::OnMediaDecoded(*doc, QStringLiteral("/m/gone.mp4")));
    EXPECT_FALSE(DocumentQueries::OnMediaDecoded(*doc, QString()));
    EXPECT_TRUE(frames->requests.empty());
    EXPECT_EQ(viewer.invalidations, 1);

    // An audio element of the file is found (repaint) but asks for no frame.
    add(makeMedia(MediaKind::Audio, QStringLiteral("/m/s.wav"), 9), 8, 9);
    EXPECT_TRUE(DocumentQueries::OnMediaDecoded(*doc, QStringLiteral("/m/s.wav")));
    EXPECT_TRUE(frames->requests.empty());
    EXPECT_EQ(viewer.invalidations, 2);
}

TEST_F(HousekeepingFixture, WorkAfterLoadQueuesThumbnailsThenSound)
{
    auto manager = useRecordingManager();
    auto stream = makeMedia<CAudioInfo>(MediaKind::Audio, QStringLiteral("/m/v.mp4"), 1);
    auto decoded = makeMedia<CVideoInfo>(MediaKind::Video, QStringLiteral("/m/v.mp4"), 2);
    decoded->SetAudio(stream);
    auto queued = makeMedia(MediaKind::Video, QStringLiteral("/m/q.mp4"), 3, 3);
    auto sound = makeMedia<CAudioInfo>(MediaKind::Audio, QStringLiteral("/m/s.wav"), 4);
    auto muted = makeMedia<CAudioInfo>(MediaKind::Audio, QStringLiteral("/m/m.wav"), 5);

    // The audio element comes first on the track: videos are still handled first.
    ElementPtr a = add(sound, 0, 1);
    ElementPtr off = add(muted, 1, 2);
    off->GetController()->GetAudioProperty()->enabled = 0;
    ElementPtr v = add(decoded, 2, 3);
    add(queued, 3, 4);
    add(makeMedia(MediaKind::Image, QStringLiteral("/m/i.png"), 6), 4, 5);
    frames->requests.clear();
    ASSERT_TRUE(doc->GetWaveformService());

    DocumentQueries::RequestMediaWorkAfterLoad(*doc);
    // Only the decoded video asks for its thumbnail frame.
    using Request = std::pair<std::int32_t, std::int32_t>;
    EXPECT_EQ(frames->requests, (std::vector<Request>{{2, v->GetId()}}));
    // Videos then audio, only those whose sound is active.
    EXPECT_EQ(manager->requested, (std::vector<MediaInfoPtr>{stream, sound}));

    // Without a waveform worker or a media manager nothing fails.
    doc->StopWaveformService();
    doc->SetMediaManager(nullptr);
    DocumentQueries::RequestMediaWorkAfterLoad(*doc);
    EXPECT_EQ(frames->requests.size(), 2u);
}

#include "MediaFixtures.h"

#include "core/CDpiHelper.h"
#include "media/CAudioMediaItem.h"
#include "media/CMediaBinManager.h"
#include "media/CVideoMediaItem.h"
#include "model/CDocumentWaveService.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTAudio.h"
#include "model/CTDocument.h"
#include "model/IViewer.h"
#include "model/elements/CTImage.h"
#include "model/elements/CTVideo.h"
#include "model/ProjectFileKeys.h"
#include "pimage/CDIBFactory.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <json/value.h>

#include <algorithm>
#include <ctime>

namespace {
// A document whose services make media bin managers; stops the bin's
// workers on the way out.
struct BinDocument {
    BinDocument()
    {
        CDpiHelper::SetDpiForTesting(96, 96);
        pimage::CreateDIBFactory(); // ctest runs each test in a process of its own
        DocumentServices services;
        services.mediaManagerFactory = &MakeMediaBinManager;
        doc = CTDocument::Create(nullptr, services);
        doc->InitNew();
        // The tests run the element's waveform job themselves.
        doc->StopWaveformService();
        bin = std::dynamic_pointer_cast<CMediaBinManager>(doc->GetMediaManager());
        track = doc->GetTrack(1);
    }
    ~BinDocument()
    {
        if (bin)
            bin->StopWorkers();
    }
    std::shared_ptr<CTDocument> doc;
    MediaBinManagerPtr bin;
    TrackPtr track;
};

std::vector<std::uint8_t> allPeaks(const CAudioInfo& audio)
{
    std::vector<std::uint8_t> out;
    audio.CopyPeaks(0, 1 << 20, out);
    return out;
}
} // namespace

TEST(MediaTimeline, ElementsOnImportedItemsSeeTheirLevelsAsPeaks)
{
    ASSERT_TRUE(Media().ok);
    BinDocument d;
    ASSERT_TRUE(d.bin);
    d.bin->AudioService()->SetLevelCountFunction([](double seconds) { return int(seconds * 50); });
    QStringList failed;
    d.bin->ImportFiles({Media().audioWav, Media().videoWithSound, Media().videoSilent}, &failed);
    ASSERT_TRUE(failed.isEmpty());
    auto wav = std::dynamic_pointer_cast<CAudioMediaItem>(d.bin->FindItemByPath(Media().audioWav));
    auto video = std::dynamic_pointer_cast<CVideoMediaItem>(d.bin->FindItemByPath(Media().videoWithSound));
    auto silent = std::dynamic_pointer_cast<CVideoMediaItem>(d.bin->FindItemByPath(Media().videoSilent));
    ASSERT_TRUE(wav && video && silent);

    // The elements find the items themselves (the video its sound item)
    // through the document's manager, as a project load would.
    auto sound = CTAudio::Create(d.track, d.doc, d.doc->GetMediaManager()->FindById(wav->id));
    auto clip = CTVideo::Create(d.track, d.doc, d.doc->GetMediaManager()->FindById(video->id));
    auto quiet = CTVideo::Create(d.track, d.doc, silent);
    ASSERT_EQ(sound->GetAudioMediaInfo().get(), static_cast<CAudioInfo*>(wav.get()));
    ASSERT_TRUE(video->GetAudioItem());
    ASSERT_EQ(clip->GetAudioMediaInfo().get(), static_cast<CAudioInfo*>(video->GetAudioItem().get()));
    EXPECT_TRUE(clip->HasAudio());
    EXPECT_FALSE(quiet->GetAudioMediaInfo());
    EXPECT_NE(sound->GetAudioMediaInfo()->peakState.load(), CAudioInfo::kPeaksReady);

    // Nothing to compute for media without sound.
    d.bin->RequestAudioLevels(silent);
    d.bin->RequestAudioLevels(std::make_shared<CMediaInfo>());
    d.bin->RequestAudioLevels(nullptr);
    EXPECT_EQ(d.bin->AudioService()->PendingCount(), 0);

    d.bin->RequestAudioLevels(wav);
    d.bin->RequestAudioLevels(video);
    ASSERT_TRUE(WaitUntil([&] {
        return wav->GetLevelState() == AudioLevelState::Finished
            && video->GetAudioItem()->GetLevelState() == AudioLevelState::Finished;
    }));
    for (const AudioInfoPtr& audio : {sound->GetAudioMediaInfo(), clip->GetAudioMediaInfo()}) {
        EXPECT_EQ(audio->peakState.load(), CAudioInfo::kPeaksReady);
        const std::vector<std::uint8_t> peaks = allPeaks(*audio);
        EXPECT_EQ(std::int32_t(peaks.size()), audio->referenceWidth.load());
        ASSERT_FALSE(peaks.empty());
        EXPECT_GT(*std::max_element(peaks.begin(), peaks.end()), 0);
        EXPECT_LE(*std::max_element(peaks.begin(), peaks.end()), audio->fullScalePeak);
    }
    EXPECT_EQ(allPeaks(*wav), wav->CopyLevels(0, 1 << 20));
    EXPECT_EQ(wav->referenceWidth.load(), int(wav->GetDuration() * 50));

    // The timeline's own waveform builder takes every peak of the item and
    // finishes without waiting.
    const WaveformJob job = CDocumentWaveService::MakeJob(*sound);
    ASSERT_TRUE(job.waveform);
    int waits = 0;
    CDocumentWaveService::BuildWaveform(
        job, [] { return true; }, [&](std::chrono::milliseconds) { return ++waits < 0; });
    EXPECT_EQ(waits, 0);
    EXPECT_TRUE(job.waveform->IsComplete());
    const std::vector<std::uint16_t> samples = job.waveform->CopySamples();
    EXPECT_EQ(samples.size(), allPeaks(*wav).size());
    EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 0);
}

// A timeline of two scales: the current one and the detailed second one.
class TwoScaleViewer : public IViewer {
public:
    double current = 400, detailed = 9000; // pixels a second
    TRect GetClientArea() const override { return TRect{0, 46, 2000, 446}; }
    double GetFrameRate() const override { return 30; }
    void Invalidate(const TRect&, bool) override {}
    double PixelsToTime(int pixels, bool nearest) const override
    {
        const double frames = pixels / current * 30;
        return (nearest ? std::round(frames) : std::floor(frames)) / 30;
    }
    int TimeToPixels(double time, bool, int mode) const override
    {
        return int(std::lround(std::round(time * 30) / 30 * (mode == 2 ? detailed : current)));
    }
};

// The waveform of a clip spans the clip, however many levels its item was
// given before the clip came (the bin computes them at import); an item
// with none yet is given the width at the timeline's second scale.
TEST(MediaTimeline, AClipsWaveformSpansTheClipWhateverItsItemsLevelCount)
{
    ASSERT_TRUE(Media().ok);
    BinDocument d;
    ASSERT_TRUE(d.bin);
    TwoScaleViewer viewer;
    d.doc->SetViewer(&viewer);
    d.bin->AudioService()->SetLevelCountFunction([](double seconds) { return int(seconds * 50); });
    QStringList failed;
    d.bin->ImportFiles({Media().videoWithSound}, &failed);
    ASSERT_TRUE(failed.isEmpty());
    auto video = std::dynamic_pointer_cast<CVideoMediaItem>(d.bin->FindItemByPath(Media().videoWithSound));
    ASSERT_TRUE(video && video->GetAudioItem());
    d.bin->RequestAudioLevels(video);
    ASSERT_TRUE(WaitUntil([&] { return video->GetAudioItem()->GetLevelState() == AudioLevelState::Finished; }));
    const int levels = video->GetAudioItem()->referenceWidth.load();
    ASSERT_EQ(levels, int(video->GetDuration() * 50));

    auto clip = CTVideo::Create(d.track, d.doc, d.doc->GetMediaManager()->FindById(video->id));
    ASSERT_TRUE(clip->GetAudioMediaInfo());
    clip->SetSourceBegin(0);
    clip->SetSourceEnd(video->GetDuration());
    clip->SetBeginTime(0);
    clip->SetEndTime(video->GetDuration());
    const int width = viewer.TimeToPixels(clip->GetEndTime() - clip->GetBeginTime(), true, 1);
    const WaveformJob job = CDocumentWaveService::MakeJob(*clip);
    CDocumentWaveService::BuildWaveform(job, [] { return true; }, [](std::chrono::milliseconds) { return false; });
    ASSERT_TRUE(job.waveform->IsComplete());
    const std::vector<QPoint> shown = clip->GetController()->GetAudioProperty()->GetDisplayedOutline();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_GE(shown.back().x(), width - 2) << levels << " levels over " << width << " pixels";
    EXPECT_EQ(video->GetAudioItem()->referenceWidth.load(), levels) << "the item keeps its levels' count";

    // An item the timeline meets before its levels are computed keeps the
    // width at the second scale for them.
    auto fresh = std::make_shared<CAudioInfo>();
    fresh->UpdateFacts([](MediaFacts& f) { f.duration = 2.0; });
    auto sound = CTAudio::Create(d.track, d.doc, fresh);
    ASSERT_EQ(sound->GetAudioMediaInfo().get(), fresh.get());
    sound->GetWaveformScale();
    EXPECT_EQ(fresh->referenceWidth.load(), viewer.TimeToPixels(2.0, true, 2));
    d.doc->SetViewer(nullptr);
}

// The bin keeps a file's time in UTC (no time-zone lock for each file it
// checks); the project stores it in local time, as projects always held
// it: in the bin's entry and in the clip's own.
TEST(MediaTimeline, AFilesTimeIsStoredInLocalTime)
{
    ASSERT_TRUE(Media().ok);
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // Five and a half hours east of UTC, with no rules to look up.
    qputenv("TZ", "VLM-5:30");
    tzset();
    {
        BinDocument d;
        ASSERT_TRUE(d.bin);
        QStringList failed;
        ASSERT_TRUE(d.bin->ImportFiles({Media().videoSilent}, &failed));
        MediaItemPtr item = d.bin->FindItemByPath(Media().videoSilent);
        ASSERT_TRUE(item);
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        const QDateTime local = QFileInfo(Media().videoSilent).lastModified();
        ASSERT_NE(local.toString(format), local.toUTC().toString(format)) << "the zone took no effect";
        EXPECT_EQ(item->modificationTime, local);
        Json::Value entry;
        item->WriteJson(entry, false);
        EXPECT_EQ(entry[ProjectFileKeys::kLastModification].asString(), local.toString(format).toStdString());
        auto clip = CTVideo::Create(d.track, d.doc, item);
        Json::Value element;
        clip->WriteJson(element, false);
        EXPECT_EQ(element[ProjectFileKeys::kMediaFile][ProjectFileKeys::kLastModification].asString(),
                  local.toString(format).toStdString());
    }
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
}

TEST(MediaTimeline, NewDocumentsUseTheManagerTheirServicesMake)
{
    struct Case {
        const char* what;
        std::function<std::shared_ptr<CMediaInfoManager>()> factory;
        bool binManager;
    };
    const Case cases[] = {
        {"none registered", nullptr, false},
        {"factory without a manager", [] { return std::shared_ptr<CMediaInfoManager>(); }, false},
        {"media bin", &MakeMediaBinManager, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentServices services;
        services.mediaManagerFactory = c.factory;
        auto a = CTDocument::Create(nullptr, services);
        auto b = CTDocument::Create(nullptr, services);
        a->InitNew();
        b->InitNew();
        ASSERT_TRUE(a->GetMediaManager() && b->GetMediaManager());
        EXPECT_NE(a->GetMediaManager(), b->GetMediaManager());
        auto bin = std::dynamic_pointer_cast<CMediaBinManager>(a->GetMediaManager());
        EXPECT_EQ(bool(bin), c.binManager);
        // A plain list has no level worker: asking does nothing.
        a->GetMediaManager()->RequestAudioLevels(std::make_shared<CAudioMediaItem>(QStringLiteral("/none.wav")));
        if (bin) {
            EXPECT_NE(bin->Serial(), std::dynamic_pointer_cast<CMediaBinManager>(b->GetMediaManager())->Serial());
        }
    }
    auto plain = CTDocument::Create(nullptr);
    plain->InitNew();
    EXPECT_FALSE(std::dynamic_pointer_cast<CMediaBinManager>(plain->GetMediaManager()));
}

TEST(MediaTimeline, RemovalWithoutAHookAsksTheTimelineOfItsOwnDocument)
{
    ASSERT_TRUE(Media().ok);
    UsePlugIns();
    BinDocument d;
    ASSERT_TRUE(d.bin);
    QStringList failed;
    ASSERT_TRUE(d.bin->ImportFiles({Media().png, Media().audioWav}, &failed));
    auto picture = CTImage::Create(d.track, d.doc, d.bin->FindByPath(Media().png));
    d.track->AddChild(picture);

    // Another document's bin never asks this timeline.
    BinDocument other;
    ASSERT_TRUE(other.bin->ImportFiles({Media().png}, &failed));
    CTDocument::SetAppDocument(d.doc);
    bool kept = true;
    other.bin->RemoveMedia(false, &kept);
    EXPECT_FALSE(kept);
    EXPECT_EQ(other.bin->Count(), 0);

    d.bin->RemoveMedia(false, &kept);
    EXPECT_TRUE(kept);
    ASSERT_EQ(d.bin->Count(), 1);
    EXPECT_EQ(d.bin->GetItem(0)->fullPath, Media().png);
    CTDocument::SetAppDocument(nullptr);
}

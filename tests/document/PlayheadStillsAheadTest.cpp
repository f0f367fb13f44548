// A project opened on a photo has that photo decoded while its load goes
// on, and the preview built after the load takes it instead of decoding it
// again.
#include "ProjectFileFixtures.h"

#include "engine/KerboVEMediaSample.h"
#include "engine/KerboVEPlayer.h"
#include "engine/StillPicturesAhead.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace KerboVE;

namespace {

// A photo decode that takes as long as the test says: each call is
// counted by path and waits for release(), then gives a grey picture of
// the box.
class GatedStillDecode {
public:
    StillPictureDecode decode()
    {
        return [this](const std::u16string& path, int32_t boxW, int32_t boxH, float, std::string*) {
            std::unique_lock<std::mutex> lock(mutex_);
            ++calls_[path];
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(60), [&] { return released_; });
            auto made = KerboVERef<KerboVEMediaSample>::adopt(
                CreateVideoSample(std::max(1, std::min(boxW, 64)), std::max(1, std::min(boxH, 48)), 32,
                                  EngineModel::Encoder));
            return made;
        };
    }
    bool waitForCall(const QString& path, std::chrono::milliseconds bound)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return calls_[path.toStdU16String()] > 0; });
    }
    int calls(const QString& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_[path.toStdU16String()];
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_; // guards calls_ and released_
    std::condition_variable changed_;
    std::map<std::u16string, int> calls_;
    bool released_ = false;
};

struct PlayheadStillsAhead : ProjectFilesFixture {
    QString first, second, lower;

    // Two photos one after the other on the first track and a third on a
    // track below, beside the second; the playhead saved inside the second.
    // Larger than the canvas: the preview decodes them at their drawn size.
    QByteArray projectAtTheSecondPhoto()
    {
        first = makeImage(QStringLiteral("projects/media/first.png"), 1600, 1200);
        second = makeImage(QStringLiteral("projects/media/second.png"), 1600, 1200);
        lower = makeImage(QStringLiteral("projects/media/below.png"), 1200, 1600);
        auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
        doc->InitNew();
        Json::Value bin(Json::objectValue);
        const QStringList paths = {first, second, lower};
        for (const QString& p : paths) {
            Json::Value item(Json::objectValue);
            item["src"] = p.toStdString();
            bin["mediabin"].append(item);
        }
        auto media = doc->GetMediaManager();
        ProjectFileReader::ReadMediaBin(bin, paths, media.get(), {});
        doc->AddChild(CElementFactory::CreateTrack(doc, false));
        auto place = [&](const QString& path, const TrackPtr& t, double b, double end) {
            auto e = CElementFactory::CreateMediaElement(doc, t, media->FindByPath(path));
            ASSERT_TRUE(e) << path.toStdString();
            e->SetBeginTime(b);
            e->SetEndTime(end);
            t->AddChild(e);
        };
        place(first, doc->GetTrack(1), 0, 3);
        place(second, doc->GetTrack(1), 3, 6);
        place(lower, doc->GetTrack(2), 2, 6);
        doc->MoveTo(0);
        doc->SetPlayheadTime(4);
        CProject project;
        project.InitFromOptions(*options, false);
        project.canvasWidth = 1280;
        project.canvasHeight = 720;
        CCaptionOptions captions;
        return ProjectFileWriter::SerializeProjectJson(
            ProjectFileWriter::BuildProjectJson(*doc, project, captions, false, false));
    }

    ProjectLoadJob jobOf(const QByteArray& bytes, const std::shared_ptr<StillPicturesAhead>& ahead)
    {
        ProjectLoadJob job;
        Json::Value root;
        EXPECT_TRUE(ProjectFileReader::ParseProjectText(bytes, &root));
        job.document = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
        job.project = std::make_shared<CProject>();
        job.project->InitFromOptions(*options, false);
        job.project->SetPath(projectPath());
        job.captions = std::make_shared<CCaptionOptions>();
        job.root = std::move(root);
        job.paced = false;
        job.stillsAhead = ahead;
        return job;
    }
};

} // namespace

// The photos under the playhead are being decoded when the load completes
// (before it, the load only read the timeline), and the preview's player,
// built for the loaded project as the window builds it, shows them without
// a second decode: whether the decode ahead has ended by then or not.
TEST_F(PlayheadStillsAhead, TheLoadDecodesThePlayheadPhotosAndThePreviewTakesThem)
{
    const QByteArray bytes = projectAtTheSecondPhoto();
    for (const bool endedFirst : {true, false}) {
        SCOPED_TRACE(endedFirst ? "decoded before the preview asks" : "still decoding when the preview asks");
        GatedStillDecode gate;
        auto ahead = std::make_shared<StillPicturesAhead>(gate.decode());
        ProjectLoadJob job = jobOf(bytes, ahead);
        bool begunAtCompletion = false, bothAskedFor = false;
        const ProjectLoadResult result = CProjectLoader::Run(
            job, {},
            [&](const ProjectLoadResult&) {
                // The worker has it in hand, not yet done: the decode is
                // held until the test releases it.
                begunAtCompletion = gate.waitForCall(second, std::chrono::seconds(30));
                bothAskedFor = ahead->held() == 2;
            },
            {});
        ASSERT_EQ(result.failure, 0) << result.reason.toStdString();
        EXPECT_TRUE(begunAtCompletion) << "the photo under the playhead was not being decoded as the load completed";
        EXPECT_TRUE(bothAskedFor) << "both photos under the playhead are asked for ahead";
        EXPECT_EQ(gate.calls(first), 0) << "a photo away from the playhead was decoded ahead";

        // As the window installs it and builds its composition.
        CCaptionOptions applicationCaptions;
        InstallLoadedProject(job.project, job.document, *job.captions, applicationCaptions);
        if (endedFirst) {
            gate.release();
            ASSERT_TRUE(gate.waitForCall(lower, std::chrono::seconds(30)));
        }
        auto player = KerboVERef<KerboVEPlayer>::adopt(CreateTimelinePlayer(ahead->decode()));
        auto option = job.document->BuildPlayOption();
        ASSERT_TRUE(player->OpenComposition(option.get()));
        ASSERT_TRUE(player->Seek(4));
        std::thread late;
        if (!endedFirst)
            late = std::thread([&] {
                // Released once a layer of the player waits for it.
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (ahead->waitedFor() == 0 && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                gate.release();
            });
        KerboVEPlayRecord rec;
        const bool fetched = player->NextVideoFrame(&rec);
        if (late.joinable())
            late.join();
        ASSERT_TRUE(fetched);
        EXPECT_EQ(rec.missing, 0);
        int pictures = 0;
        for (const auto& s : rec.samples)
            pictures += s ? 1 : 0;
        EXPECT_EQ(pictures, 2);
        EXPECT_EQ(gate.calls(second), 1) << "the photo decoded ahead was decoded again for the preview";
        EXPECT_EQ(gate.calls(lower), 1) << "the photo decoded ahead was decoded again for the preview";
        // Held, the second photo's decode keeps the worker from the lower
        // one, which its layer may then decode itself (once all the same).
        if (endedFirst)
            EXPECT_EQ(ahead->handedOver(), 2);
        else
            EXPECT_GE(ahead->handedOver(), 1);
        if (!endedFirst) {
            EXPECT_GT(ahead->waitedFor(), 0) << "no layer asked while the decode ahead was under way";
        }
        EXPECT_EQ(ahead->held(), 0);
        player->Close();
        CTDocument::SetAppDocument(nullptr);
        CProject::SetCurrent(nullptr);
    }
}

// A load cancelled after the timeline was read leaves nothing decoded for
// it: the photo it had begun is dropped, and a later ask decodes it anew.
TEST_F(PlayheadStillsAhead, ACancelledLoadDropsWhatItBegan)
{
    const QByteArray bytes = projectAtTheSecondPhoto();
    GatedStillDecode gate;
    auto ahead = std::make_shared<StillPicturesAhead>(gate.decode());
    ProjectLoadJob job = jobOf(bytes, ahead);
    // The user cancels at the first pause after the read.
    const ProjectLoadResult result =
        CProjectLoader::Run(job, {}, {}, [&](int) { return ahead->held() == 0; });
    EXPECT_EQ(result.failure, ProjectLoadCode::Cancelled);
    EXPECT_EQ(ahead->held(), 0);
    gate.release();
    std::string error;
    const int32_t box = 4096;
    EXPECT_TRUE(ahead->decode()(second.toStdU16String(), box, box, 1.0f, &error));
    EXPECT_EQ(ahead->handedOver(), 0);
}

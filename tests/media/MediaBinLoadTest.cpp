#include "MediaFixtures.h"
#include "common/PhotoFixtures.h"

#include "core/CDpiHelper.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "document/CProjectLoader.h"
#include "document/ProjectFileWriter.h"
#include "media/CMediaBinManager.h"
#include "media/CImageMediaItem.h"
#include "media/MediaPictures.h"
#include "media/MediaServices.h"
#include "plugins/ImageLoading.h"
#include "model/CTDocument.h"
#include "model/elements/CTMedia.h"
#include "pimage/CDIBFactory.h"

#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
struct Registered {
    Registered()
    {
        CDpiHelper::SetDpiForTesting(96, 96);
        pimage::CreateDIBFactory();
    }
};

// What the application's documents get: the track readers and media bin
// managers.
DocumentServices binServices()
{
    DocumentServices services = CElementFactory::WithTrackReaders();
    services.mediaManagerFactory = &MakeMediaBinManager;
    return services;
}

MediaBinManagerPtr binOf(const DocumentPtr& doc)
{
    return std::dynamic_pointer_cast<CMediaBinManager>(doc->GetMediaManager());
}

DocumentPtr newDocument()
{
    auto doc = CTDocument::Create(nullptr, binServices());
    doc->InitNew();
    doc->StopWaveformService();
    return doc;
}

// A load of the project into a new document, as the main window starts one.
ProjectLoadJob loadJob(const Json::Value& root, const QString& path)
{
    ProjectLoadJob job;
    job.document = CTDocument::Create(nullptr, binServices());
    job.project = std::make_shared<CProject>();
    job.project->SetPath(path);
    job.captions = std::make_shared<CCaptionOptions>();
    job.root = root;
    job.paced = false;
    return job;
}
} // namespace

// The application's documents use the media bin's manager: a loaded
// project's bin must be that manager's, or its elements show as missing and
// the next save writes an empty bin.
TEST(MediaBinLoad, LoadedProjectFillsTheMediaBinOfItsDocument)
{
    ASSERT_TRUE(Media().ok);
    Registered registered;
    UsePlugIns();
    auto source = newDocument();
    MediaBinManagerPtr bin = binOf(source);
    ASSERT_TRUE(bin);
    QStringList failed;
    bin->ImportFiles({Media().png, Media().audioWav}, &failed);
    ASSERT_TRUE(failed.isEmpty());
    ASSERT_EQ(bin->Items().size(), 2u);
    MediaInfoPtr picture = bin->FindByPath(Media().png);
    ASSERT_TRUE(picture);
    ASSERT_TRUE(WaitUntil([&] { return picture->state == MediaState::Decoded; }));
    ElementPtr element = CElementFactory::CreateMediaElement(source, source->GetTrack(1), picture);
    element->SetEndTime(2);
    source->GetTrack(1)->AddChild(element);

    CProject project;
    project.SetPath(Media().dir + QStringLiteral("/p.vmpx"));
    const Json::Value root = ProjectFileWriter::BuildProjectJson(*source, project, CCaptionOptions(), false, false);
    bin->StopWorkers();

    ProjectLoadJob job = loadJob(root, project.fullPath);
    std::vector<int> reported;
    const ProjectLoadResult result = CProjectLoader::Run(
        job, [&](int percent, const QString&) { reported.push_back(percent); }, {}, {});
    ASSERT_EQ(result.failure, 0);
    EXPECT_EQ(result.warning, 0);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));

    MediaBinManagerPtr loaded = binOf(job.document);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Items().size(), 2u);
    ASSERT_TRUE(loaded->FindByPath(Media().png));
    ElementList elements;
    job.document->CollectElements(elements);
    ASSERT_EQ(elements.size(), 1u);
    auto* media = dynamic_cast<CTMedia*>(elements[0].get());
    ASSERT_TRUE(media);
    EXPECT_EQ(media->IsMediaMissing(), 0);

    const Json::Value again = ProjectFileWriter::BuildProjectJson(*job.document, *job.project, CCaptionOptions(),
                                                                  false, false);
    EXPECT_EQ(again["mediabin"].size(), 2u);
    loaded->StopWorkers();
    job.document->StopWaveformService();
}

// A path that makes no item (a kind the bin does not take) must not shift
// the entries the later items are read from.
TEST(MediaBinLoad, EntriesPairWithTheirOwnPaths)
{
    ASSERT_TRUE(Media().ok);
    Registered registered;
    UsePlugIns();
    auto bin = std::make_shared<CMediaBinManager>();
    Json::Value root;
    Json::Value odd;
    odd["src"] = "/nowhere/notes.xyz";
    odd["width"] = "not a number";
    root["mediabin"].append(odd);
    Json::Value picture;
    picture["src"] = Media().png.toStdString();
    picture["type"] = MediaKind::Image;
    root["mediabin"].append(picture);

    QString error;
    EXPECT_TRUE(bin->ReadJson(root, {}, {QStringLiteral("/nowhere/notes.xyz"), Media().png}, 10, &error))
        << error.toStdString();
    EXPECT_TRUE(bin->FindByPath(Media().png));
    bin->StopWorkers();
}

// A project saved while its files cannot be reached (a drive unplugged)
// writes back what it knew of them, not zeros.
TEST(MediaBinLoad, TheStoredFactsOfMissingFilesAreWrittenBackAsRead)
{
    Registered registered;
    UsePlugIns();
    auto bin = std::make_shared<CMediaBinManager>();
    struct Case {
        const char* path;
        int type;
        int width, height;
        double duration;
    };
    const Case cases[] = {{"/nowhere/take.mp4", MediaKind::Video, 640, 360, 12.0},
                          {"/nowhere/voice.wav", MediaKind::Audio, 0, 0, 3.5},
                          {"/nowhere/still.png", MediaKind::Image, 1920, 1080, 5.0}};
    Json::Value root;
    QStringList paths;
    for (const Case& c : cases) {
        Json::Value entry;
        entry["src"] = c.path;
        entry["type"] = c.type;
        entry["width"] = c.width;
        entry["height"] = c.height;
        entry["size"] = Json::UInt64(5000000000ull);
        entry["lastmodification"] = "2024-05-06 07:08:09";
        entry["duration"] = c.duration;
        root["mediabin"].append(entry);
        paths << QString::fromLatin1(c.path);
    }
    QString error;
    ASSERT_TRUE(bin->ReadJson(root, {}, paths, 10, &error)) << error.toStdString();
    Json::Value saved;
    bin->WriteJson(saved, false);
    ASSERT_EQ(saved["mediabin"].size(), std::size(cases));
    for (const Json::Value& entry : saved["mediabin"]) {
        const Case* c = nullptr;
        for (const Case& k : cases)
            if (entry["src"].asString() == k.path)
                c = &k;
        ASSERT_NE(c, nullptr) << entry["src"].asString();
        EXPECT_EQ(bin->FindByPath(QString::fromLatin1(c->path))->state, MediaState::Missing) << c->path;
        EXPECT_EQ(entry["width"].asInt(), c->width) << c->path;
        EXPECT_EQ(entry["height"].asInt(), c->height) << c->path;
        EXPECT_DOUBLE_EQ(entry["duration"].asDouble(), c->duration) << c->path;
        EXPECT_EQ(entry["size"].asUInt64(), 5000000000ull) << c->path;
        EXPECT_EQ(entry["lastmodification"].asString(), "2024-05-06 07:08:09") << c->path;
    }
    bin->StopWorkers();
}

// An element whose file the bin has no entry for (one left out for a
// damaged value, or none written) finds its file where it names it, in a
// project beside its media or not: its sound, its video and its picture.
TEST(MediaBinLoad, ElementsFindTheirFileWhenTheirEntryIsLeftOut)
{
    ASSERT_TRUE(Media().ok);
    Registered registered;
    UsePlugIns();
    auto source = newDocument();
    MediaBinManagerPtr bin = binOf(source);
    QStringList failed;
    const QStringList files = {Media().audioWav, Media().videoWithSound, Media().png};
    bin->ImportFiles(files, &failed);
    ASSERT_TRUE(failed.isEmpty());
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(files.begin(), files.end(),
                           [&](const QString& f) { return bin->FindByPath(f)->state == MediaState::Decoded; });
    }));
    auto place = [&](const ElementPtr& e, double begin) {
        ASSERT_TRUE(e);
        source->AddChild(CElementFactory::CreateTrack(source, false));
        e->SetBeginTime(begin);
        e->SetEndTime(begin + 1);
        source->GetTrack(source->GetChildCount() - 1)->AddChild(e);
    };
    place(CElementFactory::CreateMediaElement(source, source->GetTrack(1), bin->FindByPath(Media().audioWav)), 0);
    place(CElementFactory::CreateSeparatedAudioElement(source, source->GetTrack(1),
                                                       bin->FindByPath(Media().videoWithSound)),
          1);
    place(CElementFactory::CreateMediaElement(source, source->GetTrack(1), bin->FindByPath(Media().videoWithSound)), 1);
    place(CElementFactory::CreateMediaElement(source, source->GetTrack(1), bin->FindByPath(Media().png)), 2);
    CProject project;
    project.SetPath(Media().dir + QStringLiteral("/p.vmpx"));
    const Json::Value written = ProjectFileWriter::BuildProjectJson(*source, project, CCaptionOptions(), false, false);
    bin->StopWorkers();

    enum Entries { Damaged, None };
    for (int zipped : {0, 1}) {
        for (Entries entries : {Damaged, None}) {
            SCOPED_TRACE(testing::Message() << (zipped ? "beside the project" : "where it was")
                                            << (entries == Damaged ? ", entries damaged" : ", no entries"));
            Json::Value root = written;
            root["projecttype"]["iszip"] = zipped;
            // A zipped project's media are where the project is, whatever
            // folder the names carry.
            const auto moved = [zipped](Json::Value& name) {
                if (zipped)
                    name = "/elsewhere/" + QFileInfo(QString::fromStdString(name.asString())).fileName().toStdString();
            };
            for (Json::Value& track : root["timeline"]["tracks"])
                for (Json::Value& e : track["telements"])
                    moved(e["attributesMediaFile"]["filename"]);
            for (Json::Value& e : root["mediabin"]) {
                moved(e["src"]);
                e["width"] = "not a number";
            }
            if (entries == None)
                root["mediabin"] = Json::Value(Json::arrayValue);
            ProjectLoadJob job = loadJob(root, project.fullPath);
            const ProjectLoadResult result = CProjectLoader::Run(job, {}, {}, {});
            ASSERT_EQ(result.failure, 0);
            EXPECT_EQ(result.damagedEntries.size(), entries == Damaged ? 3 : 0) << "the damaged entries are named";
            ElementList elements;
            job.document->CollectElements(elements);
            ASSERT_EQ(elements.size(), 4u);
            for (const ElementPtr& e : elements) {
                auto* media = dynamic_cast<CTMedia*>(e.get());
                ASSERT_TRUE(media);
                EXPECT_EQ(media->IsMediaMissing(), 0) << "type " << e->GetTypeCode() << " " << media->GetName().toStdString();
            }
            // The next save lists the files again.
            const Json::Value again =
                ProjectFileWriter::BuildProjectJson(*job.document, *job.project, CCaptionOptions(), false, false);
            EXPECT_EQ(again["mediabin"].size(), 3u);
            binOf(job.document)->StopWorkers();
            job.document->StopWaveformService();
        }
    }
}


// A project of photos opens without one full-size picture: the bin's
// thumbnails and the timeline's frames are decoded at their own size, yet
// each item reports its photo's size and its thumbnail is the photo's.
TEST(MediaBinLoad, PhotosOpenWithoutAFullSizePicture)
{
    Registered registered;
    UsePlugIns();
    TempHome home;
    const QSize photoSize(1600, 1200);
    QStringList photos;
    for (int i = 0; i < 4; ++i) {
        photos << home.file(QStringLiteral("photo%1.jpg").arg(i));
        ASSERT_TRUE(PhotoLike(photoSize, i).save(photos.back(), "JPEG", 90));
    }
    auto source = newDocument();
    MediaBinManagerPtr bin = binOf(source);
    ASSERT_TRUE(bin);
    QStringList failed;
    bin->ImportFiles(photos, &failed);
    ASSERT_TRUE(failed.isEmpty());
    double at = 0;
    for (const QString& path : photos) {
        MediaInfoPtr picture = bin->FindByPath(path);
        ASSERT_TRUE(picture);
        ElementPtr element = CElementFactory::CreateMediaElement(source, source->GetTrack(1), picture);
        element->SetBeginTime(at);
        element->SetEndTime(at + 2);
        at += 2;
        source->GetTrack(1)->AddChild(element);
    }
    CProject project;
    project.SetPath(home.file(QStringLiteral("photos.vmpx")));
    const Json::Value root = ProjectFileWriter::BuildProjectJson(*source, project, CCaptionOptions(), false, false);
    bin->StopWorkers();

    const pimage::CDIBFactoryHandle factory = pimage::GetDIBFactoryHandle();
    ASSERT_TRUE(factory);
    factory->ResetLargestPicture();
    ProjectLoadJob job = loadJob(root, project.fullPath);
    const ProjectLoadResult result = CProjectLoader::Run(job, {}, {}, {});
    ASSERT_EQ(result.failure, 0);
    MediaBinManagerPtr loaded = binOf(job.document);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->Items().size(), photos.size());
    for (const QString& path : photos)
        ASSERT_TRUE(WaitUntil([&] {
            MediaInfoPtr item = loaded->FindByPath(path);
            return item && item->state == MediaState::Decoded;
        })) << path.toStdString();
    // The frames the timeline shows of its clips.
    for (const QString& path : photos) {
        MediaInfoPtr item = loaded->FindByPath(path);
        pimage::CDIBRef frame;
        QSize box(160, 90);
        ASSERT_TRUE(loaded->FrameCache()->DecodeFrame(MakeMediaFrameKey(item->id, 0.0), &frame, &box));
        EXPECT_EQ(frame->GetSize(), QSize(120, 90));
    }
    const std::int64_t fullBytes = std::int64_t(photoSize.width()) * photoSize.height() * 3;
    EXPECT_LT(factory->LargestPictureBytes(), fullBytes / 4);

    for (const QString& path : photos) {
        auto item = std::dynamic_pointer_cast<CImageMediaItem>(loaded->FindItemByPath(path));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetWidth(), photoSize.width());
        EXPECT_EQ(item->GetHeight(), photoSize.height());
        const pimage::CDIBRef thumbnail = item->GetThumbnail();
        ASSERT_FALSE(thumbnail.IsEmpty());
        pimage::CDIBRef full;
        ASSERT_TRUE(LoadImageFile(path, &full, MediaServices::PlugIns()));
        const pimage::CDIBRef expected = MediaPictures::FitIntoBox(full, MediaServices::ThumbnailBox());
        ASSERT_EQ(thumbnail->GetSize(), expected->GetSize());
        EXPECT_GE(PicturePsnr(thumbnail, expected), 30.0) << path.toStdString();
    }
    loaded->StopWorkers();
    job.document->StopWaveformService();
}

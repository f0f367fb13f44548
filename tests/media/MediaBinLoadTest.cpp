#include "MediaFixtures.h"
#include "common/HeicFiles.h"
#include "common/PhotoFixtures.h"

#include "core/CDpiHelper.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "document/CProjectLoader.h"
#include "document/DocumentQueries.h"
#include "document/ProjectFileWriter.h"
#include "media/CMediaBinManager.h"
#include "media/CImageMediaItem.h"
#include "media/MediaFrameSource.h"
#include "media/MediaImportReport.h"
#include "media/MediaMessages.h"
#include "media/MediaPictures.h"
#include "media/MediaServices.h"
#include "plugins/ImageLoading.h"
#include "model/CTDocument.h"
#include "model/elements/CTImage.h"
#include "model/elements/CTMedia.h"
#include "model/IVideoFrameSource.h"
#include "model/ModelFixtures.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CBehaviorProperty.h"
#include "pimage/CDIBFactory.h"
#include "platform/Trace.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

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

// count different photos stem0.jpg ... in the home; fewer when one could
// not be written.
QStringList WritePhotos(const TempHome& home, const QString& stem, int count, QSize size)
{
    QStringList photos;
    for (int i = 0; i < count; ++i) {
        const QString path = home.file(QStringLiteral("%1%2.jpg").arg(stem).arg(i));
        if (PhotoLike(size, i).save(path, "JPEG", 90))
            photos << path;
    }
    return photos;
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
    const QStringList photos = WritePhotos(home, QStringLiteral("photo"), 4, photoSize);
    ASSERT_EQ(photos.size(), 4);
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
    loaded->DecodeWaitingItems();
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

namespace {
// A project of a clip of each photo, saved from a bin that imported them.
Json::Value photoProject(const QStringList& photos, const QString& path)
{
    auto source = newDocument();
    MediaBinManagerPtr bin = binOf(source);
    QStringList failed;
    bin->ImportFiles(photos, &failed);
    EXPECT_TRUE(failed.isEmpty());
    double at = 0;
    for (const QString& photo : photos) {
        ElementPtr element = CElementFactory::CreateMediaElement(source, source->GetTrack(1), bin->FindByPath(photo));
        element->SetBeginTime(at);
        element->SetEndTime(at += 2);
        source->GetTrack(1)->AddChild(element);
    }
    CProject project;
    project.SetPath(path);
    const Json::Value root = ProjectFileWriter::BuildProjectJson(*source, project, CCaptionOptions(), false, false);
    bin->StopWorkers();
    return root;
}

// The loaded document's bin counts the decodes its workers take up.
struct CountedLoad {
    std::shared_ptr<std::atomic<int>> decodes = std::make_shared<std::atomic<int>>(0);
    ProjectLoadJob job;
    ProjectLoadResult result;
    CountedLoad(const Json::Value& root, const QString& path) : job(loadJob(root, path))
    {
        DocumentServices services = binServices();
        services.mediaManagerFactory = [decodes = decodes] {
            return std::make_shared<CMediaBinManager>(false, [decodes](std::int32_t) { decodes->fetch_add(1); });
        };
        job.document = CTDocument::Create(nullptr, services);
        result = CProjectLoader::Run(job, {}, {}, {});
    }
    ~CountedLoad()
    {
        if (MediaBinManagerPtr bin = binOf(job.document))
            bin->StopWorkers();
        job.document->StopWaveformService();
    }
    MediaBinManagerPtr bin() const { return binOf(job.document); }
    CTImage* image(const QString& path) const
    {
        ElementList found;
        job.document->CollectByName(path, found);
        return found.size() == 1 ? dynamic_cast<CTImage*>(found.front().get()) : nullptr;
    }
};

// Every traced line, from any thread.
struct TraceLines {
    static std::mutex mutex;
    static QStringList lines;
    TraceLines() { platform::setTraceSink(&take); }
    ~TraceLines() { platform::setTraceSink(nullptr); }
    static void take(const QString& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines << line;
    }
    // The lines about the thumbnail of a file.
    static QStringList naming(const QString& path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines.filter(path).filter(QStringLiteral("thumbnail"));
    }
};
std::mutex TraceLines::mutex;
QStringList TraceLines::lines;

// The JPEG cut just after its header: it probes, its pixels do not read.
bool WriteHeaderOnly(const QString& path, const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPEG", 90))
        return false;
    const int scan = int(bytes.indexOf(QByteArray("\xFF\xDA", 2)));
    if (scan < 0)
        return false;
    const int headerLength = (std::uint8_t(bytes[scan + 2]) << 8) | std::uint8_t(bytes[scan + 3]);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.left(scan + 2 + headerLength)) > 0;
}
} // namespace

// A project of photos is in its window before one thumbnail is decoded:
// the load probes each file for its size and leaves the pictures waiting,
// so the clips are there (not missing), sized, and nothing is decoded or
// queued; the project saved meanwhile is the one that was opened.  Once
// the window has the project the bin's workers make the thumbnails, each
// reported to the window; a photo gone by then, or one whose pixels do not
// read, keeps its reason in the log and shows as missing, the others'
// clips lay out their thumbnails.
TEST(MediaBinLoad, PhotosAreShownBeforeTheirThumbnailsAreDecoded)
{
    Registered registered;
    UsePlugIns();
    TempHome home;
    TraceLines traces;
    const QSize photoSize(800, 600);
    const QStringList photos = WritePhotos(home, QStringLiteral("shot"), 6, photoSize);
    ASSERT_EQ(photos.size(), 6);
    const QString project = home.file(QStringLiteral("shots.vmpx"));
    const Json::Value root = photoProject(photos, project);
    const QString gone = photos[4], cut = photos[5];

    CountedLoad load(root, project);
    ASSERT_EQ(load.result.failure, 0);
    EXPECT_EQ(load.result.warning, 0);
    MediaBinManagerPtr loaded = load.bin();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->Items().size(), photos.size());
    for (const QString& path : photos) {
        SCOPED_TRACE(path.toStdString());
        MediaItemPtr item = loaded->FindItemByPath(path);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetState(), MediaState::NotChecked);
        EXPECT_TRUE(item->GetThumbnail().IsEmpty());
        EXPECT_FALSE(loaded->DecodeQueue().IsQueued(item->id));
        CTImage* image = load.image(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->IsMediaMissing(), 0);
        EXPECT_EQ(image->GetMediaSize(), photoSize);
        EXPECT_TRUE(image->GetThumbnailRect().IsEmpty());
    }
    EXPECT_EQ(load.decodes->load(), 0);
    const Json::Value saved =
        ProjectFileWriter::BuildProjectJson(*load.job.document, *load.job.project, CCaptionOptions(), false, false);
    EXPECT_EQ(saved["mediabin"], root["mediabin"]);
    EXPECT_EQ(saved["timeline"]["tracks"], root["timeline"]["tracks"]);

    // Before their decodes: one goes away, one is cut after its header.
    ASSERT_TRUE(QFile::remove(gone));
    ASSERT_TRUE(WriteHeaderOnly(cut, PhotoLike(photoSize, 5)));
    MessageSink window;
    loaded->SetOwnerWindow(&window);
    loaded->DecodeWaitingItems();
    for (const QString& path : photos) {
        SCOPED_TRACE(path.toStdString());
        MediaItemPtr item = loaded->FindItemByPath(path);
        const int expected = path == gone ? MediaState::Missing
            : path == cut                 ? MediaState::Unsupported
                                          : MediaState::Decoded;
        ASSERT_TRUE(WaitUntil([&] { return item->IsProcessed(); }));
        EXPECT_EQ(item->GetState(), expected);
        EXPECT_EQ(item->GetThumbnail().IsEmpty(), expected != MediaState::Decoded);
        // Each reaches the window as the bin window passes it on.
        ASSERT_TRUE(WaitUntil([&] {
            return std::any_of(window.messages.begin(), window.messages.end(), [&](const MessageSink::Message& m) {
                return m.id == media::msg::WM_MEDIA_DECODED && m.lParam == item->id;
            });
        }));
        DocumentQueries::OnMediaDecoded(*load.job.document, path);
        CTImage* image = load.image(path);
        EXPECT_EQ(image->IsMediaMissing(), expected == MediaState::Decoded ? 0 : 1);
        EXPECT_EQ(image->GetThumbnailRect().IsEmpty(), expected != MediaState::Decoded);
        EXPECT_EQ(TraceLines::naming(path).size(), expected == MediaState::Decoded ? 0 : 1)
            << TraceLines::naming(path).join(u'\n').toStdString();
    }
    EXPECT_EQ(load.decodes->load(), int(photos.size()));
    EXPECT_TRUE(TraceLines::naming(gone).join(QString()).contains(MediaFailureText(MediaFailure::Missing)));
    EXPECT_TRUE(TraceLines::naming(cut).join(QString()).contains(MediaFailureText(MediaFailure::PictureUnreadable)));
    loaded->SetOwnerWindow(nullptr);
}

// The load takes a picture's size from its file's header, as the picture
// is shown: a JPEG, a PNG, and a JPEG turned a quarter by its EXIF
// orientation, whose sides swap.  The thumbnail made later has the same
// shape.
TEST(MediaBinLoad, PictureSizesComeFromTheHeaderAsShown)
{
    Registered registered;
    UsePlugIns();
    TempHome home;
    struct Case {
        const char* name;
        int orientation; // 0: a PNG
        QSize shown;
    };
    // Pictures of any format a plug-in decodes, the import dialog's or
    // not (WebP), get their size from the plug-in's probe.
    const Case cases[] = {{"plain.jpg", 1, QSize(960, 540)},   {"alpha.png", 0, QSize(640, 480)},
                          {"turned.jpg", 6, QSize(540, 960)},  {"flipped.jpg", 3, QSize(960, 540)},
                          {"wallpaper.webp", 0, QSize(800, 450)}, {"scan.tif", 0, QSize(600, 800)},
                          {"phone.heic", 0, QSize(480, 640)}};
    QStringList photos;
    for (const Case& c : cases) {
        photos << home.file(QString::fromLatin1(c.name));
        const QSize stored = c.orientation >= 5 ? c.shown.transposed() : c.shown;
        QImage picture = PhotoLike(stored, int(photos.size()));
        const QString suffix = QFileInfo(photos.back()).suffix();
        if (suffix == QLatin1String("heic")) {
            ASSERT_TRUE(fixtures::writeHeic(photos.back(), picture)) << "libheif has no HEVC encoder";
            continue;
        }
        if (c.orientation == 0) {
            // Formats Qt does not write here are converted by ffmpeg.
            const QString png = suffix == QLatin1String("png") ? photos.back() : photos.back() + QStringLiteral(".png");
            ASSERT_TRUE(picture.convertToFormat(QImage::Format_ARGB32).save(png, "PNG"));
            if (png != photos.back()) {
                QProcess ffmpeg;
                ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", png, photos.back()});
                ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << c.name;
            }
            continue;
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "JPEG", 90));
        QFile file(photos.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.orientation == 1 ? jpeg : JpegWithExifOrientation(jpeg, c.orientation));
    }
    const QString project = home.file(QStringLiteral("sizes.vmpx"));
    Json::Value root = photoProject(photos, project);
    // The stored sizes are not what the load reports.
    for (Json::Value& entry : root["mediabin"]) {
        entry["width"] = 1;
        entry["height"] = 1;
    }
    CountedLoad load(root, project);
    ASSERT_EQ(load.result.failure, 0);
    MediaBinManagerPtr loaded = load.bin();
    for (int i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        MediaItemPtr item = loaded->FindItemByPath(photos[i]);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetState(), MediaState::NotChecked);
        EXPECT_EQ(QSize(item->GetWidth(), item->GetHeight()), cases[i].shown);
        ASSERT_TRUE(load.image(photos[i]));
        EXPECT_EQ(load.image(photos[i])->GetMediaSize(), cases[i].shown);
    }
    EXPECT_EQ(load.decodes->load(), 0);
    loaded->DecodeWaitingItems();
    for (int i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        MediaItemPtr item = loaded->FindItemByPath(photos[i]);
        ASSERT_TRUE(WaitUntil([&] { return item->IsProcessed(); }));
        ASSERT_EQ(item->GetState(), MediaState::Decoded);
        const pimage::CDIBRef thumbnail = item->GetThumbnail();
        ASSERT_FALSE(thumbnail.IsEmpty());
        EXPECT_EQ(thumbnail->GetWidth() > thumbnail->GetHeight(), cases[i].shown.width() > cases[i].shown.height());
        EXPECT_EQ(QSize(item->GetWidth(), item->GetHeight()), cases[i].shown);
    }
}

// A clip of a photo whose thumbnail arrives after the timeline was laid
// out paints it: the box takes its place, the label and a behaviour's bar
// move to it, and the bin's thumbnail is drawn into it.
TEST(MediaBinLoad, ClipsPaintTheirThumbnailWhenItArrives)
{
    Registered registered;
    UsePlugIns();
    TempHome home;
    struct FrameSource {
        FrameSource() { RegisterMediaFrameSource(); }
        ~FrameSource() { SetVideoFrameSource(nullptr); }
    } frameSource;
    // Red above blue, so that a picture drawn upside down shows.
    const QColor top(220, 30, 30), bottom(30, 30, 220);
    const QString photo = home.file(QStringLiteral("halves.jpg"));
    QImage halves(1200, 900, QImage::Format_RGB32);
    halves.fill(top);
    QPainter(&halves).fillRect(0, 450, 1200, 450, bottom);
    ASSERT_TRUE(halves.save(photo, "JPEG", 95));
    const QString project = home.file(QStringLiteral("halves.vmpx"));
    CountedLoad load(photoProject({photo}, project), project);
    ASSERT_EQ(load.result.failure, 0);
    FakeViewer timeline;
    load.job.document->SetViewer(&timeline);
    CTImage* image = load.image(photo);
    ASSERT_TRUE(image);
    // A behaviour's bar, which sits on the thumbnail once there is one.
    auto behavior = std::dynamic_pointer_cast<CBehaviorProperty>(
        CPropertyController::CreateProperty(image->GetController(), PropertyTypeId::Behavior, 101));
    ASSERT_TRUE(behavior);
    image->GetController()->SetBehavior(behavior);
    image->Layout(TRect(0, 100, 1000, 155));
    const TRect labelBefore = image->GetLabelRect();
    ASSERT_TRUE(image->GetThumbnailRect().IsEmpty());
    EXPECT_EQ(behavior->GetBarRect().bottom, image->GetBodyRect().bottom);
    auto draw = [&] {
        QImage canvas(1000, 400, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter dc(&canvas);
        image->DrawThumbnail(dc, QPoint(0, 0));
        return canvas;
    };
    const QImage before = draw();

    MediaBinManagerPtr loaded = load.bin();
    loaded->DecodeWaitingItems();
    MediaItemPtr item = loaded->FindItemByPath(photo);
    ASSERT_TRUE(WaitUntil([&] { return item->IsProcessed(); }));
    ASSERT_EQ(item->GetState(), MediaState::Decoded);
    const int repaints = timeline.invalidations;
    EXPECT_TRUE(DocumentQueries::OnMediaDecoded(*load.job.document, photo));
    EXPECT_GT(timeline.invalidations, repaints);
    const TRect thumb = image->ToViewRect(image->GetThumbnailRect());
    ASSERT_FALSE(thumb.IsEmpty());
    EXPECT_EQ(image->GetLabelRect().left, image->GetThumbnailRect().right + CDpiHelper::ScaleXStep(10));
    EXPECT_GT(image->GetLabelRect().left, labelBefore.left);
    EXPECT_EQ(behavior->GetBarRect().left, image->GetThumbnailRect().left);
    EXPECT_EQ(behavior->GetBarRect().bottom, image->GetThumbnailRect().bottom);
    const QImage after = draw();
    for (const auto& [fy, want] : {std::pair{0.25, top}, std::pair{0.75, bottom}}) {
        const QPoint at(thumb.left + thumb.Width() / 2, thumb.top + int(fy * thumb.Height()));
        EXPECT_EQ(before.pixelColor(at), QColor(Qt::black)) << fy;
        const QColor shown = after.pixelColor(at);
        EXPECT_NEAR(shown.red(), want.red(), 12) << fy;
        EXPECT_NEAR(shown.green(), want.green(), 12) << fy;
        EXPECT_NEAR(shown.blue(), want.blue(), 12) << fy;
    }
    load.job.document->SetViewer(nullptr);
}

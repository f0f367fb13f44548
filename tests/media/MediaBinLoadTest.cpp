#include "MediaFixtures.h"

#include "core/CDpiHelper.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "document/CProjectLoader.h"
#include "document/ProjectFileWriter.h"
#include "media/CMediaBinManager.h"
#include "model/CTDocument.h"
#include "model/elements/CTMedia.h"
#include "pimage/CDIBFactory.h"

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
} // namespace

// The application's documents use the media bin's manager: a loaded
// project's bin must be that manager's, or its elements show as missing and
// the next save writes an empty bin.
TEST(MediaBinLoad, LoadedProjectFillsTheMediaBinOfItsDocument)
{
    ASSERT_TRUE(Media().ok);
    Registered registered;
    UsePlugIns();
    auto source = CTDocument::Create(nullptr, binServices());
    source->InitNew();
    source->StopWaveformService();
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

    ProjectLoadJob job;
    job.document = CTDocument::Create(nullptr, binServices());
    job.project = std::make_shared<CProject>();
    job.project->SetPath(project.fullPath);
    job.captions = std::make_shared<CCaptionOptions>();
    job.root = root;
    job.paced = false;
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

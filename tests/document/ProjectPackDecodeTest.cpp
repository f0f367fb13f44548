#include "ProjectFileFixtures.h"
#include "document/CElementFactory.h"

namespace {
// The application's manager as the loader sees it: which pack contents it
// was asked to decode, and how far it moved the progress.
class PackRecorder : public CMediaInfoManager {
public:
    void DecodePackItems(const std::map<int, std::vector<int>>& used, const MediaProgress& progress, int* percent,
                         int endPercent) override
    {
        asked = used;
        progress(QStringLiteral("packs"), endPercent);
        *percent = endPercent;
    }
    std::map<int, std::vector<int>> asked;
};

struct PackDecode : ProjectFilesFixture {
    void TearDown() override
    {
        CMediaInfoManager::SetInstance(nullptr);
        ProjectFilesFixture::TearDown();
    }
};
} // namespace

TEST_F(PackDecode, ContentsOfInstalledPacksAreDecodedByTheApplicationsManager)
{
    auto recorder = std::make_shared<PackRecorder>();
    CMediaInfoManager::SetInstance(recorder);
    auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
    doc->InitNew();
    CProject project;
    Json::Value root = ProjectFileWriter::BuildProjectJson(*doc, project, CCaptionOptions(), false, false);
    root["usedpacks"]["7"]["usedcontents"].append(3);
    root["usedpacks"]["7"]["usedcontents"].append(5);
    root["usedpacks"]["9"]["usedcontents"].append(1);

    ProjectLoadJob job;
    job.document = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
    job.project = std::make_shared<CProject>();
    job.project->SetPath(projectPath());
    job.captions = std::make_shared<CCaptionOptions>();
    job.root = root;
    job.paced = false;
    job.isPackInstalled = [](int id) { return id == 7; };
    std::vector<int> percents;
    const ProjectLoadResult result =
        CProjectLoader::Run(job, [&](int percent, const QString&) { percents.push_back(percent); }, {}, {});

    EXPECT_EQ(result.failure, 0);
    // Pack 9 is not installed: the user is asked, and nothing of it decodes.
    EXPECT_EQ(result.warning, ProjectLoadCode::PackMissing);
    EXPECT_EQ(recorder->asked, (std::map<int, std::vector<int>>{{7, {3, 5}}}));
    // Without media paths the packs take the progress up to 90.
    EXPECT_NE(std::find(percents.begin(), percents.end(), 90), percents.end());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
}

#include "common/TempDir.h"
#include "core/CCommandLineManager.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

struct CommandLineFixture : ::testing::Test {
    TempHome home;
    QString make(const QString& name)
    {
        const QString path = home.file(name);
        EXPECT_TRUE(writeTestFile(path, "x"));
        return path;
    }
    CParameterInfo classify(const QStringList& paths)
    {
        CParameterInfo request;
        CCommandLineManager::Classify(request, paths.join(u' '), QStringList{"velmora-editor"} + paths);
        return request;
    }
};

} // namespace

TEST_F(CommandLineFixture, SortsPathsIntoOneRequest)
{
    const QString first = make("a.vmpx"), second = make("b.mtrpx");
    const QString clip = make("clip.MP4"), song = make("song.mp3"), pic = make("pic.heic"), webp = make("pic.webp");
    const QString webm = make("web.webm"), text = make("notes.txt"), pack = make("pack.VMCP");

    CParameterInfo r = classify({first, second});
    EXPECT_EQ(r.kind, CParameterInfo::OpenProject);
    EXPECT_EQ(r.projectPath, first); // the first project wins

    r = classify({clip, webm, text, song, pic, webp});
    EXPECT_EQ(r.kind, CParameterInfo::ImportMedia);
    EXPECT_EQ(r.mediaFiles, (QStringList{clip, song, pic, webp}));

    r = classify({clip, first});
    EXPECT_EQ(r.kind, CParameterInfo::OpenProjectAndImport);

    r = classify({first, clip, pack});
    EXPECT_EQ(r.kind, CParameterInfo::InstallPacks);
    EXPECT_EQ(r.projectPath, first);
    EXPECT_EQ(r.mediaFiles, QStringList{clip});
    EXPECT_EQ(r.contentPacks, QStringList{pack});

    // Paths that name nothing are listed for the user's message; arguments
    // of kinds the editor does not take are not.
    r = classify({home.file("missing.vmpx"), home.file("missing.mp4"), home.file("missing.txt"), clip});
    EXPECT_EQ(r.kind, CParameterInfo::ImportMedia);
    EXPECT_TRUE(r.projectPath.isEmpty());
    EXPECT_EQ(r.mediaFiles, QStringList{clip});
    EXPECT_EQ(r.missingFiles, (QStringList{home.file("missing.vmpx"), home.file("missing.mp4")}));

    ASSERT_TRUE(QDir().mkpath(home.file("folder.vmpx")));
    r = classify({home.file("folder.vmpx")});
    EXPECT_EQ(r.kind, CParameterInfo::OpenProject); // existence is all that is tested
}

TEST_F(CommandLineFixture, RelativePathsAreTakenAgainstTheCallersFolder)
{
    ASSERT_TRUE(QDir().mkpath(home.file("start/seeds")));
    const QString picture = make("start/seeds/seed.png"), project = make("a.vmpx");
    const QStringList arguments{"velmora-editor", "seeds/seed.png", "../a.vmpx", "./gone.mp4"};
    CParameterInfo request;
    CCommandLineManager::Classify(request, arguments.mid(1).join(u' '), arguments, home.file("start"));
    EXPECT_EQ(request.kind, CParameterInfo::OpenProjectAndImport);
    EXPECT_EQ(request.mediaFiles, QStringList{picture});
    EXPECT_EQ(request.projectPath, project);
    EXPECT_EQ(request.missingFiles, QStringList{home.file("start/gone.mp4")});
}

TEST_F(CommandLineFixture, EmptyCommandLineChangesNothing)
{
    CParameterInfo request;
    CCommandLineManager::Classify(request, "", {"velmora-editor", make("a.vmpx")});
    EXPECT_EQ(request.kind, CParameterInfo::Nothing);
    EXPECT_TRUE(request.projectPath.isEmpty());
}

TEST(CommandLine, MediaExtensions)
{
    for (const char* yes : {"jpg", "JPEG", "Png", "heic", "WebP", "webp", "jfif", "avif", "wav", "M4A", "mp4", "m2ts", "MOV", "dng", "NEF", "tif", "TIFF"})
        EXPECT_TRUE(IsSupportedMediaExtension(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"", "webm", "WEBM", "txt", "mp", "vmpx", "dn"})
        EXPECT_FALSE(IsSupportedMediaExtension(QString::fromLatin1(no))) << no;
}

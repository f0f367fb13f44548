#include "common/TempDir.h"
#include "core/CCommandLineManager.h"
#include "core/CommandLineNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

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

// Names in Latin-1 bytes (old cameras, zips) have no QString: the command
// line reaches each file that exists through a link named as the bytes
// read, and takes it beside the UTF-8 names of the same start.
TEST_F(CommandLineFixture, NamesThatAreNotUtf8ReachTheirFiles)
{
    const QString links = home.file("links");
    const QByteArray folder = QFile::encodeName(home.file("DCIM"));
    ASSERT_TRUE(QDir().mkpath(home.file("DCIM")));
    const QByteArray latin1 = folder + "/caf\xe9 cr\xe8me.jpg";
    const QByteArray picture("\xff\xd8\xff picture bytes");
    // The toolkit cannot name it to remove it with its folder.
    struct Unlink {
        QByteArray path;
        ~Unlink() { ::unlink(path.constData()); }
    } removed{latin1};
    {
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, picture.constData(), std::size_t(picture.size())), picture.size());
        ::close(fd);
    }
    const QString utf8 = make("DCIM/caf\u00e9 au lait.jpg");
    const QByteArray gone = folder + "/gone \xe9t\xe9.jpg";
    const QByteArray relative = "caf\xe9 cr\xe8me.jpg";
    const QString here = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home.file("DCIM")));
    const QStringList arguments =
        ArgumentsFromBytes({"velmora-editor", latin1, QFile::encodeName(utf8), gone, relative}, links);
    QDir::setCurrent(here);
    ASSERT_EQ(arguments.size(), 5);
    // The link shows the name as it was meant, and reads as the file.
    EXPECT_EQ(QFileInfo(arguments[1]).fileName(), QString::fromUtf8("caf\u00e9 cr\u00e8me.jpg"));
    EXPECT_TRUE(arguments[1].startsWith(links + u'/'));
    QFile reached(arguments[1]);
    ASSERT_TRUE(reached.open(QIODevice::ReadOnly)) << arguments[1].toStdString();
    EXPECT_EQ(reached.readAll(), picture);
    EXPECT_EQ(arguments[2], utf8);
    EXPECT_FALSE(QFileInfo::exists(arguments[3]));
    // The same file by a relative name is the same link.
    EXPECT_EQ(arguments[4], arguments[1]);
    // A later start finds its link as it left it.
    EXPECT_EQ(ArgumentsFromBytes({"velmora-editor", latin1}, links).value(1), arguments[1]);
    EXPECT_EQ(QFileInfo(links).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    const QStringList start = arguments.mid(0, 4);
    CParameterInfo request;
    CCommandLineManager::Classify(request, start.mid(1).join(u' '), start);
    EXPECT_EQ(request.kind, CParameterInfo::ImportMedia);
    EXPECT_EQ(request.mediaFiles, (QStringList{arguments[1], utf8}));
    EXPECT_EQ(request.missingFiles, QStringList{arguments[3]});
}

TEST(CommandLine, MediaExtensions)
{
    for (const char* yes : {"jpg", "JPEG", "Png", "heic", "WebP", "webp", "jfif", "avif", "wav", "M4A", "mp4", "m2ts", "MOV", "dng", "NEF", "tif", "TIFF"})
        EXPECT_TRUE(IsSupportedMediaExtension(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"", "webm", "WEBM", "txt", "mp", "vmpx", "dn"})
        EXPECT_FALSE(IsSupportedMediaExtension(QString::fromLatin1(no))) << no;
}

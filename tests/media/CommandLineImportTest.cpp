// A file the command line names in bytes that are not UTF-8 reaches the
// bin: imported, decoded, shown under its name as it was meant.
#include "MediaFixtures.h"
#include "common/PhotoFixtures.h"
#include "core/CCommandLineManager.h"
#include "core/CommandLineNames.h"
#include "media/CMediaBinManager.h"
#include "media/MediaImportReport.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

TEST(CommandLineImport, APictureNamedInLatin1IsImported)
{
    UsePlugIns();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray jpeg;
    {
        QBuffer b(&jpeg);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(PhotoLike(QSize(160, 120), 2).save(&b, "JPEG", 90));
    }
    // Each accented letter is one Latin-1 byte, which is not valid UTF-8 here. The hex escapes end
    // where they should because neither l nor a space is a hex digit.
    const QByteArray latin1 = QFile::encodeName(dir.path()) + "/No\xebl \xe0 la plage.jpg";
    // The toolkit cannot name it to remove it with its folder.
    struct Unlink {
        QByteArray path;
        // Declared after dir, so it runs first and the folder is empty of this file when dir
        // removes it.
        ~Unlink() { ::unlink(path.constData()); }
    } removed{latin1};
    {
        // The POSIX call takes the name's bytes as they are, where a QString path would be encoded
        // again.
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, jpeg.constData(), std::size_t(jpeg.size())), jpeg.size());
        ::close(fd);
    }
    // The second argument lies inside dir, so what is put there is removed along with it.
    const QStringList arguments = ArgumentsFromBytes({"velmora-editor", latin1}, dir.filePath("links"));
    CParameterInfo request;
    // The first argument is the program's own name, so mid(1) leaves it out of the joined text.
    CCommandLineManager::Classify(request, arguments.mid(1).join(u' '), arguments);
    ASSERT_EQ(request.kind, CParameterInfo::ImportMedia);
    ASSERT_EQ(request.mediaFiles.size(), 1);
    EXPECT_TRUE(request.missingFiles.isEmpty());

    auto manager = std::make_shared<CMediaBinManager>();
    QStringList failed;
    MediaImportReport report;
    EXPECT_TRUE(manager->ImportFiles(request.mediaFiles, &failed, 0, &report));
    EXPECT_TRUE(report.IsEmpty()) << MediaImportMessage(report).toStdString();
    const MediaItemPtr item = manager->FindItemByPath(request.mediaFiles.front());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetState(), MediaState::Decoded);
    // The width of the picture encoded above, which shows that this file's content was decoded.
    EXPECT_EQ(item->GetWidth(), 160);
    // The byte EB has become U+00EB and E0 has become U+00E0.
    EXPECT_EQ(QFileInfo(item->fullPath).fileName(), QString::fromUtf8("No\u00ebl \u00e0 la plage.jpg"));
    manager->StopWorkers();
}

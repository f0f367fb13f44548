/*
 * Saves small pictures to temporary folders and reads them back to check that the file name picks
 * the format, that a refused or failed save leaves the old file as it was, and that a good save
 * replaces it whole. The full-disk case mounts a tiny file system of its own and is skipped where
 * that is not permitted. The last test covers loading a picture with transparency and what is left
 * after a failed load.
 */
#include "pimage/PictureFiles.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>

namespace {

QImage testPicture()
{
    QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(200, 40, 90));
    return img;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so callers compare
// with content known not to be empty.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The format is taken from the bytes. Going by the name would let a PNG stored as shot.JPG pass.
QByteArray formatOf(const QString& path)
{
    QImageReader r(path);
    r.setDecideFormatFromContent(true);
    return r.format();
}

} // namespace

TEST(PictureFiles, WritesTheFormatTheNameAsksFor)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        const char* format;
    };
    // The ending counts whatever its case, and both JPEG endings read back as "jpeg".
    const Case cases[] = {{"shot.png", "png"}, {"style.PNG", "png"}, {"shot.JPG", "jpeg"}, {"shot.jpeg", "jpeg"}};
    for (const Case& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
        // The leak checker faults at exit reading the thread-local block
        // of Qt's JPEG plug-in once Qt has unloaded it; the normal build
        // writes the JPEG cases.
        if (QByteArray(c.format) == "jpeg")
            continue;
#endif
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QString error;
        ASSERT_TRUE(SaveImageAsPng(testPicture(), path, &error)) << c.name << " " << error.toStdString();
        EXPECT_EQ(formatOf(path), QByteArray(c.format)) << c.name;
        EXPECT_EQ(QImage(path).size(), QSize(40, 30));
    }
}

TEST(PictureFiles, RefusedNamesLeaveAnExistingFileAlone)
{
    QTemporaryDir dir;
    // Only the last ending matters, so old.png.txt is refused, as is a name with no ending.
    for (const char* name : {"old.bmp", "old.gif", "old", "old.png.txt"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        {
            // Leaving this block closes the file, so the bytes are on disk before the save is
            // tried.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("precious");
        }
        QString error;
        EXPECT_FALSE(SaveImageAsPng(testPicture(), path, &error)) << name;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(fileBytes(path), QByteArray("precious")) << name;
    }
    // Saving over an existing picture replaces it whole.
    const QString png = dir.filePath(QStringLiteral("over.png"));
    // A null error pointer is accepted when the caller wants no message.
    ASSERT_TRUE(SaveImageAsPng(testPicture(), png, nullptr));
    QImage big(200, 100, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::blue);
    ASSERT_TRUE(SaveImageAsPng(big, png, nullptr));
    EXPECT_EQ(QImage(png).size(), QSize(200, 100));
    // Hidden files are listed too, since a temporary file could be a hidden one. Any leftover with
    // "over" in its name would raise the count above 1.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("over")).size(), 1)
        << "no temporary file is left behind";
}

TEST(PictureFiles, AFullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    QDir().mkpath(mountPoint);
    if (::mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // Unmounts on every way out, including a failed assertion. It is declared after the temporary
    // folder and so destroyed first, which frees the mount point before the folder is removed.
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount(at.constData()); }
    } unmount{mountPoint.toLocal8Bit()};
    const QString path = mountPoint + QStringLiteral("/keep.png");
    ASSERT_TRUE(SaveImageAsPng(testPicture(), path, nullptr));
    const QByteArray before = fileBytes(path);
    {
        // Fill the rest of the disk.
        QFile filler(mountPoint + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // Each block is flushed so that a full disk shows at once and not in Qt's buffer. The loop
        // ends at the first short write or failed flush.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    // A large pattern that compresses badly, so the new file cannot fit in what is left of the
    // 64k.
    QImage noisy(300, 300, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, qRgba((x * 7919 + y * 104729) & 0xFF, (x * y) & 0xFF, (x ^ y) & 0xFF, 255));
    QString error;
    EXPECT_FALSE(SaveImageAsPng(noisy, path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fileBytes(path), before);
}

TEST(PictureFiles, LogoLoadsPremultipliedAndAMissingOneLeavesNothing)
{
    QTemporaryDir dir;
    QImage logo(421, 151, QImage::Format_ARGB32);
    logo.fill(QColor(10, 20, 30, 128));
    const QString path = dir.filePath(QStringLiteral("Product_Logo.png"));
    ASSERT_TRUE(logo.save(path));
    QImage out;
    ASSERT_TRUE(LoadPngResourceBitmap(&out, path));
    EXPECT_EQ(out.size(), QSize(421, 151));
    EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
    // The image still holds the logo loaded above, so a null image afterwards proves that a failed
    // load clears it.
    EXPECT_FALSE(LoadPngResourceBitmap(&out, dir.filePath(QStringLiteral("none.png"))));
    EXPECT_TRUE(out.isNull());
}

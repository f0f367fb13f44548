// The temporary video's name beside the recordings' other files.
#include "capture/TempVideoName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

} // namespace

// A free stamped name is taken as it is; a taken one gets a number after the
// stamp and keeps the mode's extension, and the file already there is left
// as it was.
TEST(TempVideoName, ATakenNameGetsANumberAndTheFileThereStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    const std::string stamp = "20260101_1200_00";
    for (const char* extension : {"mp4", "avi"}) {
        SCOPED_TRACE(extension);
        const QString plain = dir.filePath(QStringLiteral("~temp-%1.%2").arg(QString::fromStdString(stamp), extension));
        const std::string first = vorcap::MakeTempVideoFile(folder, stamp, extension);
        EXPECT_EQ(QString::fromStdString(first), plain);
        ASSERT_TRUE(QFileInfo::exists(plain)) << "made at once, so no one else takes it";
        QFile taken(plain);
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("somebody's file");
        taken.close();

        const QString second = QString::fromStdString(vorcap::MakeTempVideoFile(folder, stamp, extension));
        const QRegularExpression numbered(
            QStringLiteral("^~temp-%1-\\d+\\.%2$").arg(QString::fromStdString(stamp), extension));
        EXPECT_TRUE(numbered.match(QFileInfo(second).fileName()).hasMatch()) << second.toStdString();
        EXPECT_EQ(QFileInfo(second).absolutePath(), QFileInfo(plain).absolutePath());
        EXPECT_EQ(contents(plain), "somebody's file");
        const QString third = QString::fromStdString(vorcap::MakeTempVideoFile(folder, stamp, extension));
        EXPECT_NE(third, second);
        EXPECT_TRUE(QFileInfo::exists(second));
    }
    EXPECT_TRUE(vorcap::MakeTempVideoFile(folder + "/no such folder", stamp, "mp4").empty());
}

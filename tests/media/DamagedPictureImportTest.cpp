// A picture whose header reads and whose pixels do not is refused at import
// with the decoder's reason, as a damaged header is; a project that names
// one shows it unusable with the reason in its tooltip.
#include "MediaFixtures.h"
#include "common/HeicFiles.h"
#include "common/PhotoFixtures.h"
#include "media/CImageMediaItem.h"
#include "media/CMediaBinManager.h"
#include "media/MediaImportReport.h"
#include "media/MediaServices.h"
#include "plugins/IImage.h"
#include "plugins/ImageLoading.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>


namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void flipBit(QByteArray& bytes, qsizetype at, int bit)
{
    bytes[at] = char(bytes[at] ^ (1 << bit));
}

std::uint32_t be32(const QByteArray& b, qsizetype at)
{
    return std::uint32_t(quint8(b[at])) << 24 | std::uint32_t(quint8(b[at + 1])) << 16
        | std::uint32_t(quint8(b[at + 2])) << 8 | quint8(b[at + 3]);
}

// PNG's chunk check sum (CRC-32).
std::uint32_t crc32Of(const char* data, qsizetype length)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < length; ++i) {
        crc ^= quint8(data[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG's first IDAT chunk: where its data starts and how long it is.
std::pair<qsizetype, qsizetype> idat(const QByteArray& png)
{
    const qsizetype type = png.indexOf("IDAT");
    return {type + 4, qsizetype(be32(png, type - 4))};
}

// The PNG with one bit of its picture data flipped; with the chunk's
// check sum made to match, so that only the compressed stream is wrong.
QByteArray pngFlipped(const QByteArray& png, bool crcMatches)
{
    QByteArray bytes = png;
    const auto [data, length] = idat(bytes);
    flipBit(bytes, data + length / 3, 4);
    if (crcMatches) {
        const std::uint32_t crc = crc32Of(bytes.constData() + data - 4, length + 4);
        for (int i = 0; i < 4; ++i)
            bytes[data + length + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    }
    return bytes;
}

// The progressive JPEG with one bit of a later scan's header flipped: the
// header the probe reads is whole, the scan's spectral range is not.
QByteArray jpegLaterScanFlipped(const QByteArray& jpeg)
{
    QByteArray bytes = jpeg;
    const qsizetype first = bytes.indexOf("\xFF\xDA");
    const qsizetype second = bytes.indexOf("\xFF\xDA", first + 2);
    if (first < 0 || second < 0)
        return {};
    // Marker, length, component count, its selectors, then Ss and Se.
    const int components = quint8(bytes[second + 4]);
    flipBit(bytes, second + 5 + 2 * components + 1, 7);
    return bytes;
}

class DamagedPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Media().ok) << "ffmpeg could not make the fixtures";
        UsePlugIns();
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.path() + u'/' + name;
        EXPECT_TRUE(writeTestFile(path, bytes)) << name.toStdString();
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(DamagedPictures, AreRefusedAtImportWithTheDecodersReason)
{
    const QImage photo = PhotoLike(QSize(320, 240), 5);
    QByteArray png, jpeg;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(photo.save(&b, "PNG"));
        QBuffer j(&jpeg);
        j.open(QIODevice::WriteOnly);
        QImageWriter writer(&j, "jpeg");
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(photo));
    }
    const QString heic = dir.path() + QStringLiteral("/whole.heic");
    const QString grid = dir.path() + QStringLiteral("/one tile for 16000.heic");
    const bool heicMade = fixtures::writeHeic(heic, photo) && fixtures::writeHeicGrid(grid, photo, 16000, 16000);
    struct Case {
        QString path;
        int failure;
    };
    std::vector<Case> cases = {
        {write("crc.png", pngFlipped(png, false)), MediaFailure::PictureDamaged},
        {write("stream.png", pngFlipped(png, true)), MediaFailure::PictureDamaged},
        {write("later scan.jpg", jpegLaterScanFlipped(jpeg)), MediaFailure::PictureDamaged},
    };
    if (heicMade) {
        // One bit of the coded picture's first length flipped: its data
        // runs past the item's.
        QByteArray bytes = fileBytes(heic);
        const qsizetype mdat = bytes.lastIndexOf("mdat");
        ASSERT_GT(mdat, 0);
        flipBit(bytes, mdat + 4, 6);
        cases.push_back({write("flipped.heic", bytes), MediaFailure::PictureDamaged});
        // The grid is refused by its probe as damaged: its one tile cannot
        // cover it.
        cases.push_back({grid, MediaFailure::PictureDamaged});
    }
    const QString good = write("good.png", png);
    QStringList paths{good};
    for (const Case& c : cases) {
        // Each fixture's header reads: the decode is what refuses it.
        if (c.path != grid) {
            IImage probe(c.path, 0, MediaServices::PlugIns());
            EXPECT_EQ(probe.GetPageWidth(-1), 320) << c.path.toStdString();
            pimage::CDIBRef dib;
            EXPECT_FALSE(LoadImageFile(c.path, &dib, MediaServices::PlugIns())) << c.path.toStdString();
        }
        paths << c.path;
    }
    auto manager = std::make_shared<CMediaBinManager>();
    QStringList failed;
    MediaImportReport report;
    EXPECT_TRUE(manager->ImportFiles(paths, &failed, 0, &report));
    // Only the whole picture is taken, decoded already; nothing in the bin
    // is an invalid tile.
    ASSERT_EQ(manager->Count(), 1);
    const MediaItemPtr taken = manager->FindItemByPath(good);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->GetState(), MediaState::Decoded);
    EXPECT_FALSE(taken->GetThumbnail().IsEmpty());
    ASSERT_EQ(report.refused.size(), cases.size());
    const QString message = MediaImportMessage(report);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].path.toStdString());
        EXPECT_EQ(report.refused[i].path, cases[i].path);
        EXPECT_EQ(report.refused[i].failure, cases[i].failure);
        const QString line = QFileInfo(cases[i].path).fileName() + ": " + MediaFailureText(cases[i].failure);
        EXPECT_TRUE(message.contains(line)) << line.toStdString() << "\n" << message.toStdString();
    }
    EXPECT_EQ(failed.size(), qsizetype(cases.size()));
    manager->StopWorkers();
}

// A picture file cut short would be drawn black (or grey) below the cut:
// it is refused at import as damaged, at any cut that leaves rows out.  One
// that lacks only its end marker, or the padding of its last row, is whole.
TEST_F(DamagedPictures, PicturesCutShortAreRefusedAsDamaged)
{
    // 321 pixels wide: a BMP row of 24 bits has a byte of padding.
    const QImage photo = PhotoLike(QSize(321, 240), 3);
    QByteArray jpeg, bmp24, bmp8;
    {
        QBuffer j(&jpeg);
        j.open(QIODevice::WriteOnly);
        ASSERT_TRUE(photo.save(&j, "JPEG", 95));
        QBuffer b(&bmp24);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(photo.convertToFormat(QImage::Format_RGB888).save(&b, "BMP"));
        QBuffer i(&bmp8);
        i.open(QIODevice::WriteOnly);
        ASSERT_TRUE(photo.convertToFormat(QImage::Format_Indexed8).save(&i, "BMP"));
    }
    ASSERT_EQ(quint8(bmp24[28]), 24);
    ASSERT_EQ(quint8(bmp8[28]), 8);
    const auto cut = [](const QByteArray& b, double kept) { return b.left(qsizetype(b.size() * kept)); };
    struct Case {
        const char* name;
        QByteArray bytes;
        bool taken;
    };
    const Case cases[] = {
        {"jpeg at 6 percent.jpg", cut(jpeg, 0.06), false},
        {"jpeg at half.jpg", cut(jpeg, 0.5), false},
        {"jpeg at 95 percent.jpg", cut(jpeg, 0.95), false},
        {"jpeg without its end marker.jpg", jpeg.chopped(2), true},
        {"bmp at 10 percent.bmp", cut(bmp24, 0.10), false},
        {"bmp at 30 percent.bmp", cut(bmp24, 0.30), false},
        {"bmp at 90 percent.bmp", cut(bmp24, 0.90), false},
        {"bmp in its last row.bmp", bmp24.chopped(100), false},
        {"bmp of 256 colours at half.bmp", cut(bmp8, 0.5), false},
        {"bmp without its last padding.bmp", bmp24.chopped(1), true},
    };
    QStringList paths;
    std::vector<QString> refused, taken;
    for (const Case& c : cases) {
        paths << write(QString::fromLatin1(c.name), c.bytes);
        (c.taken ? taken : refused).push_back(paths.back());
    }
    // An HEIC of which half is there: its boxes do not read.
    const QString heic = dir.path() + QStringLiteral("/whole.heic");
    if (fixtures::writeHeic(heic, photo)) {
        const QByteArray bytes = fileBytes(heic);
        QFile::remove(heic);
        paths << write(QStringLiteral("heic at half.heic"), bytes.left(bytes.size() / 2));
        refused.push_back(paths.back());
    }
    auto manager = std::make_shared<CMediaBinManager>();
    QStringList failed;
    MediaImportReport report;
    EXPECT_TRUE(manager->ImportFiles(paths, &failed, 0, &report));
    for (const QString& path : taken) {
        const MediaItemPtr item = manager->FindItemByPath(path);
        ASSERT_TRUE(item) << path.toStdString();
        EXPECT_EQ(item->GetState(), MediaState::Decoded) << path.toStdString();
    }
    ASSERT_EQ(report.refused.size(), refused.size()) << MediaImportMessage(report).toStdString();
    const QString message = MediaImportMessage(report);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot load one or more media files because they are damaged.")))
        << message.toStdString();
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i].toStdString());
        EXPECT_EQ(report.refused[i].path, refused[i]);
        EXPECT_EQ(report.refused[i].failure, MediaFailure::PictureDamaged);
        EXPECT_EQ(manager->FindItemByPath(refused[i]), nullptr);
    }
    manager->StopWorkers();
}

// A project's item is probed at load and decoded later by the bin's
// workers: the damaged picture shows as unusable, and its tooltip says why.
TEST_F(DamagedPictures, AProjectsDamagedPictureSaysWhyInItsTooltip)
{
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(PhotoLike(QSize(64, 48)).save(&b, "PNG"));
    CImageMediaItem item(write("named by a project.png", pngFlipped(png, false)));
    item.id = CMediaInfoManager::TakeMediaId();
    ASSERT_TRUE(item.CheckFile()) << "the header reads";
    EXPECT_FALSE(item.RunDecode(false));
    EXPECT_EQ(item.GetState(), MediaState::Unsupported);
    EXPECT_EQ(item.GetFailure(), MediaFailure::PictureDamaged);
    const QString tooltip = item.GetTooltipText();
    EXPECT_TRUE(tooltip.contains("File not supported.")) << tooltip.toStdString();
    EXPECT_TRUE(tooltip.contains("Damaged: its picture data does not decode.")) << tooltip.toStdString();
}

} // namespace

#include "common/TempDir.h"
#include "FakeProduceDialogs.h"

#include "document/CProfileManager.h"
#include "produce/CProduceOptions.h"
#include "produce/CProduceWizard.h"
#include "produce/ProfileArtwork.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kClasses[] = {100, 125, 150, 200};
constexpr int kDpiOfClass[] = {96, 120, 144, 192};

// The share of pixels that are painted at all (alpha above a half).
double coverage(const QImage& image)
{
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 128;
    return double(painted) / (image.width() * image.height());
}

// Mean difference per channel of two pictures of one size, 0..255.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q))
                 + std::abs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * a.width() * a.height());
}

// Every icon and card side by side on a grey sheet, for a look.
void keepSheet(int scale)
{
    const int side = ProfileArtwork::IconSide(scale);
    const QSize card = ProfileArtwork::AppearanceSize(scale);
    const QStringList icons = ProfileArtwork::IconNames(), cards = ProfileArtwork::AppearanceNames();
    QImage sheet((card.width() + 8) * int(cards.size()) + 8, side * 2 + card.height() + 24, QImage::Format_RGB32);
    sheet.fill(QColor(0x2B, 0x2F, 0x33));
    QPainter p(&sheet);
    for (int i = 0; i < icons.size(); ++i)
        p.drawImage(8 + i * (side * 2), 8, ProfileArtwork::PaintIcon(icons.at(i), side));
    for (int i = 0; i < cards.size(); ++i)
        p.drawImage(8 + i * (card.width() + 8), side * 2 + 16, ProfileArtwork::PaintAppearance(cards.at(i), card));
    p.end();
    QDir().mkpath(QStringLiteral(VELMORA_TEST_ARTIFACTS));
    sheet.save(QStringLiteral(VELMORA_TEST_ARTIFACTS "/profile_pictures_%1.png").arg(scale));
}

} // namespace

// Each icon is a glyph on a transparent square of its class's size: the
// corners clear, a fair part painted, no opaque pure black (a list that
// masks black would punch holes), and at the smallest size every icon tells
// itself apart from every other.
TEST(ProfileArtwork, IconsAreTransparentSquaresThatDifferAtEveryScale)
{
    const QStringList names = ProfileArtwork::IconNames();
    ASSERT_EQ(names.size(), 7);
    for (int scale : kClasses) {
        const int side = ProfileArtwork::IconSide(scale);
        EXPECT_EQ(side, int(std::lround(16 * scale / 100.0)));
        std::vector<QImage> icons;
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString() + " at " + std::to_string(scale));
            const QImage icon = ProfileArtwork::PaintIcon(name, side);
            ASSERT_EQ(icon.size(), QSize(side, side));
            ASSERT_TRUE(icon.hasAlphaChannel());
            for (QPoint corner : {QPoint(0, 0), QPoint(side - 1, 0), QPoint(0, side - 1), QPoint(side - 1, side - 1)})
                EXPECT_LT(qAlpha(icon.pixel(corner)), 64) << corner.x() << "," << corner.y();
            const double painted = coverage(icon);
            EXPECT_GT(painted, 0.25);
            EXPECT_LT(painted, 0.95);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const QRgb px = icon.pixel(x, y);
                    if (qAlpha(px) == 255) {
                        ASSERT_GT(qRed(px) + qGreen(px) + qBlue(px), 0) << x << "," << y;
                    }
                }
            icons.push_back(icon);
        }
        if (scale != 100)
            continue;
        keepSheet(scale);
        for (size_t i = 0; i < icons.size(); ++i)
            for (size_t j = i + 1; j < icons.size(); ++j)
                EXPECT_GT(meanDifference(icons[i], icons[j]), 12.0)
                    << names.at(int(i)).toStdString() << " and " << names.at(int(j)).toStdString();
    }
    keepSheet(200);
    EXPECT_TRUE(ProfileArtwork::PaintIcon(QStringLiteral("wmv"), 16).isNull());
    EXPECT_TRUE(ProfileArtwork::PaintIcon(QStringLiteral("mp4"), 0).isNull());
}

// A class's icon is drawn at its size, not scaled from another: the large
// one shrunk matches the small one's shape closely, yet is not the same
// picture blown up (its edges are sharper than a 16-pixel icon enlarged).
TEST(ProfileArtwork, LargerClassesAreDrawnNotResampled)
{
    for (const QString& name : ProfileArtwork::IconNames()) {
        SCOPED_TRACE(name.toStdString());
        const QImage small = ProfileArtwork::PaintIcon(name, 16);
        const QImage large = ProfileArtwork::PaintIcon(name, 32);
        const QImage shrunk = large.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(meanDifference(shrunk, small), 14.0);
        const QImage blown = small.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_GT(meanDifference(blown, large), 1.0);
    }
}

// The cards are opaque 16:9 pictures with the format's glyph in the lower
// right corner, in the format's own colour, so each format's card differs.
TEST(ProfileArtwork, AppearanceCardsAreOpaqueAndCarryTheirFormatsGlyph)
{
    const QStringList names = ProfileArtwork::AppearanceNames();
    ASSERT_EQ(names, (QStringList{"mp4", "webm", "gif", "mp3"}));
    for (int scale : kClasses) {
        const QSize size = ProfileArtwork::AppearanceSize(scale);
        EXPECT_NEAR(double(size.width()) / size.height(), 16.0 / 9.0, 0.02);
        std::vector<QImage> corners;
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString() + " at " + std::to_string(scale));
            const QImage card = ProfileArtwork::PaintAppearance(name, size);
            ASSERT_EQ(card.size(), size);
            for (int y = 0; y < size.height(); y += 3)
                for (int x = 0; x < size.width(); x += 3)
                    ASSERT_EQ(qAlpha(card.pixel(x, y)), 255);
            // The glyph's corner of the card against the icon itself: the
            // card's badge is the icon drawn larger on a light disc.
            const int g = int(size.height() * 0.42);
            const QImage badge = card.copy(size.width() - g - int(size.height() * 0.12),
                                           size.height() - g - int(size.height() * 0.12), g, g);
            QImage icon(g, g, QImage::Format_ARGB32);
            icon.fill(QColor(0xF4, 0xF6, 0xF8));
            QPainter(&icon).drawImage(0, 0, ProfileArtwork::PaintIcon(name, g));
            EXPECT_LT(meanDifference(badge.convertToFormat(QImage::Format_ARGB32), icon), 40.0);
            corners.push_back(badge.convertToFormat(QImage::Format_ARGB32));
        }
        for (size_t i = 0; i < corners.size(); ++i)
            for (size_t j = i + 1; j < corners.size(); ++j)
                EXPECT_GT(meanDifference(corners[i], corners[j]), 8.0) << i << " and " << j;
    }
}

// The library beside the program names, for each scale class, pictures
// painted for that class: every icon and card it names is there, loads,
// and has its class's size.
TEST(ProfileArtwork, TheShippedLibrarysPicturesExistAtTheirClassSize)
{
    const QString programFolder = QStringLiteral(VELMORA_PROFILES "/..");
    for (size_t c = 0; c < std::size(kClasses); ++c) {
        SCOPED_TRACE(kClasses[c]);
        CProfileManager library;
        ASSERT_TRUE(library.LoadIndex(QStringLiteral(VELMORA_PROFILES), kDpiOfClass[c]));
        const int side = ProfileArtwork::IconSide(kClasses[c]);
        auto expectPicture = [&](const QString& relative, QSize size) {
            ASSERT_FALSE(relative.isEmpty());
            EXPECT_TRUE(relative.startsWith(QStringLiteral("Profiles/%1/").arg(kClasses[c]))) << relative.toStdString();
            const QImage image(programFolder + QLatin1Char('/') + relative);
            EXPECT_EQ(image.size(), size) << relative.toStdString();
        };
        QStringList types, icons;
        library.GetCategories(&types, &icons);
        ASSERT_EQ(types.size(), 3);
        for (int i = 0; i < types.size(); ++i) {
            expectPicture(icons.at(i), QSize(side, side));
            std::vector<ProfileEntry> profiles;
            library.GetCategoryProfiles(types.at(i), &profiles);
            ASSERT_FALSE(profiles.empty());
            for (const ProfileEntry& p : profiles) {
                expectPicture(p.icon, QSize(side, side));
                expectPicture(p.appearance, ProfileArtwork::AppearanceSize(kClasses[c]));
            }
        }
    }
}

// The wizard's type and format lists show the library's icons; an icon that
// cannot be read leaves its item without one and the others keep theirs.
TEST(ProfileArtwork, TheWelcomePageShowsTheIconsAndSkipsAMissingOne)
{
    TempHome home;
    COptions options;
    RegisterProduceOptions(options);
    FakeProduceDialogs dialogs;
    const QString folder = home.file(QStringLiteral("Profiles"));
    QString error;
    ASSERT_TRUE(ProfileArtwork::WriteLibraryPictures(folder, &error)) << error.toStdString();
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/100/Icons/webm.png")));
    writeTestFile(folder + QStringLiteral("/100/index.xml"), R"(<Envelope><Body><SendRequestResponse><SendRequestResult>
<ProfileLib>
  <Category LangID="IDS_GENERAL_PC_FORMAT" Icon="Profiles/100/Icons/computer.png" DefID="General.xml">
    <ProfileID ProfID="MP4" LangID="IDS_MP4" Icon="Profiles/100/Icons/mp4.png"/>
    <ProfileID ProfID="MP4" LangID="IDS_WEBM" Icon="Profiles/100/Icons/webm.png"/>
    <ProfileID ProfID="MP4" LangID="IDS_GIF" Icon="Profiles/100/Icons/gif.png"/>
  </Category>
  <Category LangID="IDS_OTHER" DefID="General.xml"><ProfileID ProfID="MP4" LangID="IDS_OTHER_MP4"/></Category>
</ProfileLib></SendRequestResult></SendRequestResponse></Body></Envelope>)");
    writeTestFile(folder + QStringLiteral("/General.xml"), R"(<Envelope><Body><SendRequestResponse><SendRequestResult>
<MP4><Parameter FileExt="mp4"><Videoparam><VideoCodec DefID="1" Value="H264"/><VideoBitrate DefID="1" Value="5000"/>
  <VideoFramRate DefID="1" Value="30"/><Size DefID="1" Value="1280x720"/></Videoparam>
  <AudioParam><AudioCodec DefID="1" Value="AAC"/><AudioChannels DefID="1" Value="2"/><AudioBitrate DefID="1" Value="128"/>
  <AudioSampleRate DefID="1" Value="48000"/></AudioParam></Parameter></MP4>
</SendRequestResult></SendRequestResponse></Body></Envelope>)");
    CProduceWelcomePage::Setup setup;
    setup.options = &options;
    setup.dialogs = &dialogs;
    setup.profilesFolder = folder;
    setup.canvas = QSize(1280, 720);
    setup.offeredTypes = QStringList{QStringLiteral("IDS_GENERAL_PC_FORMAT"), QStringLiteral("IDS_OTHER")};
    CProduceWizard wizard(setup);
    CProduceWelcomePage& page = *wizard.WelcomePage();
    ASSERT_EQ(page.TypeCombo()->count(), 2);
    EXPECT_FALSE(page.TypeCombo()->itemIcon(0).isNull());
    EXPECT_TRUE(page.TypeCombo()->itemIcon(1).isNull()); // the type names none
    ASSERT_EQ(page.FormatCombo()->count(), 3);
    EXPECT_FALSE(page.FormatCombo()->itemIcon(0).isNull());
    EXPECT_TRUE(page.FormatCombo()->itemIcon(1).isNull());
    EXPECT_FALSE(page.FormatCombo()->itemIcon(2).isNull());
    // The item shows the picture as painted.
    const QImage shown = page.FormatCombo()->itemIcon(2).pixmap(QSize(16, 16)).toImage().convertToFormat(
        QImage::Format_ARGB32);
    EXPECT_LT(meanDifference(shown, ProfileArtwork::PaintIcon(QStringLiteral("gif"), 16)), 1.0);
    wizard.show();
    KeepScreenshot(wizard, QStringLiteral("welcome_page_icons"));
}

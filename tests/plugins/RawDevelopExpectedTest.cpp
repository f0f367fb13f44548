// Raw photos developed from a file and a settings file, held to stored
// 16-bit pictures: a change anywhere in the chain (decoder, demosaic,
// colour, any stage a settings group turns on) shows as a picture that
// moved.
//
// The expected pictures lie in tests/develop/expected beside their settings
// files, as 16-bit RGB PNGs named <fixture>-<settings>.png.  After a
// deliberate change of a stage they are made again with
//   VELMORA_REGENERATE_DEVELOP_EXPECTED=1 ctest -R RawDevelopExpected
// and the new pictures are looked at before they are committed.
#include "PluginTestSupport.h"
#include "RawFixtures.h"
#include "plugins/IImage.h"
#include "plugins/ImagePlugInStartup.h"
#include "pimage/CDirect2DManager.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

using pimage::CDIBRef;

namespace {

// Every sample within this many 16-bit steps (0.05 % of full scale) of the
// stored picture: room for the last bits of floating-point rounding between
// compilers, not for a stage that moved.
constexpr int kTolerance = 32;
// A settings file that does not move the picture this far from the defaults
// somewhere has not reached its stage.
constexpr int kGroupShows = 1024;

// As the program starts them: the GPU looks of the style stage need the
// render contexts.
struct ExpectedPlugIns : PlugInHost {
    ExpectedPlugIns()
    {
        pimage::CreateDirect2DManager();
        StartImagePlugIns(*manager);
    }
    ~ExpectedPlugIns() { pimage::DestroyDirect2DManager(); }
};

DngFixture fixtureNamed(const std::string& name)
{
    if (name == "patches")
        return BayerPatchFixture(48, 36, 8);
    if (name == "xtrans") {
        DngFixture f;
        f.width = 48;
        f.height = 36;
        f.cfaRows = f.cfaColumns = 6;
        f.cfa = XTransLayout();
        FillMosaic(&f, [](int y, int x, int colour) {
            return 64 + 400 + 1700 * ((y / 9 * 2 + x / 8 + colour * 2) % 7);
        });
        return f;
    }
    return BenchPhotoFixture(48, 36);
}

// The developed picture as 16-bit RGB, top row first (alpha left out: the
// develop makes it opaque).
QImage developed(ExpectedPlugIns& host, const std::string& fixture, const QString& settingsFile, QString* why)
{
    const QString raw = host.home.file(QString::fromStdString(fixture) + QStringLiteral(".dng"));
    if (!QFile::exists(raw) && !WriteDng(raw, fixtureNamed(fixture))) {
        *why = QStringLiteral("could not write the raw file");
        return {};
    }
    QFile settings(settingsFile);
    if (!settings.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("no settings file ") + settingsFile;
        return {};
    }
    DecodeRequest request;
    request.developSettings = QString::fromUtf8(settings.readAll());
    auto image = std::make_shared<IImage>(raw, 0, host.manager.get());
    if (!image->DecodePage(request)) {
        *why = QStringLiteral("the develop failed");
        return {};
    }
    const CDIBRef dib = image->GetPageDIB(-1);
    if (dib.IsEmpty() || dib->GetBitCount() != 64) {
        *why = QStringLiteral("not a 16-bit picture");
        return {};
    }
    QImage out(dib->GetWidth(), dib->GetHeight(), QImage::Format_RGBX64);
    for (int y = 0; y < out.height(); ++y) {
        const auto* in = reinterpret_cast<const std::uint16_t*>(dib->GetRow(dib->GetHeight() - 1 - y));
        auto* px = reinterpret_cast<std::uint16_t*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Our 64-bit layout holds red, green, blue, alpha.
            px[4 * x + 0] = in[4 * x + 0];
            px[4 * x + 1] = in[4 * x + 1];
            px[4 * x + 2] = in[4 * x + 2];
            px[4 * x + 3] = 65535;
        }
    }
    return out;
}

// The largest difference of a sample, and where; -1 for another size.
int worstDifference(const QImage& a, const QImage& b, QPoint* at = nullptr)
{
    if (a.size() != b.size())
        return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const std::uint16_t*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const std::uint16_t*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int c = 0; c < 3; ++c)
                if (const int d = std::abs(int(pa[4 * x + c]) - int(pb[4 * x + c])); d > worst) {
                    worst = d;
                    if (at)
                        *at = QPoint(x, y);
                }
    }
    return worst;
}

bool savePng(const QImage& image, const QString& path, QString* why)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(9);
    // RGB without alpha, 16 bits a sample.
    if (!writer.write(image.convertToFormat(QImage::Format_RGBX64))) {
        *why = writer.errorString();
        return false;
    }
    return platform::writeFileAtomically(path, bytes, why);
}

struct Case {
    const char* fixture;
    const char* settings;
};

// One settings file per group, on the fixture that shows its stage (detail
// for sharpening and noise, flat colours for the colour groups), and a few
// combinations; the defaults on every fixture.
const Case kCases[] = {
    {"patches", "defaults"},
    {"xtrans", "defaults"},
    {"photo", "defaults"},
    {"patches", "exposure"},
    {"patches", "whitebalance"},
    {"photo", "sharpening"},
    {"photo", "noise"},
    {"patches", "blackwhite"},
    {"patches", "splittone"},
    {"patches", "vignette"},
    {"patches", "cropvignette"},
    {"photo", "crop"},
    {"photo", "rotation"},
    {"photo", "perspective"},
    {"patches", "chromatic"},
    {"patches", "style"},
    {"patches", "softfocus"},
    {"patches", "skintune"},
    {"xtrans", "exposure-sharpening-crop"},
    {"patches", "balance-tone-vignette"},
    {"photo", "rotation-noise-blackwhite"},
};

} // namespace

TEST(RawDevelopExpected, EachSettingsFileGivesItsStoredPicture)
{
    const QString folder = QStringLiteral(VELMORA_DEVELOP_EXPECTED_DIR);
    const bool regenerate = qEnvironmentVariableIntValue("VELMORA_REGENERATE_DEVELOP_EXPECTED") != 0;
    ExpectedPlugIns host;
    std::map<std::string, QImage> defaults;
    for (const Case& c : kCases) {
        const std::string name = std::string(c.fixture) + "-" + c.settings;
        SCOPED_TRACE(name);
        QString why;
        const QImage got =
            developed(host, c.fixture, folder + QLatin1Char('/') + QLatin1String(c.settings) + QStringLiteral(".xml"), &why);
        ASSERT_FALSE(got.isNull()) << why.toStdString();
        const QString expectedPath = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
        if (regenerate) {
            ASSERT_TRUE(savePng(got, expectedPath, &why)) << why.toStdString();
        }
        const QImage expected = QImage(expectedPath).convertToFormat(QImage::Format_RGBX64);
        ASSERT_FALSE(expected.isNull()) << "no stored picture " << expectedPath.toStdString()
                                        << " (VELMORA_REGENERATE_DEVELOP_EXPECTED=1 makes it)";
        ASSERT_EQ(expected.depth(), 64);
        QPoint at;
        const int worst = worstDifference(got, expected, &at);
        EXPECT_GE(worst, 0) << "developed " << got.width() << "x" << got.height() << ", stored " << expected.width()
                            << "x" << expected.height();
        EXPECT_LE(worst, kTolerance) << "at " << at.x() << "," << at.y();
        if (std::strcmp(c.settings, "defaults") == 0) {
            defaults[c.fixture] = got;
        } else if (defaults.count(c.fixture)) {
            // A file whose group never reached its stage would hold nothing.
            const int moved = worstDifference(got, defaults[c.fixture]);
            EXPECT_TRUE(moved < 0 || moved > kGroupShows) << "the settings leave the picture as the defaults: "
                                                          << moved;
        }
    }
}

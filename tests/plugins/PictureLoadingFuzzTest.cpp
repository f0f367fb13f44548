#include "FormatFixtures.h"
#include "PluginTestSupport.h"
#include "common/FuzzCorpus.h"
#include "common/ProfileFixtures.h"
#include "plugins/ImagePlugInStartup.h"

#include "../../fuzz/PictureLoadingFuzzEntry.h"

#include <gtest/gtest.h>
#include <tiffio.h>

// The picture loading fuzz target's entry (LoadImageFile over our built
// plug-ins, routed by the name each input chooses) over a fixed corpus: a crash or
// leak shows under the sanitizer build, an impossible picture as a failure.
TEST(PictureLoadingFuzz, EntryOverAFixedCorpus)
{
    PlugInHost host;
    StartImagePlugIns(*host.manager);
    fixtures::pattern(12, 9, QImage::Format_ARGB32).save(host.home.file("s.png"), "PNG");
    fixtures::pattern(12, 9, QImage::Format_Indexed8).save(host.home.file("p.png"), "PNG");
    fixtures::pattern(16, 8, QImage::Format_RGB32).save(host.home.file("s.jpg"), "JPG");
    fixtures::pattern(12, 9, QImage::Format_Indexed8).save(host.home.file("s.bmp"), "BMP");
    fixtures::writeTiff(host.home.file("s.tif"), {{12, 9, 3, 8, PHOTOMETRIC_RGB}, {12, 9, 1, 16, PHOTOMETRIC_MINISBLACK}});
    fixtures::writeWebpLossless(host.home.file("s.webp"), fixtures::pattern(12, 9, QImage::Format_ARGB32));
    fixtures::writeGif(host.home.file("s.gif"), 12, 9, 2);
    // Embedded colour profiles: their segments, chunks and the profile's
    // own bytes are damaged too.
    const QImage rgb = fixtures::pattern(12, 9, QImage::Format_RGB888);
    fixtures::writeJpegWithProfile(host.home.file("c.jpg"), rgb, fixtures::displayP3Profile());
    fixtures::writePngWithProfile(host.home.file("c.png"), rgb, fixtures::adobeRgbProfile());
    std::vector<QByteArray> seeds;
    for (const char* n : {"s.png", "p.png", "s.jpg", "s.bmp", "s.tif", "s.webp", "s.gif", "c.jpg", "c.png"}) {
        QFile f(host.home.file(n));
        if (f.open(QIODevice::ReadOnly))
            seeds.push_back(FuzzPictureExtensionByte(n + 2) + f.readAll());
    }
    ASSERT_EQ(seeds.size(), 9u);
    // A name that does not say the kind: the bytes are sniffed.
    seeds.push_back(FuzzPictureExtensionByte("pic") + seeds.front().mid(1));
    const QString folder = host.Folder("inputs");
    QByteArray failed;
    const int failures = fuzzcorpus::Replay(
        seeds, 60, 0x452821E638D01377ull,
        [&](const QByteArray& in) {
            return FuzzPictureLoadingOnce(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size()),
                                          *host.manager, folder);
        },
        &failed);
    EXPECT_EQ(failures, 0) << failed.left(64).toHex().toStdString();
}

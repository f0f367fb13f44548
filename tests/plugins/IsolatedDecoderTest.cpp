#include "FormatFixtures.h"
#include "PluginTestSupport.h"
#include "RawFixtures.h"
#include "core/DualRegistryKey.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/IImage.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <tiffio.h>

#include <chrono>
#include <cstring>
#include <thread>

using pimage::CDIBRef;

namespace {

ID_PlugIn* decoderNamed(CPlugInManager& manager, const char* fileName)
{
    Table<ID_PlugIn> decoders;
    manager.GetDecoderPlugIns(decoders);
    for (int i = 0; i < decoders.Count(); ++i)
        if (decoders.At(i)->FileName() == QLatin1String(fileName))
            return decoders.At(i);
    return nullptr;
}

// The test decoder, isolated, with a short time bound.
struct IsolatedTestHost : PlugInHost {
    ID_PlugIn* decoder = nullptr;
    IsolatedTestHost()
    {
        decoder = StartWithTestDecoder();
        if (decoder)
            decoder->SetIsolated(true);
        manager->SetIsolatedCallTimeoutForTests(1500);
    }
    QString Picture(const QString& name, char mode)
    {
        const QString path = home.file(name);
        writeTestFile(path, ktstFile(mode, 4, 3));
        return path;
    }
};

// Byte equality of two images of the same geometry.
bool sameImage(const CDIBRef& a, const CDIBRef& b)
{
    if (a.IsEmpty() || b.IsEmpty() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    const std::size_t bytes = (std::size_t(a->GetWidth()) * std::size_t(a->GetBitCount()) + 7) / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetRow(y), b->GetRow(y), bytes) != 0)
            return false;
    return true;
}

} // namespace

// What a decoder does inside its helper reaches the host as it would from
// the plug-in itself: the raw decoder's mosaic with its raw information
// (developed by the host to the same picture), and a TIFF streamed in rows.
TEST(IsolatedDecoder, PicturesComeBackAsFromTheDecoderItself)
{
    PlugInHost host;
    StartImagePlugIns(*host.manager);
    ID_PlugIn* raw = decoderNamed(*host.manager, kRawDecoderFileName);
    ID_PlugIn* standard = decoderNamed(*host.manager, kStandardDecoderFileName);
    ASSERT_TRUE(raw && standard);
    EXPECT_TRUE(raw->IsIsolated());
    EXPECT_FALSE(standard->IsIsolated());

    const QString dng = host.home.file("photo.dng");
    DngFixture f = BayerPatchFixture(64, 48, 8);
    f.orientation = 6;
    ASSERT_TRUE(WriteDng(dng, f));
    const QString tiff = host.home.file("tall.tif");
    ASSERT_TRUE(fixtures::writeTiff(tiff, {fixtures::TiffPage{21, 230, 3, 8, PHOTOMETRIC_RGB}}));

    struct Case {
        QString path;
        ID_PlugIn* decoder;
    };
    for (const Case& c : {Case{dng, raw}, Case{tiff, standard}}) {
        CDIBRef isolated, inProcess;
        c.decoder->SetIsolated(true);
        ASSERT_TRUE(LoadImageFile(c.path, &isolated, host.manager.get())) << c.path.toStdString();
        c.decoder->SetIsolated(false);
        ASSERT_TRUE(LoadImageFile(c.path, &inProcess, host.manager.get())) << c.path.toStdString();
        EXPECT_TRUE(sameImage(isolated, inProcess)) << c.path.toStdString();
        EXPECT_TRUE(c.decoder->LastIsolationFailure().isEmpty());
    }
    EXPECT_EQ(host.manager->Quarantine().OpenImageCount(), 0);
}

// A decoder that crashes, hangs or throws inside its helper fails that one
// load with the reason; the file is quarantined (and refused from then on
// without asking the decoder), the decoder stays enabled, and the next
// picture loads.
TEST(IsolatedDecoder, ACrashOrAHangFailsTheLoadAndQuarantinesTheFile)
{
    struct Case {
        char mode;
        const char* reason; // a pattern: a sanitizer in the helper may end it with its own exit code
    };
    const Case cases[] = {
        {'S', "crashed \\((Segmentation fault|Aborted)\\)|ended unexpectedly"}, // while decoding the page
        {'X', "crashed \\((Segmentation fault|Aborted)\\)|ended unexpectedly"}, // while opening
        {'A', "crashed \\(Aborted\\)"},
        {'H', "did not finish within 1.5 seconds"},
        {'T', "failed with an exception"},
        {'O', "failed with an exception"},
    };
    IsolatedTestHost host;
    ASSERT_NE(host.decoder, nullptr);
    const QString good = host.Picture("good.ktst", 'N');
    for (const Case& c : cases) {
        const QString bad = host.Picture(QStringLiteral("bad-%1.ktst").arg(c.mode), c.mode);
        CDIBRef dib;
        EXPECT_FALSE(LoadImageFile(bad, &dib, host.manager.get())) << c.mode;
        EXPECT_TRUE(host.decoder->LastIsolationFailure().contains(QRegularExpression(QLatin1String(c.reason))))
            << c.mode << ": " << host.decoder->LastIsolationFailure().toStdString();
        EXPECT_TRUE(host.manager->Quarantine().IsQuarantined(bad)) << c.mode;
        EXPECT_TRUE(host.decoder->IsEnabled()) << c.mode;
        EXPECT_TRUE(LoadImageFile(good, &dib, host.manager.get())) << c.mode;
        EXPECT_EQ(dibPixel(dib, 3, 2), qRgb(100, 20, 30)) << c.mode;

        const std::u16string name = bad.toStdU16String();
        const QByteArray bytes = ktstFile('N', 4, 3);
        ImageOpenRecord request{};
        request.name = name.c_str();
        request.data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        request.dataSize = std::uint64_t(bytes.size());
        std::uint64_t handle = 0;
        EXPECT_EQ(host.decoder->OpenImage(request, &handle), kDecoderQuarantined) << c.mode;
    }
    EXPECT_EQ(host.decoder->OpenImageCount(), 0);
    EXPECT_EQ(host.manager->Quarantine().OpenImageCount(), 0);
    // Stored for the next run, in the order they failed.
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, FileQuarantine::KeyPath());
    QStringList stored;
    key.QueryMultiString("quarantinedfiles", &stored);
    EXPECT_EQ(stored.size(), int(std::size(cases)));
}

// One helper serves picture after picture, the probe and the decode of
// each; a picture that crashes it fails alone, and the next picture gets a
// fresh helper.  Images open at once have a helper each.
TEST(IsolatedDecoder, OneHelperServesPictureAfterPicture)
{
    IsolatedTestHost host;
    ASSERT_NE(host.decoder, nullptr);
    host.manager->SetIgnoreFileExtensionForTests(true); // the probe opens the decoder too
    const QString good = host.Picture("good.ktst", 'N');
    auto loads = [&](const QString& path) {
        CDIBRef dib;
        return LoadImageFile(path, &dib, host.manager.get()) && dibPixel(dib, 3, 2) == qRgb(100, 20, 30);
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(loads(good)) << i;
    EXPECT_EQ(host.decoder->HelperStarts(), 1);

    const QString bad = host.Picture("bad.ktst", 'S');
    EXPECT_FALSE(loads(bad));
    EXPECT_TRUE(host.manager->Quarantine().IsQuarantined(bad));
    EXPECT_EQ(host.decoder->HelperStarts(), 1) << "the waiting helper took the bad picture";
    EXPECT_TRUE(loads(good));
    EXPECT_EQ(host.decoder->HelperStarts(), 2);

    const QByteArray bytes = ktstFile('N', 4, 3);
    const std::u16string names[] = {host.home.file("a.ktst").toStdU16String(), host.home.file("b.ktst").toStdU16String()};
    std::uint64_t handles[2] = {};
    for (int i = 0; i < 2; ++i) {
        ImageOpenRecord request{};
        request.name = names[i].c_str();
        request.data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        request.dataSize = std::uint64_t(bytes.size());
        ASSERT_EQ(host.decoder->OpenImage(request, &handles[i]), 0);
    }
    EXPECT_EQ(host.decoder->HelperStarts(), 3);
    for (std::uint64_t h : handles)
        EXPECT_EQ(host.decoder->CloseImage(h), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(loads(good)) << i;
    EXPECT_EQ(host.decoder->HelperStarts(), 3);
    EXPECT_EQ(host.decoder->OpenImageCount(), 0);
}

// A file rewritten while its decoder works on it is not taken to be
// damaged when the decoder then fails: the load fails, nothing is
// quarantined.
TEST(IsolatedDecoder, AFileRewrittenUnderItsDecoderIsNotQuarantined)
{
    IsolatedTestHost host;
    ASSERT_NE(host.decoder, nullptr);
    const QString path = host.Picture("changing.ktst", 'H');
    std::thread rewrite([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        writeTestFile(path, ktstFile('H', 5, 3));
    });
    CDIBRef dib;
    EXPECT_FALSE(LoadImageFile(path, &dib, host.manager.get()));
    rewrite.join();
    EXPECT_TRUE(host.decoder->LastIsolationFailure().contains("did not finish"));
    EXPECT_FALSE(host.manager->Quarantine().IsQuarantined(path));
}

// Data in memory has no file to quarantine: the decoder's error handler
// decides, as for a fault in the program's own process.
TEST(IsolatedDecoder, ACrashOnDataInMemoryQuarantinesNothing)
{
    IsolatedTestHost host;
    ASSERT_NE(host.decoder, nullptr);
    const QByteArray bytes = ktstFile('S', 4, 3);
    ImageOpenRecord request{};
    request.data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    request.dataSize = std::uint64_t(bytes.size());
    std::uint64_t handle = 0;
    ASSERT_EQ(host.decoder->OpenImage(request, &handle), 0);
    PageDecodeRequest decode{};
    PageDecodeResult result{};
    EXPECT_EQ(host.decoder->PageDecode(handle, &decode, &result), kDecoderNotAvailable);
    EXPECT_EQ(result.packedDib, nullptr);
    // Every later call on the image fails at once; closing still works.
    ImageInfoRecord info{};
    EXPECT_EQ(host.decoder->GetImageInfo(handle, &info), kDecoderNotAvailable);
    EXPECT_EQ(host.decoder->CloseImage(handle), kDecoderNotAvailable);
    EXPECT_EQ(host.decoder->OpenImageCount(), 0);
    EXPECT_TRUE(host.manager->Quarantine().Paths().isEmpty());
    EXPECT_TRUE(host.decoder->IsEnabled()); // the handler's answer: report only
}

// A helper that cannot be started is no fault of the file: the load fails
// with the reason and nothing is quarantined.
TEST(IsolatedDecoder, AMissingHelperFailsTheLoadWithoutQuarantine)
{
    IsolatedTestHost host;
    ASSERT_NE(host.decoder, nullptr);
    host.manager->SetDecoderHelperPathForTests(host.home.file("no-such-helper"));
    const QString good = host.Picture("good.ktst", 'N');
    CDIBRef dib;
    EXPECT_FALSE(LoadImageFile(good, &dib, host.manager.get()));
    EXPECT_TRUE(host.decoder->LastIsolationFailure().contains("cannot be started"));
    EXPECT_FALSE(host.manager->Quarantine().IsQuarantined(good));
}

// A decoder that faulted once runs isolated from then on, in this run and
// the next ones: after a C++ exception caught in this process, and after a
// crash that ended an earlier run (found in the decode journal).
TEST(IsolatedDecoder, ADecoderThatFaultedOnceStaysIsolated)
{
    PlugInHost host;
    ID_PlugIn* decoder = host.StartWithTestDecoder();
    ASSERT_NE(decoder, nullptr);
    EXPECT_FALSE(decoder->IsIsolated());
    const QString bad = host.home.file("bad.ktst");
    writeTestFile(bad, ktstFile('T', 4, 3));
    CDIBRef dib;
    EXPECT_FALSE(LoadImageFile(bad, &dib, host.manager.get()));
    EXPECT_TRUE(host.manager->Quarantine().IsQuarantined(bad));
    EXPECT_TRUE(decoder->IsIsolated());
    // Decoding goes on, in the helper.
    const QString good = host.home.file("good.ktst");
    writeTestFile(good, ktstFile('N', 4, 3));
    EXPECT_TRUE(LoadImageFile(good, &dib, host.manager.get()));

    host.manager->Shutdown();
    host.Restart();
    decoder = host.StartWithTestDecoder();
    ASSERT_NE(decoder, nullptr);
    EXPECT_TRUE(decoder->IsIsolated());
}

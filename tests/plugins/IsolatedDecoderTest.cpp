#include "FormatFixtures.h"
#include "PluginTestSupport.h"
#include "RawFixtures.h"
#include "core/DualRegistryKey.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/IImage.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"
#include "plugins/PageDecoder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>

#include <tiffio.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>

using pimage::CDIBRef;

namespace {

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

// The inode of the shared block a mapping at the address lies in ("" when
// none): blocks of one helper told apart.
std::string sharedBlockAt(const void* at)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QList<QByteArray> range = fields.value(0).split('-');
        bool ok1 = false, ok2 = false;
        const std::uintptr_t from = range.value(0).toULongLong(&ok1, 16), to = range.value(1).toULongLong(&ok2, 16);
        if (ok1 && ok2 && address >= from && address < to)
            return line.contains("memfd:") ? fields.value(4).toStdString() : std::string();
    }
    return {};
}

// The raw decoder's page of a file as the page decoder asks for it, and
// the image holding it (mapped from the helper's block when isolated).
CDIBRef rawPage(ID_PlugIn* raw, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CDIBRef();
    const QByteArray bytes = file.readAll();
    const std::u16string name = path.toStdU16String();
    std::uint64_t handle = 0;
    if (raw->OpenImage(openRecord(bytes, name), &handle) != 0)
        return CDIBRef();
    PageDecodeRequest page{};
    page.flags = kRequestAllowDeep;
    PageDecodeResult result{};
    CDIBRef dib;
    if (raw->PageDecode(handle, &page, &result) == 0)
        dib = DIBFromPlugInBlock(result.packedDib, result.packedDibSize);
    raw->CloseImage(handle);
    return dib;
}

// A helper's pid among this process's children; -1 when there is none.
pid_t helperChild()
{
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : children.readAll().simplified().split(' ')) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid)));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("velmora-picture"))
                return pid_t(pid.toInt());
        }
    }
    return -1;
}

bool mapsPageBlock(pid_t pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("velmora-page");
}

} // namespace

// The raw mosaics of picture after picture come over in one block of
// shared memory made once: the next page of its size or smaller is decoded
// into the block of the last one the host let go of, and every page is
// what the decoder gives in process, however different the picture before
// it.  A page the host still holds is never written into, and a larger
// picture gets a block of its own.
TEST(IsolatedDecoder, PagesGoIntoTheBlockOfTheLastPageLetGoNeverOfOneHeld)
{
    PlugInHost host;
    StartImagePlugIns(*host.manager);
    ID_PlugIn* raw = decoderNamed(*host.manager, kRawDecoderFileName);
    ASSERT_NE(raw, nullptr);
    // Pages of 8 bytes a pixel, above the size our plug-ins share.
    auto write = [&](const char* name, int w, int h, int seed) {
        DngFixture f;
        f.width = w;
        f.height = h;
        f.black = 64;
        FillMosaic(&f, [&](int y, int x, int colour) { return 64 + (x * 7 + y * 13 + colour * 101 + seed * 977) % 16000; });
        const QString path = host.home.file(name);
        return WriteDng(path, f) ? path : QString();
    };
    const QString a = write("a.dng", 512, 384, 1), b = write("b.dng", 512, 384, 2), big = write("big.dng", 640, 480, 3),
                  small = write("small.dng", 480, 320, 4);
    ASSERT_FALSE(a.isEmpty() || b.isEmpty() || big.isEmpty() || small.isEmpty());
    std::map<QString, CDIBRef> expected;
    raw->SetIsolated(false);
    for (const QString& path : {a, b, big, small}) {
        expected[path] = rawPage(raw, path);
        ASSERT_FALSE(expected[path].IsEmpty()) << path.toStdString();
    }
    raw->SetIsolated(true);
    auto decoded = [&](const QString& path, std::string* block) {
        CDIBRef page = rawPage(raw, path);
        *block = page.IsEmpty() ? std::string() : sharedBlockAt(page->GetBits());
        EXPECT_FALSE(block->empty()) << path.toStdString() << ": not in shared memory";
        EXPECT_TRUE(sameImage(page, expected[path])) << path.toStdString();
        return page;
    };

    std::string blockA, blockB, again, blockBig, blockSmall;
    CDIBRef held = decoded(a, &blockA);
    CDIBRef second = decoded(b, &blockB);
    EXPECT_NE(blockB, blockA) << "a held page's block was decoded into";
    EXPECT_TRUE(sameImage(held, expected[a])) << "the held page changed under its holder";
    held.Reset();
    second.Reset();
    decoded(a, &again);
    EXPECT_EQ(again, blockB);
    decoded(big, &blockBig);
    EXPECT_NE(blockBig, blockB);
    decoded(small, &blockSmall);
    EXPECT_EQ(blockSmall, blockBig);
    EXPECT_EQ(raw->HelperStarts(), 1);
    EXPECT_TRUE(raw->LastIsolationFailure().isEmpty());
}

// Between pictures the helper keeps the last page's block only a while:
// idle, it gives the memory back.
TEST(IsolatedDecoder, AnIdleHelperGivesItsPageBlockBack)
{
    PlugInHost host;
    StartImagePlugIns(*host.manager);
    ID_PlugIn* raw = decoderNamed(*host.manager, kRawDecoderFileName);
    ASSERT_NE(raw, nullptr);
    raw->SetIsolated(true);
    const QString path = host.home.file("photo.dng");
    ASSERT_TRUE(WriteDng(path, BayerPatchFixture(512, 384, 16)));
    CDIBRef page = rawPage(raw, path);
    ASSERT_FALSE(page.IsEmpty());
    page.Reset();
    const pid_t helper = helperChild();
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(mapsPageBlock(helper)) << "the block was not kept for the next picture";
    // It waits 2 s; a loaded machine is given more.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (mapsPageBlock(helper) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(mapsPageBlock(helper));
    // Still there for the next picture.
    EXPECT_FALSE(rawPage(raw, path).IsEmpty());
    EXPECT_EQ(raw->HelperStarts(), 1);
}

// Decodes side by side share a few helpers, each of which holds its last
// page: six at once start no more than two, and every page comes whole.
TEST(IsolatedDecoder, DecodesSideBySideShareTwoHelpers)
{
    PlugInHost host;
    StartImagePlugIns(*host.manager);
    ID_PlugIn* raw = decoderNamed(*host.manager, kRawDecoderFileName);
    ASSERT_NE(raw, nullptr);
    constexpr int kDecodes = 6;
    QStringList paths;
    for (int i = 0; i < kDecodes; ++i) {
        paths << host.home.file(QStringLiteral("photo%1.dng").arg(i));
        ASSERT_TRUE(WriteDng(paths.back(), BayerPatchFixture(1536, 1024, 16 + i)));
    }
    raw->SetIsolated(true);
    std::atomic<int> ready{0};
    std::vector<int> widths(kDecodes, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kDecodes; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < kDecodes)
                std::this_thread::yield();
            const CDIBRef page = rawPage(raw, paths[i]);
            widths[size_t(i)] = page.IsEmpty() ? 0 : page->GetWidth();
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kDecodes; ++i)
        EXPECT_EQ(widths[size_t(i)], 1536) << paths[i].toStdString();
    EXPECT_LE(raw->HelperStarts(), 2);
    EXPECT_TRUE(raw->LastIsolationFailure().isEmpty()) << raw->LastIsolationFailure().toStdString();
}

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
    // The file is rewritten once its decoder has begun (the helper says so
    // by a file), well inside the time the call is given.
    QTemporaryDir marks;
    const QString decoding = marks.filePath(QStringLiteral("decoding"));
    qputenv("VELMORA_TEST_DECODING", QFile::encodeName(decoding));
    IsolatedTestHost host;
    ASSERT_NE(host.decoder, nullptr);
    const QString path = host.Picture("changing.ktst", 'H');
    std::atomic<bool> loadReturned{false};
    bool rewritten = false;
    std::thread rewrite([&] {
        while (!QFile::exists(decoding) && !loadReturned)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        rewritten = !loadReturned;
        writeTestFile(path, ktstFile('H', 5, 3));
    });
    CDIBRef dib;
    EXPECT_FALSE(LoadImageFile(path, &dib, host.manager.get()));
    loadReturned = true;
    rewrite.join();
    qunsetenv("VELMORA_TEST_DECODING");
    ASSERT_TRUE(rewritten) << "the decode never began";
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

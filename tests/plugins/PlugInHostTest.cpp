/*
 * Checks the plug-in host from its pointer tables up to decoded pictures. Many tests copy a built
 * test plug-in into a folder, initialise the manager with that folder and scan it, which registers
 * the ID_PlugIn objects that the manager then hands out. Pictures written with ktstFile are opened
 * through IImage or directly with an ImageOpenRecord, and the counts of open images and running
 * calls show whether the decoder was let go again. Others skip the scan and set up an ID_PlugIn by
 * hand, to reach cache records, unloading and list columns on their own. A folder has to be filled
 * before the scan, and settings stored before Init.
 */
#include "PluginTestSupport.h"
#include "core/DualRegistryKey.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/IImage.h"
#include "plugins/ImageLoading.h"
#include "plugins/PlugInVersion.h"
#include "plugins/STable.h"

#include <QFileInfo>
#include <atomic>
#include <dlfcn.h>
#include <thread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

namespace {

// The element of the sorted table test. The table asks SortsBefore for the order, so it must be a
// strict "less": two items that match in priority and in name without case give false both ways,
// which is how the table knows them as equal.
struct Item {
    std::uint16_t priority;
    QString name;
    static bool SortsBefore(const Item* a, const Item* b)
    {
        if (a->priority != b->priority)
            return a->priority < b->priority;
        return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
    }
};

TEST(PlugInTables, InsertKeepsOrderAndEqualItemsStayAhead)
{
    // The expected indexes follow from the order of insertion: a lands at 0; b has the lower
    // priority number and goes ahead of it at 0; c shares a's priority but "A" sorts before "b",
    // so it goes between them at 1; d equals c and goes behind it at 2.
    Item a{1, "b.kpl"}, b{0, "Z.kpl"}, c{1, "A.kpl"}, d{1, "a.KPL"};
    STable<Item> t(false);
    EXPECT_EQ(t.Insert(&a), 0);
    EXPECT_EQ(t.Insert(&b), 0);
    EXPECT_EQ(t.Insert(&c), 1);
    EXPECT_EQ(t.Insert(&d), 2); // same priority and name without case: behind the first
    const Item* order[] = {&b, &c, &d, &a};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(t.At(i), order[i]) << i;
    // An index equal to the count is answered with null instead of an access past the end.
    EXPECT_EQ(t.At(4), nullptr);
}

TEST(PlugInTables, GrowsBySixtyFourAndIgnoresNull)
{
    // The vector gets its full size at once because the table stores addresses of its elements;
    // growing the vector later would leave those pointers dangling.
    std::vector<Item> items(33, Item{0, "x"});
    Table<Item> t;
    for (int i = 0; i < 32; ++i)
        t.Add(&items[size_t(i)]);
    EXPECT_EQ(t.Capacity(), 32);
    // The table is exactly full here. A null must not count as an item, and the 33rd real item
    // then raises the capacity from 32 to 32 + 64 = 96.
    t.Add(nullptr);
    EXPECT_EQ(t.Count(), 32);
    t.Add(&items[32]);
    EXPECT_EQ(t.Capacity(), 96);
}

TEST(PlugInManager, ScansLoadsAndOpensTestDecoder)
{
    PlugInHost host;
    const QString folder = host.Folder("plugins");
    ASSERT_TRUE(copyFile(testPlugIn("v1", "ID_TEST.kpl"), folder + "/ID_TEST.kpl"));
    host.Init({folder});
    // A scan returns how many plug-ins it newly registered, not how many are known, so the same
    // folder gives 1 and then 0.
    EXPECT_EQ(host.manager->ScanPlugIns(PIK_DECODER | PIK_ENCODER), 1);
    EXPECT_EQ(host.manager->ScanPlugIns(PIK_DECODER | PIK_ENCODER), 0); // a second scan adds nothing
    Table<ID_PlugIn> decoders;
    host.manager->GetDecoderPlugIns(decoders);
    ASSERT_EQ(decoders.Count(), 1);
    ID_PlugIn* d = decoders.At(0);
    EXPECT_FALSE(d->IsLoaded()); // unloaded after registration
    EXPECT_EQ(d->Priority(), 0);
    // The mask picks out the two bits that matter here; other state bits may be set without
    // failing the test.
    EXPECT_EQ(d->State() & (PIS_INITIALISED | PIS_ENABLED), PIS_INITIALISED | PIS_ENABLED);
    ASSERT_TRUE(d->Info());
    EXPECT_EQ(d->Info()->Name(), "Test decoder");
    ASSERT_EQ(d->Info()->formats.size(), 2u);
    // The two formats differ in their metadata lists, three entries against none, so a list copied
    // to the wrong format would show.
    EXPECT_EQ(d->Info()->formats[0].supportedMetadata.size(), 3u);
    EXPECT_TRUE(d->Info()->formats[1].supportedMetadata.empty());

    // The format comes from the extension alone, without case; neither path is ever created by
    // this test. No extension and an extension that no registered plug-in claims both give
    // kNoFormat.
    EXPECT_EQ(host.manager->GetFormatIdForPath("/x/photo.KTST"), FourCC("KTST"));
    EXPECT_EQ(host.manager->GetFormatIdForPath("/x/photo.ktst"), FourCC("KTST"));
    EXPECT_EQ(host.manager->GetFormatIdForPath("/x/photo"), kNoFormat);
    EXPECT_EQ(host.manager->GetFormatIdForExtension("png"), kNoFormat);
    EXPECT_EQ(host.manager->FindDecoderForFormat(FourCC("KTS2")), d);

    const QString picture = host.home.file("a.ktst");
    ASSERT_TRUE(writeTestFile(picture, ktstFile('N', 4, 3)));
    IImage image(picture, 0, host.manager.get());
    EXPECT_EQ(image.GetPageWidth(), 4);
    EXPECT_EQ(image.GetPageHeight(), 3);
    EXPECT_EQ(image.GetPageBitDepth(), 24);
    // A page index past the end answers 0 rather than failing.
    EXPECT_EQ(image.GetPageWidth(5), 0);
    EXPECT_TRUE(image.DecodePage(DecodeRequest()));
    const pimage::CDIBRef dib = image.GetPageDIB();
    ASSERT_FALSE(dib.IsEmpty());
    // The test picture encodes the position in the colour: red is 100, green ten times the row,
    // blue ten times the column. Column 2 of row 1 is therefore (100, 10, 20), and swapped axes or
    // a flipped picture would show.
    EXPECT_EQ(dibPixel(dib, 2, 1), qRgb(100, 10, 20));
    EXPECT_TRUE(image.HasPageData());
    // Releasing drops the pixels but keeps what is known of the page, so the width is still
    // answered afterwards.
    image.ReleasePageResults();
    EXPECT_FALSE(image.HasPageData());
    EXPECT_EQ(image.GetPageWidth(), 4);
    EXPECT_EQ(host.manager->Quarantine().OpenImageCount(), 0);

    // A probe without a handle opens and closes.
    const std::u16string name = picture.toStdU16String();
    // The record holds bare pointers into name and bytes, so both must outlive the call that uses
    // it.
    QByteArray bytes = ktstFile('N', 2, 2);
    ImageOpenRecord request{};
    request.name = name.c_str();
    request.data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    request.dataSize = std::uint64_t(bytes.size());
    // With no place to put a handle the caller could never close the image, so the manager has to
    // close it itself; it still returns the plug-in that accepted the data.
    EXPECT_EQ(host.manager->OpenImage(request, nullptr, nullptr, true), d);
    EXPECT_EQ(d->OpenImageCount(), 0);
}

TEST(PlugInManager, DecoderWithoutIncrementalDecodeStreamsRowByRow)
{
    PlugInHost host;
    ASSERT_NE(host.StartWithTestDecoder(), nullptr);
    const QString picture = host.home.file("rows.ktst");
    ASSERT_TRUE(writeTestFile(picture, ktstFile('N', 4, 3)));
    IImage image(picture, 0, host.manager.get());
    // Begin, DecodeRows and EndProgressiveDecode form one run. A second begin is refused until the
    // first has ended.
    ASSERT_TRUE(image.BeginProgressiveDecode(DecodeRequest()));
    EXPECT_FALSE(image.BeginProgressiveDecode(DecodeRequest())); // one at a time
    // One row per step, the bottom one first.
    EXPECT_FALSE(image.DecodeRows(1));
    // The picture can be looked at between steps. After one of three rows the bottom row, 2, has
    // its colours and row 1 is still black.
    const pimage::CDIBRef growing = image.GetPage(-1)->image;
    ASSERT_FALSE(growing.IsEmpty());
    EXPECT_EQ(dibPixel(growing, 2, 2), qRgb(100, 20, 20));
    EXPECT_EQ(dibPixel(growing, 2, 1), qRgb(0, 0, 0));
    EXPECT_FALSE(image.HasPageData());
    EXPECT_EQ(image.EndProgressiveDecode(true), 1);
    EXPECT_FALSE(image.HasPageData()); // ended early: incomplete, the rows kept
    EXPECT_EQ(dibPixel(image.GetPageDIB(), 2, 2), qRgb(100, 20, 20));

    // A new run starts over instead of continuing the ended one: it takes 2 + 1 rows to finish all
    // three. DecodeRows returns true with the step that brings the last row, and from then on the
    // page counts as complete, even before the run is ended.
    ASSERT_TRUE(image.BeginProgressiveDecode(DecodeRequest()));
    EXPECT_FALSE(image.DecodeRows(2));
    EXPECT_TRUE(image.DecodeRows(1));
    EXPECT_TRUE(image.HasPageData());
    EXPECT_EQ(dibPixel(image.GetPageDIB(), 3, 0), qRgb(100, 0, 30));
    EXPECT_EQ(image.EndProgressiveDecode(true), 1);
    EXPECT_TRUE(image.HasPageData());
    EXPECT_EQ(image.EndProgressiveDecode(true), kImageAlreadyOpen); // nothing started
    EXPECT_EQ(host.manager->Quarantine().OpenImageCount(), 0);
}

TEST(PlugInManager, UnchangedFileIsRestoredFromTheCacheWithoutLoading)
{
    PlugInHost host;
    const QString folder = host.Folder("plugins");
    const QString file = folder + "/ID_TEST.kpl";
    ASSERT_TRUE(copyFile(testPlugIn("v1", "ID_TEST.kpl"), file));
    // The first start runs in a process of its own: a library stays mapped
    // once loaded, and the cache restore is what the next start does.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // No gtest assertion is used in the child, as its result would stay in the child's copy of the
    // test; the outcome travels as the exit code. _exit skips destructors and exit handlers, so
    // the manager is shut down explicitly first and the child does not clean up what the parent
    // still uses.
    if (child == 0) {
        host.Init({folder});
        const bool scanned = host.manager->ScanPlugIns(PIK_DECODER) == 1;
        host.manager->Shutdown();
        _exit(scanned ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The same size and time, but no longer a library: only a cache restore
    // can register it.
    struct stat before;
    // The times are taken before the write, which changes them. ReadWrite does not truncate, so
    // overwriting the first 64 bytes ruins the library's header and leaves the file size as it
    // was.
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &before), 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(QByteArray(64, 'x'));
    f.close();
    // utimensat takes the access time first and the modification time second.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);

    host.Restart();
    host.Init({folder});
    EXPECT_EQ(host.manager->ScanPlugIns(PIK_DECODER), 1);
    Table<ID_PlugIn> decoders;
    host.manager->GetDecoderPlugIns(decoders);
    ASSERT_EQ(decoders.Count(), 1);
    ASSERT_TRUE(decoders.At(0)->Info());
    EXPECT_EQ(decoders.At(0)->Info()->formats.size(), 2u);
    EXPECT_EQ(decoders.At(0)->Info()->formats[0].supportedMetadata.size(), 3u);
    EXPECT_EQ(decoders.At(0)->Info()->formats[0].text, "text");
    // Loading fails, which proves that the formats and texts above came from the cache record and
    // not from the file.
    EXPECT_EQ(decoders.At(0)->Load(), PLR_NOT_LOADABLE);

    // A touched file is stale: loaded, fails, and is not registered.
    host.manager->Shutdown();
    // Size and content stay as they are and just the modification time moves on by ten seconds, so
    // the time alone must make the record stale.
    struct timespec later[2] = {before.st_atim, before.st_mtim};
    later[1].tv_sec += 10;
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(file).constData(), later, 0), 0);
    host.Restart();
    host.Init({folder});
    EXPECT_EQ(host.manager->ScanPlugIns(PIK_DECODER), 0);
}

TEST(PlugInManager, DuplicateNamesAreResolvedByVersion)
{
    struct Case {
        const char* first;
        const char* second;
        const char* chosenFolder;
    };
    const Case cases[] = {
        {"v1", "v2", "b"},    // the newer version wins
        {"v2", "v1", "a"},
        {"v1", "v1", "a"},    // equal: the first folder in set order
        {"nover", "v1", "b"}, // a file with a version beats one without
    };
    for (const Case& c : cases) {
        PlugInHost host;
        const QString a = host.Folder("a"), b = host.Folder("b");
        ASSERT_TRUE(copyFile(testPlugIn(c.first, "ID_TEST.kpl"), a + "/ID_TEST.kpl"));
        ASSERT_TRUE(copyFile(testPlugIn(c.second, "ID_TEST.kpl"), b + "/ID_TEST.kpl"));
        // The folders are given in reverse on purpose: folder a still wins between equal versions,
        // so the tie is settled by the folders' sorted order and not by the order they were passed
        // in.
        host.Init({b, a});
        std::map<QString, QString> found;
        host.manager->FindPlugInFiles(&found, "*.kpl");
        ASSERT_EQ(found.count("id_test.kpl"), 1u);
        EXPECT_EQ(QFileInfo(found["id_test.kpl"]).dir().dirName(), c.chosenFolder) << c.first << " " << c.second;
    }
    PlugInVersionInfo v;
    ASSERT_TRUE(GetFixedFileVersion(testPlugIn("v2", "ID_TEST.kpl"), &v));
    EXPECT_EQ(v.major, 2);
    EXPECT_STREQ(v.company, "Test Company");
    // A file without version information is reported as false, which is the case that loses to a
    // versioned file above.
    EXPECT_FALSE(GetFixedFileVersion(testPlugIn("nover", "ID_TEST.kpl"), &v));
}

TEST(PlugInManager, FileNamesMatchWithoutCase)
{
    PlugInHost host;
    const QString a = host.Folder("a"), b = host.Folder("b");
    // An upper-case extension is a plug-in too, and one name counts once
    // however its folders spell it.
    ASSERT_TRUE(copyFile(testPlugIn("v1", "ID_TEST.kpl"), a + "/ID_TEST.KPL"));
    // The newer build has the lower-case spelling, and the search below uses an upper-case
    // pattern, so both the pattern and the comparison of names have to ignore case.
    ASSERT_TRUE(copyFile(testPlugIn("v2", "ID_TEST.kpl"), b + "/id_test.kpl"));
    ASSERT_TRUE(copyFile(testPlugIn("misc", "ID_NARROW.kpl"), b + "/ID_NARROW.kpl"));
    host.Init({a, b});
    std::map<QString, QString> found;
    host.manager->FindPlugInFiles(&found, "*.KPL");
    // Keyed by the lower-case name; the newer file wins.
    EXPECT_EQ(found.count("ID_NARROW.kpl"), 0u);
    // The key is lower-case but the value keeps the spelling on disk, which a file system that
    // distinguishes case needs to open the file.
    EXPECT_EQ(found["id_narrow.kpl"], b + "/ID_NARROW.kpl");
    EXPECT_EQ(found["id_test.kpl"], b + "/id_test.kpl");
    EXPECT_EQ(host.manager->ScanPlugIns(PIK_DECODER), 2);
    // A file of a name already known in the kind is not made again.
    EXPECT_EQ(host.manager->LoadPlugInFile(PIK_DECODER, a + "/ID_TEST.KPL"), 0);
    Table<ID_PlugIn> decoders;
    host.manager->GetDecoderPlugIns(decoders);
    ASSERT_EQ(decoders.Count(), 2);
    // Zero means success here and -1 that no such plug-in could be loaded. The name asked for
    // differs in case from the registered id_test.kpl and must still find it.
    EXPECT_EQ(host.manager->LoadPlugInByName("ID_TEST.kpl"), 0);
    EXPECT_TRUE(decoders.At(1)->IsLoaded());
    EXPECT_EQ(decoders.At(1)->FileName(), "id_test.kpl");
}

TEST(PlugInManager, LibraryWithoutRequiredExportIsNotRegistered)
{
    PlugInHost host;
    host.Init({});
    // Made directly instead of by a scan, so the object can still be examined after its load has
    // failed; a scan does not register such a library.
    ID_PlugIn p(host.manager.get());
    p.SetPath(testPlugIn("misc", "ID_MISSING.kpl"));
    EXPECT_EQ(p.Load(), PLR_MISSING_EXPORTS);
    EXPECT_FALSE(p.HasRequiredExports());
    EXPECT_FALSE(p.IsLoaded());
    // Its cache record is the header alone.
    EXPECT_TRUE(p.SaveInfoToCache(host.manager->CacheKey(PlugInKind::Decoder)));
    QByteArray data;
    ASSERT_EQ(host.manager->CacheKey(PlugInKind::Decoder).QueryValue(p.Path(), &data), 0);
    // Two bytes of length and the 18 bytes of header that it counts, the same layout the cache
    // test below builds by hand. No information chunk follows, since the plug-in gave none.
    EXPECT_EQ(data.size(), 20);

    const QString folder = host.Folder("plugins");
    ASSERT_TRUE(copyFile(testPlugIn("misc", "ID_MISSING.kpl"), folder + "/ID_MISSING.kpl"));
    host.manager->AddFolder(folder);
    EXPECT_EQ(host.manager->ScanPlugIns(PIK_DECODER), 0);
    EXPECT_EQ(host.manager->LoadPlugInByName("ID_MISSING.kpl"), -1);
}

TEST(PlugInManager, NarrowOnlyDecoderGetsTheUtf8Path)
{
    PlugInHost host;
    const QString folder = host.Folder("plugins");
    ASSERT_TRUE(copyFile(testPlugIn("misc", "ID_NARROW.kpl"), folder + "/ID_NARROW.kpl"));
    host.Init({folder});
    ASSERT_EQ(host.manager->ScanPlugIns(PIK_DECODER), 1);
    ASSERT_EQ(host.manager->LoadPlugInByName("ID_NARROW.kpl"), 0);
    // The name holds a two-byte and a three-byte UTF-8 character, and the second does not exist in
    // Latin-1, so a conversion to the wrong narrow encoding would change the path.
    const QString picture = host.home.file(QString::fromUtf8("bild-\xc3\xa4\xe2\x82\xac.ktst"));
    ASSERT_TRUE(writeTestFile(picture, ktstFile('N', 3, 2)));
    pimage::CDIBRef dib;
    EXPECT_TRUE(LoadImageFile(picture, &dib, host.manager.get()));
    ASSERT_FALSE(dib.IsEmpty());
    Table<ID_PlugIn> decoders;
    host.manager->GetDecoderPlugIns(decoders);
    // RTLD_NOLOAD gives a handle just when the library is already mapped, so the question goes to
    // the very instance the host loaded, with the path it remembers. The handle adds a reference,
    // which dlclose gives back.
    void* module = dlopen(QFile::encodeName(decoders.At(0)->Path()).constData(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto last = reinterpret_cast<const char* (*)()>(dlsym(module, "TEST_LastOpenPath"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(QString::fromUtf8(last()), picture);
    dlclose(module);
}

TEST(PlugInCache, RecordsOfOtherVersionsAndShortRecords)
{
    PlugInHost host;
    host.Init({});
    DualRegistryKey& key = host.manager->CacheKey(PlugInKind::Decoder);
    ID_PlugIn p(host.manager.get());
    p.SetPath("/plugins/ID_X.kpl");
    p.SetFileSize(10);
    p.SetFileTime(20);
    // Builds a cache record: a length of 18, then priority (2), state (2), file size (4), file
    // time (8) and version (2), which add up to 18. The length does not count itself. Appending
    // field by field keeps out the padding a plain struct would have.
    auto record = [](std::uint16_t priority, std::uint16_t state, std::uint32_t size, std::uint64_t time,
                     std::uint16_t version) {
        QByteArray b;
        const std::uint16_t len = 18;
        b.append(reinterpret_cast<const char*>(&len), 2);
        b.append(reinterpret_cast<const char*>(&priority), 2);
        b.append(reinterpret_cast<const char*>(&state), 2);
        b.append(reinterpret_cast<const char*>(&size), 4);
        b.append(reinterpret_cast<const char*>(&time), 8);
        b.append(reinterpret_cast<const char*>(&version), 2);
        return b;
    };
    // Size 10 and time 20 match the values set on p; the later records change one thing at a time,
    // so each refusal has a single cause.
    key.SetBinary(p.Path(), record(5, 2, 10, 20, 200)); // header only, bit 1 clear
    EXPECT_TRUE(p.LoadInfoFromCache(key));
    EXPECT_EQ(p.State(), 2);
    EXPECT_FALSE(p.HasInfo());
    key.SetBinary(p.Path(), record(7, 3, 10, 20, 100)); // too old for a decoder
    EXPECT_FALSE(p.LoadInfoFromCache(key));
    EXPECT_EQ(p.Priority(), 7); // taken over all the same
    key.SetBinary(p.Path(), record(7, 3, 10, 21, 200)); // file rewritten
    EXPECT_FALSE(p.LoadInfoFromCache(key));
    QByteArray cut = record(7, 3, 10, 20, 200);
    // The chunk claims 56 bytes and brings 30. The load must fail without reading past the record,
    // and must leave no half-filled information behind.
    const std::uint16_t infoLen = 56;
    cut.append(reinterpret_cast<const char*>(&infoLen), 2).append(QByteArray(30, '\0')); // chunk cut short
    key.SetBinary(p.Path(), cut);
    EXPECT_FALSE(p.LoadInfoFromCache(key));
    EXPECT_FALSE(p.HasInfo());
}

TEST(PlugInManager, SettingsOfOneByteOnly)
{
    struct Case {
        QByteArray stored;
        bool handleExceptions;
    };
    // A stored value counts when it is exactly one byte long. Four zero bytes would mean false if
    // they were read, but their length is wrong, so the default, true, stays.
    const Case cases[] = {{QByteArray(1, '\0'), false}, {QByteArray(1, '\1'), true}, {QByteArray(4, '\0'), true}};
    for (const Case& c : cases) {
        PlugInHost host;
        {
            DualRegistryKey key;
            key.Open(HKEY_CURRENT_USER, CPlugInManager::SettingsKeyPath());
            key.SetBinary("HandleExceptions", c.stored);
            key.Close();
        }
        host.Init({});
        EXPECT_EQ(host.manager->HandleExceptions(), c.handleExceptions) << c.stored.size();
    }
}

TEST(PlugInManager, NoFolderGivesNothing)
{
    PlugInHost host;
    host.Init({host.home.file("missing")});
    EXPECT_TRUE(host.manager->Folders().size() <= 1); // only the folder beside the program, when built
    EXPECT_EQ(host.manager->LoadPlugInByName("ID_NOPE.kpl"), -1);
    EXPECT_EQ(host.manager->FindDecoderForFormat(FourCC("KTST")), nullptr);
}

TEST(PlugInInitBlock, NamesAreCutSafely)
{
    PlugInHost host;
    PlugInManagerSetup setup;
    // Sixty two-byte characters make 120 bytes of UTF-8 for a 40-byte field. With the terminator
    // 39 bytes remain, and a cut there would split the twentieth character, so a clean cut keeps
    // 19 characters, 38 bytes.
    setup.makerName = QString(60, u'\u00e4');
    setup.productName = QStringLiteral("A product name far too long");
    setup.quiet = 0x101;
    setup.ownerValue = 0x1234;
    host.manager->Init(setup, 1);
    const PlugInInitBlock* b = host.manager->GetInitBlock();
    EXPECT_EQ(b->quiet, 1); // the low byte
    // The casts make copies: the block's fields are packed, and gtest takes its arguments by
    // reference, which cannot bind to a packed field.
    EXPECT_EQ(std::uint64_t(b->ownerValue), 0x1234u);
    EXPECT_EQ(std::int32_t(b->showOwnFormat), 1);
    EXPECT_EQ(b->handleExceptions, 1);
    EXPECT_LE(strnlen(b->makerName, 40), 39u);
    EXPECT_EQ(strnlen(b->makerName, 40) % 2, 0u); // whole two-byte characters only
    // The product name is 27 plain characters, so the 16-byte field is filled to 15 and the
    // terminator.
    EXPECT_EQ(strnlen(b->productName, 16), 15u);
    const std::uint64_t check = b->hostCheck; // a packed field: read by value
    EXPECT_EQ(check, reinterpret_cast<std::uint64_t>(&HostCheckCallback));
    EXPECT_EQ(HostCheckCallback("x"), HostCheckCallback("x"));
    EXPECT_NE(HostCheckCallback("x"), HostCheckCallback("y"));
}

} // namespace

namespace {

TEST(PlugInUnload, WaitsForTheLastOpenImage)
{
    PlugInHost host;
    ID_PlugIn* d = host.StartWithTestDecoder();
    ASSERT_NE(d, nullptr);
    QByteArray bytes = ktstFile('N', 2, 2);
    ImageOpenRecord request{};
    request.data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    request.dataSize = std::uint64_t(bytes.size());
    std::uint64_t handle = 0;
    ASSERT_EQ(d->OpenImage(request, &handle), 0);
    // An unload with an image open is put off, not refused: the handle keeps working and the last
    // CloseImage carries the unload out.
    d->Unload();
    EXPECT_TRUE(d->IsLoaded()); // the image is still open
    ImageInfoRecord info{};
    EXPECT_EQ(d->GetImageInfo(handle, &info), 0);
    EXPECT_EQ(d->CloseImage(handle), 0);
    EXPECT_FALSE(d->IsLoaded()); // and goes with the last close
    // The auto-rotation entry is missing: -1, also when disabled.
    d->Disable();
    EXPECT_EQ(d->IsAutoRotated(0), -1);
    // The handle is already closed, but a disabled plug-in answers kDecoderNotAvailable before the
    // handle matters.
    EXPECT_EQ(d->GetImageInfo(handle, &info), kDecoderNotAvailable);
}

TEST(PlugInUnload, ConcurrentOpensAndUnloadsKeepTheLibraryWhileInUse)
{
    PlugInHost host;
    ID_PlugIn* d = host.StartWithTestDecoder();
    ASSERT_NE(d, nullptr);
    const QByteArray bytes = ktstFile('N', 8, 8);
    std::atomic<bool> stop{false};
    std::atomic<int> decoded{0};
    auto worker = [&] {
        while (!stop.load()) {
            ImageOpenRecord request{};
            request.data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
            request.dataSize = std::uint64_t(bytes.size());
            std::uint64_t handle = 0;
            // An open may fail while the other thread unloads; the worker then has no handle to
            // close and simply tries again.
            if (d->OpenImage(request, &handle) != 0)
                continue;
            PageDecodeRequest r{};
            PageDecodeResult result{};
            if (d->PageDecode(handle, &r, &result) == 0)
                ++decoded;
            // The caller owns the decoded picture and frees it. The result starts zeroed, so after
            // a failed decode this frees null, which does nothing.
            std::free(result.packedDib);
            d->CloseImage(handle);
        }
    };
    std::thread a(worker), b(worker);
    for (int i = 0; i < 200; ++i)
        d->Unload();
    // The unloads may be over before much was decoded; waiting for 50 pages makes sure the library
    // was really in use.
    while (decoded.load() < 50)
        std::this_thread::yield();
    stop.store(true);
    // Both threads must have ended before the counts are read, and before the locals they hold by
    // reference go away.
    a.join();
    b.join();
    EXPECT_EQ(d->OpenImageCount(), 0);
    EXPECT_EQ(d->CallsInProgress(), 0);
}

} // namespace

namespace {

// A plug-in object given its information directly, as a cache restore would.
template <typename K>
struct InfoHolder : K {
    using K::K;
    // Fills the information the way the two kinds store it: encoders as raw EncoderFormatEntry
    // blobs, others as FormatEntryCopy items. Calling it again replaces the earlier information as
    // a whole.
    void Give(const std::string& name, const std::vector<std::string>& shortNames)
    {
        auto info = std::make_shared<PlugInInfoCopy>();
        info->head.assign(56, 0);
        // The name sits at offset 8 of the 56-byte head. At most 39 bytes are copied into zeroed
        // memory, so a terminator always follows; the 7-byte limit of the short names below serves
        // the same end.
        std::memcpy(info->head.data() + 8, name.data(), std::min<std::size_t>(name.size(), 39));
        for (const std::string& s : shortNames) {
            if (this->Kind() == PlugInKind::Encoder) {
                EncoderFormatEntry e{};
                std::memcpy(e.shortName, s.data(), std::min<std::size_t>(s.size(), 7));
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(&e);
                info->blobs.emplace_back(bytes, bytes + sizeof e);
            } else {
                FormatEntryCopy f;
                f.shortName = s;
                info->formats.push_back(f);
            }
        }
        info->SetCount(std::int32_t(shortNames.size()));
        this->SetInfo(info);
    }
};

} // namespace

TEST(PlugInDisplay, ColumnsOfTheList)
{
    InfoHolder<ID_PlugIn> decoder(nullptr);
    decoder.SetPath(QStringLiteral("/opt/velmora/PlugIns/ID_Standard.kpl"));
    EXPECT_EQ(decoder.GetDisplayInfo(2, 64), QString()) << "no information yet";
    EXPECT_EQ(decoder.GetDisplayInfo(3, 64), QString());
    decoder.Give("Standard Plug-in", {"jpg", "png", "gif"});
    // Columns 0 and 4 come from the path, the file name without its extension and its folder,
    // while 2 and 3 need the information given above.
    EXPECT_EQ(decoder.GetDisplayInfo(0, 64), QStringLiteral("ID_Standard"));
    EXPECT_EQ(decoder.GetDisplayInfo(1, 64), QString());
    EXPECT_EQ(decoder.GetDisplayInfo(2, 64), QStringLiteral("Standard Plug-in"));
    // The room includes the terminator: 9 leaves 8 characters, just enough for "Standard".
    EXPECT_EQ(decoder.GetDisplayInfo(2, 9), QStringLiteral("Standard"));
    EXPECT_EQ(decoder.GetDisplayInfo(4, 64), QStringLiteral("/opt/velmora/PlugIns"));
    struct Case {
        int room;
        const char* text;
    };
    // A name goes in only while it is shorter than the room left, blank
    // included; a name that does not fit is skipped.
    for (const Case& c : {Case{64, "JPG PNG GIF"}, Case{8, "JPG PNG"}, Case{4, "JPG"}, Case{3, ""}})
        EXPECT_EQ(decoder.GetDisplayInfo(3, c.room), QString::fromLatin1(c.text)) << "room " << c.room;
    // "JPEG" leaves 4 of the 8; " TIFF" needs 5 and is skipped, " X" needs 2 and goes in.
    decoder.Give("Standard Plug-in", {"jpeg", "tiff", "x"});
    EXPECT_EQ(decoder.GetDisplayInfo(3, 8), QStringLiteral("JPEG X")) << "the shorter third name still fits";

    // The two encoders differ in the second constructor argument alone: with 0 the own format
    // "qvmr" is left out of the list, with 1 it is shown.
    InfoHolder<IE_PlugIn> encoder(nullptr, 0), showing(nullptr, 1);
    encoder.Give("Encoder", {"qvmr", "bmp"});
    showing.Give("Encoder", {"qvmr", "bmp"});
    EXPECT_EQ(encoder.GetDisplayInfo(3, 64), QStringLiteral("BMP")) << "no blank before the first name shown";
    EXPECT_EQ(showing.GetDisplayInfo(3, 64), QStringLiteral("QVMR BMP"));

    InfoHolder<CX_PlugIn> command(nullptr);
    command.Give("Command", {});
    EXPECT_EQ(command.GetDisplayInfo(3, 64), QString()) << "commands list no formats";
}

TEST(PlugInManager, PagesOfTheOwnFormatAreReadWhenTheirDepthIsAskedFor)
{
    PlugInHost host;
    ASSERT_TRUE(host.StartWithTestDecoder());
    const QString own = host.home.file("two.ktst"), other = host.home.file("one.ktst");
    // The file made with 'Q' reports the own format and has a second page, although its extension
    // is the test decoder's.
    ASSERT_TRUE(writeTestFile(own, ktstFile('Q', 4, 3)));
    ASSERT_TRUE(writeTestFile(other, ktstFile('N', 4, 3)));

    IImage image(own, 0, host.manager.get());
    // The order of these queries matters: asking for the depth of page 1 reads that page and keeps
    // its record, so the width is 0 before it and 4 after it.
    EXPECT_EQ(image.GetPageWidth(1), 0) << "the first query reads page 0 only";
    EXPECT_EQ(image.GetFormatId(), FourCC("QVMR"));
    EXPECT_EQ(image.GetPageBitDepth(1), 64) << "the own format's page is read on demand";
    EXPECT_EQ(image.GetPageWidth(1), 4) << "and its record stays";
    EXPECT_EQ(image.GetPageBitDepth(0), 24);
    EXPECT_EQ(host.manager->Quarantine().OpenImageCount(), 0) << "the decoder is closed again";

    IImage plain(other, 0, host.manager.get());
    EXPECT_EQ(plain.GetPageBitDepth(1), 0) << "other formats answer from the pages read";
}

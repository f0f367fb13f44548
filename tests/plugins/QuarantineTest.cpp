#include "PluginTestSupport.h"
#include "core/DualRegistryKey.h"
#include "platform/CrashHandler.h"
#include "plugins/DecodeJournal.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/IImage.h"
#include "plugins/ImageLoading.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

struct QuarantineHost : PlugInHost {
    QString folder;
    explicit QuarantineHost(const char* file = "ID_TEST.kpl", const char* variant = "v1")
    {
        folder = Folder("plugins");
        copyFile(testPlugIn(variant, file), folder + "/" + file);
    }
    void Start()
    {
        Init({folder});
        manager->ScanPlugIns(PIK_DECODER);
    }
    ID_PlugIn* Decoder()
    {
        Table<ID_PlugIn> t;
        manager->GetDecoderPlugIns(t);
        return t.At(0);
    }
    QString Picture(const char* name, char mode)
    {
        const QString path = home.file(name);
        writeTestFile(path, ktstFile(mode, 3, 3));
        return path;
    }
};

TEST(FileQuarantine, FaultWhileDecodingQuarantinesTheFileWithoutReport)
{
    QuarantineHost host;
    host.Start();
    const QString bad = host.Picture("Bad.ktst", 'T');
    pimage::CDIBRef dib;
    EXPECT_FALSE(LoadImageFile(bad, &dib, host.manager.get()));
    EXPECT_TRUE(host.manager->Quarantine().IsQuarantined(bad));
    EXPECT_TRUE(host.Decoder()->IsEnabled()); // the handler's answer is dropped
    // A later open is refused without calling the decoder.
    const std::u16string name = bad.toStdU16String();
    QByteArray bytes = ktstFile('N', 3, 3);
    ImageOpenRecord request{};
    request.name = name.c_str();
    request.data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    request.dataSize = std::uint64_t(bytes.size());
    std::uint64_t handle = 0;
    EXPECT_EQ(host.Decoder()->OpenImage(request, &handle), kDecoderQuarantined);
    // Names compare as the file system has them: another case is another file.
    const std::u16string other = host.home.file("bad.ktst").toStdU16String();
    request.name = other.c_str();
    const std::int32_t r = host.Decoder()->OpenImage(request, &handle);
    EXPECT_EQ(r, 0) << bytes.left(4).constData() << " " << request.dataSize;
    EXPECT_EQ(host.Decoder()->CloseImage(handle), 0);
    // Stored for the next run.
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, FileQuarantine::KeyPath());
    QStringList stored;
    key.QueryMultiString("quarantinedfiles", &stored);
    EXPECT_EQ(stored, QStringList{bad});
    EXPECT_EQ(host.manager->Quarantine().OpenImageCount(), 0);
}

TEST(FileQuarantine, FaultWhileOpeningQuarantinesFilesOnly)
{
    QuarantineHost host("ID_DISABLE.kpl", "misc");
    host.Start();
    QByteArray bytes = ktstFile('O', 3, 3);
    ImageOpenRecord request{};
    request.data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    request.dataSize = std::uint64_t(bytes.size());
    std::uint64_t handle = 0;
    // A file being opened is quarantined and the handler's answer dropped.
    const QString file = host.Picture("open.ktst", 'O');
    const std::u16string path = file.toStdU16String();
    request.name = path.c_str();
    EXPECT_EQ(host.Decoder()->OpenImage(request, &handle), kDecoderOpenFault);
    EXPECT_EQ(host.manager->Quarantine().Paths(), QStringList{file});
    EXPECT_TRUE(host.Decoder()->IsEnabled());
    // Data in memory under a name that is no path is never quarantined:
    // the handler's answer applies (here: disable).
    const std::u16string memory = u"clipboard";
    request.name = memory.c_str();
    EXPECT_EQ(host.Decoder()->OpenImage(request, &handle), kDecoderOpenFault);
    EXPECT_EQ(host.manager->Quarantine().Paths(), QStringList{file});
    EXPECT_FALSE(host.Decoder()->IsEnabled());
}

TEST(FileQuarantine, DisabledQuarantineLeavesTheHandlerToAct)
{
    QuarantineHost host("ID_DISABLE.kpl", "misc");
    {
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, FileQuarantine::KeyPath());
        key.SetDword("enable", 0);
        key.Close();
    }
    host.Start();
    const QString bad = host.Picture("bad.ktst", 'T');
    pimage::CDIBRef dib;
    EXPECT_FALSE(LoadImageFile(bad, &dib, host.manager.get()));
    EXPECT_FALSE(host.manager->Quarantine().IsQuarantined(bad));
    ID_PlugIn* d = host.Decoder();
    EXPECT_FALSE(d->IsEnabled()); // answer 6: disabled, unloaded, cache saved
    EXPECT_FALSE(d->IsLoaded());
    EXPECT_EQ(d->OpenImageCount(), 0);
    // The disabled state survives into the next start through the cache.
    host.manager->Shutdown();
    host.Restart();
    host.Start();
    ASSERT_NE(host.Decoder(), nullptr);
    EXPECT_FALSE(host.Decoder()->IsEnabled());
    EXPECT_EQ(host.manager->FindDecoderForFormat(FourCC("KTST")), nullptr);
    std::uint64_t handle = 0;
    ImageOpenRecord request{};
    EXPECT_EQ(host.Decoder()->OpenImage(request, &handle), kDecoderNotAvailable);
}

TEST(FileQuarantine, AskingWithoutAnAskerAddsNothing)
{
    QuarantineHost host;
    host.Start();
    FileQuarantine& q = host.manager->Quarantine();
    EXPECT_FALSE(q.Add("/pictures/a.jpg", false));
    QString asked;
    q.SetAsker([&](const QString& question) {
        asked = question;
        return true;
    });
    EXPECT_TRUE(q.Add("/pictures/a.jpg", false));
    EXPECT_TRUE(asked.contains("a.jpg"));
    EXPECT_TRUE(q.Add("/pictures/b.jpg", true));
    EXPECT_EQ(q.Paths(), (QStringList{"/pictures/a.jpg", "/pictures/b.jpg"}));
    EXPECT_FALSE(q.IsQuarantined("memory-data")); // no folder: never a file
}

TEST(FileQuarantine, AddingKeepsWhatIsStoredAndTheNewestAtTheBound)
{
    struct Case {
        int stored;
        int after; // entries after two more
    };
    for (const Case c : {Case{2, 4}, Case{10000, 10000}}) {
        QuarantineHost host;
        QStringList list;
        for (int i = 0; i < c.stored; ++i)
            list << QStringLiteral("/pictures/%1.jpg").arg(i);
        {
            DualRegistryKey key;
            key.Open(HKEY_CURRENT_USER, FileQuarantine::KeyPath());
            key.SetMultiString("quarantinedfiles", list);
            key.Close();
        }
        host.Start();
        FileQuarantine& q = host.manager->Quarantine();
        ASSERT_TRUE(q.Add("/pictures/new.jpg", true));
        ASSERT_TRUE(q.Add("/pictures/newer.jpg", true));
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, FileQuarantine::KeyPath());
        QStringList stored;
        key.QueryMultiString("quarantinedfiles", &stored);
        ASSERT_EQ(stored.size(), c.after) << c.stored;
        EXPECT_EQ(stored.mid(stored.size() - 2), (QStringList{"/pictures/new.jpg", "/pictures/newer.jpg"}));
        EXPECT_TRUE(q.IsQuarantined("/pictures/new.jpg"));
        EXPECT_TRUE(q.IsQuarantined("/pictures/newer.jpg"));
    }
}

// A crash inside a decoder in the program's own process: the crash
// handler marks the run as crashed, and the next start quarantines the file
// and isolates the decoder.  Without the mark (a crash the handler did not
// see) the file is only suspect: decoded in a helper, where it crashes
// again, harmlessly, and is quarantined then.
TEST(DecodeJournal, CrashInsideADecoderQuarantinesTheFileOnTheNextStart)
{
    GTEST_FLAG_SET(death_test_style, "fast"); // the child must share this test's folders
    for (const bool handled : {true, false}) {
        QuarantineHost host;
        host.Start();
        const QString crashing = host.Picture("crash.ktst", 'A');
        const QString crashes = host.home.file("crashes");
        EXPECT_DEATH(
            {
                if (handled)
                    platform::InstallCrashHandler(platform::CrashHandlerSetup{crashes, "5.0.0.1", QString()});
                pimage::CDIBRef dib;
                LoadImageFile(crashing, &dib, host.manager.get());
            },
            "");
        EXPECT_FALSE(host.manager->Quarantine().IsQuarantined(crashing));
        // The next start reads what the dead process left.
        host.manager->Shutdown();
        host.Restart();
        host.Start();
        EXPECT_EQ(host.manager->Quarantine().IsQuarantined(crashing), handled) << handled;
        EXPECT_EQ(host.manager->Quarantine().IsSuspect(crashing), !handled) << handled;
        EXPECT_TRUE(DecodeJournal::Recover().empty());
        EXPECT_TRUE(QDir(DecodeJournal::Folder()).entryList(QDir::Files).isEmpty()) << "the mark is cleared too";
        pimage::CDIBRef dib;
        EXPECT_FALSE(LoadImageFile(crashing, &dib, host.manager.get()));
        EXPECT_TRUE(host.manager->Quarantine().IsQuarantined(crashing)) << handled;
        // The decoder that crashed the program now works where it cannot.
        EXPECT_TRUE(host.Decoder()->IsIsolated()) << handled;
    }
}

// A crash on another thread while a picture is open in a decoder is not the
// picture's doing: the mark names the thread that faulted, and the file is
// only suspect at the next start.
TEST(DecodeJournal, ACrashElsewhereLeavesTheOpenPictureOnlySuspect)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    QuarantineHost host;
    host.Start();
    const QString picture = host.Picture("open.ktst", 'N');
    const QString crashes = host.home.file("crashes");
    EXPECT_DEATH(
        {
            platform::InstallCrashHandler(platform::CrashHandlerSetup{crashes, "5.0.0.1", QString()});
            host.manager->Journal().Begin(host.Decoder()->Path(), picture);
            std::thread([] { std::abort(); }).join();
        },
        "");
    host.manager->Shutdown();
    host.Restart();
    host.Start();
    EXPECT_FALSE(host.manager->Quarantine().IsQuarantined(picture));
    EXPECT_TRUE(host.manager->Quarantine().IsSuspect(picture));
    EXPECT_FALSE(host.Decoder()->IsIsolated());
    pimage::CDIBRef dib;
    EXPECT_TRUE(LoadImageFile(picture, &dib, host.manager.get()));
}

TEST(DecodeJournal, OwnEntriesAreClearedAndNeverRecovered)
{
    TempHome home;
    DecodeJournal journal;
    const int id = journal.Begin("ID_STD.kpl", "/pictures/with space\nand newline.png");
    EXPECT_TRUE(DecodeJournal::Recover().empty()); // this process is alive
    journal.End(id);
    EXPECT_TRUE(QDir(DecodeJournal::Folder()).entryList(QDir::Files).isEmpty());
}

// A load probes the file and then decodes it, each through an open of the
// decoder: the journal is written once for the two, and is gone after.
TEST(DecodeJournal, OneSyncedEntryPerLoad)
{
    QuarantineHost host;
    host.Start();
    host.manager->SetIgnoreFileExtensionForTests(true); // the probe opens the decoder too
    const QString picture = host.Picture("fine.ktst", 'N');
    for (int load = 1; load <= 3; ++load) {
        pimage::CDIBRef dib;
        EXPECT_TRUE(LoadImageFile(picture, &dib, host.manager.get()));
        EXPECT_EQ(host.manager->Journal().WriteCount(), load);
        EXPECT_TRUE(QDir(DecodeJournal::Folder()).entryList(QDir::Files).isEmpty());
    }
    // A media item's decode of its picture likewise.
    pimage::CDIBRef dib;
    EXPECT_TRUE(DecodeImageToDib(std::make_shared<IImage>(picture, 0, host.manager.get()), &dib));
    EXPECT_EQ(host.manager->Journal().WriteCount(), 4);
}

// Decoders side by side share the record and one writes it for all: each
// open still returns only once the record on disk names its file, and the
// record is gone when the last closes.
TEST(DecodeJournal, DecodersSideBySideFindTheirFileOnDiskOnceTheirOpenReturns)
{
    TempHome home;
    DecodeJournal journal;
    const QString record = QDir(DecodeJournal::Folder()).filePath(QString::number(qint64(::getpid())) + ".journal");
    std::atomic<int> missing{0}, opens{0};
    std::vector<std::thread> decoders;
    for (int t = 0; t < 4; ++t)
        decoders.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                const QString path = QStringLiteral("/pictures/%1-%2.jpg").arg(t).arg(i);
                const int id = journal.Begin("ID_STD.kpl", path);
                ++opens;
                QFile file(record);
                if (!file.open(QIODevice::ReadOnly) || !file.readAll().contains(path.toUtf8().toPercentEncoding()))
                    ++missing;
                journal.End(id);
            }
        });
    for (std::thread& d : decoders)
        d.join();
    EXPECT_EQ(opens.load(), 100);
    EXPECT_EQ(missing.load(), 0);
    EXPECT_FALSE(QFile::exists(record));
    EXPECT_LE(journal.WriteCount(), 100);
}

TEST(DecodeJournal, ALoadKeepsItsEntryBetweenItsOpensAndHandsOverWhatStaysOpen)
{
    TempHome home;
    DecodeJournal journal;
    const QString path = "/pictures/a.png";
    auto files = [] { return QDir(DecodeJournal::Folder()).entryList(QDir::Files).size(); };
    int stillOpen = 0;
    {
        DecodeJournal::LoadScope load(journal, path);
        EXPECT_EQ(files(), 0); // nothing is written before a decoder opens the file
        const int probe = journal.Begin("ID_STD.kpl", path);
        journal.End(probe);
        EXPECT_EQ(files(), 1); // the entry covers the time between the probe and the decode
        stillOpen = journal.Begin("ID_STD.kpl", path);
        // Another file meanwhile has its own entry.
        const int other = journal.Begin("ID_STD.kpl", "/pictures/b.png");
        journal.End(other);
        EXPECT_EQ(journal.WriteCount(), 3);
    }
    // The image left open keeps the file named.
    EXPECT_EQ(files(), 1);
    journal.End(stillOpen);
    EXPECT_EQ(files(), 0);
}

} // namespace

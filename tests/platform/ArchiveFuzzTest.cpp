#include "common/FuzzCorpus.h"

#include "../../fuzz/ArchiveFuzzEntry.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// The bytes of an archive as another archiver could make it, its names
// unchecked: folders zipped whole, or names that leave the folder.
QByteArray foreignArchive(const QString& work, const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    const QString path = work + QStringLiteral("/foreign.zip");
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return {};
    for (const auto& [name, bytes] : entries) {
        zip_source_t* data = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_GUESS) < 0) {
            zip_source_free(data);
            zip_discard(archive);
            return {};
        }
    }
    if (zip_close(archive) != 0)
        return {};
    QFile f(path);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    f.remove();
    return bytes;
}

bool replayOnce(const QByteArray& in, const QString& work)
{
    return FuzzArchiveOnce(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size()), work);
}

} // namespace

// The archive fuzz target's entry over a fixed corpus: archives our writer
// makes (stored and deflated, one entry and several), zipped folders and
// archives whose names leave the folder, cut, flipped and grown by the
// corpus's mutations.
TEST(ArchiveFuzz, EntryOverAFixedCorpus)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString source = work.filePath(QStringLiteral("a.txt"));
    const QByteArray text = QByteArray("{\"id\": 7, \"title\": \"pack\"}\n").repeated(40);
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    std::vector<QByteArray> seeds;
    const std::vector<std::vector<platform::ZipEntrySource>> archives = {
        {{source, QStringLiteral("manifest.json"), true}},
        {{source, QStringLiteral("project.vmpx"), false}, {source, QStringLiteral("clip.mp4"), true}},
    };
    for (const auto& entries : archives) {
        const QString zip = work.filePath(QStringLiteral("seed.zip"));
        QString error;
        ASSERT_TRUE(platform::writeZipArchive(zip, entries, &error)) << error.toStdString();
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        seeds.push_back(f.readAll());
    }
    // A folder of its own: the entry checks that nothing is left in it.
    QTemporaryDir unpack;
    ASSERT_TRUE(unpack.isValid());
    // A zipped project folder, and names that leave the folder: the first
    // unpacks, the others are refused, each keeping the promises.
    const std::vector<std::vector<std::pair<QByteArray, QByteArray>>> foreign = {
        {{"film/", ""}, {"film/film.vmpx", text}, {"film/media/clip.mp4", text}, {"film/empty/", ""}},
        {{"fine.txt", text}, {"../evil.txt", text}},
        {{"sub/../../evil.txt", text}},
        {{"/tmp/evil.txt", text}},
    };
    for (const auto& entries : foreign) {
        const QByteArray bytes = foreignArchive(unpack.path(), entries);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_TRUE(replayOnce(bytes, unpack.path())) << entries.back().first.constData();
        seeds.push_back(bytes);
    }
    QByteArray failed;
    const int failures = fuzzcorpus::Replay(
        seeds, 300, 0xA4093822299F31D0ull, [&](const QByteArray& in) { return replayOnce(in, unpack.path()); },
        &failed);
    EXPECT_EQ(failures, 0) << failed.left(64).toHex().toStdString();
}

// What the entry takes for a broken promise, each case a folder as an
// unpacking could have left it: sub-folders are an archive's own, while a
// link, a file beside the folder or leftovers of a refusal are faults.
TEST(ArchiveFuzz, TheEntryTellsAKeptPromiseFromABrokenOne)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    auto put = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    struct Case {
        const char* name;
        bool unpacked;
        const char* error;
        std::function<bool(const QString& folder, const QString& work)> leave;
        bool kept;
    };
    const Case cases[] = {
        {"files in sub-folders", true, "",
         [&](const QString& folder, const QString&) {
             return put(folder + "/film/film.vmpx", "p") && put(folder + "/film/media/clip.mp4", "c") &&
                    QDir().mkpath(folder + "/film/empty") && put(folder + "/top.txt", "t");
         },
         true},
        {"a refusal that leaves nothing", false, "unsafe name", [](const QString&, const QString&) { return true; },
         true},
        {"a file beside the folder", true, "",
         [&](const QString& folder, const QString& work) {
             return put(folder + "/fine.txt", "f") && put(work + "/evil.txt", "e");
         },
         false},
        {"a link in a sub-folder", true, "",
         [&](const QString& folder, const QString&) {
             return QDir().mkpath(folder + "/sub") && QFile::link(outside.path(), folder + "/sub/away");
         },
         false},
        {"a refusal that leaves a file", false, "damaged",
         [&](const QString& folder, const QString&) { return put(folder + "/sub/half.txt", "h"); }, false},
        {"a refusal without a reason", false, "", [](const QString&, const QString&) { return true; }, false},
        {"more files than the limit", true, "",
         [&](const QString& folder, const QString&) {
             bool ok = true;
             for (int i = 0; i < 5; ++i)
                 ok = ok && put(folder + QStringLiteral("/d%1/f.txt").arg(i), "x");
             return ok;
         },
         false},
        {"more bytes than the limit", true, "",
         [&](const QString& folder, const QString&) { return put(folder + "/a/big.bin", QByteArray(101, 'b')); },
         false},
    };
    platform::ZipLimits limits;
    limits.maxEntries = 4;
    limits.maxTotalBytes = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        const QString folder = work.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(c.leave(folder, work.path()));
        EXPECT_EQ(ArchiveUnpackingKept(c.unpacked, QString::fromLatin1(c.error), folder, work.path(), limits), c.kept);
    }
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

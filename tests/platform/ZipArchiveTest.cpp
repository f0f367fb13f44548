/*
 * Packs, unpacks and damages real zip files on disk and checks both the answer and what is left in
 * the folders. Good archives come from platform::writeZipArchive; those it would refuse to make,
 * with unsafe names, clashing entries or a wrong checksum, are built with libzip by the helpers
 * below. Refusal tests put a harmless entry or an old file beside the bad one, so that a half-done
 * job shows up on disk. An ASSERT inside a helper ends only that helper: the test is marked failed
 * but runs on.
 */
#include "platform/AtomicFile.h"
#include "platform/ZipArchive.h"

#include "common/SmallDisk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>
#include <zip.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// non-empty bytes also proves that the file is there.
QByteArray readFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held, since WriteOnly truncates. The bytes are flushed when f goes
// out of scope, so callers can read the file as soon as this returns. The return type has to stay
// void for ASSERT to compile.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// An archive as another program could make it, names unchecked.
void writeRawZip(const QString& path, const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : entries) {
        // The last argument, 0, leaves the buffer with the caller: libzip keeps only the pointer
        // and reads the bytes in zip_close, so entries must stay alive and unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        ASSERT_GE(zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_GUESS), 0) << name.constData();
    }
    // The archive is written here, not in the calls above, so a failure to read a source or write
    // the file shows only in this result.
    ASSERT_EQ(zip_close(archive), 0);
}

// Two stored entries, the second with one byte changed after its checksum
// was taken: it reads as damaged only once the first is unpacked.
void writeZipWithDamagedSecond(const QString& path)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    // libzip gets pointers to these arrays and reads them in zip_close, so they must outlive the
    // loop.
    static const QByteArray a(1000, 'a'), b(1000, 'b');
    for (const auto& [name, bytes] : {std::pair{"a.txt", &a}, std::pair{"b.txt", &b}}) {
        zip_source_t* data = zip_source_buffer(archive, bytes->constData(), zip_uint64_t(bytes->size()), 0);
        const zip_int64_t index = zip_file_add(archive, name, data, 0);
        ASSERT_GE(index, 0);
        // Stored bytes stand in the file exactly as given, which lets the search below find the
        // second entry's data. Deflated, the run of 1000 letters would not be there.
        ASSERT_EQ(zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The whole run is looked for, because a single 'b' would already match the entry's name.
    const qsizetype at = bytes.indexOf(QByteArray(1000, 'b'));
    ASSERT_GE(at, 0);
    // One byte in the middle is swapped and none added, so sizes, offsets and headers still agree
    // and only the checksum of b.txt is wrong.
    bytes[at + 500] = 'c';
    // readAll left the position at the end; without going back the changed copy would be appended
    // instead of written over the original.
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Repeatable bytes that deflate can hardly shrink, from a 32-bit xorshift generator: one seed
// gives the same bytes on every run. The seed must not be 0, since shifts and xors of 0 stay 0 and
// the result would be all zeros.
QByteArray noise(int size, std::uint32_t seed)
{
    QByteArray bytes(size, '\0');
    for (char& c : bytes) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        c = char(seed >> 24);
    }
    return bytes;
}

// What Info-ZIP's own test of every entry says; empty when it passes.
QString unzipTestFailure(const QString& zip)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tqq"), zip});
    // False both when the program cannot be started and when it runs longer than 60 seconds; the
    // text returned then makes the calling test fail instead of passing for an archive nobody
    // checked.
    if (!unzip.waitForFinished(60000))
        return QStringLiteral("unzip did not run: ") + unzip.errorString();
    // The exit code means something only after a normal exit, so a crashed unzip must not be read
    // as a pass.
    if (unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0)
        return {};
    return QString::fromLocal8Bit(unzip.readAllStandardOutput() + unzip.readAllStandardError());
}

QStringList filesIn(const QString& folder)
{
    // Hidden is needed to see temporary files with a leading dot, and System to see links that
    // point nowhere. Folders are listed too, but not entered. Sorting by name lets callers compare
    // with a fixed list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

TEST(ZipArchive, PackedFilesUnpackUnderTheirNames)
{
    QTemporaryDir dir;
    // The odd spacing and the CR LF ending would show any text conversion on the way through the
    // archive.
    const QByteArray project = "{ \"timeline\" : {} }\r\n";
    QByteArray media(300000, '\0');
    // The product is taken in 32 unsigned bits, where wrapping is well defined, and the cast keeps
    // the low byte: for i = 1, 7919 >> 3 is 989, which leaves 221.
    for (int i = 0; i < media.size(); ++i)
        media[i] = char((std::uint32_t(i) * 7919u) >> 3);
    writeFile(dir.filePath("p.vmpx"), project);
    writeFile(dir.filePath("clip.mp4"), media);

    QString error;
    // The folder "out" does not exist yet, so packing has to make it.
    const QString zip = dir.filePath("out/p.zip");
    ASSERT_TRUE(platform::writeZipArchive(zip,
                                          {{dir.filePath("p.vmpx"), "p.vmpx", true},
                                           {dir.filePath("clip.mp4"), "clip.mp4", false}},
                                          &error))
        << error.toStdString();
    EXPECT_EQ(filesIn(dir.filePath("out")), QStringList{"p.zip"}); // no temporary file left

    // Neither "in" nor "p" exists yet, so unpacking has to make both levels.
    const QString target = dir.filePath("in/p");
    ASSERT_TRUE(platform::extractZipArchive(zip, target, &error)) << error.toStdString();
    EXPECT_EQ(filesIn(target), (QStringList{"clip.mp4", "p.vmpx"}));
    EXPECT_EQ(readFileBytes(target + "/p.vmpx"), project);
    EXPECT_EQ(readFileBytes(target + "/clip.mp4"), media);

    // Unpacking again replaces what is there.
    writeFile(target + "/p.vmpx", "edited");
    ASSERT_TRUE(platform::extractZipArchive(zip, target, &error)) << error.toStdString();
    EXPECT_EQ(readFileBytes(target + "/p.vmpx"), project);
}

// Sizes on both sides of the blocks the packer reads and writes in, stored
// and deflated, each read back through libzip's checksum check.
TEST(ZipArchive, LargeFilesRoundTripWhateverTheirSizeAndMethod)
{
    QTemporaryDir dir;
    // 4 << 20 is 4194304 bytes. If the packer's block size changes, this has to follow, or the
    // sizes below no longer fall on its edges.
    const int block = 4 << 20;
    // An empty file, a single byte, one byte either side of a full block, the block itself, and 2
    // * 4194304 + 12345 = 8400953 bytes, which takes two full blocks and a rest.
    const int sizes[] = {0, 1, block - 1, block, block + 1, 2 * block + 12345};
    std::vector<platform::ZipEntrySource> entries;
    std::vector<QByteArray> contents;
    // The state runs on from file to file and is not reset, so files of one size still differ and
    // swapped contents would be noticed. It must start at something other than 0.
    std::uint32_t x = 2463534242u;
    for (const int size : sizes)
        for (const bool compress : {false, true}) {
            QByteArray bytes(size, '\0');
            for (char& c : bytes) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                c = char(compress ? x % 7 : x >> 24); // deflate has something to do
            }
            // Size and method together make the name unique; two entries of one name would be
            // refused by the packer.
            const QString name = QStringLiteral("f%1-%2.bin").arg(size).arg(compress);
            writeFile(dir.filePath(name), bytes);
            entries.push_back({dir.filePath(name), name, compress});
            contents.push_back(bytes);
        }
    QString error;
    const QString zip = dir.filePath("big.zip");
    ASSERT_TRUE(platform::writeZipArchive(zip, entries, &error)) << error.toStdString();

    int code = 0;
    // ZIP_CHECKCONS makes the open itself fail when the local headers and the central directory
    // disagree, so reaching the loop already proves that they match.
    zip_t* archive = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    ASSERT_NE(archive, nullptr) << code;
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.entryName.toStdString());
        zip_stat_t stat;
        ASSERT_EQ(zip_stat(archive, entry.entryName.toUtf8().constData(), 0, &stat), 0);
        // Only the stored entries have their method pinned. The others include files of 0 and 1
        // bytes, where deflate has nothing to save, so their method is left open here.
        if (!entry.compress) {
            EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
        }
        // The archive keeps times to two seconds.
        EXPECT_NEAR(double(stat.mtime), double(QFileInfo(entry.filePath).lastModified().toSecsSinceEpoch()), 2.0);
    }
    zip_close(archive);

    const QString target = dir.filePath("out");
    ASSERT_TRUE(platform::extractZipArchive(zip, target, &error)) << error.toStdString();
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_TRUE(readFileBytes(target + "/" + entries[i].entryName) == contents[i]) << entries[i].entryName.toStdString();
}

// The archive is checked by two readers that share no code with the writer:
// libzip, holding every local header against the central directory, and
// unzip, checking every entry's checksum.  The same files go once in the
// plain layout and once with every size, offset and the count in the 64-bit
// records that gigabytes of media or tens of thousands of files need.
TEST(ZipArchive, ArchivesReadBackInOtherReadersInPlainAndWideLayouts)
{
    QTemporaryDir dir;
    QByteArray project;
    for (int i = 0; i < 2000; ++i)
        project += "{\"start\": " + QByteArray::number(i) + ", \"end\": " + QByteArray::number(i + 1) + "},\n";
    // Text that shrinks well, a file with no bytes at all, noise that does not shrink, and a name
    // outside ASCII: each takes a different way through the headers.
    const std::vector<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("Project.vmpx"), project},
        {QStringLiteral("empty.wav"), QByteArray()},
        {QStringLiteral("clip.mp4"), noise(1 << 20, 7u)},
        {QStringLiteral("Café été.png"), noise(5000, 11u)},
    };
    std::vector<platform::ZipEntrySource> entries;
    for (const auto& [name, bytes] : files) {
        writeFile(dir.filePath(name), bytes);
        // Only the project text asks for compression; the other three are stored, which the method
        // check further down relies on.
        entries.push_back({dir.filePath(name), name, name.endsWith(".vmpx")});
    }
    platform::ZipWriteLimits wide;
    // With both limits at 0, values that would fit the plain layout are pushed into the 64-bit
    // records, so an archive of about one megabyte covers what would otherwise take gigabytes.
    wide.narrowLimit = 0;
    wide.narrowCount = 0;
    for (const bool widened : {false, true}) {
        SCOPED_TRACE(widened ? "wide" : "plain");
        const QString zip = dir.filePath(widened ? "wide.zip" : "plain.zip");
        QString error;
        ASSERT_TRUE(platform::writeZipArchive(zip, entries, &error, widened ? wide : platform::ZipWriteLimits{}))
            << error.toStdString();
        // The wide case really reaches the 64-bit end record.
        EXPECT_EQ(readFileBytes(zip).contains(QByteArray("PK\x06\x06", 4)), widened);
        // An empty string means a pass, so on failure the test output shows unzip's own words.
        EXPECT_EQ(unzipTestFailure(zip), QString());

        int code = 0;
        zip_t* archive = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
        ASSERT_NE(archive, nullptr) << code;
        EXPECT_EQ(zip_get_num_entries(archive, 0), zip_int64_t(files.size()));
        for (const auto& entry : entries) {
            SCOPED_TRACE(entry.entryName.toStdString());
            zip_stat_t stat;
            // The lookup goes by the UTF-8 name, so the accented file is found only if the packer
            // recorded its name in a way libzip reads back as the same text.
            ASSERT_EQ(zip_stat(archive, entry.entryName.toUtf8().constData(), 0, &stat), 0);
            EXPECT_EQ(stat.comp_method, entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE);
            if (entry.compress) {
                // The project text is 57783 bytes, so it has to come out below 14445. This shows
                // that deflate really ran and the entry was not merely labelled as deflated.
                EXPECT_LT(stat.comp_size, stat.size / 4);
            }
        }
        zip_close(archive);

        // Each layout gets its own folder, so files from the plain round cannot stand in for ones
        // the wide round failed to unpack.
        const QString target = dir.filePath(widened ? "out-wide" : "out-plain");
        ASSERT_TRUE(platform::extractZipArchive(zip, target, &error)) << error.toStdString();
        for (const auto& [name, bytes] : files)
            EXPECT_TRUE(readFileBytes(target + "/" + name) == bytes) << name.toStdString();
    }
}

// A stored entry is checked as a deflated one is: a changed byte in either,
// or an archive cut short, is refused as damaged and nothing is unpacked.
TEST(ZipArchive, ADamagedArchiveOfOursIsRefused)
{
    QTemporaryDir dir;
    const QByteArray text = QByteArray("{\"timeline\": [1, 2, 3]}\n").repeated(200);
    const QByteArray media = noise(100000, 3u);
    writeFile(dir.filePath("p.vmpx"), text);
    writeFile(dir.filePath("clip.mp4"), media);
    const QString zip = dir.filePath("good.zip");
    QString error;
    ASSERT_TRUE(platform::writeZipArchive(
        zip, {{dir.filePath("p.vmpx"), "p.vmpx", true}, {dir.filePath("clip.mp4"), "clip.mp4", false}}, &error))
        << error.toStdString();
    const QByteArray good = readFileBytes(zip);
    // The clip is stored, so its first 64 bytes can be found as they are and mark where its data
    // begins. This would not work for a compressed entry.
    const qsizetype mediaAt = good.indexOf(media.left(64));
    ASSERT_GT(mediaAt, 0);
    // indexOf gives the first match, which is the name in the entry's local header; the central
    // directory repeats it near the end of the file.
    const qsizetype textAt = good.indexOf("p.vmpx") + 6; // the deflated bytes follow the name

    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
    };
    // An xor with a non-zero value is sure to change the byte, whatever it was. The cut keeps
    // mediaAt + 1000 bytes, that is 1000 of the clip's 100000 bytes, and loses the central
    // directory at the end.
    const Case cases[] = {
        {"a stored byte changed", [&](QByteArray& b) { b[mediaAt + 50000] = char(b[mediaAt + 50000] ^ 0x20); }},
        {"a deflated byte changed", [&](QByteArray& b) { b[textAt + 20] = char(b[textAt + 20] ^ 0x01); }},
        {"cut short", [&](QByteArray& b) { b.chop(b.size() - mediaAt - 1000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from the good bytes, so the damages do not add up.
        QByteArray bytes = good;
        c.damage(bytes);
        writeFile(dir.filePath("bad.zip"), bytes);
        platform::ZipFailure failure = platform::ZipFailure::None;
        EXPECT_FALSE(platform::extractZipArchive(dir.filePath("bad.zip"), dir.filePath("out"), &error, {}, &failure));
        EXPECT_EQ(failure, platform::ZipFailure::Damaged) << error.toStdString();
        // The cases share this folder, so it must be gone after each one, or the next would fail
        // as well.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out")));
    }
}

// A disk that fills while the archive is written keeps the old archive and
// leaves no temporary file, and says why.
TEST(ZipArchive, AFullDiskWhilePackingKeepsTheOldArchive)
{
    SmallDisk disk(512);
    if (!disk.ok())
        GTEST_SKIP() << "no private file system can be mounted here";
    QTemporaryDir dir;
    // The source lies outside the small disk, so only the old archive and the new one's temporary
    // file take up room there. Noise, stored as it is, keeps the archive as large as the clip.
    writeFile(dir.filePath("clip.mp4"), noise(1 << 20, 5u));
    writeFile(disk.file("p.zip"), "old archive");
    QString error;
    EXPECT_FALSE(
        platform::writeZipArchive(disk.file("p.zip"), {{dir.filePath("clip.mp4"), "clip.mp4", false}}, &error));
    EXPECT_TRUE(error.contains("No space left")) << error.toStdString();
    EXPECT_EQ(readFileBytes(disk.file("p.zip")), "old archive");
    // The listing includes hidden files, so a temporary file left beside the archive would show up
    // here.
    EXPECT_EQ(filesIn(disk.path()), QStringList{"p.zip"});
}

TEST(ZipArchive, AnEntryNameThatLeavesTheFolderRefusesTheWholeArchive)
{
    // ":evil.txt" is a resource path to the toolkit: joined to the folder
    // it would have been written into the working folder.
    const char* unsafe[] = {"../evil.txt", "/tmp/evil.txt", "sub/../../evil.txt", "sub/./evil.txt", "..", ".",
                            "sub\\evil.txt", "sub//evil.txt", "/", ":evil.txt", ":/evil.txt", "sub/:evil.txt",
                            "sub/..", "sub/../"};
    for (const char* name : unsafe) {
        SCOPED_TRACE(name);
        // A new folder for each name, so that a file written for one name cannot affect the check
        // of the next.
        QTemporaryDir dir;
        const QString zip = dir.filePath("bad.zip");
        // The safe entry comes first: nothing at all may be written.
        writeRawZip(zip, {{"fine.txt", "fine"}, {name, "evil"}});
        // Two levels down, so a name that climbs still lands inside dir: "../evil.txt" would
        // become a/evil.txt, and the listing of dir below would then show "a".
        const QString target = dir.filePath("a/b");
        QString error;
        EXPECT_FALSE(platform::extractZipArchive(zip, target, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(filesIn(dir.path()), QStringList{"bad.zip"});
    }
    // A control character is refused even though a Linux file system would accept it.
    EXPECT_FALSE(platform::isSafeZipEntryName(QStringLiteral("bell\x07.txt")));
    // 255 letters pass and 256 do not. The letter is ASCII, so characters and UTF-8 bytes come to
    // the same count.
    EXPECT_FALSE(platform::isSafeZipEntryName(QString(256, u'n')));
    EXPECT_TRUE(platform::isSafeZipEntryName(QString(255, u'n')));
    // Two dots inside a longer name are harmless; only a part that is nothing but dots climbs or
    // stays put.
    EXPECT_TRUE(platform::isSafeZipEntryName(QStringLiteral("Café clip..mp4")));
}

// A zipped folder: entries in sub-folders, folder entries of their own,
// unpacked into the same sub-folders.
TEST(ZipArchive, EntriesInSubFoldersUnpackIntoThoseFolders)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath("folder.zip");
    // A name ending in a slash is a folder entry. "film/empty/" is the only sign of that folder,
    // while "film/media" has no entry of its own and has to be made from the path of the clip.
    writeRawZip(zip, {{"film/", ""}, {"film/film.vmpx", "project"}, {"film/media/clip.mp4", "clip"},
                      {"film/empty/", ""}, {"top.txt", "top"}});
    const QString target = dir.filePath("out");
    QString error;
    ASSERT_TRUE(platform::extractZipArchive(zip, target, &error)) << error.toStdString();
    EXPECT_EQ(readFileBytes(target + "/film/film.vmpx"), "project");
    EXPECT_EQ(readFileBytes(target + "/film/media/clip.mp4"), "clip");
    EXPECT_EQ(readFileBytes(target + "/top.txt"), "top");
    EXPECT_TRUE(QFileInfo(target + "/film/empty").isDir());
    EXPECT_EQ(filesIn(target), (QStringList{"film", "top.txt"}));
    // A plain name without a slash counts as a path too, and none of these has to exist for the
    // check to pass.
    for (const char* name : {"film", "film/sub/deeper", "a/b.txt"})
        EXPECT_TRUE(platform::isSafeZipEntryPath(QString::fromLatin1(name))) << name;
}

// Where a sub-folder goes a link or a file stands, or a name is both a
// file and a folder: refused whole, nothing written, the link not followed.
TEST(ZipArchive, SubFoldersThatCannotBeMadeSafelyRefuseTheArchive)
{
    QTemporaryDir dir;
    // The link in the first case points here; anything that turns up in it was written through the
    // link.
    QTemporaryDir outside;
    struct Case {
        const char* name;
        std::vector<std::pair<QByteArray, QByteArray>> entries;
        const char* inTheWay; // "link" or "file" named "sub" in the target, or none
        platform::ZipFailure failure;
    };
    // In the first two cases the archive itself is fine and the trouble is in the target; in the
    // third the archive contradicts itself, so it counts as damaged even with an empty target.
    const Case cases[] = {
        {"link", {{"fine.txt", "fine"}, {"sub/evil.txt", "evil"}}, "link", platform::ZipFailure::UnsafeName},
        {"file", {{"fine.txt", "fine"}, {"sub/evil.txt", "evil"}}, "file", platform::ZipFailure::CannotWrite},
        {"both", {{"sub", "a file"}, {"sub/x.txt", "x"}}, nullptr, platform::ZipFailure::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString zip = dir.filePath(QString::fromLatin1(c.name) + ".zip");
        writeRawZip(zip, c.entries);
        const QString target = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(target));
        // The null check comes first because the third case puts nothing in the way. Wrapping in
        // QByteArray compares the text, where == on two char pointers would compare addresses.
        if (c.inTheWay && QByteArray(c.inTheWay) == "link")
            ASSERT_TRUE(QFile::link(outside.path(), target + "/sub"));
        else if (c.inTheWay)
            writeFile(target + "/sub", "mine");
        QString error;
        platform::ZipFailure failure = platform::ZipFailure::None;
        EXPECT_FALSE(platform::extractZipArchive(zip, target, &error, {}, &failure));
        EXPECT_EQ(failure, c.failure) << error.toStdString();
        // fine.txt comes first in the archive, so its absence shows that the obstacle was found
        // before the first file was put in place.
        EXPECT_FALSE(QFileInfo::exists(target + "/fine.txt"));
        EXPECT_FALSE(QFileInfo::exists(target + "/x.txt"));
        EXPECT_TRUE(filesIn(outside.path()).isEmpty());
    }
}

TEST(ZipArchive, ArchivesOverTheLimitsAndLinksInTheWayAreRefused)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath("two.zip");
    writeRawZip(zip, {{"a.txt", QByteArray(1000, 'a')}, {"b.txt", QByteArray(1000, 'b')}});
    QString error;
    platform::ZipLimits fewEntries;
    fewEntries.maxEntries = 1;
    EXPECT_FALSE(platform::extractZipArchive(zip, dir.filePath("x"), &error, fewEntries));
    platform::ZipLimits fewBytes;
    // The two entries unpack to 2000 bytes, so the limit is missed by a single byte. Neither entry
    // breaks it alone: the sum is what counts.
    fewBytes.maxTotalBytes = 1999;
    EXPECT_FALSE(platform::extractZipArchive(zip, dir.filePath("x"), &error, fewBytes));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x")));

    // A link named like an entry is not written through.
    const QString outside = dir.filePath("outside.txt");
    writeFile(outside, "keep");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("y")));
    // The link takes the name of the second entry, so the check for a.txt below also shows that
    // the first was not left behind.
    ASSERT_TRUE(QFile::link(outside, dir.filePath("y/b.txt")));
    EXPECT_FALSE(platform::extractZipArchive(zip, dir.filePath("y"), &error));
    EXPECT_EQ(readFileBytes(outside), "keep");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("y/a.txt")));

    // Not an archive at all.
    writeFile(dir.filePath("text.zip"), "plain text");
    EXPECT_FALSE(platform::extractZipArchive(dir.filePath("text.zip"), dir.filePath("z"), &error));
    EXPECT_FALSE(platform::extractZipArchive(dir.filePath("missing.zip"), dir.filePath("z"), &error));
}

TEST(ZipArchive, AFailedPackKeepsTheOldArchive)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.txt"), "a");
    writeFile(dir.filePath("b.txt"), "b");
    const QString zip = dir.filePath("old.zip");
    // Plain text will do for the old archive, since only its bytes are compared afterwards.
    writeFile(zip, "old archive");
    struct Case {
        const char* what;
        std::vector<platform::ZipEntrySource> entries;
    };
    const Case cases[] = {
        {"a missing file", {{dir.filePath("a.txt"), "a.txt"}, {dir.filePath("gone.txt"), "gone.txt"}}},
        {"two entries of one name", {{dir.filePath("a.txt"), "x.txt"}, {dir.filePath("b.txt"), "x.txt"}}},
        {"an unsafe name", {{dir.filePath("a.txt"), "../a.txt"}}},
        // Says it is empty and reads as text: packed as it is, its entry
        // would not hold what its header declares.
        {"a file that reads longer than its size", {{dir.filePath("a.txt"), "a.txt"}, {"/proc/self/status", "s.txt"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(platform::writeZipArchive(zip, c.entries, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readFileBytes(zip), "old archive");
    }
    // Looked at once after all the cases: a temporary file left by one of them would still be
    // here.
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"a.txt", "b.txt", "old.zip"}));
}

TEST(ZipArchive, AnEntryThatFailsToUnpackLeavesTheFolderAsItWas)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath("damaged.zip");
    writeZipWithDamagedSecond(zip);

    // A folder made for the archive goes again, with every folder made for it.
    QString error;
    platform::ZipFailure failure = platform::ZipFailure::None;
    // Neither "new" nor "deep" exists, so the check on "new" covers both levels.
    EXPECT_FALSE(platform::extractZipArchive(zip, dir.filePath("new/deep"), &error, {}, &failure));
    EXPECT_EQ(failure, platform::ZipFailure::Damaged) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("new")));

    // A folder that was there keeps what it held, the entry's namesake too.
    const QString kept = dir.filePath("kept");
    ASSERT_TRUE(QDir().mkpath(kept));
    // a.txt is also the name of the archive's first, undamaged entry. Unpacked straight into
    // place, it would have replaced this file before the damage in b.txt was found.
    writeFile(kept + "/a.txt", "old");
    writeFile(kept + "/mine.txt", "mine");
    EXPECT_FALSE(platform::extractZipArchive(zip, kept, &error, {}, &failure));
    EXPECT_EQ(failure, platform::ZipFailure::Damaged);
    EXPECT_EQ(filesIn(kept), (QStringList{"a.txt", "mine.txt"}));
    EXPECT_EQ(readFileBytes(kept + "/a.txt"), "old");
}

TEST(ZipArchive, EachRefusalSaysWhy)
{
    QTemporaryDir dir;
    writeRawZip(dir.filePath("unsafe.zip"), {{"fine.txt", "fine"}, {"../evil.txt", "evil"}});
    writeRawZip(dir.filePath("two.zip"), {{"a.txt", "a"}, {"b.txt", "b"}});
    writeFile(dir.filePath("text.zip"), "plain text, no archive");
    platform::ZipLimits oneEntry;
    oneEntry.maxEntries = 1;
    struct Case {
        const char* zip;
        platform::ZipLimits limits;
        platform::ZipFailure failure;
    };
    // The order of checks shows here: a file that is not there cannot be opened, while one that
    // opens but is no zip counts as damaged.
    const Case cases[] = {
        {"missing.zip", {}, platform::ZipFailure::CannotOpen},
        {"text.zip", {}, platform::ZipFailure::Damaged},
        {"unsafe.zip", {}, platform::ZipFailure::UnsafeName},
        {"two.zip", oneEntry, platform::ZipFailure::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zip);
        QString error;
        platform::ZipFailure failure = platform::ZipFailure::None;
        EXPECT_FALSE(platform::extractZipArchive(dir.filePath(c.zip), dir.filePath("out"), &error, c.limits, &failure));
        EXPECT_EQ(failure, c.failure) << error.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out")));
    }
}

// A small archive that declares more than the disk holds is refused before
// anything fills the disk, and says so.
TEST(ZipArchive, AnArchiveLargerThanTheFreeSpaceIsRefusedAsNoSpace)
{
    SmallDisk disk(256);
    if (!disk.ok())
        GTEST_SKIP() << "no private file system can be mounted here";
    QTemporaryDir dir;
    const QString zip = dir.filePath("zeros.zip");
    // writeRawZip sets no compression method, so libzip deflates, and 4194304 zeros shrink to a
    // few kilobytes.
    writeRawZip(zip, {{"zeros.bin", QByteArray(4 << 20, '\0')}});
    // Makes sure that the archive is small, so the refusal below comes from the size it declares
    // and not from its own size on disk.
    ASSERT_LT(QFileInfo(zip).size(), 64 * 1024);
    QString error;
    platform::ZipFailure failure = platform::ZipFailure::None;
    EXPECT_FALSE(platform::extractZipArchive(zip, disk.file("project"), &error, {}, &failure));
    EXPECT_EQ(failure, platform::ZipFailure::NoSpace);
    EXPECT_TRUE(error.contains("No space left")) << error.toStdString();
    // Not even the folder "project" may be left behind.
    EXPECT_TRUE(filesIn(disk.path()).isEmpty());
}

TEST(AtomicFile, AFillThatFailsLeavesTheTargetAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.bin");
    writeFile(path, "before");
    QString error;
    EXPECT_FALSE(platform::writeFileAtomicallyWith(
        path,
        [](QFile& temp, QString* why) {
            // Some bytes go out before the fill gives up, so there is a partly written temporary
            // file to clear away. Returning false drops it, and the text in why reaches the
            // caller's error.
            temp.write("partial");
            *why = QStringLiteral("stopped");
            return false;
        },
        &error));
    EXPECT_TRUE(error.contains("stopped"));
    EXPECT_EQ(readFileBytes(path), "before");
    EXPECT_EQ(filesIn(dir.path()), QStringList{"t.bin"});

    // The fill may seek back and rewrite, as an archive's headers need.
    ASSERT_TRUE(platform::writeFileAtomicallyWith(
        path,
        [](QFile& temp, QString*) { return temp.write("xxxx-tail") == 9 && temp.seek(0) && temp.write("head") == 4; },
        &error));
    // Nine bytes are written, then four over the "xxxx" at offset 0. The file is not cut at the
    // last write position, so "-tail" stays.
    EXPECT_EQ(readFileBytes(path), "head-tail");
}

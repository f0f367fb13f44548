#include "common/FuzzCorpus.h"

#include "../../fuzz/ArchiveFuzzEntry.h"
#include "platform/ZipArchive.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The archive fuzz target's entry over a fixed corpus: archives our writer
// makes (stored and deflated, one entry and several), cut, flipped and
// grown by the corpus's mutations.
TEST(ArchiveFuzz, EntryOverAFixedCorpus)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString source = work.filePath(QStringLiteral("a.txt"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("{\"id\": 7, \"title\": \"pack\"}\n").repeated(40));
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
    QByteArray failed;
    const int failures = fuzzcorpus::Replay(
        seeds, 300, 0xA4093822299F31D0ull,
        [&](const QByteArray& in) {
            return FuzzArchiveOnce(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size()),
                                   unpack.path());
        },
        &failed);
    EXPECT_EQ(failures, 0) << failed.left(64).toHex().toStdString();
}

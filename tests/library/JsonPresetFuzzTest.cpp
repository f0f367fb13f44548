#include "common/FuzzCorpus.h"

#include "../../fuzz/JsonPresetFuzzEntry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// The JSON fuzz target's entry over a fixed corpus: a pack manifest, a
// text-style preset and hostile nesting, mutated; nothing may throw, and
// every refusal says why.
TEST(JsonPresetFuzz, EntryOverAFixedCorpus)
{
    const std::vector<QByteArray> seeds = {
        R"({"id": 12, "language": "enu", "title": "Pack", "pack_name": "pack", "version": "1.0.0",)"
        R"( "minimum_required_version": "1.0", "content": {"library": ["a.json"], "textstyle": ["b.json"]}})",
        R"({"name": "Bold", "text": "Title", "fontsizes": [{"begin": 0, "end": 5, "size": 40}]})",
        QByteArray(70, '['),
        QByteArray(5000, '{'),
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QByteArray failed;
    const int failures = fuzzcorpus::Replay(
        seeds, 300, 0x0801F2E2858EFC16ull,
        [&](const QByteArray& in) {
            return FuzzJsonPresetOnce(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size()),
                                      folder.path());
        },
        &failed);
    EXPECT_EQ(failures, 0) << failed.left(300).toStdString();
}

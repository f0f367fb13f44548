/*
 * Replays mutated colour-table files through the fuzz entry and expects no input to be reported as
 * a failure. A failing input is copied out, and its first 200 bytes go into the message.
 */
#include "common/FuzzCorpus.h"

#include "../../fuzz/LutFileFuzzEntry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// The colour-table fuzz target's entry over a fixed corpus: a small .cube
// and a .3dl (the first byte picks the kind), mutated.
TEST(LutFileFuzz, EntryOverAFixedCorpus)
{
    QByteArray cube = "TITLE \"grid\"\nLUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n";
    QByteArray threeDl = "3DMESH\nMesh 1 12\n0 4095\n";
    // A grid of size 2 has 2 x 2 x 2 = 8 entries, so eight rows complete both files.
    for (int k = 0; k < 8; ++k) {
        cube += QByteArray::number(k / 8.0) + " 0.5 " + QByteArray::number(1 - k / 8.0) + "\n";
        threeDl += QByteArray::number(k * 500) + " 4095 0\n";
    }
    // The last two seeds are edge cases: a .3dl without any text, and a .cube that announces size
    // 256 but has no rows.
    const std::vector<QByteArray> seeds = {QByteArray(1, '\0') + cube, QByteArray(1, '\1') + threeDl,
                                           QByteArray(1, '\1'), QByteArray(1, '\0') + "LUT_3D_SIZE 256\n"};
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QByteArray failed;
    const int failures = fuzzcorpus::Replay(
        seeds, 400, 0x082EFA98EC4E6C89ull,
        [&](const QByteArray& in) {
            return FuzzLutFileOnce(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size()),
                                   folder.path());
        },
        &failed);
    EXPECT_EQ(failures, 0) << failed.left(200).toStdString();
}

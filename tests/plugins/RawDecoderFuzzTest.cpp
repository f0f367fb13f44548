// Runs the raw decoder plug-in's open and decode on mutated DNGs for a
// fixed count: any crash or sanitizer report fails the run, and so does a
// decode that claims more than it delivered.
#include "../../fuzz/RawDecoderFuzzEntry.h"
#include "PluginTestSupport.h"
#include "RawFixtures.h"
#include "common/FuzzCorpus.h"

#include <gtest/gtest.h>

TEST(RawDecoderFuzz, MutatedDngsNeverCrashTheDecoder)
{
    RawDecoderFuzzEntry entry(ourPlugInFolder() + QStringLiteral("/ID_RAW.kpl"));
    ASSERT_TRUE(entry.IsLoaded());
    std::vector<QByteArray> seeds;
    DngFixture bayer = BayerPatchFixture(32, 24, 6);
    develop::DngWarpRectilinear warp;
    warp.Planes = 3;
    warp.Radial[0][0] = warp.Radial[1][0] = warp.Radial[2][0] = 1.0;
    bayer.opcodeList3 = WarpOpcodeList(warp, true);
    seeds.push_back(DngBytes(bayer));
    DngFixture xtrans;
    xtrans.width = 36;
    xtrans.height = 24;
    xtrans.cfaRows = xtrans.cfaColumns = 6;
    xtrans.cfa = XTransLayout();
    FillMosaic(&xtrans, [](int y, int x, int c) { return 100 + 50 * c + (x ^ y); });
    seeds.push_back(DngBytes(xtrans));
    QByteArray failure;
    const int rejected = fuzzcorpus::Replay(
        seeds, 300, 0x2545F4914F6CDD1Dull,
        [&](const QByteArray& b) {
            return entry.Run(reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size()));
        },
        &failure);
    EXPECT_EQ(rejected, 0) << failure.toHex().left(200).toStdString();
}

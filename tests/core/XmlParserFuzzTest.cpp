#include "common/FuzzCorpus.h"

#include "../../fuzz/XmlParserFuzzEntry.h"

#include <gtest/gtest.h>

// The XML fuzz target's entry over a fixed corpus: a crash or leak shows
// under the sanitizer build, a broken rule as a failure.
TEST(XmlParserFuzz, EntryOverAFixedCorpus)
{
    std::vector<QByteArray> seeds = {
        R"(<?xml version="1.0" encoding="utf-8"?><Settings version="1.2"><Name>a &amp; b &lt;c&gt;</Name>)"
        R"(<Count>12</Count><Gain>-0.5</Gain><Curve Size="4"><Value Index="1">0.25</Value>)"
        R"(<Value Index="3">1</Value></Curve><Empty/><Deep><A><B><C x="1" y="2">t</C></B></A></Deep></Settings>)",
        R"(<Preset version="2.7"><Filter name="blur" amount="3"/><Filter name="tone"><Level>0.4</Level></Filter></Preset>)",
        QByteArray(300, '<'),
    };
    QByteArray deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    seeds.push_back(deep);
    QByteArray failed;
    const int failures = fuzzcorpus::Replay(
        seeds, 800, 0x243F6A8885A308D3ull,
        [](const QByteArray& in) { return FuzzXmlParserOnce(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size())); },
        &failed);
    EXPECT_EQ(failures, 0) << failed.left(200).toStdString();
}

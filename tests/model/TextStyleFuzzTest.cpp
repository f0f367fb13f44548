#include "common/FuzzCorpus.h"

#include "../../fuzz/TextStyleFuzzEntry.h"

#include <gtest/gtest.h>

// The text-style fuzz target's entry over a fixed corpus: a style written
// in both forms, with runs, then mutated; every style read must read back
// as it was read.
TEST(TextStyleFuzz, EntryOverAFixedCorpus)
{
    std::vector<QByteArray> seeds;
    CTextStyleData style;
    style.ReadJson(Json::Value(Json::objectValue));
    for (const bool preset : {true, false}) {
        Json::Value out(Json::objectValue);
        if (preset)
            style.WritePresetJson(out);
        else
            style.WriteJson(out);
        seeds.push_back(QByteArray::fromStdString(Json::FastWriter().write(out)));
    }
    seeds.push_back(R"({"text":"Hi there","fontsizes":[{"begin":0,"end":3}],"fontnames":[{"begin":0,"end":9,"name":"Arial"}]})");
    seeds.push_back(QByteArray(70, '['));
    QByteArray failed;
    const int failures = fuzzcorpus::Replay(
        seeds, 400, 0x3F84D5B5B5470917ull,
        [](const QByteArray& in) {
            return FuzzTextStyleOnce(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size()));
        },
        &failed);
    EXPECT_EQ(failures, 0) << failed.left(300).toStdString();
}

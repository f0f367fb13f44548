#include "common/FuzzCorpus.h"

#include "../../fuzz/CaptionFuzzEntry.h"

#include <gtest/gtest.h>

// The caption fuzz target's entry over a fixed corpus: the attributes every
// caption shares and a caption element, as the writer makes them, then
// mutated; whatever is read must read back as it was read.
TEST(CaptionFuzz, EntryOverAFixedCorpus)
{
    std::vector<QByteArray> seeds;
    {
        const auto document = CTDocument::CreateLight();
        const Json::Value project =
            ProjectFileWriter::BuildProjectJson(*document, CProject(), CCaptionOptions(), false, false);
        seeds.push_back(QByteArray::fromStdString(Json::FastWriter().write(project[ProjectFileKeys::kCaptionAttributes])));
        const auto track = CTDocument::CreateTrack(document, false);
        const auto caption = CTCaption::Create(track, document);
        Json::Value element(Json::objectValue);
        caption->WriteJson(element, false);
        seeds.push_back(QByteArray::fromStdString(Json::FastWriter().write(element)));
    }
    seeds.push_back(R"({"fontname":"Tahoma","fontsize":2147483647,"alignment":99,"opacity":100000,"position":-7})");
    QByteArray failed;
    const int failures = fuzzcorpus::Replay(
        seeds, 400, 0x9216D5D98979FB1Bull,
        [](const QByteArray& in) {
            return FuzzCaptionOnce(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size()));
        },
        &failed);
    EXPECT_EQ(failures, 0) << failed.left(300).toStdString();
}

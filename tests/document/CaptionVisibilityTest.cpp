#include "DocumentTestFixtures.h"

#include "document/CElementFactory.h"
#include "document/DocumentQueries.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// A document with the virtual row 0 and three real tracks below it.
struct CaptionFixture : DocumentTest {
    void SetUp() override
    {
        DocumentTest::SetUp();
        while (doc->GetChildCount() < 4)
            doc->AddChild(CTDocument::CreateTrack(doc, false));
    }
    std::shared_ptr<CTCaption> caption(int row, double b, double e)
    {
        TrackPtr track = doc->GetTrack(row);
        auto c = std::static_pointer_cast<CTCaption>(CElementFactory::CreateCaptionElement(doc, track));
        c->SetBeginTime(b);
        c->SetEndTime(e);
        track->AddChild(c);
        return c;
    }
};

} // namespace

TEST_F(CaptionFixture, OnlyTheCaptionNearestTheTopIsShown)
{
    auto upper = caption(1, 0, 4);
    auto lower = caption(2, 2, 6);
    auto lowest = caption(3, 3, 5);

    // Row 1 is never hidden; lower rows are hidden where a higher caption is.
    EXPECT_EQ(DocumentQueries::IsCaptionShownAt(*doc, *upper, 3), 1);
    EXPECT_EQ(DocumentQueries::IsCaptionShownAt(*doc, *lower, 3), 0);
    EXPECT_EQ(DocumentQueries::IsCaptionShownAt(*doc, *lower, 4.5), 1);
    EXPECT_EQ(DocumentQueries::IsCaptionShownAt(*doc, *lowest, 4.5), 0);

    // A disabled upper track no longer hides the captions below it.
    doc->GetTrack(1)->SetEnabled(0);
    EXPECT_EQ(DocumentQueries::IsCaptionShownAt(*doc, *lower, 3), 1);

    // A disabled caption and an element that is no caption are never shown.
    lower->SetEnabled(0);
    EXPECT_EQ(DocumentQueries::IsCaptionShownAt(*doc, *lower, 4.5), 0);
    auto notCaption = CTText::Create(doc->GetTrack(1), doc, nullptr);
    doc->GetTrack(1)->AddChild(notCaption);
    EXPECT_EQ(DocumentQueries::IsCaptionShownAt(*doc, *notCaption, 1), 0);
}

TEST_F(CaptionFixture, CaptionOnTheTopRowIsNeverShown)
{
    auto onVirtual = caption(0, 0, 4);
    EXPECT_EQ(DocumentQueries::IsCaptionShownAt(*doc, *onVirtual, 1), 0);
}

TEST_F(CaptionFixture, VisiblePartIsTheFirstOneLeftUncovered)
{
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> above; // captions on row 1
        double begin, end;                            // the caption on row 2
        int visible;
        double first;
    };
    const Case cases[] = {
        {"nothing above", {}, 2, 6, 1, 2},
        {"covered whole", {{1, 7}}, 2, 6, 0, 2},
        {"covered at its start", {{0, 3}}, 2, 6, 1, 3},
        {"covered at its end only", {{5, 8}}, 2, 6, 1, 2},
        {"a gap between two coverings", {{0, 3}, {4, 9}}, 2, 6, 1, 3},
        {"touching coverings leave no gap", {{0, 3}, {3, 9}}, 2, 6, 0, 2},
        {"coverings given out of order", {{4, 9}, {0, 3}}, 2, 6, 1, 3},
        {"nested coverings, uncovered tail", {{0, 5}, {1, 2}}, 2, 6, 1, 5},
        {"gap under a microsecond", {{0, 3}, {3.0000005, 9}}, 2, 6, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (auto [b, e] : c.above)
            caption(1, b, e);
        auto subject = caption(2, c.begin, c.end);
        const auto v = DocumentQueries::ComputeCaptionVisibility(*doc, *subject);
        EXPECT_EQ(v.visible, c.visible);
        EXPECT_NEAR(v.firstVisibleTime, c.first, 1e-9);
    }
}

TEST_F(CaptionFixture, UpdateGivesEveryCaptionItsVisibility)
{
    auto upper = caption(1, 0, 10);
    auto hidden = caption(2, 2, 6);
    auto partly = caption(3, 8, 12);
    doc->GetTrack(2)->SetEnabled(0);
    DocumentQueries::UpdateCaptionVisibility(*doc);
    EXPECT_EQ(upper->IsCaptionVisible(), 1);
    EXPECT_EQ(hidden->IsCaptionVisible(), 0);
    EXPECT_EQ(partly->IsCaptionVisible(), 1);
    EXPECT_DOUBLE_EQ(partly->GetFirstVisibleTime(), 10);
}

TEST_F(CaptionFixture, TheCaptionListOrdersByFirstShownTime)
{
    // Begins at 2 s but is covered from above until 5 s: it sorts as 5 s.
    auto cover = caption(1, 0, 5);
    auto late = caption(2, 2, 8);
    auto lowest = caption(3, 4, 9); // covered by the two above until 8 s
    auto near = caption(1, 6.0000005, 7);
    auto far = caption(1, 6.00001, 7);
    DocumentQueries::UpdateCaptionVisibility(*doc);
    ASSERT_DOUBLE_EQ(late->GetFirstVisibleTime(), 5);

    ASSERT_DOUBLE_EQ(lowest->GetFirstVisibleTime(), 8);

    std::vector<std::shared_ptr<CTCaption>> list = {late, lowest, far, cover};
    std::sort(list.begin(), list.end(), CaptionShownEarlier);
    EXPECT_EQ(list, (std::vector<std::shared_ptr<CTCaption>>{cover, late, far, lowest}))
        << "whatever the tracks, begin times or the order held";

    // Under 1e-6 s apart neither is earlier; a caption is not earlier than itself.
    auto at6 = caption(1, 6, 6.5);
    DocumentQueries::UpdateCaptionVisibility(*doc);
    EXPECT_FALSE(CaptionShownEarlier(at6, near));
    EXPECT_FALSE(CaptionShownEarlier(near, at6));
    EXPECT_TRUE(CaptionShownEarlier(at6, far));
    EXPECT_FALSE(CaptionShownEarlier(far, far));
}

TEST_F(CaptionFixture, CaptionsFirstShownWithinAMicrosecondSortWithoutFault)
{
    // Times a hair apart make the rule no strict order in the strict sense;
    // the sort must still end, stay in bounds and come out non-decreasing.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(0, 3);
    std::vector<std::shared_ptr<CTCaption>> list;
    double t = 1.0;
    for (int i = 0; i < 400; ++i) {
        t += step(random) * 4e-7;
        list.push_back(caption(1 + i % 3, t, t + 0.5));
    }
    std::shuffle(list.begin(), list.end(), random);
    std::sort(list.begin(), list.end(), CaptionShownEarlier);
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_FALSE(CaptionShownEarlier(list[i], list[i - 1])) << i;
}

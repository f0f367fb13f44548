#include "DocumentTestFixtures.h"

#include "document/CElementFactory.h"
#include "document/EditModeQueries.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTMedia.h"
#include "model/properties/CAnimationProperty.h"
#include "model/elements/CTText.h"

#include <gtest/gtest.h>

namespace {

// The virtual row 0 and three real tracks; captions and texts made the way
// the factory makes them, none selected.
struct EditFixture : DocumentTest {
    void SetUp() override
    {
        DocumentTest::SetUp();
        while (doc->GetChildCount() < 4)
            doc->AddChild(CTDocument::CreateTrack(doc, false));
    }
    ElementPtr add(ElementPtr e, int row, double b, double end)
    {
        e->SetBeginTime(b);
        e->SetEndTime(end);
        e->Select(0);
        e->SetEditMode(0);
        doc->GetTrack(row)->AddChild(e);
        return e;
    }
    ElementPtr caption(int row, double b, double e)
    {
        return add(CElementFactory::CreateCaptionElement(doc, doc->GetTrack(row)), row, b, e);
    }
    ElementPtr text(int row, double b, double e)
    {
        return add(CTText::Create(doc->GetTrack(row), doc, nullptr), row, b, e);
    }
};

} // namespace

// A caption covers [begin, end): the end must lie 1e-6 or more after the
// time, a begin within 1e-6 of it counts as not after it.
TEST_F(EditFixture, CaptionAtTimeFindsTheFirstEnabledCaptionCoveringTheTime)
{
    ElementPtr early = caption(1, 3, 5);
    ElementPtr late = caption(2, 5, 8);
    ElementPtr under = caption(3, 6, 7);
    struct Case {
        double t;
        ElementPtr expected;
    };
    for (const Case& c : {Case{3.0, early}, Case{4.9999, early}, Case{5.0, late}, Case{5.0 - 5e-7, late},
                          Case{6.5, late}, Case{8.0 - 2e-6, late}, Case{8.0, nullptr}, Case{2.9, nullptr}})
        EXPECT_EQ(EditModeQueries::CaptionAtTime(*doc, c.t, false), c.expected) << c.t;

    late->SetEnabled(0);
    EXPECT_EQ(EditModeQueries::CaptionAtTime(*doc, 6.5, false), under) << "a disabled caption is passed over";
    late->SetEnabled(1);

    // Editing only: selected and in edit mode, else passed over.
    EXPECT_EQ(EditModeQueries::CaptionAtTime(*doc, 6.5, true), nullptr);
    late->Select(1);
    EXPECT_EQ(EditModeQueries::CaptionAtTime(*doc, 6.5, true), nullptr);
    under->Select(1);
    under->SetEditMode(1);
    EXPECT_EQ(EditModeQueries::CaptionAtTime(*doc, 6.5, true), under);
    late->SetEditMode(1);
    EXPECT_EQ(EditModeQueries::CaptionAtTime(*doc, 6.5, true), late);
}

TEST_F(EditFixture, OneSelectedTextInEditModeIsTheEditedOneSeveralEndEditing)
{
    ElementPtr a = text(1, 0, 4);
    ElementPtr b = text(2, 0, 4);
    EXPECT_EQ(EditModeQueries::GetEditingTextElement(*doc), nullptr) << "none selected";

    a->Select(1);
    EXPECT_EQ(EditModeQueries::GetEditingTextElement(*doc), nullptr) << "selected, not editing";
    a->SetEditMode(1);
    EXPECT_EQ(EditModeQueries::GetEditingTextElement(*doc), a);

    b->Select(1);
    b->SetEditMode(1);
    EXPECT_EQ(EditModeQueries::GetEditingTextElement(*doc), nullptr);
    EXPECT_FALSE(a->IsInEditMode());
    EXPECT_FALSE(b->IsInEditMode());
}

TEST_F(EditFixture, ElementInEditModeIsTheFirstCaptionOrTextInTrackOrder)
{
    ElementPtr c = caption(2, 0, 4);
    ElementPtr t = text(3, 0, 4);
    EXPECT_EQ(EditModeQueries::GetElementInEditMode(*doc), nullptr);
    t->SetEditMode(1);
    EXPECT_EQ(EditModeQueries::GetElementInEditMode(*doc), t);
    c->SetEditMode(1);
    EXPECT_EQ(EditModeQueries::GetElementInEditMode(*doc), c);
}

// Editing follows the playhead to the caption under it; the area to repaint
// holds the element that was edited and the caption now edited.
TEST_F(EditFixture, CaptionEditingMovesToTheCaptionUnderThePlayhead)
{
    ElementPtr first = caption(1, 0, 4);
    ElementPtr second = caption(2, 4, 8);
    first->SetEditMode(1);
    doc->Layout(viewer.GetClientArea());
    doc->SetPlayheadTime(5);
    const TRect r = EditModeQueries::MoveCaptionEditToPlayhead(*doc);
    EXPECT_FALSE(first->IsInEditMode());
    EXPECT_TRUE(second->IsInEditMode());
    EXPECT_EQ(r, first->GetViewRect().United(second->GetViewRect()));
    EXPECT_FALSE(first->GetViewRect().IsEmpty());

    // No caption under the playhead: editing just ends.
    doc->SetPlayheadTime(9);
    EXPECT_EQ(EditModeQueries::MoveCaptionEditToPlayhead(*doc), second->GetViewRect());
    EXPECT_FALSE(second->IsInEditMode());
}

// Only selected pictures and videos mark the animation the playhead has
// just passed the end of.
TEST_F(EditFixture, AnimationMarkersFollowThePlayheadOnSelectedPictures)
{
    auto addClip = [&](int kind, int row) {
        auto clip = CElementFactory::CreateMediaElement(doc, doc->GetTrack(row),
                                                        MakeTestMedia(kind, QStringLiteral("/m/clip")));
        clip->SetBeginTime(0);
        clip->SetEndTime(10);
        doc->GetTrack(row)->AddChild(clip);
        CPropertyController* c = clip->GetController();
        auto a = std::static_pointer_cast<CImageAnimationProperty>(
            CPropertyController::CreateProperty(c, PropertyTypeId::ImageAnimation, 0));
        a->SetTimes(1, 3);
        c->GetAnimationController()->AddAnimation(a);
        return std::pair{clip, AnimationPtr(a)};
    };
    auto [picture, first] = addClip(MediaKind::Image, 1);
    auto [video, second] = addClip(MediaKind::Video, 2);
    picture->Select(1);
    doc->SetPlayheadTime(4);
    EditModeQueries::LayoutAnimationMarkers(*doc);
    EXPECT_EQ(first->currentEnd, 1);
    EXPECT_EQ(second->currentEnd, 0) << "not selected";
    doc->SetPlayheadTime(2);
    EditModeQueries::LayoutAnimationMarkers(*doc);
    EXPECT_EQ(first->currentEnd, 0) << "inside the animation";

    // The bars' area: nothing before layout, then the selected picture's bar
    // only; selecting the video too adds its bar.
    EXPECT_TRUE(EditModeQueries::GetSelectedAnimationBarsRect(*doc).IsEmpty());
    doc->Layout(viewer.GetClientArea());
    ASSERT_FALSE(first->GetBarRect().IsEmpty());
    ASSERT_FALSE(second->GetBarRect().IsEmpty());
    EXPECT_EQ(EditModeQueries::GetSelectedAnimationBarsRect(*doc), first->GetBarRect());
    video->Select(1);
    EXPECT_EQ(EditModeQueries::GetSelectedAnimationBarsRect(*doc), first->GetBarRect().United(second->GetBarRect()));
}

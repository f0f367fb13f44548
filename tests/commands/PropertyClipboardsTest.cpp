// The image-property and filter clipboards: what a copy takes, which
// selected elements a paste may reach, and the rows filters are filed in.
#include "CommandFixture.h"

#include "commands/PropertyClipboards.h"
#include "document/CElementFactory.h"
#include "model/CAnnotationItem.h"
#include "model/properties/CTextProperty.h"

namespace {

// Holds one image-property clipboard and one filter clipboard and drives them by selecting
// elements of the document. A copy reads the single selected element; the paste side is tested
// only as far as the question of which selected elements it would reach, so no history step is
// made. The tests change one condition at a time between two questions, which ties each refusal to
// one cause.
struct PropertyClipboardFixture : CommandFixture {
    CCopyPasteImagePropertyController images;
    CCopyPasteFilterPropertyController filters;

    LayerPropertyPtr Filter(const ElementPtr& e, int index, double begin, double end)
    {
        auto filter = std::dynamic_pointer_cast<CLayerProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::FilterSelector, index));
        filter->SetTimes(begin, end);
        e->GetController()->AddLayerProperty(filter);
        return filter;
    }
    // The times are set before the element joins the track, so it is added at its final place.
    ElementPtr Placed(ElementPtr e, const TrackPtr& track, double begin, double end)
    {
        e->SetBeginTime(begin);
        e->SetEndTime(end);
        track->AddChild(e);
        return e;
    }
};

} // namespace

TEST_F(PropertyClipboardFixture, ImagePropertiesCopyFromOneAndPasteOnlyWhereTheyFit)
{
    auto video = AddVideoElement(doc, f.track, 0, 5);
    TrackPtr other = AddTrack();
    ElementPtr text = Placed(CElementFactory::CreateTextElement(doc, other, nullptr), other, 0, 5);
    ElementPtr annotation =
        Placed(CElementFactory::CreateAnnotationElement(doc, other, std::make_shared<CAnnotationItem>(1)), other, 6, 8);
    ElementPtr caption = Placed(CElementFactory::CreateCaptionElement(doc, other), other, 9, 10);
    doc->Select(0);

    EXPECT_FALSE(images.CopyFromSelection(*doc)) << "nothing selected";
    video->Select(1);
    text->Select(1);
    EXPECT_FALSE(images.CopyFromSelection(*doc)) << "two selected";
    // The video and the text are both valid targets and still selected, so the refusal comes from
    // the empty clipboard alone.
    EXPECT_FALSE(images.CanPaste(*doc)) << "an empty clipboard pastes nothing";

    text->Select(0);
    video->GetController()->GetImageProperty()->opacity = 30;
    video->GetController()->blendMode = 4;
    ASSERT_TRUE(images.CopyFromSelection(*doc));
    ASSERT_TRUE(images.GetProperty());
    EXPECT_FLOAT_EQ(images.GetProperty()->opacity, 30);
    EXPECT_EQ(images.GetBlendMode(), 4);
    EXPECT_EQ(history.UndoCount(), 0) << "a copy changes nothing";

    // Annotations, captions and the like are never targets.
    doc->Select(0);
    for (const ElementPtr& e : ElementList{video, text, annotation, caption})
        e->Select(1);
    // Four elements are selected, and the two that fit come back in this order.
    EXPECT_EQ(images.PasteTargets(*doc), (ElementList{ElementPtr(video), text}));
    doc->Select(0);
    annotation->Select(1);
    // The clipboard is filled by now, so what is missing is a target.
    EXPECT_FALSE(images.CanPaste(*doc));
    EXPECT_FALSE(images.CopyFromSelection(*doc)) << "an annotation has nothing to copy from";
    // A refused copy must not clear or overwrite what an earlier copy took.
    EXPECT_FLOAT_EQ(images.GetProperty()->opacity, 30) << "the clipboard keeps its copy";
}

TEST_F(PropertyClipboardFixture, FiltersAreFiledInOneRowPerKind)
{
    auto source = AddVideoElement(doc, f.track, 0, 10);
    auto plain = AddVideoElement(doc, f.track, 12, 14);
    Filter(source, 1, 1, 2);
    Filter(source, 1, 4, 6);
    Filter(source, 2, 0, 3);
    doc->Select(0);

    // Nothing selected and no element showing its rows: nothing to copy.
    EXPECT_FALSE(filters.CanCopy(*doc));
    plain->Select(1);
    EXPECT_FALSE(filters.CanCopy(*doc)) << "no filter on it";
    source->Select(1);
    // The source does have filters, but a copy needs one element to take them from.
    EXPECT_FALSE(filters.CanCopy(*doc)) << "two selected";
    EXPECT_FALSE(PropertyClipboards::CopyFilters(*doc, filters));
    EXPECT_TRUE(filters.GetRows().empty());

    plain->Select(0);
    ASSERT_TRUE(filters.CanCopy(*doc));
    ASSERT_TRUE(PropertyClipboards::CopyFilters(*doc, filters));
    // Three filters of two kinds make two rows: [1, 2] and [4, 6] share the row of kind 1, and [0,
    // 3] has the row of kind 2.
    ASSERT_EQ(filters.GetRows().size(), 2u);
    size_t copied = 0;
    for (const auto& row : filters.GetRows()) {
        // A copied row is cut loose from its element, yet keeps the source's end of 10 s as a
        // number of its own.
        EXPECT_EQ(row->GetOwner(), nullptr);
        EXPECT_DOUBLE_EQ(row->GetOwnerEnd(), 10);
        copied += row->GetProperties().size();
    }
    EXPECT_EQ(copied, 3u);

    // Every paste gets copies of its own.
    const auto first = filters.CopyRows(), second = filters.CopyRows();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0]->GetProperties()[0], second[0]->GetProperties()[0]);
    EXPECT_NE(first[0]->GetProperties()[0], filters.GetRows()[0]->GetProperties()[0]);

    // Targets: selected elements that take filters; a locked one does not.
    doc->Select(0);
    plain->Select(1);
    EXPECT_TRUE(filters.CanPaste(*doc));
    // The plain video sits on this track and stays selected, so the lock is all that changes
    // between the two answers.
    f.track->SetLocked(1);
    EXPECT_FALSE(filters.CanPaste(*doc));
}

// The property and filter clipboards pasted into a mixed selection as one
// step each.
#include "PropertyCommandFixture.h"

#include "commands/PastePropertyCommands.h"
#include "model/properties/CAnimationProperty.h"

namespace {

// Builds a video, an image, a text and a sound on tracks of their own and runs a paste command on
// them directly, with no clipboard controller in between. A test notes the state before the paste,
// runs the command through the history and reads back values, rows and notifications. The check
// lambdas take a flag that says whether the paste is in force, and Cycle drives them through undo
// and redo. Rows and animations are compared by pointer, so undo has to return the very objects
// and not equal ones.
struct PastePropertyCommands : PropertyCommandFixture {
    ElementPtr video, image, text, sound;
    void SetUp() override
    {
        PropertyCommandFixture::SetUp();
        video = AddVideo(track(1), 0, 10);
        image = AddImage(track(2), 0, 6);
        text = AddText(track(3), 0, 6);
        sound = AddSound(track(4), 0, 6);
        // Building the elements must leave nothing behind that a test could take for the paste's
        // own notifications.
        Reset();
    }
    ElementList selection() const { return {video, image, text, sound}; }
    // The index picks the filter kind: two filters of index 3 on one element share a row, while
    // index 1 and index 3 make two rows.
    static LayerPropertyPtr Filter(const ElementPtr& e, int index, double b, double en)
    {
        auto f = std::dynamic_pointer_cast<CLayerProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::FilterSelector, index));
        f->SetTimes(b, en);
        e->GetController()->AddLayerProperty(f, -1);
        return f;
    }
    // Keeps the order of GetLayers and leaves out rows such as the clip speed. The result holds
    // the row pointers, so two equal results mean the same rows in the same order.
    static std::vector<LayerPtr> filterRows(const ElementPtr& e)
    {
        std::vector<LayerPtr> out;
        for (const LayerPtr& l : e->GetController()->GetLayers())
            if (PropertyTypeId::IsFilter(l->GetLayerType()))
                out.push_back(l);
        return out;
    }
};

} // namespace

TEST_F(PastePropertyCommands, PropertiesGoIntoTheValuesAtTheTimeAndComeBackOnUndo)
{
    // The image animates up to 2 s: the paste at 2 s goes into the end of
    // its animation; the video and text take it into their own values.
    CPropertyController* ic = image->GetController();
    auto a = std::static_pointer_cast<CAnimationProperty>(
        CPropertyController::CreateProperty(ic, PropertyTypeId::ImageAnimation, AnimationType::Custom));
    a->SetTimes(0, 2);
    a->UpdateOffsetsInElement();
    ic->GetAnimationController()->AddAnimation(a);
    const PropertyPtr endState = a->GetEndProperty();
    // Differs both from the 0 the other elements have and from the pasted 3, so a wrong restore
    // shows.
    ic->blendMode = 2;
    // Read through the animation at the paste time, since that is the value undo has to bring
    // back, not the image's own opacity.
    const float imageOpacity = ic->GetImagePropertyAt(2)->opacity;
    video->GetController()->GetImageProperty()->transform.xScale = 0.5f;

    auto clip = std::make_shared<CImageProperty>(nullptr);
    clip->opacity = 40;
    clip->transform.xScale = 2;
    clip->transform.cropLeft = 0.25f;
    Reset();
    // The 3 is the blend mode and 2.0 the paste time. The sound is in the selection too, but the
    // check looks at the three visual elements.
    ASSERT_TRUE(RunNewCommand<CCommandPasteProperties>(doc, selection(), clip, 3, 2.0));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: PASTE PROPERTIES.");
    // One record stands for the whole selection, so it names no element.
    EXPECT_EQ(record(Notification::ImagePropertyChanged).element, nullptr);
    ExpectMarkedOnce();
    // A later change of the clipboard changes nothing the command does.
    clip->opacity = 90;

    // Values are read with GetImagePropertyAt(2), which serves the animated image and the two
    // plain elements alike. Undone, the blend mode is 2 on the image and 0 on the others.
    auto check = [&](bool pasted) {
        for (const ElementPtr& e : {video, image, text}) {
            SCOPED_TRACE(e->GetTypeCode());
            CPropertyController* c = e->GetController();
            const ImagePropertyPtr at = c->GetImagePropertyAt(2);
            EXPECT_EQ(c->blendMode, pasted ? 3 : (e == image ? 2 : 0));
            if (pasted) {
                EXPECT_FLOAT_EQ(at->opacity, 40);
                EXPECT_FLOAT_EQ(at->transform.xScale, 2);
                EXPECT_FLOAT_EQ(at->transform.cropLeft, 0.25f);
            }
        }
        if (!pasted) {
            EXPECT_FLOAT_EQ(video->GetController()->GetImagePropertyAt(2)->transform.xScale, 0.5f);
            EXPECT_FLOAT_EQ(ic->GetImagePropertyAt(2)->opacity, imageOpacity);
        }
        ASSERT_EQ(ic->GetAnimationController()->GetAnimations().size(), 1u);
        EXPECT_EQ(ic->GetAnimationController()->GetAnimations().front(), a) << "the same animation";
        EXPECT_EQ(a->GetEndProperty(), endState) << "its state written, not replaced";
    };
    check(true);
    Cycle(check);
}

TEST_F(PastePropertyCommands, FiltersAddCopiesAndUndoGivesBackTheVeryRows)
{
    // The clipboard: the rows of another element.
    const ElementPtr source = AddVideo(track(5), 0, 10);
    Filter(source, 1, 0, 10);
    Filter(source, 3, 2, 4);
    const std::vector<LayerPtr> clipboard = source->GetController()->GetLayers();
    // The video has a filter row of its own and a clip speed; its rows are
    // open.
    Filter(video, 2, 0, 10);
    // This row is no filter, so it must neither be counted among the filter rows nor lose its
    // place at the end.
    auto speed = std::static_pointer_cast<CLayerProperty>(
        CPropertyController::CreateProperty(video->GetController(), PropertyTypeId::ClipSpeed));
    speed->SetTimes(0, 10);
    video->GetController()->AddLayerProperty(speed, -1);
    video->GetController()->rowsShown = 1;
    const std::vector<LayerPtr> videoBefore = filterRows(video);
    const LayerPtr speedRow = speed->GetLayer();
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandPasteFilterProperties>(doc, selection(), clipboard, 0.0));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: PASTE_FILTERS");
    {
        const CObserverNotificationData r = record(Notification::FilterLayersChanged);
        EXPECT_EQ(r.value1, 1);
        // The height is that of the rows open before the paste: one filter row, without the clip
        // speed row and without the two pasted ones.
        EXPECT_EQ(r.value2, -rowHeight()) << "the one filter row the open element had";
    }
    EXPECT_EQ(video->GetController()->rowsShown, 0);
    ExpectMarkedOnce();
    const std::vector<LayerPtr> videoAfter = filterRows(video), imageAfter = filterRows(image),
                                textAfter = filterRows(text);
    // One row of kind 2 was there and kinds 1 and 3 come in, so nothing gives way: 1 + 2 = 3. The
    // image and the text start with none and get 2.
    EXPECT_EQ(videoAfter.size(), 3u);
    EXPECT_EQ(imageAfter.size(), 2u);
    EXPECT_EQ(textAfter.size(), 2u);
    EXPECT_NE(imageAfter.front(), clipboard.front()) << "copies, not the clipboard's rows";
    EXPECT_TRUE(sound->GetController()->GetLayers().empty()) << "a sound takes no filters";

    auto check = [&](bool redone) {
        EXPECT_EQ(filterRows(video), redone ? videoAfter : videoBefore);
        EXPECT_EQ(filterRows(image), redone ? imageAfter : std::vector<LayerPtr>{});
        EXPECT_EQ(filterRows(text), redone ? textAfter : std::vector<LayerPtr>{});
        EXPECT_EQ(video->GetController()->GetLayers().back(), speedRow) << "the clip speed stays, last";
        // The clipboard here is the source element's own row list, so a paste that moved rows
        // instead of copying them would show on the source.
        EXPECT_EQ(source->GetController()->GetLayers(), clipboard);
        EXPECT_EQ(record(Notification::FilterLayersChanged).value1, 0) << "no rows were open";
    };
    Cycle(check);

    // The image's rows open and all its filters taken away by the undo:
    // they close.
    image->GetController()->rowsShown = 1;
    Reset();
    // Cycle ends with the paste in force, so this undo takes the image's two filter rows away
    // while they are open, hence the height of two rows.
    history.Undo();
    EXPECT_EQ(image->GetController()->rowsShown, 0);
    EXPECT_EQ(record(Notification::FilterLayersChanged).value1, 1);
    EXPECT_EQ(record(Notification::FilterLayersChanged).value2, -2 * rowHeight());
}

TEST_F(PastePropertyCommands, APastedFilterLandsAtThePasteTimeAndTheOldRowGivesWay)
{
    // A free 3 s filter, pasted at 9 s into the 0-10 s video whose row of
    // the kind holds [2, 8] and [7.5, 9].
    const ElementPtr source = AddVideo(track(5), 0, 20);
    // Only the length of this range matters to the result, 8 - 5 = 3 s; its position on the source
    // does not carry over.
    Filter(source, 3, 5, 8);
    const std::vector<LayerPtr> clipboard = source->GetController()->GetLayers();
    Filter(video, 3, 2, 8);
    Filter(video, 3, 7.5, 9);
    ASSERT_TRUE(RunNewCommand<CCommandPasteFilterProperties>(doc, ElementList{video}, clipboard, 9.0));
    const std::vector<LayerPtr> rows = filterRows(video);
    ASSERT_EQ(rows.size(), 1u);
    std::vector<std::pair<double, double>> ranges;
    for (const LayerPropertyPtr& p : rows.front()->GetProperties())
        ranges.push_back({p->GetBeginTime(), p->GetEndTime()});
    // At 9 s the 3 s filter would end at 12, past the video's end at 10, so it is shifted back to
    // [7, 10]. The old [2, 8] is cut to [2, 7], and [7.5, 9] lies wholly inside the new range and
    // goes.
    EXPECT_EQ(ranges, (std::vector<std::pair<double, double>>{{2, 7}, {7, 10}}));
    history.Undo();
    ASSERT_EQ(filterRows(video).size(), 1u);
    EXPECT_EQ(filterRows(video).front()->GetProperties().size(), 2u) << "the old row comes back";
}

// Every run helper builds its command, empties the redo list and records
// the command; every maker only builds.
#include "RealElements.h"

#include "commands/CommandRunHelpers.h"
#include "common/TempDir.h"
#include "core/COptions.h"
#include "document/AudioSeparation.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/CAnnotationItem.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTText.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CClipSpeedProperty.h"
#include "model/properties/CFilterProperty.h"
#include "model/properties/CFreezeFrameProperty.h"

#include <typeinfo>

namespace {

// Stands in the redo list so that a helper can be seen emptying it.
struct Placeholder : CCommand {
    // Returning true lets RunCommand record the placeholder, and undoing it then moves it to the
    // redo list. Undo and Redo have empty bodies, so the document stays as it is while
    // LeaveOneToRedo prepares a row.
    bool Execute() override { return true; }
    void Undo() override {}
    void Redo() override {}
    QString GetName() const override { return QStringLiteral("placeholder"); }
};

// Compares the exact dynamic type, so a command of a derived class does not pass for its base. The
// pointer is tested first, because an empty one has no object for typeid to look at; it gives
// false.
template <class T>
bool IsA(const CommandPtr& c)
{
    return c && typeid(*c) == typeid(T);
}

// One helper under test. Its work is a callable, so it happens when ExpectEachRecorded reaches the
// row and not when the table is built; a row can therefore use what earlier rows left in the
// document.
struct HelperRow {
    const char* helper;
    // Compared character for character with the command's name. Spacing and punctuation vary
    // between commands, as in "COMMAND:TRACK_ADD", "COMMAND: ADD_FREEZE_FRAME" and "COMMAND :
    // UPDATE_BEHAVIOR_DATA", so tidying a name on one side alone breaks the match.
    const char* name;
    std::function<bool(const CommandPtr&)> isCommand;
    std::function<bool()> run;
};

// Sets up one small document: a picture at 0 to 4 s, a text at 5 to 8 and a caption at 9 to 12 on
// the same track, and a video at 0 to 10 on a track of its own. gtest builds a new fixture for
// each test, so the rows of one table share state but the tests do not.
struct RunHelpers : CommandFixture {
    // Members are constructed in the order they are declared and destroyed in reverse, so this
    // exists before options is built and outlasts it.
    TempHome home;
    COptions options;
    ElementPtr image;
    std::shared_ptr<CTVideo> video;
    std::shared_ptr<CTText> text;
    std::shared_ptr<CTCaption> caption;

    void SetUp() override
    {
        CommandFixture::SetUp();
        // The registered instance is a member of this fixture, so TearDown has to take the pointer
        // back. It is set before the first element is created.
        COptions::SetInstance(&options);
        image = PlaceImage(doc, f.track, 0, 4);
        video = PlaceVideo(doc, AddTrack(), 0, 10);
        text = std::static_pointer_cast<CTText>(CElementFactory::CreateTextElement(doc, f.track, nullptr));
        // Both times are set before the text joins the track. The range 5 to 8 leaves a gap after
        // the picture, which ends at 4, and before the caption, which begins at 9.
        text->SetBeginTime(5);
        text->SetEndTime(8);
        f.track->AddChild(text);
        caption = std::static_pointer_cast<CTCaption>(CElementFactory::CreateCaptionElement(doc, f.track));
        caption->SetBeginTime(9);
        caption->SetEndTime(12);
        f.track->AddChild(caption);
    }
    void TearDown() override
    {
        CommandFixture::TearDown();
        // Comes after the base tear-down, so the options are still registered while that runs, and
        // before the fixture's members are destroyed, which would leave the registered pointer
        // dangling.
        COptions::SetInstance(nullptr);
    }
    // A mosaic annotation on a track of its own, 0 to 5 s.
    ElementPtr PlaceAnnotation()
    {
        // A new track for each call keeps the range 0 to 5 s free, however many rows ask for an
        // annotation.
        TrackPtr t = AddTrack();
        ElementPtr annotation = CElementFactory::CreateAnnotationElement(doc, t, std::make_shared<CAnnotationItem>(6));
        annotation->SetBeginTime(0);
        annotation->SetEndTime(5);
        t->AddChild(annotation);
        return annotation;
    }
    // Each row's helper, run with one command waiting to be redone,
    // records exactly its own command and leaves nothing to redo.
    template <size_t N>
    void ExpectEachRecorded(const HelperRow (&rows)[N])
    {
        // Rows run in table order on one document and one history. The table is taken by reference
        // to an array, so its length is deduced and a new row needs no count changed elsewhere.
        for (const HelperRow& row : rows) {
            SCOPED_TRACE(row.helper);
            // Needed anew for each row, because the row before has emptied the redo list. Without
            // a waiting command the check for a redo count of 0 would pass even if the helper
            // cleared nothing.
            LeaveOneToRedo();
            // Read after the placeholder was undone and before the helper runs, so one more is
            // expected: with 3 commands to undo here, 4 afterwards. Whatever a row prepares inside
            // its callable must therefore bypass the history, or the count would be off.
            const int undo = history.UndoCount();
            // ASSERT_TRUE returns from this function on failure, so the remaining rows, some of
            // which build on earlier ones, are not run.
            ASSERT_TRUE(row.run());
            EXPECT_EQ(history.RedoCount(), 0);
            EXPECT_EQ(history.UndoCount(), undo + 1);
            // Empty if nothing was recorded. The checks below allow for that: IsA gives false, the
            // message prints "none", and an empty QString is compared with the row's name.
            const CommandPtr last = history.LastUndo();
            EXPECT_TRUE(row.isCommand(last)) << (last ? typeid(*last).name() : "none");
            EXPECT_EQ(last ? last->GetName() : QString(), QString::fromUtf8(row.name));
        }
    }
    void LeaveOneToRedo()
    {
        // Running a new command has to drop whatever waits to be redone. In the test of the makers
        // the placeholder of the row before is still waiting here; if it stayed, the count below
        // would be 2 and not 1.
        ASSERT_TRUE(RunCommand(std::make_shared<Placeholder>()));
        history.Undo();
        ASSERT_EQ(history.RedoCount(), 1);
    }
    // Builds a picture that stands on no track: the factory gets a null track and the result is
    // not added to one here. The add and paste rows need it in this state, because placing it is
    // the command's work.
    ElementPtr LooseImage(double b, double e)
    {
        ElementPtr loose = CElementFactory::CreateMediaElement(
            doc, nullptr, MakeMedia(QStringLiteral("/media/loose.png"), 0, MediaKind::Image));
        loose->SetBeginTime(b);
        loose->SetEndTime(e);
        return loose;
    }
    // Builds a freeze frame for the video's controller without putting it into the controller's
    // list. The row that adds freeze frames relies on that; the later rows take theirs from the
    // list.
    FreezeFramePtr Freeze(double b, double e)
    {
        auto frame = std::dynamic_pointer_cast<CFreezeFrameProperty>(
            CPropertyController::CreateProperty(video->GetController(), PropertyTypeId::FreezeFrame));
        frame->SetTimes(b, e);
        return frame;
    }
    // Like Freeze, this builds without placing: the animation is made for the picture's controller
    // but is not added to its animations here.
    AnimationPtr Animation(double b, double e)
    {
        auto a = std::static_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(image->GetController(), PropertyTypeId::ImageAnimation, 0));
        a->SetTimes(b, e);
        return a;
    }
    BehaviorPropertyPtr Behavior()
    {
        auto b = std::dynamic_pointer_cast<CBehaviorProperty>(
            CPropertyController::CreateProperty(image->GetController(), PropertyTypeId::Behavior, -1));
        // The In side gets fresh data because the rows that update data and speed address
        // CBehaviorData::In.
        b->SetBehavior(CBehaviorData::In, CBehaviorData::Create());
        return b;
    }
    // Returns the picture's behavior and places one first if there is none, so a row can call it
    // without knowing what ran before. After the row that removes the behavior the next call
    // places a new one, which the following rows then share.
    BehaviorPropertyPtr PlacedBehavior()
    {
        CBehaviorPropertyController* c = image->GetController()->GetBehaviorController();
        if (!c->GetBehavior())
            c->SetBehavior(Behavior());
        return c->GetBehavior();
    }
};

} // namespace

// Row order matters in places: freeze frames are added before they are adjusted and removed, for
// example. The callables capture the locals above the table by reference, so the table has to be
// run inside this function.
TEST_F(RunHelpers, EachHelperBuildsItsCommandEmptiesTheRedoListAndRecordsIt)
{
    const TextSelection none{0, 0};
    const CTextStyleData style;
    // Several rows pass this one object as both the before and the after value. The helper must
    // still return true and record its command, although the two values do not differ.
    const CTextProperty textProperty(text->GetController());
    const CImageProperty imageProperty(image->GetController());
    const HelperRow rows[] = {
        {"RunTrackAddCommand", "COMMAND:TRACK_ADD", IsA<CCommandTrackAdd>,
         [&] { return RunTrackAddCommand(doc, CTDocument::CreateTrack(doc, false), 1); }},
        {"RunTrackInsertCommand", "COMMAND:TRACK_INSERT", IsA<CCommandTrackInsert>,
         [&] { return RunTrackInsertCommand(doc, CTDocument::CreateTrack(doc, false), 1, 1); }},
        {"RunTrackRemoveCommand", "COMMAND:TRACK_REMOVE", IsA<CCommandTrackRemove>,
         [&] {
             // The row removes a track made for it, because the fixture's own tracks carry
             // elements that later rows use. The index is looked up after adding, so it is right
             // whatever number of tracks earlier rows left.
             TrackPtr t = AddTrack();
             return RunTrackRemoveCommand(doc, t, doc->IndexOfChild(t.get()));
         }},
        {"RunTracksRemoveCommand", "COMMAND:TRACKS_REMOVE", IsA<CCommandTracksRemove>,
         [&] {
             // The two lists go side by side: a track, and at the same position its index in the
             // document.
             TrackPtr t = AddTrack();
             return RunTracksRemoveCommand(doc, {t}, {doc->IndexOfChild(t.get())});
         }},
        {"RunAddMediaElementWithAddTrackCommand", "COMMAND:MEDIA_ELEMENT_ADD_WITH_ADD_TRACK",
         IsA<CCommandAddMediaElementWithAddTrack>,
         [&] {
             // Both the track and the picture are handed over loose: the track is not yet in the
             // document, nor the picture on the track.
             return RunAddMediaElementWithAddTrackCommand(doc, CTDocument::CreateTrack(doc, false),
                                                          {LooseImage(0, 2)});
         }},
        {"RunRemoveMediaElementCommand", "COMMAND: REMOVE_MEDIA_ELEMENT", IsA<CCommandRemoveMediaElement>,
         [&] { return RunRemoveMediaElementCommand(doc, {PlaceImage(doc, AddTrack(), 0, 1)}, {}); }},
        {"RunPasteElementCommand", "COMMAND: PASTE_ELEMENT", IsA<CCommandPasteElement>,
         [&] { return RunPasteElementCommand(doc, {LooseImage(30, 31)}, {0}, 1, 0); }},
        {"RunSplitElementCommand", "COMMAND: SPLIT_ELEMENT", IsA<CCommandSplitElement>,
         [&] {
             // SplitAt cuts the picture of 0 to 4 s at 2 and fills parts with the pieces. The
             // helper is given the whole and the pieces, so the cut is worked out before the
             // command is built.
             ElementPtr whole = PlaceImage(doc, AddTrack(), 0, 4);
             ElementList parts;
             whole->SplitAt(parts, 2);
             return RunSplitElementCommand(doc, {whole}, parts);
         }},
        {"RunEditCaptionFontTypeCommand", "COMMAND:EDIT_CAPTION_FONT_TYPE", IsA<CCommandEditCaptionFontType>,
         [&] { return RunEditCaptionFontTypeCommand(doc, QStringLiteral("A"), QStringLiteral("B")); }},
        {"RunEditCaptionFontSizeCommand", "COMMAND:EDIT_CAPTION_FONT_SIZE", IsA<CCommandEditCaptionFontSize>,
         [&] { return RunEditCaptionFontSizeCommand(doc, 20, 24); }},
        {"RunEditCaptionInfoCommand", "EditCaptionInfo", IsA<CCommandEditCaptionInfo>,
         [&] {
             // The before value passed below is a default CCaptionInfo and not the caption's own
             // content. That is enough here, as the row checks that the edit is recorded and not
             // what an undo would restore.
             CCaptionInfo after;
             after.SetText(QStringLiteral("x"));
             return RunEditCaptionInfoCommand(doc, caption, CCaptionInfo(), after, 6);
         }},
        {"RunEditTextContentCommand", "EditTextContent", IsA<CCommandEditTextContent>,
         [&] { return RunEditTextContentCommand(doc, text, style, none, style, none, 2, nullptr); }},
        {"RunEditTextStyleColorCommand", "COMMAND: EDIT_TEXT_STYLE_COLOR", IsA<CCommandEditTextStyleColor>,
         [&] { return RunEditTextStyleColorCommand(doc, text, {}, {}, none, nullptr); }},
        {"RunEditTextPropertyCommand", "COMMAND: EDIT_TEXT_PROPERTY", IsA<CCommandEditTextProperty>,
         [&] { return RunEditTextPropertyCommand(doc, text, textProperty, textProperty, none, nullptr); }},
        {"RunEditTextStyleFontSizeCommand", "COMMAND: EDIT_TEXT_STYLE_FONT_SIZE", IsA<CCommandEditTextStyleFontSize>,
         [&] { return RunEditTextStyleFontSizeCommand(doc, text, 6, textProperty, textProperty, none, nullptr); }},
        {"RunEditTextStyleAlignmentCommand", "COMMAND: EDIT_TEXT_STYLE_ALIGNMENT",
         IsA<CCommandEditTextStyleAlignment>,
         [&] { return RunEditTextStyleAlignmentCommand(doc, text, 0, 1, nullptr); }},
        {"RunEditTextStylePositionCommand", "COMMAND: EDIT_TEXT_STYLE_POSITION", IsA<CCommandEditTextStylePosition>,
         [&] { return RunEditTextStylePositionCommand(doc, text, 0, 1, nullptr); }},
        {"RunEditTextStyleDataTextEffectCommand", "COMMAND: EDIT_TEXT_STYLE_DATA_TEXT_EFFECT",
         IsA<CCommandEditTextStyleDataTextEffect>,
         [&] { return RunEditTextStyleDataTextEffectCommand(doc, text, style, style); }},
        {"RunUpdateImagePropertyCommand", "COMMAND: UPDATE_IMAGE_PROPERTY", IsA<CCommandUpdateImageProperty>,
         [&] { return RunUpdateImagePropertyCommand(image, 0, {0, 0, 0}, imageProperty, imageProperty); }},
        {"RunResetImagePropertyValueCommand", "COMMAND: RESET_IMAGE_PROPERTY", IsA<CCommandResetImagePropertyValue>,
         [&] { return RunResetImagePropertyValueCommand(image, 0, imageProperty, 0, imageProperty, 0); }},
        {"RunResetTextImagePropertyCommonValueCommand", "COMMAND: RESET_TEXT_IMAGE_PROPERTY_COMMON_VALUE",
         IsA<CCommandResetTextImagePropertyCommonValue>,
         [&] { return RunResetTextImagePropertyCommonValueCommand(text, 6, imageProperty, 0, imageProperty, 0); }},
        {"RunUpdateTextPropertyCommand", "COMMAND: UPDATE_TEXT_PROPERTY", IsA<CCommandUpdateTextProperty>,
         [&] { return RunUpdateTextPropertyCommand(text, 0, {0, 0, 0}, textProperty, textProperty); }},
        {"RunUpdateImageBlendModeCommand", "COMMAND: BLEND_MODE_UPDATE", IsA<CCommandUpdateImageBlendMode>,
         [&] { return RunUpdateImageBlendModeCommand(image, 0, 1, nullptr); }},
        {"RunResetAnnotationPropertyValueCommand", "COMMAND : RESET_ANNOTATION_PROPERTY",
         IsA<CCommandResetAnnotationPropertyValue>,
         [&] {
             ElementPtr annotation = PlaceAnnotation();
             CCommandResetAnnotationPropertyValue::Values before, after;
             // Before and after each get a placement object of their own. A mosaic degree is set
             // in before alone.
             before.placement = std::make_shared<CImageProperty>(annotation->GetController());
             after.placement = std::make_shared<CImageProperty>(annotation->GetController());
             before.mosaicDegree = 40;
             return RunResetAnnotationPropertyValueCommand(annotation, before, after);
         }},
        {"RunAddAnimationPropertyCommand", "COMMAND: ADD_ANIMATION_PROPERTY", IsA<CCommandAddAnimationProperty>,
         [&] { return RunAddAnimationPropertyCommand(doc, {{image, Animation(0, 1)}}, 1); }},
        {"RunAnimationPasteCommand", "COMMAND: PASTE_ANIMATION_PROPERTY", IsA<CCommandAnimationPaste>,
         [&] { return RunAnimationPasteCommand(doc, {{image, Animation(2, 3)}}, 2); }},
        {"RunAnimationChangeEasingCommand", "COMMAND: UPDATE_ANIMATION_EASING_FUNC",
         IsA<CCommandAnimationChangeEasingFunc>,
         [&] { return RunAnimationChangeEasingCommand(doc, {Animation(0, 1)}, 3); }},
        {"RunAddFreezeFrameCommand", "COMMAND: ADD_FREEZE_FRAME", IsA<CCommandAddFreezeFrameProperty>,
         [&] { return RunAddFreezeFrameCommand(doc, {{video, Freeze(2, 3)}, {video, Freeze(5, 6)}}); }},
        {"RunAdjustFreezeFrameDurationCommand", "COMMAND: ADJUST_FREEZE_FRAME_DURATION",
         IsA<CCommandAdjustFreezeFramePropertiesDuration>,
         [&] {
             // Relies on the row above, which gives the video freeze frames at 2 to 3 and 5 to 6
             // s. Placed ahead of that row, this one would have no first frame to take.
             const FreezeFramePtr frame = video->GetController()->GetFreezeFrameController()->GetFreezeFrames().at(0);
             return RunAdjustFreezeFrameDurationCommand(doc, {{video, frame}}, 2);
         }},
        {"RunRemoveFreezeFrameCommand", "COMMAND: REMOVE_FREEZE_FRAME", IsA<CCommandRemoveFreezeFrameProperty>,
         [&] {
             // Looked up again at this point and not kept from the row before. It names one of the
             // two frames, which leaves the other for the row that removes all of them.
             const FreezeFramePtr frame = video->GetController()->GetFreezeFrameController()->GetFreezeFrames().at(0);
             return RunRemoveFreezeFrameCommand(doc, {{video, frame}});
         }},
        {"RunRemoveAllFreezeFramesCommand", "COMMAND: REMOVE_ALL_FREEZE_FRAME",
         IsA<CCommandRemoveAllFreezeFrameProperties>,
         [&] { return RunRemoveAllFreezeFramesCommand(doc, {video}); }},
        {"RunRemoveBehaviorCommand", "COMMAND: REMOVE_BEHAVIOR", IsA<CCommandRemoveBehaviorProperty>,
         [&] {
             // Called for its effect: the picture must have a behavior before the command can
             // remove one. The helper is given the picture, so the returned behavior is not
             // needed.
             PlacedBehavior();
             return RunRemoveBehaviorCommand(doc, {image});
         }},
        {"RunUpdateBehaviorDataCommand", "COMMAND : UPDATE_BEHAVIOR_DATA", IsA<CCommandUpdateBehaviorData>,
         [&] { return RunUpdateBehaviorDataCommand(doc, {PlacedBehavior()}, CBehaviorData::In, 0, 0, 0, 1); }},
        {"RunUpdateBehaviorSpeedCommand", "COMMAND : UPDATE_BEHAVIOR_DATA_SPEED", IsA<CCommandUpdateBehaviorSpeed>,
         [&] { return RunUpdateBehaviorSpeedCommand(doc, {PlacedBehavior()}, CBehaviorData::In, 0, 0.5f); }},
        {"RunUpdateBehaviorParametersCommand", "COMMAND : UPDATE_BEHAVIOR_PROPERTY_PARAMETERS",
         IsA<CCommandUpdateBehaviorPropertyParameters>,
         [&] { return RunUpdateBehaviorParametersCommand(doc, {PlacedBehavior()}, {}, {0, 2.0f, 3}); }},
        {"RunSeparateAudioFromVideoCommand", "COMMAND: SEPARATE_AUDIO_FROM_VIDEO",
         IsA<CCommandSeparateAudioFromVideo>,
         [&] {
             // The planner is given just the document, so the video reaches it through the
             // selection. The document is deselected first and the video selected second; the
             // other way round could drop the video again.
             doc->Select(0);
             video->Select(1);
             // Planning and running are separate steps: the plan supplies the new tracks and the
             // elements, and the helper makes the command from them. Planning must record nothing
             // itself, or the undo count would rise by two.
             AudioSeparation::Plan plan = AudioSeparation::PlanSeparateAudioFromVideo(*doc);
             return RunSeparateAudioFromVideoCommand(doc, plan.newTracks, plan.elements);
         }},
        {"RunRemoveAudioFromVideoCommand", "COMMAND: REMOVE_AUDIO_FROM_VIDEO", IsA<CCommandRemoveAudioFromVideo>,
         [&] { return RunRemoveAudioFromVideoCommand(doc, {video}); }},
        {"RunAdjustDurationCommand", "COMMAND: ADJUST_DURATION", IsA<CCommandAdjustDuration>,
         [&] { return RunAdjustDurationCommand(doc, {image}, 3, false); }},
        {"RunInsertTimeCommand", "COMMAND: INSERT_TIME", IsA<CCommandInsertTime>,
         [&] { return RunInsertTimeCommand(doc, {}, {}, {PlaceImage(doc, AddTrack(), 50, 51)}, 1); }},
    };
    ExpectEachRecorded(rows);
}

TEST_F(RunHelpers, EachPropertyEditHelperBuildsItsCommandEmptiesTheRedoListAndRecordsIt)
{
    // A plain pointer that owns nothing; it stays usable because the fixture holds the video for
    // the whole test.
    CPropertyController* vc = video->GetController();
    // Builds a filter with its times set but does not put it on the video, which is the state the
    // add row needs. Inside the lambda the local f hides the fixture's member of that name.
    auto filter = [&](double b, double e) {
        auto f = std::dynamic_pointer_cast<CLayerProperty>(
            CPropertyController::CreateProperty(vc, PropertyTypeId::FilterSelector, 1));
        f->SetTimes(b, e);
        return f;
    };
    // Places one more filter at each call, over 0 to 10 s and so over the whole video as the
    // fixture sets it up. Rows that take filters away call it themselves, so they do not depend on
    // what earlier rows left.
    auto placedFilter = [&] {
        LayerPropertyPtr f = filter(0, 10);
        vc->AddLayerProperty(f);
        return f;
    };
    // The rows ask for 0 to 1, 2 to 3 and 3.5 to 3.9 s. These ranges lie apart from one another
    // and inside the picture's 0 to 4 s.
    auto placedAnimation = [&](double b, double e) {
        AnimationPtr a = Animation(b, e);
        image->GetController()->GetAnimationController()->AddAnimation(a);
        return a;
    };
    // Shared by two rows: the update row fills it and the removal row after it reads it. Capture
    // by reference lets the second see that value, and not the empty pointer it was when the table
    // was built.
    std::shared_ptr<CClipSpeedProperty> speed;
    auto clipSpeed = [&] {
        auto s = std::static_pointer_cast<CClipSpeedProperty>(CPropertyController::CreateProperty(vc, PropertyTypeId::ClipSpeed));
        // The range is read from the video at the moment of the call, so the speed spans the clip
        // even if an earlier row changed its length.
        s->SetTimes(video->GetBeginTime(), video->GetEndTime());
        vc->AddLayerProperty(s, -1);
        return s;
    };
    // Fetched once for the control point rows, which dereference it without a check; the assertion
    // below ends the test if there is none.
    CAudioProperty* sound = vc->GetEnabledAudioProperty();
    ASSERT_TRUE(sound);
    const HelperRow rows[] = {
        {"RunAnimationMoveCommand", "COMMAND: MOVE_ANIMATION_PROPERTY", IsA<CCommandAnimationMove>,
         [&] { return RunAnimationMoveCommand(doc, {placedAnimation(0, 1)}, 0.5); }},
        {"RunAnimationResizeCommand", "COMMAND: RESIZE_ANIMATION_PROPERTY", IsA<CCommandAnimationResize>,
         [&] { return RunAnimationResizeCommand(doc, {placedAnimation(2, 3)}, 0.5, 1); }},
        {"RunAnimationRemoveCommand", "COMMAND: REMOVE_ANIMATION", IsA<CCommandAnimationRemove>,
         [&] { return RunAnimationRemoveCommand(doc, {placedAnimation(3.5, 3.9)}); }},
        {"RunAnimationSplitWithTextFontSizeCommand", "COMMAND: SPLIT_ANIMATION_WITH_TEXT_FONT_SIZE",
         IsA<CCommandAnimationSplitWithTextFontSize>,
         [&] {
             // Before and after are two objects filled from the text's current values, so the
             // command is given neither the live property nor one object twice.
             auto before = std::make_shared<CTextProperty>(text->GetController());
             before->CopyFrom(*text->GetTextProperty());
             auto after = std::make_shared<CTextProperty>(text->GetController());
             after->CopyFrom(*text->GetTextProperty());
             return RunAnimationSplitWithTextFontSizeCommand(doc, {Animation(0, 1)}, {}, text, before, after);
         }},
        {"RunAddFilterLayerPropertyCommand", "COMMAND: ADD_FILTER_PROPERTY", IsA<CCommandAddFilterLayerProperty>,
         [&] { return RunAddFilterLayerPropertyCommand(doc, {filter(0, 10)}); }},
        {"RunRemoveFilterPropertyCommand", "COMMAND: REMOVE_FILTER_PROPERTY", IsA<CCommandRemoveFilterProperty>,
         [&] { return RunRemoveFilterPropertyCommand(doc, video, placedFilter()); }},
        {"RunRemovePropertyLayerCommand", "COMMAND: REMOVE_PROPERTY_LAYER", IsA<CCommandRemovePropertyLayer>,
         [&] { return RunRemovePropertyLayerCommand(doc, video, placedFilter()->GetLayer()); }},
        {"RunUpdateFilterSettingCommand", "COMMAND: UPDATE_FILTER_LAYER_PROPERTY",
         IsA<CCommandUpdateFilterLayerPropertySetting>,
         [&] {
             LayerPropertyPtr f = placedFilter();
             auto settings = std::static_pointer_cast<CFilterProperty>(f)->settings;
             // The clone gives the command a settings object apart from the one the filter holds.
             // A filter without settings passes null, so Clone is not called through an empty
             // pointer.
             return RunUpdateFilterSettingCommand(doc, {f}, settings ? settings->Clone() : nullptr, nullptr);
         }},
        {"RunUpdateAnnotationMosaicDegreeCommand", "COMMAND_UPDATE_ANNOTATION_MOSAIC_DEGREE",
         IsA<CCommandUpdateAnnotationMosaicDegree>,
         [&] {
             ElementPtr annotation = PlaceAnnotation();
             AnnotationPropertyPtr settings = annotation->GetController()->GetAnnotationProperty();
             // The layer is ensured before the degree is set and the mosaic updated. The property
             // thus already stands at 40, the second number given to the helper, when the command
             // is run.
             settings->EnsureMosaicLayer();
             settings->degree = 40;
             settings->UpdateMosaic();
             return RunUpdateAnnotationMosaicDegreeCommand(doc, settings, 10, 40);
         }},
        {"RunPasteFilterPropertiesCommand", "COMMAND: PASTE_FILTERS", IsA<CCommandPasteFilterProperties>,
         [&] {
             // Makes sure that the video has a filter layer when GetLayers is read. The video is
             // the source of the paste and the picture its target.
             placedFilter();
             return RunPasteFilterPropertiesCommand(doc, {image}, vc->GetLayers(), 0);
         }},
        {"RunRemoveAllFilterPropertiesCommand", "COMMAND: REMOVE_ALL_FILTERS", IsA<CCommandRemoveAllFilterProperties>,
         [&] {
             placedFilter();
             return RunRemoveAllFilterPropertiesCommand(doc, {video});
         }},
        {"RunRemoveAllLayerPropertiesCommand", "COMMAND: REMOVE_ALL_LAYERS", IsA<CCommandRemoveAllLayerProperties>,
         [&] {
             // The row before took the video's filters away, so one is placed again to give this
             // command a layer to remove.
             placedFilter();
             return RunRemoveAllLayerPropertiesCommand(doc, {video}, 0);
         }},
        {"RunPastePropertiesCommand", "COMMAND: PASTE PROPERTIES.", IsA<CCommandPasteProperties>,
         [&] { return RunPastePropertiesCommand(doc, {image}, image->GetController()->GetImageProperty(), 0, 1); }},
        {"RunAudioAddControlPointCommand", "COMMAND: ADD_AUDIO_CONTROL_POINT", IsA<CCommandAudioAddControlPoint>,
         [&] { return RunAudioAddControlPointCommand(doc, video, sound->MakeControlPoint(3.5, 60, 0, false)); }},
        {"RunAudioRemoveControlPointsCommand", "COMMAND: REMOVE_AUDIO_CONTROL_POINTS",
         IsA<CCommandAudioRemoveControlPoints>,
         [&] {
             // MakeControlPoint builds the point and AddControlPoint puts it into the sound, so
             // the command has something to remove. Its time of 5.5 s keeps it clear of the point
             // the row above adds at 3.5.
             ControlPointPtr p = sound->MakeControlPoint(5.5, 60, 0, false);
             sound->AddControlPoint(p);
             return RunAudioRemoveControlPointsCommand(doc, video, {p});
         }},
        {"RunAudioEffectAddCommand", "COMMAND: ADD_AUDIO_EFFECT", IsA<CCommandAudioEffectAdd>,
         [&] { return RunAudioEffectAddCommand(doc, {video}, 0); }},
        {"RunUpdateClipSpeedPropertyCommand", "COMMAND: UPDATE_CLIPSPEED_LAYER_PROPERTY",
         IsA<CCommandUpdateClipSpeedProperty>,
         [&] {
             speed = clipSpeed();
             return RunUpdateClipSpeedPropertyCommand(doc, speed, 2.0, 0, 0);
         }},
        {"RunRemoveClipSpeedPropertyCommand", "COMMAND: REMOVE_CLIPSPEED_PROPERTY",
         IsA<CCommandRemoveClipSpeedProperty>,
         [&] { return RunRemoveClipSpeedPropertyCommand(doc, video, speed, 0, 0); }},
        {"RunRemoveClipSpeedPropertiesCommand", "COMMAND: REMOVE_CLIP_SPEED_PROPERTIES",
         IsA<CCommandRemoveClipSpeedProperties>,
         [&] {
             // The row before removed the shared clip speed, so a new one is placed. It is not
             // kept, because this helper starts from the video and finds the speed there.
             clipSpeed();
             return RunRemoveClipSpeedPropertiesCommand(doc, {video});
         }},
    };
    ExpectEachRecorded(rows);
}

// The counterpart of the two tests above: a maker returns its command, while the history, the
// notifications and the document stay as they were. The last checks each watch something that one
// of these commands would change if it ran.
TEST_F(RunHelpers, EachMakerOnlyBuilds)
{
    CCaptionInfo after;
    after.SetText(QStringLiteral("typed"));
    const QString captionBefore = caption->GetContent()->GetText();
    // Built but not placed. The picture therefore has no behavior during the whole test, and one
    // that turned up would show that the command for adding it had run.
    const BehaviorPropertyPtr dropped = Behavior();
    auto filter = std::dynamic_pointer_cast<CFilterProperty>(
        CPropertyController::CreateProperty(video->GetController(), PropertyTypeId::FilterSelector, 1));
    filter->SetTimes(0, 10);
    video->GetController()->AddLayerProperty(filter);
    // Kept so that the loop can tell whether the filter still holds this very object.
    const pimage::CAdjustmentLayerSettingsPtr filterSettings = filter->settings;
    ASSERT_TRUE(filterSettings);
    struct MakerRow {
        const char* maker;
        const char* name;
        std::function<bool(const CommandPtr&)> isCommand;
        std::function<CommandPtr()> make;
    };
    const MakerRow rows[] = {
        {"MakeRippleRemoveWithSelectionCommand", "COMMAND: RIPPLE_REMOVE_MEDIA_ELEMENTS_WITH_SELECTION",
         IsA<CCommandRippleRemoveMediaElementWithSelection>,
         [&] { return MakeRippleRemoveWithSelectionCommand(doc, {image}, {}, {}); }},
        {"MakeEditCaptionInfoCommand", "EditCaptionInfo", IsA<CCommandEditCaptionInfo>,
         [&] { return MakeEditCaptionInfoCommand(doc, caption, *caption->GetContent(), after, 0); }},
        {"MakeEditTextStyleColorCommand", "COMMAND: EDIT_TEXT_STYLE_COLOR", IsA<CCommandEditTextStyleColor>,
         [&] { return MakeEditTextStyleColorCommand(doc, text, {}, {}, TextSelection{0, 0}, nullptr); }},
        {"MakeAddBehaviorCommand", "COMMAND: ADD_BEHAVIOR", IsA<CCommandAddBehaviorProperty>,
         [&] { return MakeAddBehaviorCommand(doc, {image}, dropped); }},
        {"MakeUpdateFilterSettingCommand", "COMMAND: UPDATE_FILTER_LAYER_PROPERTY",
         IsA<CCommandUpdateFilterLayerPropertySetting>,
         [&] { return MakeUpdateFilterSettingCommand(doc, {filter}, filterSettings->Clone(), nullptr); }},
    };
    for (const MakerRow& row : rows) {
        SCOPED_TRACE(row.maker);
        LeaveOneToRedo();
        const int undo = history.UndoCount();
        // The placeholder has just been run and undone, which can leave notifications and a
        // modified mark behind. Clearing them here, and not before LeaveOneToRedo, lets the checks
        // below see the maker's effects alone.
        Reset();
        const CommandPtr made = row.make();
        EXPECT_TRUE(row.isCommand(made));
        EXPECT_EQ(made ? made->GetName() : QString(), QString::fromUtf8(row.name));
        // The placeholder is still waiting and the undo count has not moved. A maker that emptied
        // the redo list would give 0 here.
        EXPECT_EQ(history.RedoCount(), 1);
        EXPECT_EQ(history.UndoCount(), undo);
        // Nothing ran: the document is as it was and nothing was announced.
        EXPECT_TRUE(recorder.codes.empty());
        EXPECT_EQ(project->modified, 0);
        // A ripple removal that ran would take the picture off its track, and its index would then
        // be negative.
        EXPECT_EQ(image->GetParent()->IndexOfChild(image.get()) >= 0, true);
        EXPECT_EQ(caption->GetContent()->GetText(), captionBefore);
        EXPECT_EQ(image->GetController()->GetBehaviorController()->GetBehavior(), nullptr);
        // Shared pointers compare by address, so putting an equal clone in place of the settings
        // would be noticed too.
        EXPECT_EQ(filter->settings, filterSettings);
    }
}

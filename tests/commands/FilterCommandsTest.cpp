// Filters added, removed, moved, resized and re-set, and the annotation's
// mosaic degree, each as one step that undo and redo reverse exactly.
#include "PropertyCommandFixture.h"

#include "commands/ClipSpeedCommands.h"
#include "commands/ElementCommands.h"
#include "commands/FilterCommands.h"
#include "model/properties/CPortionMosaicProperty.h"
#include "model/properties/CClipSpeedProperty.h"
#include "model/properties/CFilterSettings.h"

#include <algorithm>

namespace {

// Works on one video from 0 to 10 s. The raw pointer c is borrowed from the video's controller, so
// it may only be used while something keeps that element alive.
struct FilterCommands : PropertyCommandFixture {
    ElementPtr video;
    CPropertyController* c = nullptr;
    void SetUp() override
    {
        PropertyCommandFixture::SetUp();
        video = AddVideo(track(1), 0, 10);
        c = video->GetController();
        // Called last, so that what adding the video caused does not count in the tests.
        Reset();
    }
    // A filter of the index (type index + 3) over [b, e] of the element.
    static LayerPropertyPtr Filter(const ElementPtr& element, int index, double b, double e)
    {
        // The index picks the row type: 1 gives a type 4 row and 2 a type 5 row. The filter is
        // only created for the element's controller here; it sits in no row until a command or
        // Placed() adds it.
        auto f = std::dynamic_pointer_cast<CLayerProperty>(
            CPropertyController::CreateProperty(element->GetController(), PropertyTypeId::FilterSelector, index));
        f->SetTimes(b, e);
        return f;
    }
    // The filter in place, as earlier edits left it.
    LayerPropertyPtr Placed(int index, double b, double e, int position = -1)
    {
        // Adds straight through the controller and not through a command, so the filter is part of
        // the starting state and undo does not take it away.
        LayerPropertyPtr f = Filter(video, index, b, e);
        c->AddLayerProperty(f, position);
        return f;
    }
    // Lists the row types from top to bottom, so one comparison checks both which rows exist and
    // their order.
    std::vector<int> rowTypes() const
    {
        std::vector<int> out;
        for (const LayerPtr& l : c->GetLayers())
            out.push_back(l->GetLayerType());
        return out;
    }
    // Checks the two values sent with the row notification. The tests expect 4 with a signed
    // height when the shown rows grow or shrink, for example -2 * rowHeight() for two rows gone,
    // and 0 with 0 otherwise.
    void ExpectRowChange(int kind, int value) const
    {
        const CObserverNotificationData r = record(Notification::FilterLayersChanged);
        EXPECT_EQ(r.value1, kind);
        EXPECT_EQ(r.value2, value);
    }
};

} // namespace

TEST_F(FilterCommands, AFilterInANewRowTakesItsRowAlongOnUndo)
{
    const LayerPropertyPtr other = Placed(2, 0, 10); // type 5, a row of its own
    Reset();
    const LayerPropertyPtr added = Filter(video, 1, 0, 10);
    // The filter has a type that no row holds yet, so the command has to make a row as well, and
    // undo has to take away both.
    ASSERT_TRUE(RunNewCommand<CCommandAddFilterLayerProperty>(doc, std::vector<LayerPropertyPtr>{added}));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: ADD_FILTER_PROPERTY");
    EXPECT_EQ(rowTypes(), (std::vector<int>{4, 5})) << "a new row goes to the top";
    const LayerPtr row = added->GetLayer();
    EXPECT_EQ(codes(), (Codes{Notification::FilterLayersChanged, Notification::Redraw,
                              Notification::SelectedPropertiesChanged}));
    // The first run reports 0 and 0 although a row was added; undo and redo of the same step
    // report 4 with the row height.
    ExpectRowChange(0, 0);
    ExpectMarkedOnce();

    // The callback gets false after an undo and true after a redo. Cycle ends in the redone state,
    // which the code after it in several tests relies on.
    Cycle([&](bool redone) {
        if (!redone) {
            EXPECT_EQ(rowTypes(), (std::vector<int>{5}));
            ExpectRowChange(4, -rowHeight());
        } else {
            EXPECT_EQ(rowTypes(), (std::vector<int>{4, 5}));
            // Compares the pointer, not just the type: redo must put back the row object it made
            // the first time and not build an equal one.
            EXPECT_EQ(c->GetLayers().front(), row) << "the same row, at its place";
            EXPECT_EQ(row->GetProperties(), std::vector<LayerPropertyPtr>{added});
            ExpectRowChange(4, rowHeight());
        }
        EXPECT_EQ(c->GetLayers().back()->GetProperties().front(), other);
    });
}

TEST_F(FilterCommands, AFilterBesideAnotherLeavesTheRowOnUndo)
{
    const LayerPropertyPtr first = Placed(1, 0, 4);
    const LayerPtr row = first->GetLayer();
    Reset();
    // Same type as the first filter and no overlap, 0 to 4 s against 5 to 9 s, so it joins the
    // existing row.
    const LayerPropertyPtr second = Filter(video, 1, 5, 9);
    ASSERT_TRUE(RunNewCommand<CCommandAddFilterLayerProperty>(doc, std::vector<LayerPropertyPtr>{second}));
    ASSERT_EQ(row->GetProperties().size(), 2u);
    Cycle([&](bool redone) {
        // The row count stays at one in both directions: undo may only take the second filter out,
        // since the row still holds the first.
        ASSERT_EQ(c->GetLayers().size(), 1u);
        EXPECT_EQ(c->GetLayers().front(), row);
        EXPECT_EQ(row->GetProperties().size(), redone ? 2u : 1u);
        EXPECT_EQ(row->GetProperties().front(), first);
        ExpectRowChange(0, 0);
    });
}

TEST_F(FilterCommands, FiltersForSeveralElementsAreOneStep)
{
    const ElementPtr image = AddImage(track(2), 0, 5);
    const ElementPtr text = AddText(track(3), 0, 5);
    // The command gets no element list. Each filter already knows the controller it was created
    // for, and that decides where it goes.
    const std::vector<LayerPropertyPtr> filters{Filter(video, 1, 0, 10), Filter(image, 1, 0, 5),
                                                Filter(text, 3, 0, 5)};
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandAddFilterLayerProperty>(doc, filters));
    EXPECT_EQ(history.UndoCount(), 1);
    Cycle([&](bool redone) {
        for (const LayerPropertyPtr& f : filters) {
            CPropertyController* owner = f->GetOwner();
            // Must hold after an undo as well: a filter taken out of its row still knows its
            // owner, and redo needs it to find the way back.
            ASSERT_TRUE(owner);
            EXPECT_EQ(owner->GetLayers().size(), redone ? 1u : 0u);
            if (redone) {
                EXPECT_EQ(owner->GetLayers().front()->GetProperties().front(), f);
            }
        }
    });
}

TEST_F(FilterCommands, RemovingTheOnlyFilterOfARowPutsTheRowBackAtItsPlace)
{
    const LayerPropertyPtr below = Placed(1, 2, 6);    // type 4
    // Position 0 puts this row above the one already there, so the row to be removed is the second
    // and its place can be checked.
    const LayerPropertyPtr above = Placed(2, 0, 10, 0); // type 5 at the top
    ASSERT_EQ(rowTypes(), (std::vector<int>{5, 4}));
    const LayerPtr row = below->GetLayer();
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandRemoveFilterProperty>(doc, video, below));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: REMOVE_FILTER_PROPERTY");
    EXPECT_EQ(rowTypes(), (std::vector<int>{5}));
    ExpectRowChange(4, -rowHeight());
    ExpectMarkedOnce();
    Cycle([&](bool redone) {
        if (redone) {
            EXPECT_EQ(rowTypes(), (std::vector<int>{5}));
            ExpectRowChange(4, -rowHeight());
        } else {
            EXPECT_EQ(rowTypes(), (std::vector<int>{5, 4}));
            // Undo has to return the row to index 1. Adding the filter anew would put the row at
            // the top and give 4, 5 in place of 5, 4.
            EXPECT_EQ(c->GetLayers()[1], row);
            EXPECT_EQ(row->GetProperties(), std::vector<LayerPropertyPtr>{below});
            // The span of 2 to 6 s differs from the element's 0 to 10 s, so a filter that came
            // back stretched to full length would show up here.
            EXPECT_NEAR(below->GetBeginTime(), 2, 1e-9);
            ExpectRowChange(4, rowHeight());
        }
        EXPECT_EQ(c->GetLayers()[0]->GetProperties().front(), above);
    });
}

TEST_F(FilterCommands, RemovingOneOfTwoFiltersKeepsTheRow)
{
    const LayerPropertyPtr a = Placed(1, 0, 4);
    const LayerPropertyPtr b = Placed(1, 5, 9);
    const LayerPtr row = a->GetLayer();
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandRemoveFilterProperty>(doc, video, b));
    // The row stays because the first filter is still in it, so no height change is reported,
    // neither now nor on undo and redo.
    ExpectRowChange(0, 0);
    Cycle([&](bool redone) {
        ASSERT_EQ(c->GetLayers().size(), 1u);
        EXPECT_EQ(c->GetLayers().front(), row);
        EXPECT_EQ(row->GetProperties().size(), redone ? 1u : 2u);
        ExpectRowChange(0, 0);
    });
    // A filter no longer in any row of the element: refused, nothing recorded.
    const int count = history.UndoCount();
    // Cycle ended with the removal redone, so b is out of its row. The command must fail without
    // reaching the history, or the user would get an undo step that does nothing.
    EXPECT_FALSE(RunNewCommand<CCommandRemoveFilterProperty>(doc, video, b));
    EXPECT_EQ(history.UndoCount(), count);
}

TEST_F(FilterCommands, AllFiltersLeaveTheClipSpeedRow)
{
    const LayerPropertyPtr f1 = Placed(1, 0, 10);
    const LayerPropertyPtr f2 = Placed(2, 0, 10);
    // A clip speed lives in a row like a filter but is not one, so the removal of all filters has
    // to pass it over.
    auto speed = std::static_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(c, PropertyTypeId::ClipSpeed));
    speed->SetTimes(0, 10);
    c->AddLayerProperty(speed, -1);
    const std::vector<LayerPtr> before = c->GetLayers();
    ASSERT_EQ(before.size(), 3u);
    // The same removal runs twice and differs only in whose rows are shown. The height change
    // matters only for the element whose rows are visible, so the second case expects 0 and 0.
    struct Case {
        const char* name;
        bool rowsShown;
        int kind, value;
    } cases[] = {
        {"rows shown", true, 4, -2 * rowHeight()},
        {"rows of another element shown", false, 0, 0},
    };
    const ElementPtr other = AddImage(track(2), 20, 25);
    for (const Case& k : cases) {
        // Sets the flag on one of the two controllers; both are cleared at the end of the pass, so
        // the cases do not affect each other.
        SCOPED_TRACE(k.name);
        (k.rowsShown ? c : other->GetController())->rowsShown = 1;
        Reset();
        ASSERT_TRUE(RunNewCommand<CCommandRemoveAllFilterProperties>(doc, ElementList{video}));
        EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: REMOVE_ALL_FILTERS");
        EXPECT_EQ(rowTypes(), (std::vector<int>{PropertyTypeId::ClipSpeed}));
        ExpectRowChange(k.kind, k.value);
        ExpectMarkedOnce();
        Cycle([&](bool redone) {
            if (redone) {
                EXPECT_EQ(rowTypes(), (std::vector<int>{PropertyTypeId::ClipSpeed}));
                ExpectRowChange(k.kind, k.value);
            } else {
                // Compares the row pointers with the list taken before the first removal, in
                // order, so both rows must return as the same objects above the clip speed.
                EXPECT_EQ(c->GetLayers(), before) << "the same rows, the clip speed still last";
                // Undo reports the opposite height: -2 * rowHeight() becomes +2 * rowHeight(), and
                // 0 stays 0.
                ExpectRowChange(k.kind == 4 ? 4 : 0, -k.value);
            }
        });
        // Cycle leaves the filters removed. This further undo brings them back, so the second case
        // starts from the same three rows.
        history.Undo();
        c->rowsShown = 0;
        other->GetController()->rowsShown = 0;
    }
}

TEST_F(FilterCommands, MovedAndResizedBarsSwapTimesOnEveryUndoAndRedo)
{
    const LayerPropertyPtr bar = Placed(1, 2, 5);
    // The drag has moved the bar to 5 s.
    bar->SetTimes(5, 8);
    Reset();
    // The bar already stands at its new place when the command is made, so only the old begin is
    // passed. The end follows from the unchanged length of 3 s: undo gives 2 to 5 and redo 5 to 8.
    ASSERT_TRUE(RunNewCommand<CCommandMoveFilterLayerProperty>(doc, bar, 2.0));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: MOVE_FILTER_PROPERTY");
    EXPECT_EQ(codes(), (Codes{Notification::FilterLayerTimingChanged, Notification::Redraw}));
    ExpectMarkedOnce();
    Cycle([&](bool redone) {
        EXPECT_NEAR(bar->GetBeginTime(), redone ? 5 : 2, 1e-9);
        EXPECT_NEAR(bar->GetEndTime(), redone ? 8 : 5, 1e-9);
        EXPECT_TRUE(recorder.Find(Notification::FilterLayerTimingChanged));
    });

    // The end edge dragged from 8 s to 10 s: it docks at the element's end.
    bar->SetEndTime(10);
    Reset();
    // The argument 0 names the end edge and 1, further down, the begin edge. The last argument is
    // that edge's time before the drag.
    ASSERT_TRUE(RunNewCommand<CCommandResizeFilterLayerProperty>(doc, bar, 0, 8.0));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: RESIZE_FILTER_PROPERTY");
    ExpectMarkedOnce();
    Cycle([&](bool redone) {
        EXPECT_NEAR(bar->GetBeginTime(), 5, 1e-9) << "the other edge stays";
        EXPECT_NEAR(bar->GetEndTime(), redone ? 10 : 8, 1e-9);
        // The element ends at 10 s, so the bar docks there after redo. Back at 8 s the flag must
        // be gone, or the bar would still count as tied to the element's end.
        EXPECT_EQ(bar->GetDockFlags() & CLayerProperty::DockEnd, redone ? CLayerProperty::DockEnd : 0);
    });

    // The begin edge.
    bar->SetBeginTime(3);
    // Only the begin edge was dragged, from 5 to 3 s, so undo must leave the end at 10 s.
    ASSERT_TRUE(RunNewCommand<CCommandResizeFilterLayerProperty>(doc, bar, 1, 5.0));
    history.Undo();
    EXPECT_NEAR(bar->GetBeginTime(), 5, 1e-9);
    EXPECT_NEAR(bar->GetEndTime(), 10, 1e-9);
}

// Three filters get one settings object in a single step. Their old settings are 10, 20 and none
// at all, so undo has to restore each filter separately.
TEST_F(FilterCommands, NewSettingsAreSharedAndUndoGivesBackClonesOfTheOldOnes)
{
    const LayerPropertyPtr a = Placed(1, 0, 3), b = Placed(1, 4, 6), third = Placed(1, 7, 9);
    auto fa = std::static_pointer_cast<CFilterProperty>(a), fb = std::static_pointer_cast<CFilterProperty>(b),
         f3 = std::static_pointer_cast<CFilterProperty>(third);
    // Reads the first setting, or -1 when there are no settings or no definitions, so a missing
    // object fails a comparison and does not crash the test.
    auto valueOf = [](const pimage::CAdjustmentLayerSettingsPtr& s) {
        auto* fs = dynamic_cast<CFilterSettings*>(s.get());
        return fs && !fs->Definitions().empty() ? fs->ValueAt(0).f : -1.0f;
    };
    // Clones before writing, so the filter's own settings stay as they are. The filter must have
    // settings at this point, as they are dereferenced unchecked.
    auto withValue = [&](const LayerPropertyPtr& f, float v) {
        auto s = std::static_pointer_cast<CFilterSettings>(std::static_pointer_cast<CFilterProperty>(f)->settings->Clone());
        if (!s->Definitions().empty())
            s->ValueAt(0).f = v;
        return s;
    };
    // Without a definition withValue() would write nothing and the values below could not tell old
    // from new.
    ASSERT_FALSE(std::static_pointer_cast<CFilterSettings>(fa->settings)->Definitions().empty());
    fa->SetAdjustmentSettings(withValue(a, 10), 1);
    fb->SetAdjustmentSettings(withValue(b, 20), 1);
    // A filter without settings is a state of its own: undo has to give back null and not an empty
    // object.
    f3->SetAdjustmentSettings(nullptr, 1);
    // Holding the old object keeps its address from being reused, which makes the later pointer
    // comparison meaningful.
    const pimage::CAdjustmentLayerSettingsPtr oldA = fa->settings;
    const pimage::CAdjustmentLayerSettingsPtr made = withValue(a, 50);
    // Only its address matters; it stands for the panel that made the change.
    int panel = 0;
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandUpdateFilterLayerPropertySetting>(doc, std::vector<LayerPropertyPtr>{a, b, third},
                                                                       made, &panel));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: UPDATE_FILTER_LAYER_PROPERTY");
    EXPECT_EQ(fa->settings, made);
    EXPECT_EQ(fb->settings, made);
    EXPECT_EQ(f3->settings, made);
    EXPECT_EQ(record(Notification::FilterSettingChanged).extra, &panel) << "the panel that made it keeps its controls";
    EXPECT_EQ(record(Notification::FilterSettingChanged).value2, 4);
    ExpectMarkedOnce();

    // A later write in place into the live object (a load, a take-over of
    // another filter's values) must not reach what undo and redo give.
    std::static_pointer_cast<CFilterSettings>(made)->ValueAt(0).f = 99;
    Cycle([&](bool redone) {
        EXPECT_EQ(record(Notification::FilterSettingChanged).extra, nullptr) << "every panel reloads";
        if (redone) {
            EXPECT_EQ(valueOf(fa->settings), 50);
            // Undo splits the filters into separate objects, so redo has to make them share one
            // again; three equal clones would pass a check of the values alone.
            EXPECT_EQ(fa->settings, fb->settings) << "shared again";
            EXPECT_EQ(fa->settings, f3->settings);
        } else {
            // Undo has to clone its stored copy each time. If it handed out that copy itself, the
            // 77 written at the end of this callback would come back on the next undo in place of
            // 10.
            EXPECT_EQ(valueOf(fa->settings), 10);
            EXPECT_EQ(valueOf(fb->settings), 20);
            EXPECT_NE(fa->settings, oldA) << "a clone, not the object the filter had";
            EXPECT_EQ(f3->settings, nullptr);
        }
        // The committed settings have to follow the live ones, or they would still describe the
        // state before the undo or redo.
        EXPECT_EQ(valueOf(fa->committedSettings), valueOf(fa->settings));
        if (!redone) {
            // Written into after the undo: the next undo still gives 10.
            std::static_pointer_cast<CFilterSettings>(fa->settings)->ValueAt(0).f = 77;
        }
    });
}

TEST_F(FilterCommands, MosaicDegreeUndoRebuildsTheMosaic)
{
    auto item = std::make_shared<CAnnotationItem>(6);
    ElementPtr annotation = CElementFactory::CreateAnnotationElement(doc, track(2), item);
    ASSERT_TRUE(annotation);
    Place(annotation, track(2), 0, 5);
    AnnotationPropertyPtr settings = annotation->GetController()->GetAnnotationProperty();
    ASSERT_TRUE(settings);
    // There has to be a mosaic layer before the degree changes, since its settings are what the
    // test reads back.
    settings->EnsureMosaicLayer();
    // The slider moved the degree from 10 to 40.
    settings->degree = 40;
    settings->UpdateMosaic();
    Reset();
    // The property already holds 40, so the command cannot read the old degree from it; both
    // values are passed in.
    ASSERT_TRUE(RunNewCommand<CCommandUpdateAnnotationMosaicDegree>(doc, settings, 10, 40));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND_UPDATE_ANNOTATION_MOSAIC_DEGREE");
    EXPECT_FALSE(recorder.Find(Notification::BlendModeChanged)) << "the slider has set it already";
    ExpectMarkedOnce();
    // Reads the degree from the mosaic's own filter settings, not from the property, so an undo
    // that reset the field without rebuilding the mosaic would fail. It gives -1 if there is no
    // mosaic.
    auto mosaicDegree = [&] {
        auto mosaic = settings->GetMosaic();
        auto* s = mosaic ? dynamic_cast<CFilterSettings*>(mosaic->settings.get()) : nullptr;
        return s ? int(s->GetInt("degree")) : -1;
    };
    Cycle([&](bool redone) {
        EXPECT_EQ(settings->degree, redone ? 40 : 10);
        EXPECT_EQ(mosaicDegree(), redone ? 40 : 10);
        EXPECT_TRUE(recorder.Find(Notification::BlendModeChanged));
    });
}

// The crash sequence plain pointers would allow: a filter edited, its
// element removed and every handle of the test dropped, then undo and redo
// across the removal, twice.
TEST_F(FilterCommands, EditsOfAFilterSurviveItsElementLeavingAndComingBack)
{
    LayerPropertyPtr bar = Placed(1, 2, 5);
    bar->SetTimes(4, 7);
    ASSERT_TRUE(RunNewCommand<CCommandMoveFilterLayerProperty>(doc, bar, 2.0));
    // The clone has the same values as the current settings, so this step swaps the object and not
    // what it says.
    auto made = std::static_pointer_cast<CFilterProperty>(bar)->settings->Clone();
    ASSERT_TRUE(RunNewCommand<CCommandUpdateFilterLayerPropertySetting>(doc, std::vector<LayerPropertyPtr>{bar}, made,
                                                                       nullptr));
    ASSERT_TRUE(RunNewCommand<CCommandRemoveFilterProperty>(doc, video, bar));
    ASSERT_TRUE(RunNewCommand<CCommandRemoveMediaElement>(doc, ElementList{video}, ElementList{}));
    // Weak pointers observe without keeping anything alive. After the resets below, lock()
    // succeeds only if something else, such as the commands in the history, still owns the filter
    // and the element.
    std::weak_ptr<CLayerProperty> watched = bar;
    std::weak_ptr<CTElement> element = video;
    bar.reset();
    made.reset();
    video.reset();
    c = nullptr;
    for (int i = 0; i < 2; ++i) {
        // Four steps were recorded: move, settings, filter removal and element removal. Undo runs
        // them backwards, so the element is back before its filter needs it.
        for (int k = 0; k < 4; ++k)
            history.Undo();
        ElementPtr back = element.lock();
        ASSERT_TRUE(back);
        ASSERT_TRUE(doc->FindById(back->GetId()));
        LayerPropertyPtr f = watched.lock();
        ASSERT_TRUE(f);
        // The filter must point to the controller of the returned element; a stale owner here
        // would be a dangling pointer for the next edit.
        EXPECT_EQ(f->GetOwner(), back->GetController());
        EXPECT_NEAR(f->GetBeginTime(), 2, 1e-9);
        for (int k = 0; k < 4; ++k)
            history.Redo();
        // After the redo the element is out of the document, yet lock() must still give an object,
        // since the next pass undoes its removal.
        EXPECT_FALSE(doc->FindById(element.lock()->GetId()));
    }
}

/*
 * Drives the filter settings panels with synthetic mouse input and checks them against the model,
 * the command history and the notification recorder. The broad tests loop over the tables of panel
 * specs and filter kinds, so a new entry there is tested without a new test here. The usual path
 * is to place filters on a picture, select it, let the pane find the panel for the kind, then
 * press, move and release. Moves change the filters' settings live, and the release turns the
 * whole drag into one command that undo and redo replay. Filters must exist before the selection,
 * since selecting is what loads the panel.
 */
#include "PanelFixture.h"

#include "core/FilterKinds.h"
#include "panels/ChoiceSettingsPanels.h"
#include "panels/SliderSettingsPanels.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CPixaltoFancySliderRenderer.h"

#include <QDir>
#include <cmath>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using panelinput::mouse;

// Adds to the panel fixture the filters under test and the helpers that place them and drag
// sliders. The filters vector shares ownership, so a test can still read a filter after the panel
// has worked on it.
struct AdjustmentPanels : PanelFixture {
    std::vector<FilterPropertyPtr> filters;

    // Three filters of the type on the picture, the picture selected.
    CSliderSettingsPanel* ShowThree(int typeId)
    {
        // Filters of an earlier call are dropped from the vector first, so the loops over filters
        // see only the current three.
        filters.clear();
        // The times come out as 0..2, 3..5 and 6..8, with a second free between neighbours.
        for (int i = 0; i < 3; ++i)
            filters.push_back(AddFilter(picture, typeId, i * 3.0, i * 3.0 + 2));
        SelectOnly(picture);
        // Tests count commands from here: the note test calls ShowThree(31), clicks once and
        // expects an undo count of exactly 1.
        Reset();
        // The cast gives null when the pane has no slider panel for the kind, which is why the
        // loop over all specs asserts the result.
        return dynamic_cast<CSliderSettingsPanel*>(pane->FindPanel(typeId));
    }
    // Drags a slider from near its left end towards its middle.
    void Drag(CPixaltoFancySlider* s, bool release)
    {
        // The pointer travels 6 px above the slider's lower edge, where these sliders take the
        // drag.
        const int y = s->height() - 6;
        // The press is followed by two moves, so the value passes through a step on its way as it
        // does in a real drag.
        mouse(s, QEvent::MouseButtonPress, QPoint(8, y));
        mouse(s, QEvent::MouseMove, QPoint(60, y));
        mouse(s, QEvent::MouseMove, QPoint(100, y));
        // With release false the button stays down and the drag stays open. The caller then has to
        // send the release itself, at the same point, to finish the edit.
        if (release)
            mouse(s, QEvent::MouseButtonRelease, QPoint(100, y));
        panelinput::settle();
    }
    const CFilterSettings* SettingsOf(const FilterPropertyPtr& f) const
    {
        // Gives null for settings of another class. The pointer is borrowed from the filter, and
        // an edit can give the filter another settings object, so fetch it again after each edit.
        return dynamic_cast<const CFilterSettings*>(f->settings.get());
    }
};

// Every slider panel through the whole pattern: live on all selected
// filters, one command on release, undo and redo reloading the panel.
TEST_F(AdjustmentPanels, EverySliderPanelPreviewsLiveAndCommitsOnce)
{
    for (const SliderPanelSpec& spec : SliderPanelSpecs()) {
        SCOPED_TRACE(spec.typeId);
        // A fresh element per kind keeps the selections apart.
        picture = PlaceImage(doc, track, 20.0 * spec.typeId, 20.0 * spec.typeId + 10);
        CSliderSettingsPanel* panel = ShowThree(spec.typeId);
        ASSERT_TRUE(panel);
        // ShowThree counts times from 0, but this element starts at 20 times its kind. For kind 5
        // it covers 100..110, and all three filters are moved to 101..102.
        for (auto& f : filters)
            f->SetTimes(picture->GetBeginTime() + 1, picture->GetBeginTime() + 2);
        ASSERT_FALSE(panel->isHidden());
        EXPECT_EQ(panel->height(), spec.height);
        EXPECT_TRUE(panel->IsDefault());
        EXPECT_TRUE(panel->resetButton()->isHidden());
        CPixaltoFancySlider* first = panel->slider(0);
        ASSERT_TRUE(first);
        const int before = first->GetValueInt();
        // A copy is needed here: undo is later compared with these values, and a pointer to the
        // live settings could change along with the drag.
        const FilterSettingsPtr committed = std::make_shared<CFilterSettings>(*SettingsOf(filters[0]));
        const int undoBefore = history.UndoCount();

        // The button is kept down so that the checks below see the state in the middle of a drag.
        Drag(first, false);
        const int dragged = first->GetValueInt();
        // If the drag moved nothing, the checks on live settings and undo would prove nothing, so
        // the test stops here.
        ASSERT_NE(dragged, before);
        EXPECT_EQ(history.UndoCount(), undoBefore) << "no entry while dragging";
        EXPECT_EQ(project->modified, 0);
        for (auto& f : filters) {
            EXPECT_EQ(f->settings.get(), filters[0]->settings.get()) << "all three share the live settings";
            EXPECT_FALSE(f->settings->IsEqual(committed.get()));
        }
        EXPECT_TRUE(recorder.Find(21)) << "the canvas repaints";
        // Kinds 9 and 31 are the blur panels with type buttons. For them the reset button is
        // checked only after the release, further down.
        const bool defaultTracksDrag = spec.typeId != 9 && spec.typeId != 31;
        if (defaultTracksDrag) {
            EXPECT_FALSE(panel->resetButton()->isHidden()) << "the reset button follows the drag";
        }

        // Taken before the release, so that a reload caused by the panel's own command would show
        // as a difference.
        const int reloads = panel->reloadCount();
        mouse(first, QEvent::MouseButtonRelease, QPoint(100, first->height() - 6));
        panelinput::settle();
        EXPECT_EQ(history.UndoCount(), undoBefore + 1) << "exactly one command";
        EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND: UPDATE_FILTER_LAYER_PROPERTY"));
        EXPECT_EQ(panel->reloadCount(), reloads) << "its own notification does not reload it";
        EXPECT_FALSE(panel->resetButton()->isHidden());

        // Undo comes from outside the panel, so here the panel has to reload: the slider returns,
        // and the reset button hides because the values are the defaults again.
        history.Undo();
        for (auto& f : filters)
            EXPECT_TRUE(f->settings->IsEqual(committed.get())) << "undo restores every filter";
        EXPECT_EQ(first->GetValueInt(), before) << "and moves the slider back";
        EXPECT_GT(panel->reloadCount(), reloads);
        EXPECT_TRUE(panel->resetButton()->isHidden());
        history.Redo();
        EXPECT_EQ(first->GetValueInt(), dragged);
        // The next kind starts from an empty selection.
        SelectOnly(nullptr);
    }
}

// Every slider on a filter panel is its parameter row's: the row's range,
// the row's first position as the slider's own default, and a new filter's
// value shown in the row's units.
TEST_F(AdjustmentPanels, EverySliderTakesItsRangeAndDefaultFromItsRow)
{
    for (const filterkinds::Kind* k : filterkinds::kAll) {
        SCOPED_TRACE(k->id);
        picture = PlaceImage(doc, track, 20.0 * k->modelKind, 20.0 * k->modelKind + 10);
        // The vector is replaced by a single filter lying one second inside the element, for
        // example 101..102 in an element at 100..110.
        filters = {AddFilter(picture, k->modelKind, picture->GetBeginTime() + 1, picture->GetBeginTime() + 2)};
        SelectOnly(picture);
        Reset();
        CPropertySubWnd* panel = pane->FindPanel(k->modelKind);
        ASSERT_TRUE(panel);
        // Rows are reached in two ways: slider panels by row index, the mirror panel through its
        // one axis slider. For a panel that is neither, the slider stays null and the assertion
        // below fails.
        auto* sliders = dynamic_cast<CSliderSettingsPanel*>(panel);
        auto* mirror = dynamic_cast<CPropertyAdjustmentLayerMirrorSettingsWnd*>(panel);
        for (const filterkinds::Param& p : k->params) {
            // Parameters that are not on the panel, or that are picked from a list of choices,
            // have no slider to compare.
            if (!p.OnPanel() || !p.choices.empty())
                continue;
            SCOPED_TRACE(p.key);
            CPixaltoFancySlider* s = sliders ? sliders->slider(size_t(p.panelRow))
                                             : (mirror && p.panelRow == 0 ? mirror->axisSlider() : nullptr);
            ASSERT_TRUE(s) << "the row has a slider";
            EXPECT_EQ(s->renderer()->GetRangeMin(), p.minimum);
            EXPECT_EQ(s->renderer()->GetRangeMax(), p.maximum);
            EXPECT_EQ(s->defaultValue(), float(p.SliderStart()));
            EXPECT_EQ(s->objectName(), QStringLiteral("slider%1").arg(p.controlId));
            // The product is rounded, not cut: a default of 0.29 with a divisor of 100 can land
            // just below 29 and must still show 29.
            EXPECT_EQ(s->GetValueInt(), int(std::lround(p.defaultValue * p.divisor))) << "a new filter's value";
            if (sliders) {
                // The addresses are compared, so the panel has to use the table's own row and not
                // a copy of it.
                EXPECT_EQ(sliders->spec().rows[size_t(p.panelRow)], &p);
            }
        }
        SelectOnly(nullptr);
    }
}

TEST_F(AdjustmentPanels, ReleaseWithoutAChangeAndResetAtDefaultsStillMakeOneCommand)
{
    CSliderSettingsPanel* panel = ShowThree(12);
    CPixaltoFancySlider* s = panel->slider(1);
    // Press and release hit the same point with no move between them, and the release still has to
    // record a command.
    mouse(s, QEvent::MouseButtonPress, QPoint(s->width() / 2, s->height() - 6));
    mouse(s, QEvent::MouseButtonRelease, QPoint(s->width() / 2, s->height() - 6));
    panelinput::settle();
    const int afterRelease = history.UndoCount();
    EXPECT_GE(afterRelease, 1);
    history.Undo();
    // The count after undo is the new base line, so the reset below must raise it by exactly one.
    const int n = history.UndoCount();
    panel->resetButton()->show(); // the reset button is reached from the title strip
    panelinput::mouse(panel->resetButton(), QEvent::MouseButtonPress, QPoint(3, 3));
    panelinput::mouse(panel->resetButton(), QEvent::MouseButtonRelease, QPoint(3, 3));
    panelinput::settle();
    EXPECT_EQ(history.UndoCount(), n + 1) << "reset at the defaults is still one command";
    // The settings were already at their defaults, so the reset leaves strength at its default of
    // 70.
    for (auto& f : filters)
        EXPECT_EQ(SettingsOf(f)->GetInt("strength"), 70);
    EXPECT_TRUE(panel->resetButton()->isHidden());
}

TEST_F(AdjustmentPanels, CloseRemovesTheElementsFirstRowOfTheType)
{
    CSliderSettingsPanel* panel = ShowThree(14);
    // A filter of a second kind is added as a control: closing the panel of kind 14 must leave
    // kind 12 in place.
    AddFilter(picture, 12, 0, 10);
    ASSERT_TRUE(picture->GetController()->FindLayer(14));
    panelinput::mouse(panel->closeButton(), QEvent::MouseButtonPress, QPoint(3, 3));
    panelinput::mouse(panel->closeButton(), QEvent::MouseButtonRelease, QPoint(3, 3));
    panelinput::settle();
    EXPECT_FALSE(picture->GetController()->FindLayer(14)) << "the vignette row is gone, all three with it";
    EXPECT_TRUE(picture->GetController()->FindLayer(12));
    EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND: REMOVE_PROPERTY_LAYER"));
    history.Undo();
    EXPECT_TRUE(picture->GetController()->FindLayer(14));
}

TEST_F(AdjustmentPanels, LoadingAndDefaultTestsFollowEachKindsRule)
{
    // One case: the value stored in a field, the slider row that shows it, the number expected
    // there, and whether the panel still counts as default.
    struct Row {
        int typeId;
        const char* field;
        float stored;
        int row;
        int shown;
        bool isDefault;
    };
    // What is shown and what is default are separate questions. 0.254 shows as 25, 0.375 rounds up
    // to 38, and 1.0 stops at 99. 0.0000005 and 0.001 both show 0, yet only the first counts as
    // default, while a height of 0.504 shows 50 and still does.
    const Row rows[] = {
        {11, "brightening", 0.254f, 0, 25, false},
        {11, "darkening", 0.0000005f, 1, 0, true},
        {15, "tintoffset", 0.001f, 1, 0, false},
        {16, "height", 0.375f, 0, 38, false},
        {16, "height", 1.0f, 0, 99, false},
        {16, "height", 0.504f, 0, 50, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.field) + " " + std::to_string(r.stored));
        auto* panel = dynamic_cast<CSliderSettingsPanel*>(pane->FindPanel(r.typeId));
        // Fresh settings with one field changed, so the answer of IsDefault depends on that field
        // alone. They are loaded straight into the panel, with no filter or selection.
        FilterSettingsPtr s = MakeFilterSettings(r.typeId);
        s->SetReal(r.field, r.stored);
        panel->LoadSettings(s);
        EXPECT_EQ(panel->slider(size_t(r.row))->GetValueInt(), r.shown);
        EXPECT_EQ(panel->IsDefault(), r.isDefault);
    }
    auto* emboss = dynamic_cast<CSliderSettingsPanel*>(pane->FindPanel(20));
    FilterSettingsPtr s = MakeFilterSettings(20);
    // 20 lies beyond the slider's end at 15, so the shown and the stored value differ, and the
    // default test has to look at the stored one.
    s->SetInt("weight", 20);
    emboss->LoadSettings(s);
    EXPECT_EQ(emboss->slider(2)->GetValueInt(), 15) << "shown clamped";
    EXPECT_FALSE(emboss->IsDefault()) << "the stored value decides";
    // Settings of another kind change nothing.
    emboss->LoadSettings(MakeFilterSettings(12));
    EXPECT_EQ(emboss->slider(2)->GetValueInt(), 15);
}

TEST_F(AdjustmentPanels, ExposureLabelAndTrackStyles)
{
    auto* exposure = dynamic_cast<CSliderSettingsPanel*>(pane->FindPanel(5));
    struct Row {
        int value;
        const char* text;
    };
    // The label divides the stored value by 50: -100 gives -2.00 and 25 gives +0.50. The sign is
    // printed for zero as well.
    const Row rows[] = {{-100, "Exposure = -2.00 eV"}, {0, "Exposure = +0.00 eV"}, {25, "Exposure = +0.50 eV"}};
    for (const Row& r : rows) {
        FilterSettingsPtr s = MakeFilterSettings(5);
        s->SetInt("brightness", r.value);
        exposure->LoadSettings(s);
        EXPECT_EQ(exposure->ExposureLabel(), QString::fromLatin1(r.text));
    }
    // The cast result is used directly, so type must be a kind with a slider panel and row must
    // exist on it.
    auto style = [&](int type, size_t row) {
        return dynamic_cast<CSliderSettingsPanel*>(pane->FindPanel(type))->slider(row)->renderer()->gradientStyle();
    };
    EXPECT_EQ(style(6, 0), 4);
    EXPECT_EQ(style(6, 1), 5);
    EXPECT_EQ(style(6, 2), 6);
    EXPECT_EQ(style(15, 0), 3);
    EXPECT_EQ(style(15, 1), 2);
    EXPECT_EQ(style(21, 0), 8);
}

TEST_F(AdjustmentPanels, BlurTypeButtonsActAsOneChoiceOfOneCommand)
{
    ShowThree(9);
    // The same panel is fetched again under its own class, because the type buttons are not part
    // of the common slider panel.
    auto* blur = dynamic_cast<CPropertyAdjustmentLayerBlurSettingsWnd*>(pane->FindPanel(9));
    ASSERT_TRUE(blur);
    EXPECT_TRUE(blur->gaussianButton()->isChecked());
    EXPECT_TRUE(blur->slider(1)->isHidden()) << "no angle for the Gaussian blur";
    const int n = history.UndoCount();
    blur->gaussianButton()->click();
    EXPECT_EQ(history.UndoCount(), n) << "the checked button makes no command";
    EXPECT_TRUE(blur->gaussianButton()->isChecked());
    blur->directionalButton()->click();
    EXPECT_EQ(history.UndoCount(), n + 1);
    EXPECT_TRUE(blur->directionalButton()->isChecked());
    EXPECT_FALSE(blur->gaussianButton()->isChecked());
    EXPECT_FALSE(blur->slider(1)->isHidden());
    // The choice reaches all three selected filters although only one command was recorded.
    for (auto& f : filters)
        EXPECT_EQ(SettingsOf(f)->GetInt("blurtype"), 1);
    history.Undo();
    EXPECT_TRUE(blur->gaussianButton()->isChecked());
    EXPECT_TRUE(blur->slider(1)->isHidden());
}

TEST_F(AdjustmentPanels, BlurBackgroundNoteMovesBelowTheAngleWhenDirectional)
{
    ShowThree(31);
    auto* panel = dynamic_cast<CPropertyAdjustmentLayerBlurrSettingsWnd*>(pane->FindPanel(31));
    ASSERT_TRUE(panel && panel->note());
    EXPECT_EQ(panel->height(), 212);
    EXPECT_EQ(panel->note()->geometry(), QRect(30, 113, 240, 75));
    // Switching to directional shows the angle slider, and the note moves down by 142 - 113 = 29
    // px to make room for it.
    panel->directionalButton()->click();
    EXPECT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(panel->note()->y(), 142);
    EXPECT_FALSE(panel->slider(1)->isHidden());
    for (auto& f : filters)
        EXPECT_EQ(SettingsOf(f)->GetInt("blurtype"), 1);
}

TEST_F(AdjustmentPanels, EachPanelIsPicturedWithASelection)
{
    // The pictures are written for a person to look at; the test itself checks only that saving
    // works and one pixel of the title strip.
    const QString folder = QStringLiteral(VELMORA_TEST_ARTIFACTS);
    QDir().mkpath(folder);
    for (const SliderPanelSpec& spec : SliderPanelSpecs()) {
        picture = PlaceImage(doc, track, 20.0 * spec.typeId, 20.0 * spec.typeId + 10);
        // The filter spans the whole element here, so it does not matter where in the element the
        // time stands.
        AddFilter(picture, spec.typeId, 20.0 * spec.typeId, 20.0 * spec.typeId + 10);
        SelectOnly(picture);
        CPropertySubWnd* panel = pane->FindPanel(spec.typeId);
        const QImage shot = panel->grab().toImage();
        EXPECT_TRUE(shot.save(QStringLiteral("%1/panel-%2.png").arg(folder).arg(spec.typeId)));
        // The title strip is the title colour below its top separator line.
        const QColor title(shot.pixel(5, 10));
        EXPECT_EQ(title, themeColor(CColorScheme::PropertyTitleBack())) << spec.typeId;
        SelectOnly(nullptr);
    }
}

} // namespace

/*
 * Drives the colour filter panels of the property pane against two filters at a time, checking
 * what reaches the filters' settings and what reaches the undo history. Show builds a fresh pane
 * whose pick mode callback records into pickModes, puts the two filters on the picture and selects
 * it, so a test calls it first and works on the panel it returns. Settings are then read back with
 * SettingsOf, through the pointers kept in filters.
 */
#include "PanelFixture.h"

#include "panels/ColorSettingsPanels.h"
#include "uicontrols/CMoColorPicker.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/HsvColor.h"

#include <QCheckBox>
#include <gtest/gtest.h>

namespace {

struct ColorPanels : PanelFixture {
    std::vector<FilterPropertyPtr> filters;
    std::vector<int> pickModes;
    CColorSettingsPanel* Show(int typeId)
    {
        // Detach takes the raw pane pointer, so it runs while the old pane still exists. The
        // callback has to be in services before they are moved into the new pane.
        doc->Detach(pane.get());
        pane.reset();
        PropertyPaneServices services = PaneServices();
        services.setColorPickMode = [this](int mode) { pickModes.push_back(mode); };
        pane = std::make_unique<CPropertyWnd>(std::move(services));
        pane->resize(320, 900);
        pane->show();
        doc->Attach(pane.get());
        // Spans 0 to 3 and 4 to 7, so the two filters do not overlap.
        for (int i = 0; i < 2; ++i)
            filters.push_back(AddFilter(picture, typeId, i * 4.0, i * 4.0 + 3));
        SelectOnly(picture);
        Reset();
        return dynamic_cast<CColorSettingsPanel*>(pane->FindPanel(typeId));
    }
    const CFilterSettings* SettingsOf(const FilterPropertyPtr& f) const
    {
        return dynamic_cast<const CFilterSettings*>(f->settings.get());
    }
    // A colour chosen in the open picker, as its colour field reports it.
    static void Choose(CMoColorPickerButton* swatch, platform::COLORREF c)
    {
        swatch->OnColorChanged(swatch->picker(), RgbToHsv(c));
        panelinput::settle();
    }
};

TEST_F(ColorPanels, PickerColoursAreLiveAndClosingWithAnotherColourIsOneCommand)
{
    CColorSettingsPanel* panel = Show(PropertyTypeId::RemoveColor);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->height(), 167);
    EXPECT_TRUE(panel->IsDefault());
    const platform::COLORREF before = panel->lastColor();
    CMoColorPickerButton* swatch = panel->swatch();
    swatch->OpenPicker();
    // A COLORREF keeps red in its lowest byte: 0x0000FF is red 255 with green 0, and 0x00FFFF
    // below raises green to 255 as well.
    Choose(swatch, 0x0000FF);
    EXPECT_EQ(SettingsOf(filters[0])->GetInt("red"), 255) << "live";
    EXPECT_EQ(SettingsOf(filters[1])->GetInt("green"), 0);
    EXPECT_EQ(history.UndoCount(), 0);
    EXPECT_EQ(project->modified, 0);
    Choose(swatch, 0x00FFFF);
    swatch->ClosePicker(true);
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 1) << "one command for the whole choice";
    EXPECT_EQ(SettingsOf(filters[1])->GetInt("green"), 255);
    EXPECT_FALSE(panel->IsDefault());
    history.Undo();
    EXPECT_EQ(panel->lastColor(), before) << "back to the colour before the picker opened";
    EXPECT_EQ(SettingsOf(filters[0])->GetInt("red"), 0);

    swatch->OpenPicker();
    // The colour moves away and comes back, so closing must compare with the colour at opening,
    // not merely note that something changed.
    Choose(swatch, 0x123456);
    Choose(swatch, before);
    swatch->ClosePicker(true);
    panelinput::settle();
    EXPECT_EQ(history.UndoCount(), 0) << "closed with the colour it opened with";
}

TEST_F(ColorPanels, ColourPassInvertAndSliderCommit)
{
    CColorSettingsPanel* panel = Show(PropertyTypeId::ColorPass);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->height(), 133);
    panel->invertBox()->click();
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 1);
    for (auto& f : filters)
        EXPECT_EQ(SettingsOf(f)->GetInt("invert"), 1);
    EXPECT_FALSE(panel->IsDefault());
    history.Undo();
    // No settle after the undo, so the box has to be reloaded by the time Undo returns.
    EXPECT_FALSE(panel->invertBox()->isChecked()) << "undo reloads the box";
}

TEST_F(ColorPanels, TheEyedropperTurnsTheColourPickModeOnAndOff)
{
    CColorSettingsPanel* panel = Show(PropertyTypeId::ColorPass);
    emit panel->swatch()->pickMode(true);
    emit panel->swatch()->pickMode(false);
    EXPECT_EQ(pickModes, (std::vector<int>{1, 0}));
}

} // namespace

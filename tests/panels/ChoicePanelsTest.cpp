/*
 * Drives the panels whose effects offer a few fixed choices as a user would, and checks what
 * reaches the filters. A test puts filters on a picture through Show, which returns the panel for
 * a type id, then picks a list entry or clicks a button, reads the settings back from the filters
 * and counts undo steps. One choice has to make one step for the whole selection, and undo has to
 * bring the widgets back with the settings. Document, picture, history and pane come from the
 * fixture and are shared by the helpers.
 */
#include "PanelFixture.h"

#include "panels/ChoiceSettingsPanels.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CPixaltoFancySlider.h"

#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

struct ChoicePanels : PanelFixture {
    std::vector<FilterPropertyPtr> filters;
    // Puts count filters of one type on the current picture, each 3 long and starting 4 apart (0
    // to 3, 4 to 7), and selects the picture so that the panel edits them together. The result is
    // null when the pane's panel for typeId is not a Panel, so callers assert it before use.
    template <typename Panel>
    Panel* Show(int typeId, int count = 2)
    {
        filters.clear();
        for (int i = 0; i < count; ++i)
            filters.push_back(AddFilter(picture, typeId, i * 4.0, i * 4.0 + 3));
        SelectOnly(picture);
        Reset();
        return dynamic_cast<Panel*>(pane->FindPanel(typeId));
    }
    const CFilterSettings* SettingsOf(const FilterPropertyPtr& f) const
    {
        return dynamic_cast<const CFilterSettings*>(f->settings.get());
    }
    // Picks an entry of the list the way the user does: the list closes on
    // a chosen row.
    static void Choose(CMoComboBox* box, int index)
    {
        // setCurrentIndex alone does not count as a user's choice in Qt: activated is sent only
        // for user action, so it is emitted by hand here.
        box->setCurrentIndex(index);
        emit box->activated(index);
        panelinput::settle();
    }
    static void Click(QRadioButton* b)
    {
        panelinput::mouse(b, QEvent::MouseButtonPress, QPoint(5, 5));
        panelinput::mouse(b, QEvent::MouseButtonRelease, QPoint(5, 5));
        panelinput::settle();
    }
};

TEST_F(ChoicePanels, ListsOfferTheirEntriesAndStorePositionOrNumber)
{
    struct Row {
        int typeId;
        QStringList entries;
        int choose;
        int stored;
        int defaultNumber;
    };
    // The two types store different things. Type 17 stores the position: choosing 4 picks "8" and
    // stores 4, and its default 2 means "4". Type 18 stores the number itself: choosing 3 picks
    // "7" and stores 7, and its default 3 is the entry at position 1.
    const Row rows[] = {
        {17, {"1", "2", "4", "6", "8", "9"}, 4, 4, 2},
        {18, {"1", "3", "5", "7", "9"}, 3, 7, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typeId);
        picture = PlaceImage(doc, track, 30.0 * r.typeId, 30.0 * r.typeId + 10);
        auto* panel = Show<CListChoicePanel>(r.typeId);
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->height(), 76);
        QStringList shown;
        Picture(panel, QStringLiteral("panel-%1").arg(r.typeId));
        for (int i = 0; i < panel->box()->count(); ++i)
            shown << panel->box()->itemText(i);
        EXPECT_EQ(shown, r.entries);
        const int n = history.UndoCount();
        Choose(panel->box(), r.choose);
        EXPECT_EQ(history.UndoCount(), n + 1) << "one command per choice";
        for (auto& f : filters)
            EXPECT_EQ(SettingsOf(f)->GetInt("number"), r.stored);
        EXPECT_FALSE(panel->IsDefault());
        history.Undo();
        EXPECT_EQ(SettingsOf(filters[0])->GetInt("number"), r.defaultNumber);
        EXPECT_TRUE(panel->IsDefault());
        SelectOnly(nullptr);
    }
    // Settings are loaded straight into the panel, with nothing selected. The list has no 4, so it
    // falls back to position 0, which is not the default's position 1, and the panel must not
    // report itself as default.
    auto* divide = dynamic_cast<CListChoicePanel*>(pane->FindPanel(18));
    FilterSettingsPtr odd = MakeFilterSettings(18);
    odd->SetInt("number", 4);
    divide->LoadSettings(odd);
    EXPECT_EQ(divide->box()->currentIndex(), 0) << "a number not in the list shows the first entry";
    EXPECT_FALSE(divide->IsDefault());
}

TEST_F(ChoicePanels, MirrorButtonsChooseOnceAndItsAxisSlidesLive)
{
    auto* mirror = Show<CPropertyAdjustmentLayerMirrorSettingsWnd>(23);
    ASSERT_TRUE(mirror);
    EXPECT_EQ(mirror->height(), 101);
    Picture(mirror, QStringLiteral("panel-23"));
    EXPECT_TRUE(mirror->horizontalButton()->isChecked()) << "loaded from the default settings";
    Click(mirror->horizontalButton());
    EXPECT_EQ(history.UndoCount(), 0) << "the pressed button makes no command";
    Click(mirror->verticalButton());
    EXPECT_EQ(history.UndoCount(), 1);
    EXPECT_TRUE(mirror->verticalButton()->isChecked());
    EXPECT_FALSE(mirror->horizontalButton()->isChecked());
    for (auto& f : filters)
        EXPECT_EQ(SettingsOf(f)->GetInt("horizontal"), 0);
    CPixaltoFancySlider* axis = mirror->axisSlider();
    const int y = axis->height() - 6;
    // The drag is split in two to tell the live change from the command: after the move the
    // filters already hold the new axis while the count stays at 1, and only the release raises it
    // to 2.
    panelinput::mouse(axis, QEvent::MouseButtonPress, QPoint(200, y));
    panelinput::mouse(axis, QEvent::MouseMove, QPoint(220, y));
    panelinput::settle();
    EXPECT_EQ(history.UndoCount(), 1) << "live while dragging";
    EXPECT_EQ(SettingsOf(filters[1])->GetInt("axis"), axis->GetValueInt());
    panelinput::mouse(axis, QEvent::MouseButtonRelease, QPoint(220, y));
    panelinput::settle();
    EXPECT_EQ(history.UndoCount(), 2);
    // Undo runs backwards: the first takes back the axis, the second the button.
    history.Undo();
    history.Undo();
    EXPECT_TRUE(mirror->horizontalButton()->isChecked());
    EXPECT_EQ(axis->GetValueInt(), 0);
}

TEST_F(ChoicePanels, SeasonChoosesHorizontalOrVertical)
{
    auto* season = Show<CPropertyAdjustmentLayerSeasonSettingsWnd>(25);
    ASSERT_TRUE(season);
    EXPECT_EQ(season->height(), 72);
    Picture(season, QStringLiteral("panel-25"));
    Click(season->verticalButton());
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(SettingsOf(filters[0])->GetReal("vertical"), 1.0f);
    EXPECT_FALSE(season->IsDefault());
    Click(season->verticalButton());
    EXPECT_EQ(history.UndoCount(), 1);
    history.Undo();
    EXPECT_TRUE(season->horizontalButton()->isChecked());
    EXPECT_TRUE(season->IsDefault());
}

} // namespace

namespace {

TEST_F(ChoicePanels, PhotoEffectListsTheLooksAndPicksOneWithOneCommand)
{
    auto* panel = Show<CPropertyAdjustmentLayerPhotoEffectSettingsWnd>(7);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->height(), 76);
    Picture(panel, QStringLiteral("panel-7"));
    const QStringList expected = {"Sophia", "Somber", "Fade", "Transfer", "Chrome", "Madison", "Chloe",
                                  "Evelyn", "Mila", "Riley", "Instant", "Blue Steel", "Purple Haze",
                                  "Seventies", "Process", "Avery", "Sepia", "Mono", "Mono Pro", "Tonal", "Noir"};
    QStringList shown;
    for (int i = 0; i < panel->box()->count(); ++i)
        shown << panel->box()->itemText(i);
    EXPECT_EQ(shown, expected);
    // Position 16 is "Sepia", counted from "Sophia" at 0; the position is what gets stored, as an
    // unsigned number.
    Choose(panel->box(), 16);
    ASSERT_EQ(history.UndoCount(), 1);
    for (auto& f : filters)
        EXPECT_EQ(SettingsOf(f)->GetUInt("filterindex"), 16u);
    EXPECT_FALSE(panel->IsDefault());
    history.Undo();
    EXPECT_EQ(SettingsOf(filters[1])->GetUInt("filterindex"), 0u);
    EXPECT_EQ(panel->box()->currentIndex(), 0);
    EXPECT_TRUE(panel->IsDefault());
}

} // namespace

/*
 * Drives a real library window with synthetic mouse events and direct calls, then reads back the
 * tab strip, the panes, their container and the popup behind "More". The fixture builds the window
 * on demand, so a test calls Make before it touches the page, the strip or a tab. Three of the
 * eleven panes are replaced by counters, which show how tab selection, notifications and reload
 * requests reach a pane. The other checks read tab flags, widget visibility, geometry and painted
 * pixels. Collapsing clears a tab's selected flag but keeps its shown flag, and several tests
 * depend on that difference.
 */
#include "LibraryTestSupport.h"

#include "core/CDpiHelper.h"
#include "library/CLibraryWnd.h"
#include "library/CTabPage.h"
#include "library/CTabPageItemBaseWnd.h"
#include "library/CTabPageTitle.h"
#include "model/NotificationCodes.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CTipWindow.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A pane that counts what the library asks of it.
class CountingPane : public CTabPageItemBaseWnd {
public:
    using CTabPageItemBaseWnd::CTabPageItemBaseWnd;
    // None of the overrides calls the base class, so a counting pane does no work of its own when
    // the library calls it.
    void Reload() override { ++reloads; }
    void Activate() override { ++activations; }
    void Deactivate() override { ++deactivations; }
    void Clear() override { ++clears; }
    int reloads = 0, activations = 0, deactivations = 0, clears = 0;
};

// Members are destroyed in reverse order, so the library, declared last, goes before the tip it
// holds a pointer to and before the map its factories write to. Keep it last when adding members.
// It is null until Make runs, so the accessors below cannot be used earlier.
class TabPageTest : public ::testing::Test {
protected:
    // The setting is written before the window is built, because the window's starting state is
    // expected to follow it. The default size leaves room for all eleven tabs; tests of the "More"
    // popup pass a shorter height.
    void Make(int showContainer = 1, QSize size = QSize(456, 800))
    {
        fixture.SetShowTabpageContainer(showContainer);
        std::map<int, LibraryPaneFactory> factories;
        // Ids 2, 3 and 10 are the Text, Audio Recorder and Captions tabs; the other eight get no
        // factory.
        for (int id : {2, 3, 10})
            factories[id] = [this, id](const LibraryServices&, const QString& name, QWidget* parent) {
                auto* pane = new CountingPane(name, parent);
                // A plain pointer: the pane belongs to its parent widget and goes with the window.
                // A second Make overwrites the entry with the new pane.
                counting[id] = pane;
                return pane;
            };
        LibraryServices services;
        services.tip = &tip;
        library = std::make_unique<CLibraryWnd>(services, factories, 160);
        library->resize(size);
        library->show();
        // Runs the pending show and layout events, so that rects and visibility are settled before
        // a test reads them.
        QApplication::processEvents();
    }
    CTabPage* page() const { return library->TabPage(); }
    CTabPageTitle* strip() const { return page()->Title(); }
    CTabPageItem* tab(int id) const { return page()->ItemById(id); }
    // A widget counts as visible only when its ancestors are visible too. The panes are children
    // of the container, so a collapsed container gives an empty list even though one tab still has
    // its shown flag.
    std::vector<int> shownPanes() const
    {
        std::vector<int> ids;
        for (CTabPageItem* item : page()->Items())
            if (item->pane->isVisible())
                ids.push_back(item->id);
        return ids;
    }
    // Goes by the item's flag, because a tab is a rectangle inside the strip and not a widget.
    // Tabs that have moved to the popup are left out.
    std::vector<int> stripTabs() const
    {
        std::vector<int> ids;
        for (CTabPageItem* item : strip()->Items())
            if (item->visible)
                ids.push_back(item->id);
        return ids;
    }
    // The rect is in strip coordinates, so the tab must have a place in the strip. A tab listed in
    // the popup has to be clicked through the popup's own items.
    void click(int id)
    {
        QTest::mouseClick(strip(), Qt::LeftButton, {}, tab(id)->rect.center());
        QApplication::processEvents();
    }

    LibraryFixture fixture;
    CTipWindow tip;
    std::map<int, CountingPane*> counting;
    std::unique_ptr<CLibraryWnd> library;
};

} // namespace

// Ids count from 1 and indexes from 0: the first tab has id 1, index 0 and the shortcut name
// "Media (M)".
TEST_F(TabPageTest, ElevenTabsInOrderWithNamesShortcutsAndTips)
{
    Make();
    ASSERT_EQ(page()->Items().size(), 11u);
    const char* names[] = {"Media", "Text", "Audio Recorder", "Transitions", "Audio Effects", "Animations",
                           "Behaviors", "Filters", "Overlays", "Captions", "Advanced Effects"};
    for (int i = 0; i < 11; ++i) {
        CTabPageItem* item = page()->Items()[size_t(i)];
        EXPECT_EQ(item->id, i + 1);
        EXPECT_EQ(item->index, i);
        EXPECT_EQ(item->name, QString::fromLatin1(names[i]));
        EXPECT_EQ(item->shortcutName,
                  item->name + QStringLiteral(" (") + QLatin1Char(LibraryPane::kLetters[i]) + QLatin1Char(')'));
        EXPECT_EQ(item->pane->windowTitle(), item->name);
        EXPECT_EQ(item->pane->parentWidget(), page()->Container());
    }
    // The media tip keeps its backslash-n pair until it is shown.
    EXPECT_TRUE(tab(1)->tooltip.contains(QStringLiteral("media\\nand")));
    // Calls the hover handler directly, without moving a pointer. The two characters of the stored
    // pair must reach the tip as one line break.
    strip()->OnMouseHover(tab(1)->rect.center());
    EXPECT_EQ(tip.title(), QStringLiteral("Media (M)"));
    EXPECT_TRUE(tip.text().contains(QStringLiteral("media\nand")));
    EXPECT_TRUE(tip.isPending());
}

TEST_F(TabPageTest, StartsOnTheMediaPaneOrCollapsedAsTheSettingSays)
{
    Make(1);
    EXPECT_TRUE(tab(1)->selected);
    EXPECT_EQ(shownPanes(), std::vector<int>{1});
    EXPECT_TRUE(page()->Container()->isVisible());
    EXPECT_EQ(tab(1)->pane->geometry(), page()->Container()->rect());

    // Without this, Make would build the second window while the first still existed, since the
    // assignment drops the old one only afterwards.
    library.reset();
    Make(0);
    for (CTabPageItem* item : page()->Items())
        EXPECT_FALSE(item->selected);
    EXPECT_TRUE(shownPanes().empty());
    EXPECT_FALSE(page()->Container()->isVisible());
    EXPECT_TRUE(strip()->isVisible());
}

TEST_F(TabPageTest, ClickShowsAPaneAndAClickOnTheSelectedTabCollapses)
{
    Make();
    // Created after Make, so signals sent while the window starts are not counted.
    QSignalSpy container(library.get(), &CLibraryWnd::showTabContainer);
    click(4);
    EXPECT_EQ(shownPanes(), std::vector<int>{4});
    EXPECT_EQ(tab(4)->pane->geometry(), page()->Container()->rect());
    EXPECT_TRUE(tab(4)->selected && tab(4)->shown);
    click(1);
    EXPECT_EQ(shownPanes(), std::vector<int>{1});

    click(1); // the selected tab: the library collapses to the strip
    EXPECT_FALSE(tab(1)->selected);
    // The shown flag survives the collapse; it marks the pane that comes back when the container
    // opens again.
    EXPECT_TRUE(tab(1)->shown);
    EXPECT_FALSE(page()->Container()->isVisible());
    EXPECT_FALSE(ReadShowTabpageContainer());
    click(1);
    EXPECT_TRUE(tab(1)->selected);
    EXPECT_TRUE(page()->Container()->isVisible());
    EXPECT_TRUE(ReadShowTabpageContainer());
    // One signal for each of the four clicks, including those that only change panes: tab 4, tab
    // 1, collapse, expand. Hence index 2 carries false and index 3 true.
    ASSERT_EQ(container.count(), 4);
    EXPECT_EQ(container.at(2).at(0).toBool(), false);
    EXPECT_EQ(container.at(3).at(0).toBool(), true);

    // A double click is one click: the tab stays selected.
    click(6);
    // Tab 6 is already selected, so a single toggle left over from the double click would show up
    // as a collapsed container.
    QTest::mouseDClick(strip(), Qt::LeftButton, {}, tab(6)->rect.center());
    QApplication::processEvents();
    EXPECT_TRUE(tab(6)->selected);
    EXPECT_TRUE(page()->Container()->isVisible());
}

TEST_F(TabPageTest, LetterCommandsAndTheContentToggle)
{
    Make();
    for (int id = 1; id <= 11; ++id) {
        library->SelectTab(id);
        EXPECT_EQ(shownPanes(), std::vector<int>{id});
    }
    // An unknown id must leave the last valid choice, tab 11, in place.
    library->SelectTab(12); // no such tab
    EXPECT_EQ(shownPanes(), std::vector<int>{11});
    library->ToggleContainer();
    EXPECT_FALSE(page()->Container()->isVisible());
    EXPECT_FALSE(tab(11)->selected);
    // Opening again selects the tab that was showing before the collapse, not the first one.
    library->ToggleContainer();
    EXPECT_TRUE(page()->Container()->isVisible());
    EXPECT_TRUE(tab(11)->selected);
    EXPECT_EQ(shownPanes(), std::vector<int>{11});
}

TEST_F(TabPageTest, RecorderPaneIsActivatedOnlyWhileItsTabIsSelected)
{
    Make();
    CountingPane* recorder = counting[3];
    ASSERT_TRUE(recorder);
    click(3);
    EXPECT_EQ(recorder->activations, 1);
    click(5);
    // Repeated deactivation is accepted, so this is a lower bound. The activation count is exact:
    // leaving the tab must not start the pane again.
    EXPECT_GE(recorder->deactivations, 1);
    EXPECT_EQ(recorder->activations, 1);
}

TEST_F(TabPageTest, CaptionsPaneReloadsOnCaptionNotificationsOnly)
{
    Make();
    CountingPane* captions = counting[10];
    ASSERT_TRUE(captions);
    for (int code : {0, 2, 4, 45, 56, 82}) {
        CObserverNotificationData data(code);
        // No sender is passed, so the library has only the code to choose by.
        library->Notify(nullptr, &data);
    }
    EXPECT_EQ(captions->reloads, 0);
    CObserverNotificationData caption(Notification::CaptionTextChanged);
    library->Notify(nullptr, &caption);
    EXPECT_EQ(captions->reloads, 1);
    // There is no tab 12, so this call must do nothing; the count goes from 1 to 2 through the
    // next call alone.
    library->ReloadPane(12);
    library->ReloadPane(10);
    EXPECT_EQ(captions->reloads, 2);
}

TEST_F(TabPageTest, TheDocumentsNotificationsReachTheTextAndCaptionPanes)
{
    Make();
    CountingPane* text = counting[2];
    CountingPane* captions = counting[10];
    ASSERT_TRUE(text && captions);
    // Each row gives the change one notification causes, not a running total. The last row is the
    // control: a playhead move touches neither pane.
    struct Case {
        int code;
        int textReloads, captionReloads, captionClears;
    };
    const Case cases[] = {
        {Notification::TextLibraryChanged, 1, 0, 0},
        {Notification::TimelineChanged, 0, 1, 0},
        {Notification::ElementsChanged, 0, 1, 0},
        {Notification::ElementsMoved, 0, 1, 0},
        {Notification::DocumentReset, 0, 0, 1},
        {Notification::PlayheadMoved, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The counters keep growing across rows, so each row is measured from here.
        // TimelineChanged takes the caption reloads from 0 to 1, and ElementsChanged is then
        // measured from 1.
        const int t = text->reloads, r = captions->reloads, k = captions->clears;
        CObserverNotificationData data(c.code);
        library->Notify(nullptr, &data);
        EXPECT_EQ(text->reloads - t, c.textReloads) << c.code;
        EXPECT_EQ(captions->reloads - r, c.captionReloads) << c.code;
        EXPECT_EQ(captions->clears - k, c.captionClears) << c.code;
    }
}

TEST_F(TabPageTest, StripShortOfRoomKeepsTheShownTabAboveMore)
{
    // Three rows above "More": 3 x 42 + 26.
    struct Case {
        int shown;
        std::vector<int> strip, popup;
    };
    // Tab 8 or 4 takes the third slot and pushes tab 3 into the popup. Tab 2 already lies within
    // the first three, so the strip keeps its natural order.
    const Case cases[] = {
        {8, {1, 2, 8}, {3, 4, 5, 6, 7, 9, 10, 11}},
        {4, {1, 2, 4}, {3, 5, 6, 7, 8, 9, 10, 11}},
        {2, {1, 2, 3}, {4, 5, 6, 7, 8, 9, 10, 11}},
    };
    Make(1, QSize(456, 3 * 42 + 26));
    for (const Case& c : cases) {
        library->SelectTab(c.shown);
        EXPECT_TRUE(strip()->More().visible);
        EXPECT_EQ(stripTabs(), c.strip) << c.shown;
        if (c.shown == 8) {
            // The height is 152, so the third row starts at 152 - 26 - 42 = 84, straight after two
            // rows of 42 and right above "More".
            EXPECT_EQ(tab(8)->rect, QRect(0, 3 * 42 + 26 - 26 - 42, strip()->width(), 42));
        }
        strip()->TogglePopup();
        ASSERT_TRUE(strip()->Popup());
        std::vector<int> popup;
        for (CTabPageItem* item : strip()->Popup()->Items())
            popup.push_back(item->id);
        EXPECT_EQ(popup, c.popup) << c.shown;
        strip()->TogglePopup(); // a second toggle closes it
        EXPECT_TRUE(!strip()->Popup() || !strip()->Popup()->isVisible());
    }
    // A tall strip has no "More".
    library->resize(456, 11 * 42);
    QApplication::processEvents();
    EXPECT_FALSE(strip()->More().visible);
    EXPECT_EQ(stripTabs().size(), 11u);
}

TEST_F(TabPageTest, PopupPickShowsThePaneEvenWhenCollapsed)
{
    Make(1, QSize(456, 3 * 42 + 26));
    click(1); // collapse
    ASSERT_FALSE(page()->Container()->isVisible());
    QTest::mouseClick(strip(), Qt::LeftButton, {}, strip()->More().rect.center());
    QApplication::processEvents();
    CTabPageTitlePopupWnd* popup = strip()->Popup();
    ASSERT_TRUE(popup && popup->isVisible());
    // Tabs 1, 2 and 3 stay in the strip, which leaves 11 - 3 = 8 for the popup, starting with tab
    // 4.
    EXPECT_EQ(popup->Items().size(), 8u);
    SavePicture(*popup, QStringLiteral("TabPopup"));
    CTabPageItem* behaviors = popup->Items()[3]; // after 4, 5 and 6
    ASSERT_EQ(behaviors->id, 7);
    QTest::mouseClick(popup, Qt::LeftButton, {}, behaviors->rect.center());
    QApplication::processEvents();
    // The strip gives up its popup after a pick, so the local pointer is not used again from here
    // on.
    EXPECT_FALSE(strip()->Popup());
    EXPECT_TRUE(tab(7)->selected);
    EXPECT_EQ(shownPanes(), std::vector<int>{7});
    EXPECT_TRUE(page()->Container()->isVisible());
    EXPECT_EQ(stripTabs(), (std::vector<int>{1, 2, 7}));
}

TEST_F(TabPageTest, PressOutsideClosesThePopup)
{
    Make(1, QSize(456, 3 * 42 + 26));
    strip()->TogglePopup();
    CTabPageTitlePopupWnd* popup = strip()->Popup();
    ASSERT_TRUE(popup && popup->isVisible());
    // The point is in the popup's own coordinates, 200 pixels left of its edge. The event goes to
    // the popup itself, as it does while a popup window holds the mouse.
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-200, 5));
    QApplication::processEvents();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(tab(1)->selected); // nothing was picked
}

TEST_F(TabPageTest, WideningTheStripWidensTheLibraryAndKeepsTheContainer)
{
    Make();
    QSignalSpy widths(library.get(), &CLibraryWnd::libraryWidthChanged);
    const QRect before = page()->Container()->geometry();
    const int w = strip()->width();
    // The press lands two pixels inside the right edge, where the strip can be dragged. The
    // release lies 20 pixels to the left, so this drag narrows the strip.
    QTest::mousePress(strip(), Qt::LeftButton, {}, QPoint(w - 2, 100));
    QTest::mouseRelease(strip(), Qt::LeftButton, {}, QPoint(w - 2 - 20, 100));
    QApplication::processEvents();
    ASSERT_EQ(widths.count(), 1);
    EXPECT_EQ(widths.at(0).at(0).toInt(), -20);
    EXPECT_EQ(strip()->width(), w - 20);
    // The library's width changes by the same 20 pixels, so the container moves left with its size
    // unchanged.
    EXPECT_EQ(page()->Container()->geometry(), before.translated(-20, 0));

    // Never below 45 or above 160 pixels.
    const int now = strip()->width();
    QTest::mousePress(strip(), Qt::LeftButton, {}, QPoint(now - 2, 100));
    QTest::mouseRelease(strip(), Qt::LeftButton, {}, QPoint(now - 2 - 500, 100));
    EXPECT_EQ(strip()->width(), 45);
    // The strip is 45 wide now, so x = 43 is again two pixels inside its edge. The release asks
    // for about 545 and is held at 160.
    QTest::mousePress(strip(), Qt::LeftButton, {}, QPoint(43, 100));
    QTest::mouseRelease(strip(), Qt::LeftButton, {}, QPoint(43 + 500, 100));
    EXPECT_EQ(strip()->width(), 160);
}

TEST_F(TabPageTest, PaintsTheSelectedTabWithItsAccent)
{
    Make();
    click(4);
    const QImage picture = SavePicture(*library, QStringLiteral("LibraryWindow"));
    const QRect r = tab(4)->rect;
    // Five pixels in from the right edge lies on the accent bar; the later sample near the top
    // left corner lies on plain background.
    const QColor bar = picture.pixelColor(r.left() + r.width() - 5, r.center().y());
    EXPECT_EQ(bar, themeColor(CColorScheme::LibraryTransitionAccent()));
    const QColor back = picture.pixelColor(r.left() + 2, r.top() + 3);
    EXPECT_EQ(back, themeColor(CColorScheme::TabItemSelectedBack()));
    // The header of the shown pane carries its name on the header colour.
    const QPoint header = page()->Container()->mapTo(library.get(), QPoint(3, 3));
    EXPECT_EQ(picture.pixelColor(header), themeColor(CColorScheme::TabPageItemHeaderBack()));
}

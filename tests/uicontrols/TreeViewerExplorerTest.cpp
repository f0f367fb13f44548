/*
 * Drives the explorer tree inside its pane with two captioned groups and checks the built items,
 * the lookup by page and the page requests that the pane emits on item clicks.
 */
#include "uicontrols/CTreeViewerExplorer.h"

#include <QObject>


#include <gtest/gtest.h>

namespace {

std::vector<TreeViewerGroup> twoGroups()
{
    // Each item pairs its text with a page id; the ids 0, 3 and 2 do not follow the item order, so
    // a lookup by position would fail.
    return {{"General", {{"Duration", 0}, {"Watermark", 3}}}, {"Display", {{"Default Project Settings", 2}}}};
}

} // namespace

TEST(TreeViewerExplorer, BuildsCaptionedGroupsWithTheFirstItemSelected)
{
    CTreeViewerExplorerPane pane;
    pane.resize(180, 300);
    pane.show();
    pane.tree()->Build(twoGroups());
    CTreeViewerExplorer* tree = pane.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Display");
    EXPECT_EQ(tree->currentItem()->text(0), "Duration");
    EXPECT_EQ(CTreeViewerExplorer::PageOf(tree->topLevelItem(0)), -1);
    EXPECT_EQ(CTreeViewerExplorer::PageOf(tree->ItemForPage(2)), 2);
    EXPECT_EQ(tree->ItemForPage(9), nullptr);
    EXPECT_EQ(tree->geometry(), QRect(0, 0, 180, 300));
    // Building again replaces the content.
    tree->Build(twoGroups());
    EXPECT_EQ(tree->topLevelItemCount(), 2);
}

TEST(TreeViewerExplorer, AnItemClickRequestsItsPageAndACaptionOnlyFolds)
{
    CTreeViewerExplorerPane pane;
    pane.tree()->Build(twoGroups());
    std::vector<int> pages;
    QObject::connect(&pane, &CTreeViewerExplorerPane::showPage, [&](int id) { pages.push_back(id); });
    CTreeViewerExplorer* tree = pane.tree();
    // Emitting the signal directly needs neither a mouse nor a shown pane.
    emit tree->itemClicked(tree->ItemForPage(3), 0);
    emit tree->itemClicked(tree->ItemForPage(2), 0);
    QTreeWidgetItem* caption = tree->topLevelItem(0);
    ASSERT_TRUE(caption->isExpanded());
    emit tree->itemClicked(caption, 0);
    EXPECT_FALSE(caption->isExpanded());
    // Ids arrive in click order, and the caption click adds no third entry.
    EXPECT_EQ(pages, std::vector<int>({3, 2}));
}

#pragma once

#include <QString>
#include <QTreeWidget>
#include <QWidget>

#include <vector>

// One captioned group of the page tree and its link items (text, page id).
struct TreeViewerGroup {
    QString caption;
    std::vector<std::pair<QString, int>> items;
};

// The page tree of the options dialogs: captioned groups of link items that
// carry page ids.  A click on an item reports its id; a click on a group
// caption only opens or closes the group.
class CTreeViewerExplorer : public QTreeWidget {
    Q_OBJECT
public:
    explicit CTreeViewerExplorer(QWidget* parent = nullptr);

    // Fills the tree in order and shows the first item of the first group
    // selected, scrolled to the top.
    void Build(const std::vector<TreeViewerGroup>& groups);
    // The item carrying a page id, null when none does.
    QTreeWidgetItem* ItemForPage(int id) const;
    // The page id of an item, -1 for a group caption.
    static int PageOf(const QTreeWidgetItem* item);

signals:
    void itemLinkClicked(int pageId);

private:
    void onItemClicked(QTreeWidgetItem* item);
};

// The pane the page tree fills; it passes the tree's clicks on as page
// requests to its owner.
class CTreeViewerExplorerPane : public QWidget {
    Q_OBJECT
public:
    explicit CTreeViewerExplorerPane(QWidget* parent = nullptr);

    CTreeViewerExplorer* tree() const { return tree_; }

signals:
    void showPage(int pageId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CTreeViewerExplorer* tree_ = nullptr;
};

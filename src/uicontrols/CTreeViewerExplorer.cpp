/*
 * Builds a two-level page tree and turns clicks on its items into page requests. Build stores a
 * page id in each item under a private role; a click reads it back through PageOf and leaves as
 * itemLinkClicked, which the pane hands on as showPage.
 */
#include "uicontrols/CTreeViewerExplorer.h"

#include "platform/Colorref.h"
#include "uicontrols/CColorScheme.h"

#include <QHeaderView>

namespace {
constexpr int kPageRole = Qt::UserRole + 1;
}

CTreeViewerExplorer::CTreeViewerExplorer(QWidget* parent) : QTreeWidget(parent)
{
    using platform::colorFromColorref;
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setIndentation(12);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QTreeWidget { background: %1; color: white; border: 1px solid %2; }"
                                 "QTreeWidget::item { padding: 3px 2px; }"
                                 "QTreeWidget::item:selected { background: %3; color: white; }")
                      .arg(colorFromColorref(CColorScheme::DialogFrameBack()).name(),
                           colorFromColorref(0x695A49).name(), colorFromColorref(0xD38A36).name()));
    connect(this, &QTreeWidget::itemClicked, this, &CTreeViewerExplorer::onItemClicked);
}

void CTreeViewerExplorer::Build(const std::vector<TreeViewerGroup>& groups)
{
    clear();
    QTreeWidgetItem* first = nullptr;
    for (const TreeViewerGroup& group : groups) {
        auto* caption = new QTreeWidgetItem(this, QStringList(group.caption));
        QFont bold = font();
        bold.setBold(true);
        caption->setFont(0, bold);
        // Enabled without selectable: a caption takes clicks to open or close its group but cannot
        // become the selection.
        caption->setFlags(Qt::ItemIsEnabled);
        caption->setData(0, kPageRole, -1);
        for (const auto& [text, id] : group.items) {
            auto* item = new QTreeWidgetItem(caption, QStringList(text));
            item->setData(0, kPageRole, id);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // Groups without items are passed over, so this is the first item of the first group
            // that has one.
            if (!first)
                first = item;
        }
        caption->setExpanded(true);
    }
    // Selecting from code emits no itemClicked, so Build requests no page; the caller has to show
    // the first one itself.
    if (first)
        setCurrentItem(first);
    // Selecting may scroll to the item; this brings the caption above it back into view.
    scrollToTop();
}

QTreeWidgetItem* CTreeViewerExplorer::ItemForPage(int id) const
{
    for (int g = 0; g < topLevelItemCount(); ++g) {
        QTreeWidgetItem* caption = topLevelItem(g);
        // Looks at children only, so -1 never finds a caption. With duplicate ids the first in
        // tree order wins.
        for (int i = 0; i < caption->childCount(); ++i)
            if (PageOf(caption->child(i)) == id)
                return caption->child(i);
    }
    return nullptr;
}

int CTreeViewerExplorer::PageOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kPageRole).toInt() : -1;
}

void CTreeViewerExplorer::onItemClicked(QTreeWidgetItem* item)
{
    // With root decoration off there is no arrow to click, so the caption itself toggles its
    // group.
    if (!item || !item->parent()) {
        if (item)
            item->setExpanded(!item->isExpanded());
        return;
    }
    emit itemLinkClicked(PageOf(item));
}

CTreeViewerExplorerPane::CTreeViewerExplorerPane(QWidget* parent) : QWidget(parent), tree_(new CTreeViewerExplorer(this))
{
    setCursor(Qt::ArrowCursor);
    // Signal tied to signal: the id passes through unchanged.
    connect(tree_, &CTreeViewerExplorer::itemLinkClicked, this, &CTreeViewerExplorerPane::showPage);
}

void CTreeViewerExplorerPane::resizeEvent(QResizeEvent*)
{
    tree_->setGeometry(0, 0, width(), height());
}

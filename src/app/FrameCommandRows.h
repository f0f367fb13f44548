#pragma once

// The rows of the frame's command table and what they share; for the
// files of the table alone.
#include "app/CMontaroFrame.h"
#include "app/CMontaroFramePanes.h"
#include "app/MenuText.h"
#include "document/DocumentQueries.h"
#include "library/CLibraryWnd.h"

#include <QKeySequence>
#include <QList>

#include <vector>

// The menus of the menu bar in their order; NoMenu for the commands only
// keys, buttons and popups reach.
enum FrameMenu : int { FileMenu, EditMenu, ToolsMenu, ViewMenu, HelpMenu, NoMenu };

// One command: its place in the menus, its keys, what it does and when it
// may.  A row with id 0 is a separator of its menu.  The handler runs only
// once the enable rule allows it.
struct CMontaroFrame::CommandSpec {
    using Handler = void (*)(CMontaroFrame& frame, int id);
    using Rule = bool (*)(const CMontaroFrame& frame, int id);
    int id = 0;
    int menu = NoMenu;
    const char* label = nullptr;
    QList<QKeySequence> keys = {};
    int submenu = 0; // the popup of the menu it sits in (MenuSubmenu), 0 none
    Handler run = nullptr;
    Rule enabled = nullptr;
    // Whether the entry is ticked now, for the rows that follow a state;
    // `checkable` ones show the tick in their menu.
    Rule checked = nullptr;
    bool checkable = false;

    // The tables, one per menu, each in its menu's order.
    static std::vector<CommandSpec> fileMenu();
    static std::vector<CommandSpec> editMenu();
    static std::vector<CommandSpec> toolsMenu();
    static std::vector<CommandSpec> viewMenu();
    static std::vector<CommandSpec> helpMenu();
    static std::vector<CommandSpec> unlisted();
    // The Edit menu's groups, between its separators.
    static std::vector<CommandSpec> editClipboardRows();
    static std::vector<CommandSpec> editSelectionRows();
    static std::vector<CommandSpec> editPropertyRows();
    static std::vector<CommandSpec> editPlacementRows();
    static std::vector<CommandSpec> editRemoveRows();

    static CommandSpec separator(int menu) { return {.id = 0, .menu = menu}; }

    // What the handlers and rules reach of the frame.
    static TimelineClipboards* clipboardsOf(const CMontaroFrame& f)
    {
        return f.panes_ ? f.panes_->clipboards.get() : nullptr;
    }
    static CEditWnd* editOf(const CMontaroFrame& f) { return f.panes_ ? f.panes_->edit : nullptr; }
    static CLibraryWnd* libraryOf(const CMontaroFrame& f)
    {
        return f.panes_ ? qobject_cast<CLibraryWnd*>(f.panes_->library) : nullptr;
    }
    static void updateViewer(CMontaroFrame& f)
    {
        if (f.panes_ && f.panes_->viewer)
            f.panes_->viewer->update();
    }

    // The rules more than one row takes.
    static bool always(const CMontaroFrame&, int) { return true; }
    static bool withPanes(const CMontaroFrame& f, int) { return f.panes_ != nullptr; }
    static bool withLibrary(const CMontaroFrame& f, int) { return libraryOf(f) != nullptr; }
    static bool withEditArea(const CMontaroFrame& f, int) { return editOf(f) != nullptr; }
    // The display area in the frame and not full screen (the detached
    // window has its own full screen).
    static bool attachedWindowed(const CMontaroFrame& f, int) { return f.panes_ && !f.detached_ && !f.fullScreen_; }
    // Something to cut, split or delete: a range or a selected element.
    static bool selectionOrRange(const CMontaroFrame& f, int)
    {
        const CTDocument* doc = f.document_.get();
        return doc && (DocumentQueries::HasSelectionRange(*doc) != 0 || DocumentQueries::GetSelectedElementCount(*doc) > 0);
    }
    static bool withElements(const CMontaroFrame& f, int)
    {
        return f.document_ && DocumentQueries::GetElementCount(*f.document_) > 0;
    }
};

namespace FrameCommandRows {

// Times closer than this are one.
constexpr double kEpsilon = 1e-6;

// The scale choices of the display's fixed percentages, 25% to 300%.
constexpr int kDisplayChoiceNumbers[] = {2, 4, 6, 8, 12, 14};

inline QKeySequence key(QKeyCombination a)
{
    return QKeySequence(a);
}

inline int selectedCount(const CTDocument& doc)
{
    return DocumentQueries::GetSelectedElementCount(doc);
}

inline bool hasRange(const CTDocument& doc)
{
    return DocumentQueries::HasSelectionRange(doc) != 0;
}

inline int rangeElementCount(const CTDocument& doc)
{
    ElementList list;
    DocumentQueries::CollectElementsInRange(doc, list);
    return int(list.size());
}

inline double playheadTime(const CTDocument& doc)
{
    return doc.GetPlayheadItem() ? doc.GetPlayheadItem()->time : 0.0;
}

// Every element of the document's real tracks.
inline ElementList allElements(const CTDocument& doc)
{
    ElementList list;
    for (int i = 0; i < doc.GetChildCount(); ++i)
        if (auto track = std::dynamic_pointer_cast<CTContainer>(doc.GetChild(i)))
            for (int k = 0; k < track->GetChildCount(); ++k)
                list.push_back(track->GetChild(k));
    return list;
}

} // namespace FrameCommandRows

#include "app/CMontaroFrame.h"
#include "app/CMontaroFramePanes.h"
#include "app/CCaptionBarManager.h"
#include "app/MenuText.h"

#include "commands/CCommandHistory.h"
#include "commands/CommandSupport.h"
#include "core/AppWindows.h"
#include "commands/CElementClipboard.h"
#include "commands/CommandRunHelpers.h"
#include "commands/EditOperations.h"
#include "commands/PastePropertyCommands.h"
#include "commands/PropertyClipboards.h"
#include "commands/SelectionRangeOperations.h"
#include "commands/TimelineMenus.h"
#include "core/CDpiHelper.h"
#include "core/CGenericOptions.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "core/CVolumeManager.h"
#include "core/CObservable.h"
#include "dialogs/CHelpAboutDlg.h"
#include "library/CContentPackManager.h"
#include "dialogs/COptionDlg.h"
#include "library/CLibraryWnd.h"
#include "media/CMediaBinManager.h"
#include "library/CTabPage.h"
#include "uicontrols/CCustomMsgBox.h"
#include "document/CProject.h"
#include "model/NotificationCodes.h"
#include "document/DocumentQueries.h"
#include "model/elements/CTTrack.h"
#include "model/elements/CTimelineMarkerItem.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"
#include "timeline/CTrackViewerAccessory.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CTipWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr double kEpsilon = 1e-6;

enum MenuIndex { FileMenu, EditMenu, ToolsMenu, ViewMenu, HelpMenu, NoMenu };

struct CommandSpec {
    int id;
    int menu;
    const char* label;
    QList<QKeySequence> keys;
    int submenu = 0; // the popup of the menu it sits in (MenuSubmenu), 0 none
};

QKeySequence keys(QKeyCombination a)
{
    return QKeySequence(a);
}

// The command table: menu order within each menu, 0 a separator.
const std::vector<CommandSpec>& commandSpecs()
{
    using F = CMontaroFrame;
    constexpr int Import = kSubmenuImport, Select = kSubmenuSelect, Display = kSubmenuDisplayArea,
                  Timeline = kSubmenuTimeline, Quality = kSubmenuPlaybackQuality;
    static const std::vector<CommandSpec> specs = {
        {F::ID_NEW_PROJECT, FileMenu, "New Project", {keys(Qt::CTRL | Qt::Key_N)}},
        {F::ID_OPEN_PROJECT, FileMenu, "Open Project...", {keys(Qt::CTRL | Qt::Key_O)}},
        {F::ID_SAVE_PROJECT, FileMenu, "Save Project", {keys(Qt::CTRL | Qt::Key_S)}},
        {F::ID_SAVE_PROJECT_AS, FileMenu, "Save Project as...", {}},
        {0, FileMenu, nullptr, {}},
        {F::ID_PRODUCE, FileMenu, "Produce and Share...", {keys(Qt::CTRL | Qt::Key_P)}},
        {F::ID_PRODUCE_SELECTION, FileMenu, "Produce Timeline Selection as...", {}},
        {0, FileMenu, nullptr, {}},
        {F::ID_NEW_RECORDING, FileMenu, "New Recording...", {keys(Qt::CTRL | Qt::Key_R)}},
        {0, FileMenu, nullptr, {}},
        {F::ID_IMPORT_MEDIA, FileMenu, "Media...", {keys(Qt::CTRL | Qt::Key_M)}, Import},
        {F::ID_IMPORT_ZIPPED, FileMenu, "Zipped Project...", {keys(Qt::CTRL | Qt::Key_E)}, Import},
        {F::ID_IMPORT_CONTENT_PACK, FileMenu, "Content Pack...", {}, Import},
        {F::ID_EXPORT_ZIPPED, FileMenu, "Export Zipped Project...", {}},
        {0, FileMenu, nullptr, {}},
        {F::ID_PROJECT_SETTINGS, FileMenu, "Project Settings...", {}},
        {0, FileMenu, nullptr, {}},
        {F::ID_EXIT, FileMenu, "Exit", {keys(Qt::CTRL | Qt::Key_W)}},

        {F::ID_UNDO, EditMenu, "Undo", {keys(Qt::CTRL | Qt::Key_Z)}},
        {F::ID_REDO, EditMenu, "Redo", {keys(Qt::CTRL | Qt::Key_Y)}},
        {0, EditMenu, nullptr, {}},
        {F::ID_CUT, EditMenu, "Cut", {keys(Qt::CTRL | Qt::Key_X)}},
        {F::ID_COPY, EditMenu, "Copy", {keys(Qt::CTRL | Qt::Key_C)}},
        {F::ID_PASTE, EditMenu, "Paste", {keys(Qt::CTRL | Qt::Key_V)}},
        {F::ID_SPLIT, EditMenu, "Split", {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
        {F::ID_DELETE, EditMenu, "Delete", {keys(Qt::Key_Delete)}},
        {F::ID_RIPPLE_DELETE, EditMenu, "Ripple Delete", {keys(Qt::CTRL | Qt::Key_Delete)}},
        {0, EditMenu, nullptr, {}},
        {F::ID_SELECT_ALL, EditMenu, "Select All", {keys(Qt::CTRL | Qt::Key_A)}, Select},
        {F::ID_PRECEDING_MEDIA, EditMenu, "Preceding Media", {keys(Qt::ALT | Qt::Key_Left)}, Select},
        {F::ID_SUCCEEDING_MEDIA, EditMenu, "Succeeding Media", {keys(Qt::ALT | Qt::Key_Right)}, Select},
        {F::ID_DESELECT_ALL, EditMenu, "Deselect All", {keys(Qt::CTRL | Qt::Key_D)}},
        {0, EditMenu, nullptr, {}},
        {F::ID_COPY_PROPERTIES, EditMenu, "Copy Properties", {keys(Qt::CTRL | Qt::ALT | Qt::Key_C)}},
        {F::ID_PASTE_PROPERTIES, EditMenu, "Paste Properties", {keys(Qt::CTRL | Qt::ALT | Qt::Key_P)}},
        {F::ID_COPY_FILTERS, EditMenu, "Copy Filters", {}},
        {F::ID_PASTE_FILTERS, EditMenu, "Paste Filters", {}},
        {0, EditMenu, nullptr, {}},
        {F::ID_ROTATE_LEFT, EditMenu, "Rotate Left", {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_L)}},
        {F::ID_ROTATE_RIGHT, EditMenu, "Rotate Right", {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_R)}},
        {0, EditMenu, nullptr, {}},
        {F::ID_ADD_CAPTION, EditMenu, "Add Caption", {keys(Qt::SHIFT | Qt::Key_C)}},
        {0, EditMenu, nullptr, {}},
        {F::ID_REMOVE_ALL_FROM_TIMELINE, EditMenu, "Remove All from Timeline", {keys(Qt::CTRL | Qt::ALT | Qt::Key_T)}},
        {F::ID_REMOVE_ALL_FROM_MY_MEDIA, EditMenu, "Remove All from My Media", {keys(Qt::CTRL | Qt::ALT | Qt::Key_R)}},
        {F::ID_REMOVE_ALL_CAPTIONS, EditMenu, "Remove All Captions", {keys(Qt::CTRL | Qt::ALT | Qt::Key_S)}},

        {F::ID_OPTIONS, ToolsMenu, "Options...", {keys(Qt::ALT | Qt::Key_O)}},
        {F::ID_SNAPSHOT, ToolsMenu, "Snapshot", {keys(Qt::SHIFT | Qt::Key_S)}},

        {F::ID_SHOW_CONTENT_PANE, ViewMenu, "Show Content Pane", {keys(Qt::CTRL | Qt::Key_1)}},
        {F::ID_CANVAS_ZOOM_IN, ViewMenu, "Zoom In", {keys(Qt::Key_Equal), keys(Qt::KeypadModifier | Qt::Key_Plus)},
         Display},
        {F::ID_CANVAS_ZOOM_OUT, ViewMenu, "Zoom Out", {keys(Qt::Key_Minus), keys(Qt::KeypadModifier | Qt::Key_Minus)},
         Display},
        {F::ID_DISPLAY_FIT, ViewMenu, "Fit", {}, Display},
        {F::ID_DISPLAY_25, ViewMenu, "25%", {}, Display},
        {F::ID_DISPLAY_25 + 1, ViewMenu, "50%", {}, Display},
        {F::ID_DISPLAY_25 + 2, ViewMenu, "75%", {}, Display},
        {F::ID_DISPLAY_25 + 3, ViewMenu, "100%", {}, Display},
        {F::ID_DISPLAY_25 + 4, ViewMenu, "200%", {}, Display},
        {F::ID_DISPLAY_300, ViewMenu, "300%", {}, Display},
        {F::ID_DETACH_CANVAS, ViewMenu, "Detach Display Area", {}, Display},
        {F::ID_FULL_SCREEN, ViewMenu, "Full Screen/Restore", {keys(Qt::Key_F)}, Display},
        {F::ID_TIMELINE_ZOOM_IN, ViewMenu, "Zoom In", {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal)}, Timeline},
        {F::ID_TIMELINE_ZOOM_OUT, ViewMenu, "Zoom Out", {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Minus)}, Timeline},
        {F::ID_TIMELINE_FIT, ViewMenu, "Zoom to Fit Timeline", {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_F)}, Timeline},
        {F::ID_INCREASE_TRACK_HEIGHTS, ViewMenu, "Increase Track Heights", {keys(Qt::ALT | Qt::Key_Equal)},
         Timeline},
        {F::ID_DECREASE_TRACK_HEIGHTS, ViewMenu, "Decrease Track Heights", {keys(Qt::ALT | Qt::Key_Minus)},
         Timeline},
        {F::ID_PREVIOUS_FRAME, ViewMenu, "Previous Frame", {keys(Qt::Key_Left)}, Timeline},
        {F::ID_NEXT_FRAME, ViewMenu, "Next Frame", {keys(Qt::Key_Right)}, Timeline},
        {F::ID_PREVIOUS_EDIT, ViewMenu, "Previous Edit", {keys(Qt::Key_Up)}, Timeline},
        {F::ID_NEXT_EDIT, ViewMenu, "Next Edit", {keys(Qt::Key_Down)}, Timeline},
        {F::ID_PREVIOUS_MEDIA, ViewMenu, "Previous Media", {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Left)}, Timeline},
        {F::ID_NEXT_MEDIA, ViewMenu, "Next Media", {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Right)}, Timeline},
        {F::ID_QUALITY_FULL, ViewMenu, "Full", {}, Quality},
        {F::ID_QUALITY_FULL + 1, ViewMenu, "1/2", {}, Quality},
        {F::ID_QUALITY_FULL + 2, ViewMenu, "1/4", {}, Quality},
        {F::ID_QUALITY_FULL + 3, ViewMenu, "1/8", {}, Quality},
        {F::ID_QUALITY_SIXTEENTH, ViewMenu, "1/16", {}, Quality},
        {0, ViewMenu, nullptr, {}},
        {F::ID_PROPERTIES_PANE, ViewMenu, "Show Properties Pane", {keys(Qt::CTRL | Qt::Key_2)}},
        // The caption bar's display-scale popup opens the project settings too.
        {F::ID_DISPLAY_PROJECT_SETTINGS, NoMenu, "Project Settings...", {}},
        {F::ID_DETACH_DISPLAY, NoMenu, "Detach Display Area", {}},
        {F::ID_REATTACH_DISPLAY, NoMenu, "Reattach Display Area", {}},
        {F::ID_PLAYHEAD_TO_START, NoMenu, nullptr, {keys(Qt::Key_PageUp)}},
        {F::ID_PLAYHEAD_TO_END, NoMenu, nullptr, {keys(Qt::Key_PageDown)}},
        {F::ID_PAN_TOOL, NoMenu, nullptr, {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}},
        {F::ID_EDIT_TOOL, NoMenu, nullptr, {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_E)}},
        {F::ID_CROP_TOOL, NoMenu, nullptr, {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}},
        {F::ID_MUTE, NoMenu, nullptr, {keys(Qt::ALT | Qt::Key_M)}},
        {F::ID_LIBRARY_TAB_FIRST + 0, NoMenu, nullptr, {keys(Qt::Key_M)}},
        {F::ID_LIBRARY_TAB_FIRST + 1, NoMenu, nullptr, {keys(Qt::Key_T)}},
        {F::ID_LIBRARY_TAB_FIRST + 2, NoMenu, nullptr, {keys(Qt::Key_R)}},
        {F::ID_LIBRARY_TAB_FIRST + 3, NoMenu, nullptr, {keys(Qt::Key_S)}},
        {F::ID_LIBRARY_TAB_FIRST + 4, NoMenu, nullptr, {keys(Qt::Key_D)}},
        {F::ID_LIBRARY_TAB_FIRST + 5, NoMenu, nullptr, {keys(Qt::Key_A)}},
        {F::ID_LIBRARY_TAB_FIRST + 6, NoMenu, nullptr, {keys(Qt::Key_B)}},
        {F::ID_LIBRARY_TAB_FIRST + 7, NoMenu, nullptr, {keys(Qt::Key_L)}},
        {F::ID_LIBRARY_TAB_FIRST + 8, NoMenu, nullptr, {keys(Qt::Key_O)}},
        {F::ID_LIBRARY_TAB_FIRST + 9, NoMenu, nullptr, {keys(Qt::Key_C)}},
        {F::ID_LIBRARY_TAB_LAST, NoMenu, nullptr, {keys(Qt::Key_E)}},

        {F::ID_HELP_CONTENTS, HelpMenu, "Help &Contents", {keys(Qt::Key_F1)}},
        {0, HelpMenu, nullptr, {}},
        {F::ID_HELP_SUPPORT, HelpMenu, "Product &Support and Resources", {}},
        {F::ID_HELP_CUSTOMER_SUPPORT, HelpMenu, "Cus&tomer Support", {}},
        {F::ID_HELP_PRODUCTS, HelpMenu, "Kerb&o Products", {}},
        {F::ID_HELP_COMMUNITY, HelpMenu, "Pixalto Communit&y", {}},
        {F::ID_HELP_FACEBOOK, HelpMenu, "&Facebook", {}},
        {F::ID_HELP_TWITTER, HelpMenu, "T&witter", {}},
        {0, HelpMenu, nullptr, {}},
        {F::ID_ABOUT, HelpMenu, "About Pixalto Velmora", {}},
    };
    return specs;
}

// The help family's language keys and the addresses used when the
// language file has none.
struct WebLink {
    int id;
    const char* key;
    const char* address;
};
constexpr WebLink kWebLinks[] = {
    {CMontaroFrame::ID_HELP_CONTENTS, "IDS_ZOVAZOVIREZO_HELP_CONTENTS", "https://help.pixalto.example/velmora"},
    {CMontaroFrame::ID_HELP_SUPPORT, "IDS_ZOVAZOVIREZO_HELP_PRODUCT_SUPPORT_ANDRESOURCE",
     "https://support.pixalto.example/velmora"},
    {CMontaroFrame::ID_HELP_CUSTOMER_SUPPORT, "IDS_ZOVAZOVIREZO_HELP_CUSTOMER_SUPPORT",
     "https://support.pixalto.example/contact"},
    {CMontaroFrame::ID_HELP_PRODUCTS, "IDS_ZOVAZOVIREZO_HELP_KERBO_PRODUCTS", "https://www.kerbo.example/products"},
    {CMontaroFrame::ID_HELP_COMMUNITY, "IDS_ZOVAZOVIREZO_KERBO_COMMUNITY", "https://community.pixalto.example"},
    {CMontaroFrame::ID_HELP_FACEBOOK, "IDS_ZOVAZOVIREZO_FACEBOOK", "https://www.facebook.com/"},
    {CMontaroFrame::ID_HELP_TWITTER, "IDS_ZOVAZOVIREZO_TWITTER", "https://twitter.com/"},
};

int selectedCount(const CTDocument& doc)
{
    return DocumentQueries::GetSelectedElementCount(doc);
}

bool hasRange(const CTDocument& doc)
{
    return DocumentQueries::HasSelectionRange(doc) != 0;
}

int rangeElementCount(const CTDocument& doc)
{
    ElementList list;
    DocumentQueries::CollectElementsInRange(doc, list);
    return int(list.size());
}

double playheadTime(const CTDocument& doc)
{
    return doc.GetPlayheadItem() ? doc.GetPlayheadItem()->time : 0.0;
}

// Every element of the document's real tracks.
ElementList allElements(const CTDocument& doc)
{
    ElementList list;
    for (int i = 0; i < doc.GetChildCount(); ++i)
        if (auto track = std::dynamic_pointer_cast<CTContainer>(doc.GetChild(i)))
            for (int k = 0; k < track->GetChildCount(); ++k)
                list.push_back(track->GetChild(k));
    return list;
}

} // namespace

void FrameCommandObserver::Notify(CObservable*, CObserverNotificationData* data)
{
    // A new document announces itself with a reset: the panes follow it.
    if (data && data->code == Notification::DocumentReset)
        frame_->attachDocumentPanes();
    frame_->UpdateCommandStates();
}

void CMontaroFrame::createCommands()
{
    if (!commands_.empty())
        return;
    for (const CommandSpec& spec : commandSpecs()) {
        if (!spec.id)
            continue;
        auto command = std::make_unique<FrameCommand>();
        command->id = spec.id;
        auto* action = new QAction(spec.label ? QString::fromUtf8(spec.label) : QString::number(spec.id), this);
        action->setData(spec.id);
        action->setShortcuts(spec.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // The rules run again when a shortcut fires (the key handling
        // refreshes them first), so a stale state never blocks a key.
        connect(action, &QAction::triggered, this, [this, id = spec.id] { RunCommand(id); });
        addAction(action);
        command->action = action;
        commands_.push_back(std::move(command));
    }
    // The playback-quality and display-scale entries are ticked one at a time.
    for (int id = ID_QUALITY_FULL; id <= ID_QUALITY_SIXTEENTH; ++id)
        Action(id)->setCheckable(true);
    for (int id = ID_DISPLAY_FIT; id <= ID_DISPLAY_300; ++id)
        Action(id)->setCheckable(true);
    commandObserver_ = std::make_unique<FrameCommandObserver>(this);
}

void CMontaroFrame::createMenus()
{
    createCommands();
    createCaptionBar();
    QMenuBar* bar = menuBar_;
    bar->setObjectName(QStringLiteral("MainMenuBar"));
    const QString titles[] = {QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&Tools"),
                              QStringLiteral("&View"), QStringLiteral("&Help")};
    QMenu* menus[5] = {};
    for (int i = 0; i < 5; ++i) {
        menus[i] = bar->addMenu(titles[i]);
        menus[i]->setObjectName(QStringLiteral("Menu%1").arg(i));
        connect(menus[i], &QMenu::aboutToShow, this, &CMontaroFrame::UpdateCommandStates);
    }
    std::map<std::pair<int, int>, QMenu*> popups;
    for (const CommandSpec& spec : commandSpecs()) {
        if (spec.menu == NoMenu)
            continue;
        if (!spec.id) {
            menus[spec.menu]->addSeparator();
            continue;
        }
        QMenu* into = menus[spec.menu];
        if (spec.submenu) {
            QMenu*& popup = popups[{spec.menu, spec.submenu}];
            if (!popup) {
                popup = into->addMenu(QString());
                popup->menuAction()->setData(spec.submenu);
                connect(popup, &QMenu::aboutToShow, this, &CMontaroFrame::UpdateCommandStates);
            }
            into = popup;
        }
        into->addAction(Action(spec.id));
        // The recent projects come third in the File menu.
        if (spec.id == ID_OPEN_PROJECT && recentMenu_)
            menus[FileMenu]->addMenu(recentMenu_);
    }
    connect(recentMenu_, &QMenu::aboutToShow, this, &CMontaroFrame::UpdateCommandStates);
    LocalizeMenus();
    applyMenuTheme();
    UpdateCommandStates();
}

void CMontaroFrame::LocalizeMenus()
{
    const LanguageLookup lookup = [](const QString& section, const QString& key, const QString& fallback) {
        return LoadLangString(section, key, fallback);
    };
    const bool contentShown = ReadShowTabpageContainer();
    for (const auto& command : commands_) {
        // Items without language keys (qualities, percentages) keep their text.
        if (const MenuTextEntry* entry = FindMenuText(command->id, contentShown, detached_))
            command->action->setText(MenuItemText(*entry, lookup));
    }
    // Submenus are known by the id their item carries.
    for (QMenu* menu : menuBar_->findChildren<QMenu*>()) {
        const int id = menu->menuAction()->data().toInt();
        for (const MenuTextEntry& entry : MenuSubmenuTexts())
            if (entry.id == id && id != kSubmenuRecentProjects)
                menu->setTitle(MenuItemText(entry, lookup));
    }
    if (recentMenu_)
        recentMenu_->setTitle(MenuItemText(MenuSubmenuTexts().front(), lookup));
}

void CMontaroFrame::applyMenuTheme()
{
    const QString back = themeColor(CColorScheme::MainWindowBack()).name();
    const QString text = themeColor(CColorScheme::CaptionMenuText()).name();
    const QString hover = themeColor(CColorScheme::CaptionMenuHoverBack()).name();
    const QString dim = themeColor(CColorScheme::ToolbarDimText()).name();
    const QString line = themeColor(CColorScheme::PaneSeparator()).name();
    menuBar_->setStyleSheet(QStringLiteral("QMenuBar { background: %1; color: %2; }"
                                            "QMenuBar::item { background: transparent; padding: 4px 10px; }"
                                            "QMenuBar::item:selected { background: %3; }"
                                            "QMenu { background: %1; color: %2; border: 1px solid %5; }"
                                            "QMenu::item { padding: 4px 24px 4px 20px; }"
                                            "QMenu::item:selected { background: %3; }"
                                            "QMenu::item:disabled { color: %4; }"
                                            "QMenu::separator { height: 1px; background: %5; margin: 3px 6px; }")
                                 .arg(back, text, hover, dim, line));
}

QAction* CMontaroFrame::Action(int id) const
{
    for (const auto& c : commands_)
        if (c->id == id)
            return c->action;
    if (recentMenu_)
        for (QAction* a : recentMenu_->actions())
            if (a->data().toInt() == id)
                return a;
    return nullptr;
}

void CMontaroFrame::UpdateCommandStates()
{
    if (updatingCommands_)
        return;
    updatingCommands_ = true;
    for (const auto& c : commands_) {
        c->action->setEnabled(commandEnabled(c->id));
        bool checkable = false;
        const bool checked = commandChecked(c->id, &checkable);
        if (checkable)
            c->action->setChecked(checked);
    }
    updatingCommands_ = false;
}

bool CMontaroFrame::RunCommand(int id)
{
    if (id >= kFirstRecentProjectId && id <= kFirstRecentProjectId + kMaxRecentEntries) {
        OnOpenRecentProject(id - kFirstRecentProjectId);
        return true;
    }
    if (!commandEnabled(id))
        return false;
    runCommandHandler(id);
    UpdateCommandStates();
    return true;
}

bool CMontaroFrame::timelineEditEnabled(int id, bool* known) const
{
    *known = true;
    const CTDocument* doc = document_.get();
    const TimelineClipboards* clipboards = panes_ ? panes_->clipboards.get() : nullptr;
    switch (id) {
    case ID_SPLIT:
    case ID_DELETE:
    case ID_RIPPLE_DELETE:
        return doc && (hasRange(*doc) || selectedCount(*doc) > 0);
    case ID_COPY_PROPERTIES:
        return doc && TimelineMenuRules::OnUpdateCopyProperties(*doc);
    case ID_PASTE_PROPERTIES:
        return doc && clipboards && clipboards->imageProperties.CanPaste(*doc);
    case ID_COPY_FILTERS:
        return doc && clipboards && clipboards->filters.CanCopy(*doc);
    case ID_PASTE_FILTERS:
        return doc && clipboards && clipboards->filters.CanPaste(*doc);
    case ID_ROTATE_LEFT:
    case ID_ROTATE_RIGHT:
        return doc && TimelineMenuRules::OnUpdateRotate(*doc);
    case ID_REMOVE_ALL_FROM_TIMELINE:
        return doc && DocumentQueries::GetElementCount(*doc) > 0;
    case ID_REMOVE_ALL_CAPTIONS: {
        if (!doc)
            return false;
        const ElementList all = allElements(*doc);
        return std::any_of(all.begin(), all.end(),
                           [](const ElementPtr& e) { return e->GetTypeCode() == ElementTypeCode::Caption; });
    }
    case ID_SNAPSHOT:
        return panes_ && panes_->edit && panes_->controller && doc && DocumentQueries::GetElementCount(*doc) > 0;
    case ID_TIMELINE_ZOOM_IN:
    case ID_TIMELINE_ZOOM_OUT:
    case ID_TIMELINE_FIT:
        return panes_ && panes_->edit;
    default:
        *known = false;
        return false;
    }
}

void CMontaroFrame::runTimelineEdit(int id)
{
    if (!document_)
        return;
    CTDocument& doc = *document_;
    TimelineClipboards* clipboards = panes_ ? panes_->clipboards.get() : nullptr;
    CEditWnd* edit = panes_ ? panes_->edit : nullptr;
    switch (id) {
    case ID_SPLIT:
        SelectionRangeOperations::SplitAtPlayhead(doc);
        break;
    case ID_DELETE:
        SelectionRangeOperations::DeleteSelection(doc);
        break;
    case ID_RIPPLE_DELETE:
        SelectionRangeOperations::RippleDelete(doc);
        break;
    case ID_COPY_PROPERTIES:
        if (clipboards)
            clipboards->imageProperties.CopyFromSelection(doc);
        break;
    case ID_PASTE_PROPERTIES:
        if (clipboards)
            RunNewCommand<CCommandPasteProperties>(document_, clipboards->imageProperties.PasteTargets(doc),
                                                   clipboards->imageProperties.GetProperty(),
                                                   clipboards->imageProperties.GetBlendMode(), playheadTime(doc));
        break;
    case ID_COPY_FILTERS:
        if (clipboards)
            PropertyClipboards::CopyFilters(doc, clipboards->filters);
        break;
    case ID_PASTE_FILTERS:
        if (clipboards) {
            const auto rows = clipboards->filters.CopyRows();
            RunPasteFilterPropertiesCommand(document_, clipboards->filters.PasteTargets(doc),
                                            std::vector<LayerPtr>(rows.begin(), rows.end()), playheadTime(doc));
        }
        break;
    case ID_ROTATE_LEFT:
    case ID_ROTATE_RIGHT:
        EditOperations::RotateSelection(doc, id == ID_ROTATE_RIGHT);
        break;
    case ID_REMOVE_ALL_FROM_TIMELINE:
        SelectionRangeOperations::RemoveAllTimelineElements(doc);
        break;
    case ID_REMOVE_ALL_CAPTIONS:
        SelectionRangeOperations::RemoveAllCaptions(doc, false);
        break;
    case ID_SNAPSHOT:
        if (edit)
            edit->PlayerToolbar()->OnSnapshot();
        break;
    case ID_TIMELINE_ZOOM_IN:
        if (edit)
            edit->Toolbar()->ZoomIn();
        break;
    case ID_TIMELINE_ZOOM_OUT:
        if (edit)
            edit->Toolbar()->ZoomOut();
        break;
    case ID_TIMELINE_FIT:
        if (edit)
            edit->OnZoomToFit();
        break;
    default:
        break;
    }
}

bool CMontaroFrame::commandEnabled(int id) const
{
    bool known = false;
    if (const bool edit = timelineEditEnabled(id, &known); known)
        return edit;
    const CTDocument* doc = document_.get();
    const auto p = project();
    const CCommandHistory& history = CCommandHistory::GetInstance();
    if (id >= ID_LIBRARY_TAB_FIRST && id <= ID_LIBRARY_TAB_LAST)
        return panes_ && qobject_cast<CLibraryWnd*>(panes_->library);
    switch (id) {
    case ID_SHOW_CONTENT_PANE:
        return panes_ && qobject_cast<CLibraryWnd*>(panes_->library);
    case ID_DETACH_CANVAS:
        return panes_ && !fullScreen_;
    case ID_DETACH_DISPLAY:
        return panes_ && !detached_ && !fullScreen_;
    case ID_REATTACH_DISPLAY:
        return detached_;
    case ID_FULL_SCREEN:
    case ID_FULL_SCREEN_RESTORE:
        // The detached window has its own full screen.
        return panes_ && !detached_ && !fullScreen_;
    case ID_SAVE_PROJECT:
        return p && p->modified != 0;
    case ID_UNDO:
        return history.CanUndo();
    case ID_REDO:
        return history.CanRedo();
    case ID_COPY:
        if (!doc)
            return false;
        return hasRange(*doc) ? rangeElementCount(*doc) > 0 : selectedCount(*doc) > 0;
    case ID_CUT:
        return doc && (hasRange(*doc) || selectedCount(*doc) > 0);
    case ID_PRODUCE:
        return doc && !IsProducing();
    case ID_PRODUCE_SELECTION:
        return doc && !IsProducing() && hasRange(*doc);
    case ID_REMOVE_ALL_FROM_MY_MEDIA: {
        auto bin = doc ? std::dynamic_pointer_cast<CMediaBinManager>(doc->GetMediaManager()) : nullptr;
        return bin && bin->Count() > 0;
    }
    case ID_PASTE:
        return panes_ && panes_->clipboards
               && (!panes_->clipboards->animations.empty() || !panes_->clipboards->elements.IsEmpty());
    case ID_SELECT_ALL:
        return doc && DocumentQueries::GetElementCount(*doc) > selectedCount(*doc);
    case ID_DESELECT_ALL:
        return doc && selectedCount(*doc) > 0;
    case ID_PRECEDING_MEDIA:
    case ID_SUCCEEDING_MEDIA: {
        if (!doc)
            return false;
        for (int i = 0; i < doc->GetChildCount(); ++i) {
            auto track = std::dynamic_pointer_cast<CTContainer>(doc->GetChild(i));
            if (!track)
                continue;
            const int n = track->GetChildCount();
            for (int k = 0; k < n; ++k) {
                if (!track->GetChild(k)->IsSelected())
                    continue;
                if (id == ID_PRECEDING_MEDIA) {
                    if (k > 0)
                        return true;
                    break; // the first selected one has no previous sibling
                }
                int last = k;
                for (int j = k; j < n; ++j)
                    if (track->GetChild(j)->IsSelected())
                        last = j;
                if (last + 1 < n)
                    return true;
                break;
            }
        }
        return false;
    }
    case ID_INCREASE_TRACK_HEIGHTS:
        return doc && doc->GetTrackHeightFactor() >= 1;
    case ID_DECREASE_TRACK_HEIGHTS:
        return doc && doc->GetTrackHeightFactor() < 30;
    case ID_PREVIOUS_FRAME:
    case ID_PREVIOUS_EDIT:
    case ID_PREVIOUS_MEDIA:
        return doc && playheadTime(*doc) > kEpsilon;
    case ID_NEXT_FRAME:
    case ID_NEXT_EDIT:
    case ID_NEXT_MEDIA:
        return doc && playheadTime(*doc) < doc->GetEndTime() - kEpsilon;
    case ID_CANVAS_ZOOM_IN:
    case ID_CANVAS_ZOOM_OUT:
        return panes_ != nullptr;
    default:
        return true;
    }
}

bool CMontaroFrame::commandChecked(int id, bool* checkable) const
{
    const auto p = project();
    if (id >= ID_QUALITY_FULL && id <= ID_QUALITY_SIXTEENTH) {
        *checkable = true;
        return p && p->proxyChoice.id == id - (ID_QUALITY_FULL - 1);
    }
    if (id == ID_DISPLAY_FIT) {
        *checkable = true;
        return p && p->fitFlag;
    }
    if (id > ID_DISPLAY_FIT && id <= ID_DISPLAY_300) {
        static constexpr int kChoiceNumbers[] = {2, 4, 6, 8, 12, 14};
        *checkable = true;
        return p && !p->fitFlag && p->scaleChoice.id == kChoiceNumbers[id - ID_DISPLAY_25];
    }
    if (id == ID_PROPERTIES_PANE) {
        *checkable = true;
        return panes_ && panes_->properties && !panes_->properties->isHidden();
    }
    *checkable = false;
    return false;
}

void CMontaroFrame::runCommandHandler(int id)
{
    bool known = false;
    timelineEditEnabled(id, &known);
    if (known)
        return runTimelineEdit(id);
    CTDocument* doc = document_.get();
    if (id >= ID_LIBRARY_TAB_FIRST && id <= ID_LIBRARY_TAB_LAST) {
        // The letters are the tabs in their order: M is 1, E is 11.
        if (auto* library = panes_ ? qobject_cast<CLibraryWnd*>(panes_->library) : nullptr)
            library->SelectTab(id - ID_LIBRARY_TAB_FIRST + 1);
        LocalizeMenus();
        return;
    }
    switch (id) {
    case ID_IMPORT_CONTENT_PACK: {
        QStringList files;
        if (Dialogs().ShowOpenContentPackDialog(this, &files))
            ImportContentPackFiles(files);
        return;
    }
    case ID_SHOW_CONTENT_PANE:
        if (auto* library = panes_ ? qobject_cast<CLibraryWnd*>(panes_->library) : nullptr)
            library->ToggleContainer();
        LocalizeMenus();
        return;
    case ID_DETACH_CANVAS:
        return detached_ ? AttachCanvas() : DetachCanvas();
    case ID_DETACH_DISPLAY:
        return DetachCanvas();
    case ID_REATTACH_DISPLAY:
        return AttachCanvas();
    case ID_FULL_SCREEN:
    case ID_FULL_SCREEN_RESTORE:
        return EnterFullScreen();
    case ID_NEW_PROJECT:
        return OnNewProject();
    case ID_OPEN_PROJECT:
        return OnOpenProject();
    case ID_SAVE_PROJECT:
        OnSaveProject();
        return;
    case ID_SAVE_PROJECT_AS:
        OnSaveProjectAs();
        return;
    case ID_IMPORT_MEDIA:
        return OnImportMedia();
    case ID_ADD_CAPTION:
        if (panes_)
            AddCaptionThroughLibrary(panes_->library);
        return;
    case ID_NEW_RECORDING:
        StartRecorder();
        return;
    case ID_PRODUCE:
    case ID_PRODUCE_SELECTION:
        OnProduce(id == ID_PRODUCE_SELECTION);
        return;
    case ID_EXIT:
        close();
        return;
    case ID_UNDO:
    case ID_REDO:
        stopPreview();
        if (id == ID_UNDO)
            CCommandHistory::GetInstance().Undo();
        else
            CCommandHistory::GetInstance().Redo();
        return;
    case ID_COPY:
    case ID_CUT: {
        TimelineClipboards* clips = panes_ ? panes_->clipboards.get() : nullptr;
        if (!doc || !clips)
            return;
        // Selected animation bars go before the elements that hold them.
        if (!hasRange(*doc) && DocumentQueries::HasSelectedAnimation(*doc)) {
            if (id == ID_CUT)
                EditOperations::CutSelectedAnimations(*doc, *clips, playheadWarning());
            else
                EditOperations::CopySelectedAnimations(*doc, *clips, playheadWarning());
        } else if (id == ID_CUT) {
            SelectionRangeOperations::CutSelection(*doc, *clips);
        } else {
            SelectionRangeOperations::CopyToClipboard(*doc, *clips);
        }
        UpdateCommandStates();
        return;
    }
    case ID_REMOVE_ALL_FROM_MY_MEDIA: {
        auto bin = doc ? std::dynamic_pointer_cast<CMediaBinManager>(doc->GetMediaManager()) : nullptr;
        if (!bin)
            return;
        bool kept = false;
        bin->RemoveMedia(false, &kept);
        if (kept)
            Dialogs().ShowMessage(
                this, {LoadLangString(QStringLiteral("LibrarayMedia"),
                                      QStringLiteral("IDS_LIBRARY_MEDIA_MEDIA_REMOVE_ERROR_MSG"),
                                      QStringLiteral("Media files cannot be deleted while in use on the Timeline. "
                                                     "Remove the files from the Timeline, then try again.")),
                       0, MessagePicture::Warning});
        return;
    }
    case ID_PASTE: {
        TimelineClipboards* clips = panes_ ? panes_->clipboards.get() : nullptr;
        if (!doc || !clips)
            return;
        if (!clips->animations.empty())
            EditOperations::PasteAnimation(*doc, *clips, playheadWarning());
        else
            SelectionRangeOperations::PasteAtPlayhead(*doc, *clips, false, nullptr, 0);
        return;
    }
    case ID_SELECT_ALL:
    case ID_DESELECT_ALL:
        if (!doc)
            return;
        doc->Select(id == ID_SELECT_ALL ? 1 : 0);
        doc->NotifySelectedPropertiesChanged(0);
        if (panes_ && panes_->viewer)
            panes_->viewer->update();
        return;
    case ID_PRECEDING_MEDIA:
    case ID_SUCCEEDING_MEDIA: {
        if (!doc)
            return;
        for (int i = 0; i < doc->GetChildCount(); ++i) {
            auto track = std::dynamic_pointer_cast<CTContainer>(doc->GetChild(i));
            if (!track)
                continue;
            ElementList selected;
            track->CollectSelected(selected);
            if (selected.empty())
                continue;
            double first = selected.front()->GetBeginTime(), last = first;
            for (const ElementPtr& e : selected) {
                first = std::min(first, e->GetBeginTime());
                last = std::max(last, e->GetBeginTime());
            }
            for (int k = 0; k < track->GetChildCount(); ++k) {
                const ElementPtr e = track->GetChild(k);
                const double b = e->GetBeginTime();
                if ((id == ID_PRECEDING_MEDIA && b < first - kEpsilon) ||
                    (id == ID_SUCCEEDING_MEDIA && b > last + kEpsilon))
                    e->Select(1);
            }
        }
        doc->NotifySelectedPropertiesChanged(0);
        if (panes_ && panes_->viewer)
            panes_->viewer->update();
        return;
    }
    case ID_PROJECT_SETTINGS:
    case ID_DISPLAY_PROJECT_SETTINGS:
        ShowProjectSettings();
        return;
    case ID_EXPORT_ZIPPED:
        OnExportZippedProject();
        return;
    case ID_IMPORT_ZIPPED:
        OnImportZippedProject();
        return;
    case ID_OPTIONS: {
        // The pages' range tips show in a tip window of the frame, and their
        // folder and picture choosers are the desktop's.
        CTipWindow tip(this);
        QtPathChooser chooser;
        OptionPageServices services;
        services.options = COptions::Instance();
        services.tipWindow = &tip;
        services.chooser = &chooser;
        COptionDlg dialog(services, this);
        if (dialog.DoModal() != QDialog::Accepted)
            return;
        // The changes apply for this run whatever happens; the user is told
        // when they will not be there the next time.
        if (COptions* options = COptions::Instance(); options && !options->SaveAll())
            showMessage(LoadLangString(QStringLiteral("MontaroDlg"), QStringLiteral("IDS_OPTIONS_SAVE_FAILED"),
                                       QStringLiteral("The settings could not be saved. They apply until the "
                                                      "editor is closed.")),
                        CCustomMsgBox::MsgBoxOk, MessagePicture::Warning, this);
        RestartAutoSaveTimer();
        if (panes_ && panes_->canvas)
            panes_->canvas->update();
        return;
    }
    case ID_PAN_TOOL:
    case ID_EDIT_TOOL:
    case ID_CROP_TOOL:
        // The tool group's button, pressed as a click would.
        if (captionBar_)
            captionBar_->Click(id == ID_PAN_TOOL    ? CCaptionBarManager::PanTool
                               : id == ID_EDIT_TOOL ? CCaptionBarManager::EditTool
                                                    : CCaptionBarManager::CropTool);
        return;
    case ID_PROPERTIES_PANE:
        return TogglePropertyPane();
    case ID_CANVAS_ZOOM_IN:
    case ID_CANVAS_ZOOM_OUT: {
        const auto p = project();
        if (!p)
            return;
        p->SetScaleChoice(id == ID_CANVAS_ZOOM_IN ? p->GetZoomInChoice() : p->GetZoomOutChoice());
        p->fitFlag = 0;
        if (panes_)
            panes_->fitCanvas();
        return;
    }
    case ID_DISPLAY_FIT:
        if (const auto p = project())
            p->fitFlag = 1;
        if (panes_)
            panes_->fitCanvas();
        return;
    case ID_INCREASE_TRACK_HEIGHTS:
    case ID_DECREASE_TRACK_HEIGHTS:
        return changeTrackHeights(id == ID_INCREASE_TRACK_HEIGHTS);
    case ID_PREVIOUS_FRAME:
    case ID_NEXT_FRAME:
        return stepFrames(id == ID_NEXT_FRAME ? 1 : -1);
    case ID_PREVIOUS_EDIT:
    case ID_NEXT_EDIT:
        return jumpToEdit(id == ID_NEXT_EDIT, false);
    case ID_PREVIOUS_MEDIA:
    case ID_NEXT_MEDIA:
        return jumpToEdit(id == ID_NEXT_MEDIA, true);
    case ID_PLAYHEAD_TO_START:
    case ID_PLAYHEAD_TO_END:
        if (!doc)
            return;
        movePlayhead(id == ID_PLAYHEAD_TO_START ? 0.0 : doc->GetEndTime());
        doc->RebuildAlignments();
        doc->SendNotification(id == ID_PLAYHEAD_TO_START ? 29 : 30);
        doc->SendNotification(id == ID_PLAYHEAD_TO_START ? 51 : 52);
        doc->SendNotification(11);
        return;
    case ID_MUTE: {
        CVolumeManager& volume = CVolumeManager::GetInstance();
        volume.ToggleMute();
        return;
    }
    case ID_ABOUT: {
        CHelpAboutDlg::Services services;
        services.programFolder = platform::programFolder();
        services.openUrl = [this](const QUrl& url) { return urlOpener_ ? urlOpener_(url) : OpenWebLink(url.toString()); };
        services.installedPackLines = [] { return CContentPackManager::Instance().InstalledPackLines(); };
        CHelpAboutDlg dialog(std::move(services), this);
        dialog.DoModal();
        return;
    }
    default:
        break;
    }
    if (id > ID_DISPLAY_FIT && id <= ID_DISPLAY_300) {
        static constexpr int kChoiceNumbers[] = {2, 4, 6, 8, 12, 14};
        if (const auto p = project()) {
            p->fitFlag = 0;
            p->SetScaleChoice(FindScaleChoice(kChoiceNumbers[id - ID_DISPLAY_25]));
        }
        if (panes_)
            panes_->fitCanvas();
        return;
    }
    if (id >= ID_QUALITY_FULL && id <= ID_QUALITY_SIXTEENTH)
        return applyPlaybackQuality(id - (ID_QUALITY_FULL - 1));
    for (const WebLink& link : kWebLinks)
        if (link.id == id) {
            OpenWebLink(LoadLangString(QStringLiteral("Menu"), QString::fromLatin1(link.key),
                                       QString::fromLatin1(link.address)));
            return;
        }
}

void CMontaroFrame::applyPlaybackQuality(int choice)
{
    const auto p = project();
    const ProxyChoice next = FindProxyChoice(choice);
    if (!p || next.id == 0 || next.id == p->proxyChoice.id)
        return;
    p->SetProxyChoice(next);
    p->MarkModified();
    AppWindows::PostToMainWindow(platform::msg::WM_PROJECT_MODIFIED, 1, 0);
    if (document_) {
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{p->canvasWidth, p->canvasHeight, next.factor});
        document_->BuildEngineComposition(1);
        document_->SendNotification(32);
    }
}

void CMontaroFrame::changeTrackHeights(bool increase)
{
    if (!document_)
        return;
    const int level = document_->GetTrackHeightFactor();
    const int next = increase ? CTrackViewerAccessory::IncreasedIndex(level) : CTrackViewerAccessory::DecreasedIndex(level);
    if (next < 0)
        return;
    // Through the accessory, so that its slider follows the keys.
    if (auto* box = panes_ && panes_->edit ? qobject_cast<CTrackViewerAccessory*>(panes_->edit->Accessory()) : nullptr) {
        box->OnTrackHeightIndex(next, true);
        return;
    }
    document_->SetTrackHeightFactor(next);
    document_->SetAllTrackHeights(CommandSupport::TrackHeightAtStep(next));
    if (panes_ && panes_->viewer) {
        panes_->viewer->Layout();
        panes_->viewer->update();
    }
    if (panes_ && panes_->headers)
        panes_->headers->update();
}

void CMontaroFrame::movePlayhead(double time)
{
    if (!document_)
        return;
    stopPreview();
    document_->SetPlayheadTime(std::clamp(time, 0.0, document_->GetEndTime()));
    document_->BuildEngineComposition(0);
    if (panes_ && panes_->viewer)
        panes_->viewer->update();
    if (panes_ && panes_->canvas)
        panes_->canvas->update();
}

void CMontaroFrame::stepFrames(int frames)
{
    if (!document_)
        return;
    const double fps = std::max(1.0, GetProjectFrameRate());
    const double frame = std::round(playheadTime(*document_) * fps) + frames;
    movePlayhead(frame / fps);
}

void CMontaroFrame::jumpToEdit(bool forward, bool mediaOnly)
{
    if (!document_)
        return;
    const double now = playheadTime(*document_);
    double best = forward ? document_->GetEndTime() : 0.0;
    for (const ElementPtr& e : allElements(*document_)) {
        if (mediaOnly && e->GetTypeCode() == ElementTypeCode::Caption)
            continue;
        for (const double t : {e->GetBeginTime(), e->GetEndTime()}) {
            if (forward && t > now + kEpsilon)
                best = std::min(best, t);
            if (!forward && t < now - kEpsilon)
                best = std::max(best, t);
        }
    }
    movePlayhead(best);
}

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
#include "document/DocumentNotifications.h"
#include "model/NotificationCodes.h"
#include "document/DocumentQueries.h"
#include "model/elements/CTTrack.h"
#include "model/elements/CTimelineMarkerItem.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"
#include "timeline/CTrackViewerAccessory.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CTipWindow.h"
#include "uicontrols/DarkDialogPalette.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

constexpr double kEpsilon = 1e-6;

enum MenuIndex { FileMenu, EditMenu, ToolsMenu, ViewMenu, HelpMenu, NoMenu };

QKeySequence keys(QKeyCombination a)
{
    return QKeySequence(a);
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

// The scale choices of the display's fixed percentages, 25% to 300%.
constexpr int kDisplayChoiceNumbers[] = {2, 4, 6, 8, 12, 14};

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

// One command: its place in the menus, its keys and what it does. A row
// with id 0 is a separator of its menu.
struct CMontaroFrame::CommandSpec {
    using Handler = void (*)(CMontaroFrame& frame, int id);
    int id = 0;
    int menu = NoMenu;
    const char* label = nullptr;
    QList<QKeySequence> keys = {};
    int submenu = 0; // the popup of the menu it sits in (MenuSubmenu), 0 none
    Handler run = nullptr;
};

// The command table: menu order within each menu, 0 a separator. The
// handlers run once the command's rule allows it.
const std::vector<CMontaroFrame::CommandSpec>& CMontaroFrame::commandSpecs()
{
    using F = CMontaroFrame;
    using Handler = CommandSpec::Handler;
    constexpr int Import = kSubmenuImport, Select = kSubmenuSelect, Display = kSubmenuDisplayArea,
                  Timeline = kSubmenuTimeline, Quality = kSubmenuPlaybackQuality;

    static constexpr auto clipboardsOf = [](F& f) { return f.panes_ ? f.panes_->clipboards.get() : nullptr; };
    static constexpr auto editOf = [](F& f) { return f.panes_ ? f.panes_->edit : nullptr; };
    static constexpr auto libraryOf = [](F& f) {
        return f.panes_ ? qobject_cast<CLibraryWnd*>(f.panes_->library) : nullptr;
    };
    static constexpr auto updateViewer = [](F& f) {
        if (f.panes_ && f.panes_->viewer)
            f.panes_->viewer->update();
    };
    // The families whose ids differ only in a direction or a number.
    const Handler undoRedo = [](F& f, int id) {
        f.stopPreview();
        if (id == ID_UNDO)
            CCommandHistory::GetInstance().Undo();
        else
            CCommandHistory::GetInstance().Redo();
    };
    const Handler copyOrCut = [](F& f, int id) {
        CTDocument* doc = f.document_.get();
        TimelineClipboards* clips = clipboardsOf(f);
        if (!doc || !clips)
            return;
        // Selected animation bars go before the elements that hold them.
        if (!hasRange(*doc) && DocumentQueries::HasSelectedAnimation(*doc)) {
            if (id == ID_CUT)
                EditOperations::CutSelectedAnimations(*doc, *clips, f.playheadWarning());
            else
                EditOperations::CopySelectedAnimations(*doc, *clips, f.playheadWarning());
        } else if (id == ID_CUT) {
            SelectionRangeOperations::CutSelection(*doc, *clips);
        } else {
            SelectionRangeOperations::CopyToClipboard(*doc, *clips);
        }
        f.UpdateCommandStates();
    };
    const Handler selectAllOrNone = [](F& f, int id) {
        CTDocument* doc = f.document_.get();
        if (!doc)
            return;
        doc->Select(id == ID_SELECT_ALL ? 1 : 0);
        doc->NotifySelectedPropertiesChanged(0);
        updateViewer(f);
    };
    const Handler selectNeighbours = [](F& f, int id) {
        CTDocument* doc = f.document_.get();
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
        updateViewer(f);
    };
    const Handler rotate = [](F& f, int id) {
        if (f.document_)
            EditOperations::RotateSelection(*f.document_, id == ID_ROTATE_RIGHT);
    };
    const Handler canvasZoom = [](F& f, int id) {
        const auto p = f.project();
        if (!p)
            return;
        p->SetScaleChoice(id == ID_CANVAS_ZOOM_IN ? p->GetZoomInChoice() : p->GetZoomOutChoice());
        p->fitFlag = 0;
        if (f.panes_)
            f.panes_->fitCanvas();
    };
    const Handler displayScale = [](F& f, int id) {
        if (const auto p = f.project()) {
            p->fitFlag = 0;
            p->SetScaleChoice(FindScaleChoice(kDisplayChoiceNumbers[id - ID_DISPLAY_25]));
        }
        if (f.panes_)
            f.panes_->fitCanvas();
    };
    const Handler trackHeights = [](F& f, int id) { f.changeTrackHeights(id == ID_INCREASE_TRACK_HEIGHTS); };
    const Handler frameStep = [](F& f, int id) { f.stepFrames(id == ID_NEXT_FRAME ? 1 : -1); };
    const Handler editJump = [](F& f, int id) { f.jumpToEdit(id == ID_NEXT_EDIT, false); };
    const Handler mediaJump = [](F& f, int id) { f.jumpToEdit(id == ID_NEXT_MEDIA, true); };
    const Handler quality = [](F& f, int id) { f.applyPlaybackQuality(id - (ID_QUALITY_FULL - 1)); };
    const Handler projectSettings = [](F& f, int) { f.ShowProjectSettings(); };
    const Handler playheadToEdge = [](F& f, int id) {
        CTDocument* doc = f.document_.get();
        if (!doc)
            return;
        f.movePlayhead(id == ID_PLAYHEAD_TO_START ? 0.0 : doc->GetEndTime());
        doc->RebuildAlignments();
        namespace P = Notification::Payload;
        if (id == ID_PLAYHEAD_TO_START) {
            Notification::send(*doc, P::PlayheadToStart{});
            Notification::send(*doc, P::PlayheadToStartSecond{});
        } else {
            Notification::send(*doc, P::PlayheadToEnd{});
            Notification::send(*doc, P::PlayheadToEndSecond{});
        }
        NotifyPlayheadMoved(*doc);
    };
    const Handler tool = [](F& f, int id) {
        // The tool group's button, pressed as a click would.
        if (f.captionBar_)
            f.captionBar_->Click(id == ID_PAN_TOOL    ? CCaptionBarManager::PanTool
                                 : id == ID_EDIT_TOOL ? CCaptionBarManager::EditTool
                                                      : CCaptionBarManager::CropTool);
    };
    const Handler libraryTab = [](F& f, int id) {
        // The letters are the tabs in their order: M is 1, E is 11.
        if (auto* library = libraryOf(f))
            library->SelectTab(id - ID_LIBRARY_TAB_FIRST + 1);
        f.LocalizeMenus();
    };
    const Handler webLink = [](F& f, int id) {
        for (const WebLink& link : kWebLinks)
            if (link.id == id)
                f.OpenWebLink(LoadLangString(QStringLiteral("Menu"), QString::fromLatin1(link.key),
                                             QString::fromLatin1(link.address)));
    };

    static const std::vector<CommandSpec> specs = {
        {.id = F::ID_NEW_PROJECT, .menu = FileMenu, .label = "New Project", .keys = {keys(Qt::CTRL | Qt::Key_N)},
         .run = [](F& f, int) { f.OnNewProject(); }},
        {.id = F::ID_OPEN_PROJECT, .menu = FileMenu, .label = "Open Project...", .keys = {keys(Qt::CTRL | Qt::Key_O)},
         .run = [](F& f, int) { f.OnOpenProject(); }},
        {.id = F::ID_SAVE_PROJECT, .menu = FileMenu, .label = "Save Project", .keys = {keys(Qt::CTRL | Qt::Key_S)},
         .run = [](F& f, int) { f.OnSaveProject(); }},
        {.id = F::ID_SAVE_PROJECT_AS, .menu = FileMenu, .label = "Save Project as...",
         .run = [](F& f, int) { f.OnSaveProjectAs(); }},
        {0, FileMenu, nullptr, {}},
        {.id = F::ID_PRODUCE, .menu = FileMenu, .label = "Produce and Share...", .keys = {keys(Qt::CTRL | Qt::Key_P)},
         .run = [](F& f, int) { f.OnProduce(false); }},
        {.id = F::ID_PRODUCE_SELECTION, .menu = FileMenu, .label = "Produce Timeline Selection as...",
         .run = [](F& f, int) { f.OnProduce(true); }},
        {0, FileMenu, nullptr, {}},
        {.id = F::ID_NEW_RECORDING, .menu = FileMenu, .label = "New Recording...", .keys = {keys(Qt::CTRL | Qt::Key_R)},
         .run = [](F& f, int) { f.StartRecorder(); }},
        {0, FileMenu, nullptr, {}},
        {.id = F::ID_IMPORT_MEDIA, .menu = FileMenu, .label = "Media...", .keys = {keys(Qt::CTRL | Qt::Key_M)},
         .submenu = Import, .run = [](F& f, int) { f.OnImportMedia(); }},
        {.id = F::ID_IMPORT_ZIPPED, .menu = FileMenu, .label = "Zipped Project...",
         .keys = {keys(Qt::CTRL | Qt::Key_E)}, .submenu = Import, .run = [](F& f, int) { f.OnImportZippedProject(); }},
        {.id = F::ID_IMPORT_CONTENT_PACK,
         .menu = FileMenu,
         .label = "Content Pack...",
         .submenu = Import,
         .run =
             [](F& f, int) {
                 QStringList files;
                 if (f.Dialogs().ShowOpenContentPackDialog(&f, &files))
                     f.ImportContentPackFiles(files);
             }},
        {.id = F::ID_EXPORT_ZIPPED, .menu = FileMenu, .label = "Export Zipped Project...",
         .run = [](F& f, int) { f.OnExportZippedProject(); }},
        {0, FileMenu, nullptr, {}},
        {.id = F::ID_PROJECT_SETTINGS, .menu = FileMenu, .label = "Project Settings...", .run = projectSettings},
        {0, FileMenu, nullptr, {}},
        {.id = F::ID_EXIT, .menu = FileMenu, .label = "Exit", .keys = {keys(Qt::CTRL | Qt::Key_W)},
         .run = [](F& f, int) { f.close(); }},

        {.id = F::ID_UNDO, .menu = EditMenu, .label = "Undo", .keys = {keys(Qt::CTRL | Qt::Key_Z)}, .run = undoRedo},
        {.id = F::ID_REDO, .menu = EditMenu, .label = "Redo", .keys = {keys(Qt::CTRL | Qt::Key_Y)}, .run = undoRedo},
        {0, EditMenu, nullptr, {}},
        {.id = F::ID_CUT, .menu = EditMenu, .label = "Cut", .keys = {keys(Qt::CTRL | Qt::Key_X)}, .run = copyOrCut},
        {.id = F::ID_COPY, .menu = EditMenu, .label = "Copy", .keys = {keys(Qt::CTRL | Qt::Key_C)}, .run = copyOrCut},
        {.id = F::ID_PASTE,
         .menu = EditMenu,
         .label = "Paste",
         .keys = {keys(Qt::CTRL | Qt::Key_V)},
         .run =
             [](F& f, int) {
                 CTDocument* doc = f.document_.get();
                 TimelineClipboards* clips = clipboardsOf(f);
                 if (!doc || !clips)
                     return;
                 if (!clips->animations.empty())
                     EditOperations::PasteAnimation(*doc, *clips, f.playheadWarning());
                 else
                     SelectionRangeOperations::PasteAtPlayhead(*doc, *clips, false, nullptr, 0);
             }},
        {.id = F::ID_SPLIT,
         .menu = EditMenu,
         .label = "Split",
         .keys = {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
         .run =
             [](F& f, int) {
                 if (f.document_)
                     SelectionRangeOperations::SplitAtPlayhead(*f.document_);
             }},
        {.id = F::ID_DELETE,
         .menu = EditMenu,
         .label = "Delete",
         .keys = {keys(Qt::Key_Delete)},
         .run =
             [](F& f, int) {
                 if (f.document_)
                     SelectionRangeOperations::DeleteSelection(*f.document_);
             }},
        {.id = F::ID_RIPPLE_DELETE,
         .menu = EditMenu,
         .label = "Ripple Delete",
         .keys = {keys(Qt::CTRL | Qt::Key_Delete)},
         .run =
             [](F& f, int) {
                 if (f.document_)
                     SelectionRangeOperations::RippleDelete(*f.document_);
             }},
        {0, EditMenu, nullptr, {}},
        {.id = F::ID_SELECT_ALL, .menu = EditMenu, .label = "Select All", .keys = {keys(Qt::CTRL | Qt::Key_A)},
         .submenu = Select, .run = selectAllOrNone},
        {.id = F::ID_PRECEDING_MEDIA, .menu = EditMenu, .label = "Preceding Media",
         .keys = {keys(Qt::ALT | Qt::Key_Left)}, .submenu = Select, .run = selectNeighbours},
        {.id = F::ID_SUCCEEDING_MEDIA, .menu = EditMenu, .label = "Succeeding Media",
         .keys = {keys(Qt::ALT | Qt::Key_Right)}, .submenu = Select, .run = selectNeighbours},
        {.id = F::ID_DESELECT_ALL, .menu = EditMenu, .label = "Deselect All", .keys = {keys(Qt::CTRL | Qt::Key_D)},
         .run = selectAllOrNone},
        {0, EditMenu, nullptr, {}},
        {.id = F::ID_COPY_PROPERTIES,
         .menu = EditMenu,
         .label = "Copy Properties",
         .keys = {keys(Qt::CTRL | Qt::ALT | Qt::Key_C)},
         .run =
             [](F& f, int) {
                 if (TimelineClipboards* clips = clipboardsOf(f); clips && f.document_)
                     clips->imageProperties.CopyFromSelection(*f.document_);
             }},
        {.id = F::ID_PASTE_PROPERTIES,
         .menu = EditMenu,
         .label = "Paste Properties",
         .keys = {keys(Qt::CTRL | Qt::ALT | Qt::Key_P)},
         .run =
             [](F& f, int) {
                 TimelineClipboards* clips = clipboardsOf(f);
                 if (!clips || !f.document_)
                     return;
                 const CTDocument& doc = *f.document_;
                 RunNewCommand<CCommandPasteProperties>(f.document_, clips->imageProperties.PasteTargets(doc),
                                                        clips->imageProperties.GetProperty(),
                                                        clips->imageProperties.GetBlendMode(), playheadTime(doc));
             }},
        {.id = F::ID_COPY_FILTERS,
         .menu = EditMenu,
         .label = "Copy Filters",
         .run =
             [](F& f, int) {
                 if (TimelineClipboards* clips = clipboardsOf(f); clips && f.document_)
                     PropertyClipboards::CopyFilters(*f.document_, clips->filters);
             }},
        {.id = F::ID_PASTE_FILTERS,
         .menu = EditMenu,
         .label = "Paste Filters",
         .run =
             [](F& f, int) {
                 TimelineClipboards* clips = clipboardsOf(f);
                 if (!clips || !f.document_)
                     return;
                 const CTDocument& doc = *f.document_;
                 const auto rows = clips->filters.CopyRows();
                 RunPasteFilterPropertiesCommand(f.document_, clips->filters.PasteTargets(doc),
                                                 std::vector<LayerPtr>(rows.begin(), rows.end()), playheadTime(doc));
             }},
        {0, EditMenu, nullptr, {}},
        {.id = F::ID_ROTATE_LEFT, .menu = EditMenu, .label = "Rotate Left",
         .keys = {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_L)}, .run = rotate},
        {.id = F::ID_ROTATE_RIGHT, .menu = EditMenu, .label = "Rotate Right",
         .keys = {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_R)}, .run = rotate},
        {0, EditMenu, nullptr, {}},
        {.id = F::ID_ADD_CAPTION,
         .menu = EditMenu,
         .label = "Add Caption",
         .keys = {keys(Qt::SHIFT | Qt::Key_C)},
         .run =
             [](F& f, int) {
                 if (f.panes_)
                     AddCaptionThroughLibrary(f.panes_->library);
             }},
        {0, EditMenu, nullptr, {}},
        {.id = F::ID_REMOVE_ALL_FROM_TIMELINE,
         .menu = EditMenu,
         .label = "Remove All from Timeline",
         .keys = {keys(Qt::CTRL | Qt::ALT | Qt::Key_T)},
         .run =
             [](F& f, int) {
                 if (f.document_)
                     SelectionRangeOperations::RemoveAllTimelineElements(*f.document_);
             }},
        {.id = F::ID_REMOVE_ALL_FROM_MY_MEDIA,
         .menu = EditMenu,
         .label = "Remove All from My Media",
         .keys = {keys(Qt::CTRL | Qt::ALT | Qt::Key_R)},
         .run =
             [](F& f, int) {
                 CTDocument* doc = f.document_.get();
                 auto bin = doc ? std::dynamic_pointer_cast<CMediaBinManager>(doc->GetMediaManager()) : nullptr;
                 if (!bin)
                     return;
                 bool kept = false;
                 bin->RemoveMedia(false, &kept);
                 if (kept)
                     f.Dialogs().ShowMessage(
                         &f, {LoadLangString(QStringLiteral("LibrarayMedia"),
                                             QStringLiteral("IDS_LIBRARY_MEDIA_MEDIA_REMOVE_ERROR_MSG"),
                                             QStringLiteral("Media files cannot be deleted while in use on the "
                                                            "Timeline. Remove the files from the Timeline, then "
                                                            "try again.")),
                              0, MessagePicture::Warning});
             }},
        {.id = F::ID_REMOVE_ALL_CAPTIONS,
         .menu = EditMenu,
         .label = "Remove All Captions",
         .keys = {keys(Qt::CTRL | Qt::ALT | Qt::Key_S)},
         .run =
             [](F& f, int) {
                 if (f.document_)
                     SelectionRangeOperations::RemoveAllCaptions(*f.document_, false);
             }},

        {.id = F::ID_OPTIONS,
         .menu = ToolsMenu,
         .label = "Options...",
         .keys = {keys(Qt::ALT | Qt::Key_O)},
         .run =
             [](F& f, int) {
                 // The pages' range tips show in a tip window of the frame, and
                 // their folder and picture choosers are the desktop's.
                 CTipWindow tip(&f);
                 QtPathChooser chooser;
                 OptionPageServices services;
                 services.options = COptions::Instance();
                 services.tipWindow = &tip;
                 services.chooser = &chooser;
                 COptionDlg dialog(services, &f);
                 if (dialog.DoModal() != QDialog::Accepted)
                     return;
                 // The changes apply for this run whatever happens; the user is
                 // told when they will not be there the next time.
                 if (COptions* options = COptions::Instance(); options && !options->SaveAll())
                     f.showMessage(LoadLangString(QStringLiteral("MontaroDlg"),
                                                  QStringLiteral("IDS_OPTIONS_SAVE_FAILED"),
                                                  QStringLiteral("The settings could not be saved. They apply until "
                                                                 "the editor is closed.")),
                                   CCustomMsgBox::MsgBoxOk, MessagePicture::Warning, &f);
                 f.RestartAutoSaveTimer();
                 if (f.panes_ && f.panes_->canvas)
                     f.panes_->canvas->update();
             }},
        {.id = F::ID_SNAPSHOT,
         .menu = ToolsMenu,
         .label = "Snapshot",
         .keys = {keys(Qt::SHIFT | Qt::Key_S)},
         .run =
             [](F& f, int) {
                 if (CEditWnd* edit = editOf(f); edit && f.document_)
                     edit->PlayerToolbar()->OnSnapshot();
             }},

        {.id = F::ID_SHOW_CONTENT_PANE,
         .menu = ViewMenu,
         .label = "Show Content Pane",
         .keys = {keys(Qt::CTRL | Qt::Key_1)},
         .run =
             [](F& f, int) {
                 if (auto* library = libraryOf(f))
                     library->ToggleContainer();
                 f.LocalizeMenus();
             }},
        {.id = F::ID_CANVAS_ZOOM_IN, .menu = ViewMenu, .label = "Zoom In",
         .keys = {keys(Qt::Key_Equal), keys(Qt::KeypadModifier | Qt::Key_Plus)}, .submenu = Display, .run = canvasZoom},
        {.id = F::ID_CANVAS_ZOOM_OUT, .menu = ViewMenu, .label = "Zoom Out",
         .keys = {keys(Qt::Key_Minus), keys(Qt::KeypadModifier | Qt::Key_Minus)}, .submenu = Display,
         .run = canvasZoom},
        {.id = F::ID_DISPLAY_FIT,
         .menu = ViewMenu,
         .label = "Fit",
         .submenu = Display,
         .run =
             [](F& f, int) {
                 if (const auto p = f.project())
                     p->fitFlag = 1;
                 if (f.panes_)
                     f.panes_->fitCanvas();
             }},
        {.id = F::ID_DISPLAY_25, .menu = ViewMenu, .label = "25%", .submenu = Display, .run = displayScale},
        {.id = F::ID_DISPLAY_25 + 1, .menu = ViewMenu, .label = "50%", .submenu = Display, .run = displayScale},
        {.id = F::ID_DISPLAY_25 + 2, .menu = ViewMenu, .label = "75%", .submenu = Display, .run = displayScale},
        {.id = F::ID_DISPLAY_25 + 3, .menu = ViewMenu, .label = "100%", .submenu = Display, .run = displayScale},
        {.id = F::ID_DISPLAY_25 + 4, .menu = ViewMenu, .label = "200%", .submenu = Display, .run = displayScale},
        {.id = F::ID_DISPLAY_300, .menu = ViewMenu, .label = "300%", .submenu = Display, .run = displayScale},
        {.id = F::ID_DETACH_CANVAS, .menu = ViewMenu, .label = "Detach Display Area", .submenu = Display,
         .run = [](F& f, int) { f.detached_ ? f.AttachCanvas() : f.DetachCanvas(); }},
        {.id = F::ID_FULL_SCREEN, .menu = ViewMenu, .label = "Full Screen/Restore", .keys = {keys(Qt::Key_F)},
         .submenu = Display, .run = [](F& f, int) { f.EnterFullScreen(); }},
        {.id = F::ID_TIMELINE_ZOOM_IN,
         .menu = ViewMenu,
         .label = "Zoom In",
         .keys = {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal)},
         .submenu = Timeline,
         .run =
             [](F& f, int) {
                 if (CEditWnd* edit = editOf(f); edit && f.document_)
                     edit->Toolbar()->ZoomIn();
             }},
        {.id = F::ID_TIMELINE_ZOOM_OUT,
         .menu = ViewMenu,
         .label = "Zoom Out",
         .keys = {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Minus)},
         .submenu = Timeline,
         .run =
             [](F& f, int) {
                 if (CEditWnd* edit = editOf(f); edit && f.document_)
                     edit->Toolbar()->ZoomOut();
             }},
        {.id = F::ID_TIMELINE_FIT,
         .menu = ViewMenu,
         .label = "Zoom to Fit Timeline",
         .keys = {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
         .submenu = Timeline,
         .run =
             [](F& f, int) {
                 if (CEditWnd* edit = editOf(f); edit && f.document_)
                     edit->OnZoomToFit();
             }},
        {.id = F::ID_INCREASE_TRACK_HEIGHTS, .menu = ViewMenu, .label = "Increase Track Heights",
         .keys = {keys(Qt::ALT | Qt::Key_Equal)}, .submenu = Timeline, .run = trackHeights},
        {.id = F::ID_DECREASE_TRACK_HEIGHTS, .menu = ViewMenu, .label = "Decrease Track Heights",
         .keys = {keys(Qt::ALT | Qt::Key_Minus)}, .submenu = Timeline, .run = trackHeights},
        {.id = F::ID_PREVIOUS_FRAME, .menu = ViewMenu, .label = "Previous Frame", .keys = {keys(Qt::Key_Left)},
         .submenu = Timeline, .run = frameStep},
        {.id = F::ID_NEXT_FRAME, .menu = ViewMenu, .label = "Next Frame", .keys = {keys(Qt::Key_Right)},
         .submenu = Timeline, .run = frameStep},
        {.id = F::ID_PREVIOUS_EDIT, .menu = ViewMenu, .label = "Previous Edit", .keys = {keys(Qt::Key_Up)},
         .submenu = Timeline, .run = editJump},
        {.id = F::ID_NEXT_EDIT, .menu = ViewMenu, .label = "Next Edit", .keys = {keys(Qt::Key_Down)},
         .submenu = Timeline, .run = editJump},
        {.id = F::ID_PREVIOUS_MEDIA, .menu = ViewMenu, .label = "Previous Media",
         .keys = {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Left)}, .submenu = Timeline, .run = mediaJump},
        {.id = F::ID_NEXT_MEDIA, .menu = ViewMenu, .label = "Next Media",
         .keys = {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Right)}, .submenu = Timeline, .run = mediaJump},
        {.id = F::ID_QUALITY_FULL, .menu = ViewMenu, .label = "Full", .submenu = Quality, .run = quality},
        {.id = F::ID_QUALITY_FULL + 1, .menu = ViewMenu, .label = "1/2", .submenu = Quality, .run = quality},
        {.id = F::ID_QUALITY_FULL + 2, .menu = ViewMenu, .label = "1/4", .submenu = Quality, .run = quality},
        {.id = F::ID_QUALITY_FULL + 3, .menu = ViewMenu, .label = "1/8", .submenu = Quality, .run = quality},
        {.id = F::ID_QUALITY_SIXTEENTH, .menu = ViewMenu, .label = "1/16", .submenu = Quality, .run = quality},
        {0, ViewMenu, nullptr, {}},
        {.id = F::ID_PROPERTIES_PANE, .menu = ViewMenu, .label = "Show Properties Pane",
         .keys = {keys(Qt::CTRL | Qt::Key_2)}, .run = [](F& f, int) { f.TogglePropertyPane(); }},
        // The caption bar's display-scale popup opens the project settings too.
        {.id = F::ID_DISPLAY_PROJECT_SETTINGS, .menu = NoMenu, .label = "Project Settings...", .run = projectSettings},
        {.id = F::ID_DETACH_DISPLAY, .menu = NoMenu, .label = "Detach Display Area",
         .run = [](F& f, int) { f.DetachCanvas(); }},
        {.id = F::ID_REATTACH_DISPLAY, .menu = NoMenu, .label = "Reattach Display Area",
         .run = [](F& f, int) { f.AttachCanvas(); }},
        {.id = F::ID_PLAYHEAD_TO_START, .menu = NoMenu,  .keys = {keys(Qt::Key_PageUp)}, .run = playheadToEdge},
        {.id = F::ID_PLAYHEAD_TO_END, .menu = NoMenu,  .keys = {keys(Qt::Key_PageDown)}, .run = playheadToEdge},
        {.id = F::ID_PAN_TOOL, .menu = NoMenu, .keys = {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}, .run = tool},
        {.id = F::ID_EDIT_TOOL, .menu = NoMenu, .keys = {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_E)}, .run = tool},
        {.id = F::ID_CROP_TOOL, .menu = NoMenu, .keys = {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}, .run = tool},
        {.id = F::ID_MUTE, .menu = NoMenu,  .keys = {keys(Qt::ALT | Qt::Key_M)},
         .run = [](F&, int) { CVolumeManager::GetInstance().ToggleMute(); }},
        {.id = F::ID_LIBRARY_TAB_FIRST + 0, .menu = NoMenu, .keys = {keys(Qt::Key_M)}, .run = libraryTab},
        {.id = F::ID_LIBRARY_TAB_FIRST + 1, .menu = NoMenu, .keys = {keys(Qt::Key_T)}, .run = libraryTab},
        {.id = F::ID_LIBRARY_TAB_FIRST + 2, .menu = NoMenu, .keys = {keys(Qt::Key_R)}, .run = libraryTab},
        {.id = F::ID_LIBRARY_TAB_FIRST + 3, .menu = NoMenu, .keys = {keys(Qt::Key_S)}, .run = libraryTab},
        {.id = F::ID_LIBRARY_TAB_FIRST + 4, .menu = NoMenu, .keys = {keys(Qt::Key_D)}, .run = libraryTab},
        {.id = F::ID_LIBRARY_TAB_FIRST + 5, .menu = NoMenu, .keys = {keys(Qt::Key_A)}, .run = libraryTab},
        {.id = F::ID_LIBRARY_TAB_FIRST + 6, .menu = NoMenu, .keys = {keys(Qt::Key_B)}, .run = libraryTab},
        {.id = F::ID_LIBRARY_TAB_FIRST + 7, .menu = NoMenu, .keys = {keys(Qt::Key_L)}, .run = libraryTab},
        {.id = F::ID_LIBRARY_TAB_FIRST + 8, .menu = NoMenu, .keys = {keys(Qt::Key_O)}, .run = libraryTab},
        {.id = F::ID_LIBRARY_TAB_FIRST + 9, .menu = NoMenu, .keys = {keys(Qt::Key_C)}, .run = libraryTab},
        {.id = F::ID_LIBRARY_TAB_LAST, .menu = NoMenu, .keys = {keys(Qt::Key_E)}, .run = libraryTab},

        {.id = F::ID_HELP_CONTENTS, .menu = HelpMenu, .label = "Help &Contents", .keys = {keys(Qt::Key_F1)},
         .run = webLink},
        {0, HelpMenu, nullptr, {}},
        {.id = F::ID_HELP_SUPPORT, .menu = HelpMenu, .label = "Product &Support and Resources", .run = webLink},
        {.id = F::ID_HELP_CUSTOMER_SUPPORT, .menu = HelpMenu, .label = "Cus&tomer Support", .run = webLink},
        {.id = F::ID_HELP_PRODUCTS, .menu = HelpMenu, .label = "Kerb&o Products", .run = webLink},
        {.id = F::ID_HELP_COMMUNITY, .menu = HelpMenu, .label = "Pixalto Communit&y", .run = webLink},
        {.id = F::ID_HELP_FACEBOOK, .menu = HelpMenu, .label = "&Facebook", .run = webLink},
        {.id = F::ID_HELP_TWITTER, .menu = HelpMenu, .label = "T&witter", .run = webLink},
        {0, HelpMenu, nullptr, {}},
        {.id = F::ID_ABOUT,
         .menu = HelpMenu,
         .label = "About Pixalto Velmora",
         .run =
             [](F& f, int) {
                 CHelpAboutDlg::Services services;
                 services.programFolder = platform::programFolder();
                 services.openUrl = [&f](const QUrl& url) {
                     return f.urlOpener_ ? f.urlOpener_(url) : f.OpenWebLink(url.toString());
                 };
                 services.installedPackLines = [] { return CContentPackManager::Instance().InstalledPackLines(); };
                 CHelpAboutDlg dialog(std::move(services), &f);
                 dialog.DoModal();
             }},
    };
    return specs;
}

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
    menuBar_->setStyleSheet(QStringLiteral("QMenuBar { background: %1; color: %2; }"
                                            "QMenuBar::item { background: transparent; padding: 4px 10px; }"
                                            "QMenuBar::item:selected { background: %3; }")
                                .arg(back, text, hover)
                            + DarkDialogPalette::MenuStyle());
    // The menus that are not the menu bar's own.
    for (QMenu* menu : {displayMenu_, recentMenu_})
        if (menu)
            menu->setStyleSheet(DarkDialogPalette::MenuStyle());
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
        *checkable = true;
        return p && !p->fitFlag && p->scaleChoice.id == kDisplayChoiceNumbers[id - ID_DISPLAY_25];
    }
    if (id == ID_PROPERTIES_PANE) {
        *checkable = true;
        return panes_ && panes_->properties && !panes_->properties->isHidden();
    }
    *checkable = false;
    return false;
}

QStringList CMontaroFrame::CommandTableFaults()
{
    QStringList faults;
    std::set<int> seen;
    for (const CommandSpec& spec : commandSpecs()) {
        if (!spec.id)
            continue;
        if (!spec.run)
            faults << QStringLiteral("%1 has no handler").arg(spec.id);
        if (!seen.insert(spec.id).second)
            faults << QStringLiteral("%1 is listed twice").arg(spec.id);
    }
    return faults;
}

void CMontaroFrame::runCommandHandler(int id)
{
    for (const CommandSpec& spec : commandSpecs())
        if (spec.id == id && spec.run)
            return spec.run(*this, id);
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
        // Quality 0: the toolbar keeps the choice it shows, which is the one just made.
        NotifyPlaybackQualityChanged(*document_, 0);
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

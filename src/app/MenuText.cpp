/*
 * Holds the tables of language keys and English defaults for the menu items and turns an entry
 * into the text an item shows. A caller takes an entry from FindMenuText by command id, or walks
 * one of the tables, and passes it with a lookup function to MenuItemText, which asks for the
 * label and, where the entry has one, the shortcut text. The tables are function-local constants
 * built at the first call and not changed afterwards, so references and pointers into them stay
 * good while the program runs.
 */
#include "app/MenuText.h"

#include "app/CMontaroFrame.h"

namespace {

using F = CMontaroFrame;
constexpr const char* kMenu = "Menu";
// Section of the entries whose labels are shared with the timeline element's popup: produce
// selection, copy filters and paste filters. Looking these keys up under kMenu would ask the wrong
// section and so risk falling back to English.
constexpr const char* kElement = "TrackElementMenu";

// The content-pane and detach items come twice; FindMenuText picks by state.
constexpr int kHideLibrary = 0, kShowLibrary = 1, kDetach = 2, kAttach = 3, kDimDetach = 4, kDimAttach = 5;

// Texts of the items that FindMenuText picks by position instead of by searching for the id. Two
// ids occur twice here, so a search by id would find just the first of each pair.
const std::vector<MenuTextEntry>& stateTexts()
{
    // The order must match the index constants above: kHideLibrary is 0 and names the first row,
    // kDimAttach is 5 and names the last. A row inserted or moved without changing the constants
    // makes FindMenuText return another item's text, and nothing checks the index.
    static const std::vector<MenuTextEntry> entries = {
        {F::ID_SHOW_CONTENT_PANE, kMenu, "IDS_VIEW_MENU_HIDE_LIBRARY", "Hide Content Pane", "Ctrl+1"},
        {F::ID_SHOW_CONTENT_PANE, kMenu, "IDS_VIEW_MENU_SHOW_LIBRARY", "Show Content Pane", "Ctrl+1"},
        {F::ID_DETACH_CANVAS, kMenu, "IDS_VIEW_MENU_CANVAS_DETACH", "Detach Display Area", nullptr},
        {F::ID_DETACH_CANVAS, kMenu, "IDS_VIEW_MENU_CANVAS_ATTACH", "Reattach Display Area", nullptr},
        {F::ID_DETACH_DISPLAY, kMenu, "IDS_DIM_DETACH", "Detach Display Area", nullptr},
        {F::ID_REATTACH_DISPLAY, kMenu, "IDS_DIM_ATTACH", "Reattach Display Area", nullptr},
    };
    return entries;
}

} // namespace

// The table FindMenuText searches for ids that its switch doesn't handle. The content-pane and
// detach items are not in it, so code that walks this table to relabel a menu has to get those
// four ids through FindMenuText.
const std::vector<MenuTextEntry>& MenuCommandTexts()
{
    // Fields left out at the end of a row stay null, and MenuItemText then derives them from the
    // label's section and key. A row spells them out just where the language files break that
    // pattern, so a null before the last field means "same section as the label". An ampersand in
    // a label marks the mnemonic letter and is passed on as it is. The shortcut strings are text
    // to show; no key is bound here.
    static const std::vector<MenuTextEntry> entries = {
        {F::ID_NEW_PROJECT, kMenu, "IDS_FILE_NEWPROJECT", "New Project", "Ctrl+N"},
        {F::ID_OPEN_PROJECT, kMenu, "IDS_FILE_OPENPROJECT", "Open Project...", "Ctrl+O"},
        {F::ID_SAVE_PROJECT, kMenu, "IDS_FILE_SAVEPROJECT", "Save Project", "Ctrl+S"},
        {F::ID_SAVE_PROJECT_AS, kMenu, "IDS_FILE_SAVEPROJECTAS", "Save Project as...", nullptr},
        {F::ID_PRODUCE, kMenu, "IDS_FILE_PRODUCE", "Produce and Share...", "Ctrl+P", "Application_Title",
         "IDS_APPLICATION_TITLE_PRODUCE_SHORTCUT"},
        {F::ID_PRODUCE_SELECTION, kElement, "IDS_POPMENU_PRODUCE_SELECTION_AS", "Produce Timeline Selection as...",
         nullptr},
        {F::ID_NEW_RECORDING, kMenu, "IDS_FILE_MENU_NEWRECORDING", "New Recording...", "Ctrl+R"},
        {F::ID_IMPORT_MEDIA, kMenu, "IDS_FILE_IMPORT_MEDIA", "Media...", "Ctrl+M"},
        {F::ID_IMPORT_ZIPPED, kMenu, "IDS_FILE_IMPORT_ZIPPED_PROJECT", "Zipped Project...", "Ctrl+E"},
        {F::ID_IMPORT_CONTENT_PACK, kMenu, "IDS_FILE_IMPORT_CONTENT_PACK", "Content Pack...", nullptr},
        {F::ID_EXPORT_ZIPPED, kMenu, "IDS_FILE_EXPORT_AS_ZIP", "Export Zipped Project...", nullptr},
        {F::ID_PROJECT_SETTINGS, kMenu, "IDS_FILE_PROJECT_SETTINGS", "Project Settings...", nullptr},
        {F::ID_EXIT, kMenu, "IDS_FILE_EXIT", "Exit", "Ctrl+W"},

        {F::ID_UNDO, kMenu, "IDS_EDITMENU_UNDO", "Undo", "Ctrl+Z"},
        {F::ID_REDO, kMenu, "IDS_EDITMENU_REDO", "Redo", "Ctrl+Y"},
        {F::ID_CUT, kMenu, "IDS_EDITMENU_CUT", "Cut", "Ctrl+X"},
        {F::ID_COPY, kMenu, "IDS_EDITMENU_COPY", "Copy", "Ctrl+C"},
        {F::ID_PASTE, kMenu, "IDS_EDITMENU_PASTE", "Paste", "Ctrl+V"},
        {F::ID_SPLIT, kMenu, "IDS_EDITMENU_SPLIT", "Split", "Ctrl+Shift+S"},
        {F::ID_DELETE, kMenu, "IDS_EDITMENU_DELETE", "Delete", "Del"},
        {F::ID_RIPPLE_DELETE, kMenu, "IDS_EDITMENU_RIPPLE_DELETE", "Ripple Delete", "Ctrl+Del"},
        {F::ID_SELECT_ALL, kMenu, "IDS_EDIT_MENU_SELECT_SELECTALL", "Select All", "Ctrl+A"},
        {F::ID_PRECEDING_MEDIA, kMenu, "IDS_EDIT_MENU_SELECT_PRECEDINGMEDIA", "Preceding Media", "Alt+Left"},
        {F::ID_SUCCEEDING_MEDIA, kMenu, "IDS_EDIT_MENU_SELECT_SUCCEEDINGMEDIA", "Succeeding Media", "Alt+Right"},
        {F::ID_DESELECT_ALL, kMenu, "IDS_EDITMENU_DESELECT_ALL", "Deselect All", "Ctrl+D"},
        {F::ID_COPY_PROPERTIES, kMenu, "IDS_EDITMENU_COPY_PROPERTIES", "Copy Properties", "Ctrl+Alt+C"},
        {F::ID_PASTE_PROPERTIES, kMenu, "IDS_EDITMENU_PASTE_PROPERTIES", "Paste Properties", "Ctrl+Alt+P"},
        {F::ID_COPY_FILTERS, kElement, "IDS_POPMENU_COPY_FILTERS", "Copy Filters", nullptr},
        {F::ID_PASTE_FILTERS, kElement, "IDS_POPMENU_PASTE_FILTERS", "Paste Filters", nullptr},
        {F::ID_ROTATE_LEFT, kMenu, "IDS_EDIT_MENU_ROTATE_LEFT", "Rotate Left", "Ctrl+Shift+L"},
        {F::ID_ROTATE_RIGHT, kMenu, "IDS_EDIT_MENU_ROTATE_RIGHT", "Rotate Right", "Ctrl+Shift+R"},
        {F::ID_ADD_CAPTION, kMenu, "IDS_EDIT_MENU_ADD_CAPTION", "Add Caption", "Shift+C"},
        {F::ID_REMOVE_ALL_FROM_TIMELINE, kMenu, "IDS_EDITMENU_REMOVE_ALL_TIMELINE", "Remove All from Timeline",
         "Ctrl+Alt+T", nullptr, "IDS_EDIT_MENU_REMOVE_ALL_FROM_TIMELINE_SHORTCUT"},
        {F::ID_REMOVE_ALL_FROM_MY_MEDIA, kMenu, "IDS_EDITMENU_REMOVE_ALL_MEDIAS", "Remove All from My Media",
         "Ctrl+Alt+R"},
        {F::ID_REMOVE_ALL_CAPTIONS, kMenu, "IDS_EDITMENU_REMOVE_ALL_CAPTIONS", "Remove All Captions", "Ctrl+Alt+S"},

        {F::ID_OPTIONS, kMenu, "IDS_TOOLS_OPTIONS", "Options...", "Alt+O"},
        {F::ID_SNAPSHOT, kMenu, "IDS_TOOLS_MENU_SNAPSHOT", "Snapshot", "Shift+S"},

        {F::ID_CANVAS_ZOOM_IN, kMenu, "IDS_VIEW_MENU_CANVAS_ZOOM_IN", "Zoom In", "="},
        {F::ID_CANVAS_ZOOM_OUT, kMenu, "IDS_VIEW_MENU_CANVAS_ZOOM_OUT", "Zoom Out", "-"},
        {F::ID_FULL_SCREEN, kMenu, "IDS_VIEW_MENU_CANVAS_FULLSCREEN", "Full Screen/Restore", nullptr},
        {F::ID_TIMELINE_ZOOM_IN, kMenu, "IDS_VIEW_MENU_TIMELINE_ZOOM_IN", "Zoom In", "Ctrl+Shift+="},
        {F::ID_TIMELINE_ZOOM_OUT, kMenu, "IDS_VIEW_MENU_TIMELINE_ZOOM_OUT", "Zoom Out", "Ctrl+Shift+-"},
        {F::ID_TIMELINE_FIT, kMenu, "IDS_VIEW_MENU_TIMELINE_ZOOM_TO_FIT", "Zoom to Fit Timeline", "Ctrl+Shift+F"},
        {F::ID_INCREASE_TRACK_HEIGHTS, kMenu, "IDS_VIEW_MENU_TIMELINE_INCREASE_TRACK_HEIGHT", "Increase Track Heights",
         "Alt+="},
        {F::ID_DECREASE_TRACK_HEIGHTS, kMenu, "IDS_VIEW_MENU_TIMELINE_DECREASE_TRACK_HEIGHT", "Decrease Track Heights",
         "Alt+-"},
        {F::ID_PREVIOUS_FRAME, kMenu, "IDS_VIEW_MENU_TIMELINE_PREVIOUS_FRAME", "Previous Frame", "Left"},
        {F::ID_NEXT_FRAME, kMenu, "IDS_VIEW_MENU_TIMELINE_NEXT_FRAME", "Next Frame", "Right"},
        // These three shortcut keys are spelt so in the language files.
        {F::ID_PREVIOUS_EDIT, kMenu, "IDS_VIEW_MENU_TIMELINE_PREVIOUS_EDIT", "Previous Edit", "Up", nullptr,
         "IDS_VIEW_MENU_TIMELINE_PREVIOUS_EDIT_SHORTCUR"},
        {F::ID_NEXT_EDIT, kMenu, "IDS_VIEW_MENU_TIMELINE_NEXT_EDIT", "Next Edit", "Down", nullptr,
         "IDS_VIEW_MENU_TIMELINE_NEXT_EDIT_SHORTCUR"},
        {F::ID_PREVIOUS_MEDIA, kMenu, "IDS_VIEW_MENU_TIMELINE_PREVIOUS_MEDIA", "Previous Media", "Ctrl+Shift+Left",
         nullptr, "IDS_VIEW_MENU_TIMELINE_PREVIOUS_MEDIA_SHORTCUR"},
        {F::ID_NEXT_MEDIA, kMenu, "IDS_VIEW_MENU_TIMELINE_NEXT_MEDIA", "Next Media", "Ctrl+Shift+Right"},
        {F::ID_QUALITY_FULL, kMenu, "IDS_VIEW_MENU_PLAYBACK_QUALITY_FULL", "Full", nullptr},

        {F::ID_HELP_CONTENTS, kMenu, "IDS_HELP_TOPICS", "Help &Contents", "F1", nullptr, "IDS_HELP_CONTENTS_SHORTCUT"},
        {F::ID_HELP_SUPPORT, kMenu, "IDS_HELP_PRODUCTSUPPORT", "Product &Support and Resources", nullptr},
        {F::ID_HELP_CUSTOMER_SUPPORT, kMenu, "IDS_HELP_CUSTOMERSUPPORT", "Cus&tomer Support", nullptr},
        {F::ID_HELP_PRODUCTS, kMenu, "IDS_HELP_KERBOPRODUCT", "Kerb&o Products", nullptr},
        {F::ID_HELP_COMMUNITY, kMenu, "IDS_HELP_KERBO_COMMUNITY", "Pixalto Communit&y", nullptr},
        {F::ID_HELP_FACEBOOK, kMenu, "IDS_HELP_FACEBOOK", "&Facebook", nullptr},
        {F::ID_HELP_TWITTER, kMenu, "IDS_HELP_TWITTER", "T&witter", nullptr},
        {F::ID_ABOUT, kMenu, "IDS_APP_ABOUT", "About Pixalto Velmora", nullptr},

        {F::ID_DISPLAY_FIT, kMenu, "IDS_CANVAS_DIMENSION_SETTING_FIT", "Fit", nullptr},
        {F::ID_DISPLAY_PROJECT_SETTINGS, "ProjectSettingsDlg", "IDS_PROJECT_SETTINGS_DLG_TITLE", "Project Settings...",
         nullptr},
    };
    return entries;
}

// Kept apart from the commands because the ids are unique only within a table: 1 is Display Area
// here but Move in WindowMenuTexts. FindMenuText doesn't search this table, so a submenu's id must
// not be passed to it.
const std::vector<MenuTextEntry>& MenuSubmenuTexts()
{
    static const std::vector<MenuTextEntry> entries = {
        {kSubmenuRecentProjects, kMenu, "IDS_FILE_RECENTPROJECTS", "Recent Projects", nullptr},
        {kSubmenuImport, kMenu, "IDS_FILE_IMPORT", "Import", nullptr},
        {kSubmenuSelect, kMenu, "IDS_EDIT_MENU_SELECT", "Select", nullptr},
        {kSubmenuDisplayArea, kMenu, "IDS_VIEW_MENU_CANVAS", "Display Area", nullptr},
        {kSubmenuTimeline, kMenu, "IDS_VIEW_MENU_TIMELINE", "Timeline", nullptr},
        {kSubmenuPlaybackQuality, kMenu, "IDS_VIEW_MENU_PLAYBACK_QUALITY", "Playback Quality", nullptr},
    };
    return entries;
}

// Returns a pointer into one of the static tables, so the caller must not free it and may keep it.
// What it keeps is the entry for the state at the time of the call; after the pane or the display
// area changes, the caller has to ask again.
const MenuTextEntry* FindMenuText(int id, bool contentPaneShown, bool displayDetached)
{
    const auto& states = stateTexts();
    // These ids must be settled before the search below, which would give null for them. The
    // content-pane label names the action, not the state: with the pane shown the entry is "Hide
    // Content Pane". ID_DETACH_CANVAS works the same way with displayDetached, while the last two
    // ids have one fixed text each and ignore both flags.
    switch (id) {
    case F::ID_SHOW_CONTENT_PANE:
        return &states[contentPaneShown ? kHideLibrary : kShowLibrary];
    case F::ID_DETACH_CANVAS:
        return &states[displayDetached ? kAttach : kDetach];
    case F::ID_DETACH_DISPLAY:
        return &states[kDimDetach];
    case F::ID_REATTACH_DISPLAY:
        return &states[kDimAttach];
    default:
        break;
    }
    // A linear search in which the first match wins, so a second row with the same id would have
    // no effect here.
    for (const MenuTextEntry& entry : MenuCommandTexts())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

const std::vector<MenuTextEntry>& WindowMenuTexts()
{
    // The ids are places in the window menu, counted from 0, and not command ids. The rows must
    // keep the menu's order.
    static const std::vector<MenuTextEntry> texts = {
        {0, kMenu, "IDS_SYSTEM_MENU_RESTORE", "Restore", nullptr},
        {1, kMenu, "IDS_SYSTEM_MENU_MOVE", "Move", nullptr},
        {2, kMenu, "IDS_SYSTEM_MENU_SIZE", "Size", nullptr},
        {3, kMenu, "IDS_SYSTEM_MENU_MINIMIZE", "Minimize", nullptr},
        {4, kMenu, "IDS_SYSTEM_MENU_MAXIMIZE", "Maximize", nullptr},
        {5, kMenu, "IDS_SYSTEM_MENU_CLOSE", "Close", nullptr},
    };
    return texts;
}

// The lookup must hold a callable, since calling an empty std::function throws. For ID_UNDO it is
// asked for IDS_EDITMENU_UNDO and then IDS_EDITMENU_UNDO_SHORTCUT, both in "Menu"; if it returns
// the defaults, the result is "Undo", a tab and "Ctrl+Z".
QString MenuItemText(const MenuTextEntry& entry, const LanguageLookup& lookup)
{
    const QString section = QString::fromLatin1(entry.section);
    QString text = lookup(section, QString::fromLatin1(entry.labelKey), QString::fromUtf8(entry.label));
    // A null shortcut means that no shortcut key is looked up and no tab is added, so a
    // translation can't give such an item a shortcut text.
    if (!entry.shortcut)
        return text;
    // Section and key are overridden independently. ID_PRODUCE replaces both;
    // ID_REMOVE_ALL_FROM_TIMELINE replaces the key alone and stays in "Menu".
    const QString shortcutSection = entry.shortcutSection ? QString::fromLatin1(entry.shortcutSection) : section;
    const QString shortcutKey = entry.shortcutKey ? QString::fromLatin1(entry.shortcutKey)
                                                  : QString::fromLatin1(entry.labelKey) + QStringLiteral("_SHORTCUT");
    // An empty shortcut text still leaves the tab: the item then shows none.
    return text + u'\t' + lookup(shortcutSection, shortcutKey, QString::fromLatin1(entry.shortcut));
}

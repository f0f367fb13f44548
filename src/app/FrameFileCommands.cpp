// The File menu's commands.
#include "app/FrameCommandRows.h"

#include "core/CMultiLanguage.h"
#include "document/CProject.h"

// Builds the File menu's rows in menu order, from the project commands through producing,
// recording and importing to closing the frame. Most handlers just forward to a method of the
// frame, which does the work and holds any dialogs. Most rows are enabled at all times; saving
// depends on the project's modified flag, and producing on an open document with no production
// running. Import rows name their popup, so they leave the main list.
std::vector<CMontaroFrame::CommandSpec> CMontaroFrame::CommandSpec::fileMenu()
{
    using namespace FrameCommandRows;
    using F = CMontaroFrame;
    // The three import rows share this popup; Export Zipped Project leaves the field out and stays
    // in the File menu itself.
    constexpr int Import = kSubmenuImport;
    // The two produce rows call the same method, and the flag tells it whether to take the range
    // alone, which is why only the second also requires one. Exit goes through close(), so the
    // window's ordinary closing steps run, and they can still refuse.
    return {
        {.id = ID_NEW_PROJECT, .menu = FileMenu, .label = "New Project", .keys = {key(Qt::CTRL | Qt::Key_N)},
         .run = [](F& f, int) { f.OnNewProject(); },
         .enabled = always},
        {.id = ID_OPEN_PROJECT, .menu = FileMenu, .label = "Open Project...", .keys = {key(Qt::CTRL | Qt::Key_O)},
         .run = [](F& f, int) { f.OnOpenProject(); },
         .enabled = always},
        {.id = ID_SAVE_PROJECT, .menu = FileMenu, .label = "Save Project", .keys = {key(Qt::CTRL | Qt::Key_S)},
         .run = [](F& f, int) { f.OnSaveProject(); },
         .enabled =
             [](const F& f, int) {
                 // Null when there is no project, which disables Save. Save Project as does not
                 // look at the flag, so an unchanged project can still be saved under another
                 // name.
                 const auto p = f.project();
                 return p && p->modified != 0;
             }},
        {.id = ID_SAVE_PROJECT_AS, .menu = FileMenu, .label = "Save Project as...",
         .run = [](F& f, int) { f.OnSaveProjectAs(); },
         .enabled = always},
        separator(FileMenu),
        {.id = ID_PRODUCE, .menu = FileMenu, .label = "Produce and Share...", .keys = {key(Qt::CTRL | Qt::Key_P)},
         .run = [](F& f, int) { f.OnProduce(false); },
         .enabled = [](const F& f, int) { return f.document_ && !IsProducing(); }},
        {.id = ID_PRODUCE_SELECTION, .menu = FileMenu, .label = "Produce Timeline Selection as...",
         .run = [](F& f, int) { f.OnProduce(true); },
         .enabled = [](const F& f, int) { return f.document_ && !IsProducing() && hasRange(*f.document_); }},
        separator(FileMenu),
        {.id = ID_NEW_RECORDING, .menu = FileMenu, .label = "New Recording...", .keys = {key(Qt::CTRL | Qt::Key_R)},
         .run = [](F& f, int) { f.StartRecorder(); },
         .enabled = always},
        separator(FileMenu),
        {.id = ID_IMPORT_MEDIA, .menu = FileMenu, .label = "Media...", .keys = {key(Qt::CTRL | Qt::Key_M)},
         .submenu = Import, .run = [](F& f, int) { f.OnImportMedia(); },
         .enabled = always},
        {.id = ID_IMPORT_ZIPPED, .menu = FileMenu, .label = "Zipped Project...",
         .keys = {key(Qt::CTRL | Qt::Key_E)}, .submenu = Import, .run = [](F& f, int) { f.OnImportZippedProject(); },
         .enabled = always},
        {.id = ID_IMPORT_CONTENT_PACK,
         .menu = FileMenu,
         .label = "Content Pack...",
         .submenu = Import,
         .run =
             [](F& f, int) {
                 // Filled by the dialog. The import runs only when the dialog reports success, so
                 // a cancelled one imports nothing.
                 QStringList files;
                 if (f.Dialogs().ShowOpenContentPackDialog(&f, &files))
                     f.ImportContentPackFiles(files);
             },
         .enabled = always},
        {.id = ID_EXPORT_ZIPPED, .menu = FileMenu, .label = "Export Zipped Project...",
         .run = [](F& f, int) { f.OnExportZippedProject(); },
         .enabled = always},
        separator(FileMenu),
        {.id = ID_PROJECT_SETTINGS, .menu = FileMenu, .label = "Project Settings...",
         .run = [](F& f, int) { f.ShowProjectSettings(); }, .enabled = always},
        separator(FileMenu),
        {.id = ID_EXIT, .menu = FileMenu, .label = "Exit", .keys = {key(Qt::CTRL | Qt::Key_W)},
         .run = [](F& f, int) { f.close(); },
         .enabled = always},
    };
}

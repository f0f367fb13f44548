// The Tools menu's commands.
#include "app/FrameCommandRows.h"

#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "dialogs/COptionDlg.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CTipWindow.h"

std::vector<CMontaroFrame::CommandSpec> CMontaroFrame::CommandSpec::toolsMenu()
{
    using namespace FrameCommandRows;
    using F = CMontaroFrame;
    return {
        {.id = ID_OPTIONS,
         .menu = ToolsMenu,
         .label = "Options...",
         .keys = {key(Qt::ALT | Qt::Key_O)},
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
             },
         .enabled = always},
        {.id = ID_SNAPSHOT,
         .menu = ToolsMenu,
         .label = "Snapshot",
         .keys = {key(Qt::SHIFT | Qt::Key_S)},
         .run =
             [](F& f, int) {
                 if (CEditWnd* edit = editOf(f); edit && f.document_)
                     edit->PlayerToolbar()->OnSnapshot();
             },
         .enabled = [](const F& f, int) {
             return f.panes_ && f.panes_->edit && f.panes_->controller && withElements(f, 0);
         }},
    };
}

/*
 * Hosts five option pages in one rectangle beside a tree that chooses which is shown, and carries
 * their edits into the options. Pages keep their edits until OnOK has each write to the options
 * object, whereas a reset changes that object at once and then reloads the pages.
 * RunOptionsCommand wraps the dialog: after an OK it saves the options, restarts the autosave
 * timer and repaints. Layout depends on every control being present, so LayoutControls does
 * nothing until the last page has been created.
 */
#include "dialogs/COptionDlg.h"

#include "core/CAdvancedOptions.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "dialogs/CAdvancedOptionDlg.h"
#include "dialogs/CCanvasSettingOptionDlg.h"
#include "dialogs/CSnapshotOptionDlg.h"
#include "dialogs/CTimingOptionDlg.h"
#include "dialogs/CWatermarkOptionDlg.h"
#include "dialogs/OptionPageControls.h"
#include "uicontrols/CTreeViewerExplorer.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace {

QString optionLang(const char* section, const char* key, const char* english)
{
    return LoadLangString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(english));
}

// The numbers given to the items come back through showPage as the argument of ShowPage, so they
// have to be page ids. Duration stands first to match the page the constructor shows.
std::vector<TreeViewerGroup> editorTree()
{
    auto item = [](const char* key, const char* english, int id) {
        return std::pair<QString, int>(optionLang("OptionTreeViewer", key, english), id);
    };
    return {
        {optionLang("OptionTreeViewer", "IDS_TREE_GROUP_GENERAL", "General"),
         {item("IDS_TREE_ITEM_DURATION", "Duration", COptionDlg::Duration),
          item("IDS_TREE_ITEM_WATERMARK", "Watermark", COptionDlg::Watermark),
          item("IDS_TREE_ITEM_SNAPSHOT", "Snapshots", COptionDlg::Snapshots),
          item("IDS_TREE_ITEM_ADVANCED", "Advanced", COptionDlg::Advanced)}},
        {optionLang("OptionTreeViewer", "IDS_TREE_GROUP_DISPLAY", "Display"),
         {item("IDS_TREE_ITEM_PROJECT_SETTINGS", "Default Project Settings", COptionDlg::ProjectSettings)}},
    };
}

} // namespace

COptionDlg::COptionDlg(const OptionPageServices& services, QWidget* owner) : CCustomBaseDlg(owner), services_(services)
{
    setWindowTitle(optionLang("OptionDlg", "IDS_OPTION_TITLE", "Options"));
    ok_ = MakeOptionButton(this, optionLang("Common", "IDS_APP_OK", "OK"));
    cancel_ = MakeOptionButton(this, optionLang("Common", "IDS_APP_CANCEL", "Cancel"));
    reset_ = MakeOptionButton(this, optionLang("OptionDlg", "IDS_OPTION_RESET", "Reset to Default"));
    // The reset is not a page edit that Cancel drops: say so before it is made.
    reset_->setToolTip(optionLang("OptionDlg", "IDS_OPTION_RESET_TOOLTIP",
                            "Restores every option to its default at once. Cancel does not undo this; "
                            "the defaults are saved with OK or when the program ends."));
    // QDialog would otherwise let Enter press one of these buttons from any field; keyPressEvent
    // decides about Enter instead.
    for (QPushButton* button : {ok_, cancel_, reset_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(ok_, &QPushButton::clicked, this, &COptionDlg::OnOK);
    connect(cancel_, &QPushButton::clicked, this, &COptionDlg::reject);
    connect(reset_, &QPushButton::clicked, this, &COptionDlg::OnResetToDefault);

    pane_ = new CTreeViewerExplorerPane(this);
    pane_->tree()->Build(editorTree());
    connect(pane_, &CTreeViewerExplorerPane::showPage, this, &COptionDlg::ShowPage);

    canvas_ = new CCanvasSettingOptionDlg(services_, this);
    timing_ = new CTimingOptionDlg(services_, this);
    advanced_ = new CAdvancedOptionDlg(services_, this);
    watermark_ = new CWatermarkOptionDlg(services_, this);
    // Has to stay the last control created, because LayoutControls takes it as the sign that all
    // the others exist.
    snapshot_ = new CSnapshotOptionDlg(services_, this);
    // The tree opens on its first item: that page alone is shown.
    ShowPage(Duration);
    resize(CDpiHelper::ScaleX(575), CDpiHelper::ScaleY(430));
    LayoutControls();
    FitPagesToTheirTexts();
}

void COptionDlg::FitPagesToTheirTexts()
{
    // The pages' layouts are measured for another font and for wider pages
    // than the dialog's: it grows until every text shows in full.  A page
    // that widens its controls with the page needs a second look.
    for (int pass = 0; pass < 3; ++pass) {
        int needed = 0;
        // Hidden pages are measured too, so choosing another page later does not call for a new
        // size.
        for (int id = 0; id < PageCount; ++id) {
            // A page is laid out at its present width first, since NeededWidth may depend on that
            // layout.
            page(id)->LayOutNow();
            needed = std::max(needed, page(id)->NeededWidth());
        }
        const int missing = needed - pageRect().width();
        if (missing <= 0)
            return;
        resize(width() + missing, height());
        LayoutControls();
    }
}

COptionDlg::~COptionDlg() = default;

bool COptionDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    // The owner may be a child widget, so its centre is mapped to screen coordinates before the
    // dialog is moved.
    if (QWidget* owner = parentWidget())
        move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    return true;
}

void COptionDlg::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    LayoutControls();
}

// The area right of the tree and above the buttons. It repeats the margins and button height of
// LayoutControls, so the two must change together. At 96 DPI and 575 by 430 it is at 210, 30 and
// measures 350 by 347.
QRect COptionDlg::pageRect() const
{
    const int buttonTop = height() - CDpiHelper::ScaleY(15) - CDpiHelper::ScaleY(23);
    const int left = CDpiHelper::ScaleX(210);
    const int top = CDpiHelper::ScaleY(30);
    return QRect(left, top, width() - CDpiHelper::ScaleX(15) - left, buttonTop - CDpiHelper::ScaleY(15) - top);
}

void COptionDlg::LayoutControls()
{
    // The base class can report a size while the constructor is still running, when some of these
    // pointers are not set yet.
    if (!ok_ || !snapshot_)
        return;
    const QFontMetrics metrics(ok_->font());
    auto buttonWidth = [&](QPushButton* button, int least) {
        return std::max(CDpiHelper::ScaleX(least), metrics.horizontalAdvance(button->text()) + CDpiHelper::ScaleX(10));
    };
    const int h = CDpiHelper::ScaleY(23);
    const int top = height() - CDpiHelper::ScaleY(15) - h;
    const int cancelWidth = buttonWidth(cancel_, 75);
    const int okWidth = buttonWidth(ok_, 75);
    reset_->setGeometry(CDpiHelper::ScaleX(15), top, buttonWidth(reset_, 105), h);
    const int cancelLeft = width() - CDpiHelper::ScaleX(15) - cancelWidth;
    cancel_->setGeometry(cancelLeft, top, cancelWidth, h);
    ok_->setGeometry(cancelLeft - CDpiHelper::ScaleX(12) - okWidth, top, okWidth, h);
    const int paneTop = CDpiHelper::ScaleYStep(30) + CDpiHelper::ScaleY(15);
    pane_->setGeometry(CDpiHelper::ScaleX(15), paneTop, CDpiHelper::ScaleX(180), top - CDpiHelper::ScaleY(15) - paneTop);
    const QRect pages = pageRect();
    for (int id = 0; id < PageCount; ++id)
        page(id)->setGeometry(pages);
    // Widgets start out hidden, so a layout that runs before a page was chosen picks the first
    // one.
    if (visiblePage() < 0)
        ShowPage(Duration);
}

// The loops in this class use the result unchecked for each id below PageCount, so a new page id
// needs its case here. Other ids give null, which ShowPage ignores, leaving the present page up.
COptionPage* COptionDlg::page(int id) const
{
    switch (id) {
    case Duration:
        return timing_;
    case Advanced:
        return advanced_;
    case ProjectSettings:
        return canvas_;
    case Watermark:
        return watermark_;
    case Snapshots:
        return snapshot_;
    default:
        return nullptr;
    }
}

void COptionDlg::ShowPage(int id)
{
    COptionPage* shown = page(id);
    if (!shown)
        return;
    // The others are hidden first, so two pages never share the rectangle.
    for (int other = 0; other < PageCount; ++other)
        if (other != id)
            page(other)->setVisible(false);
    shown->setVisible(true);
}

int COptionDlg::visiblePage() const
{
    // isHidden reports the page's own state; isVisible would be false for all pages until the
    // dialog itself is on screen.
    for (int id = 0; id < PageCount; ++id)
        if (!page(id)->isHidden())
            return id;
    return -1;
}

void COptionDlg::OnOK()
{
    appliedOrder_.clear();
    // All pages write their values, including those never opened, in this fixed order, which
    // appliedOrder_ records. Nothing is saved here; RunOptionsCommand does that once the dialog
    // has returned IDOK.
    for (int id : {int(Duration), int(ProjectSettings), int(Advanced), int(Watermark), int(Snapshots)}) {
        page(id)->ApplyToOptions();
        appliedOrder_.push_back(id);
    }
    done(dialogresult::IDOK);
}

void COptionDlg::OnResetToDefault()
{
    if (!services_.options)
        return;
    services_.options->ResetAllToDefaults();
    // Without the reload the pages would still hold the old values, and a following OK would write
    // them over the defaults.
    for (int id : {int(Advanced), int(ProjectSettings), int(Duration), int(Watermark), int(Snapshots)})
        page(id)->ReloadFromOptions();
}

void COptionDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget* focus = focusWidget();
        // Enter acts as a press on the focused button only.
        if (focus == ok_)
            OnOK();
        else if (focus == cancel_)
            reject();
        else if (focus == reset_)
            OnResetToDefault();
        // Enter elsewhere never closes the dialog.
        event->accept();
        return;
    }
    CCustomBaseDlg::keyPressEvent(event);
}

// Any result but IDOK returns early, leaving *saved, the timer and the display as they were.
int RunOptionsCommand(QWidget* owner, const OptionsCommandServices& services, bool* saved)
{
    COptionDlg dialog(services.pages, owner);
    // A caller may supply its own way to run the dialog; its result is treated just like that of
    // DoModal.
    const int result = services.run ? services.run(dialog) : dialog.DoModal();
    if (result != dialogresult::IDOK)
        return result;
    COptions* options = services.pages.options;
    // Having no options object counts as not saved.
    const bool ok = options ? options->SaveAll() : false;
    if (saved)
        *saved = ok;
    if (services.autoSaveTimer && options) {
        // These zeros stand if the options group cannot be had, and the timer then stays stopped.
        int enabled = 0;
        int minutes = 0;
        {
            COptionsGroupLock<CAdvancedOptions> advanced(options->GetAdvancedOptions());
            if (CAdvancedOptions* a = advanced.Get()) {
                enabled = a->autoSaveEnable;
                // Kept within 1 to 60 minutes: a stored 0 gives 60000 ms rather than a timer that
                // fires without pause.
                minutes = std::clamp(a->autoSaveInterval, 1, 60);
            }
        }
        // Stopped in either case, so turning autosave off takes effect at once and a new interval
        // counts from now.
        services.autoSaveTimer->stop();
        if (enabled)
            services.autoSaveTimer->start(minutes * 60000);
    }
    // Repaints even after a failed save, since the options in memory have changed all the same.
    if (services.repaintDisplay)
        services.repaintDisplay();
    return result;
}

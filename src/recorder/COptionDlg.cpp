/*
 * Builds the options dialog, lays it out, switches its pages and carries out OK and Cancel. The
 * pages live in pages_, indexed by Page; the tree pane reports a leaf's number through showPage,
 * and ShowPage leaves that page as the one not hidden. The pages hold their values in their own
 * controls until OnOK calls ApplyToOptions on them. OnOK keeps a strict order: the general page
 * may refuse, the others store, both hotkeys are tested, and after that the hotkeys are renewed
 * and the settings written. A failure in the first three steps leaves the dialog open.
 */
#include "recorder/COptionDlg.h"

#include "recorder/RecorderControls.h"

#include "core/CDpiHelper.h"
#include "platform/X11Hotkeys.h"
#include "recorder/CGeneralSettingDlg.h"
#include "recorder/CHotkeyDlg.h"
#include "recorder/CInputDlg.h"
#include "recorder/CMyMessageBox.h"
#include "recorder/COverlayPages.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/RecorderTexts.h"
#include "uicontrols/CTreeViewerExplorer.h"

#include <QKeyEvent>

namespace recorder {

namespace {
const char* const kOptions = "Options";
const char* const kHotkeys = "HotKeyOptionDlg";
} // namespace

COptionDlg::COptionDlg(RecorderPageContext context, QWidget* parent)
    : CCustomBaseDlg(parent, context.app ? context.app->GetLanguageFile() : QString()), context_(context)
{
    ok_ = new CThemedButton(QString(), this);
    cancel_ = new CThemedButton(QString(), this);
    reset_ = new CThemedButton(QString(), this);
    // Qt makes push buttons in a dialog auto-default, so Enter could press one that lacks the
    // focus. With that off, keyPressEvent below decides what Enter does.
    for (CThemedButton* b : {ok_, cancel_, reset_}) {
        b->setAutoDefault(false);
    }
    reset_->hide();
    pane_ = new CTreeViewerExplorerPane(this);
    connect(pane_, &CTreeViewerExplorerPane::showPage, this, &COptionDlg::ShowPage);
    connect(ok_, &CThemedButton::clicked, this, &COptionDlg::OnOK);
    connect(cancel_, &CThemedButton::clicked, this, &COptionDlg::reject);
    pages_[General] = new CGeneralSettingDlg(context_, this);
    pages_[TimeStamp] = new CSystemTimeStampDlg(context_, this);
    pages_[Caption] = new CCaptionDlg(context_, this);
    pages_[Watermark] = new CWatermarkDlg(context_, this);
    pages_[Input] = new CInputDlg(context_, this);
    pages_[Hotkey] = new CHotkeyDlg(context_, this);
    pages_[Webcam] = new CWebcamDlg(context_, this);
    // Starts at 1: the general page is not hidden explicitly, so Qt shows it together with the
    // dialog, while the others stay hidden until ShowPage.
    for (int i = 1; i < kPageCount; ++i)
        pages_[size_t(i)]->hide();
    // Comes last because OnInitDialog uses the buttons and the pane without testing them for null.
    EnsureInitialised();
}

COptionDlg::~COptionDlg() = default;

void COptionDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(Text(kOptions, "IDS_STATIC_OPTION_TITLE", "Options"));
    reset_->setText(Text(kOptions, "IDS_STATIC_OPTION_RESET", "Reset to Default"));
    ok_->setText(Text(kOptions, "IDS_STATIC_OPTION_OK", "OK"));
    cancel_->setText(Text(kOptions, "IDS_STATIC_OPTION_CANCEL", "Cancel"));
    auto t = [this](const char* k, const char* d) { return Text(kOptions, k, d); };
    // A leaf's number is its Page value and goes to ShowPage unchanged, so Input is 4 and Hotkey 5
    // here too. Reordering the enum means renumbering these leaves.
    pane_->tree()->Build({
        {t("IDS_TREE_ITEM_GENERAL", "General"), {{t("IDS_TREE_ITEM_GENERAL_SETTINGS", "General Settings"), 0}}},
        {t("IDS_TREE_ITEM_ANNOTATION", "Annotation"),
         {{t("IDS_TREE_ITEM_SYSTEM_TIMESTAMP", "System Time Stamp"), 1},
          {t("IDS_TREE_ITEM_CAPTION", "Caption"), 2},
          {t("IDS_TREE_ITEM_WATERMARK", "Watermark"), 3}}},
        {t("IDS_TREE_ITEM_INPUT", "Input"), {{t("IDS_TREE_ITEM_INPUT_SETTINGS", "Input Settings"), 4}}},
        {t("IDS_TREE_ITEM_HOTKEY", "Hotkey"), {{t("IDS_TREE_ITEM_HOTKEY_SETTINGS", "Hotkey Settings"), 5}}},
        {t("IDS_TREE_ITEM_WEBCAM", "Webcam"), {{t("IDS_TREE_ITEM_WEBCAM_SETTINGS", "Webcam Settings"), 6}}},
    });
    resize(CDpiHelper::ScaleX(546), CDpiHelper::ScaleY(483));
    CentreOverOwner();
}

void COptionDlg::OnSize(int w, int h)
{
    CCustomBaseDlg::OnSize(w, h);
    // Tolerates a size that arrives before the buttons and the pane are made; the pages are tested
    // one by one below for the same reason.
    if (!ok_ || !pane_)
        return;
    auto sx = [](int v) { return CDpiHelper::ScaleX(v); };
    auto sy = [](int v) { return CDpiHelper::ScaleY(v); };
    // The geometry runs from the bottom up and from the right edge inwards. At 96 DPI and 546 by
    // 483, the button row starts at 483 - 20 - 23 = 440, Cancel at 546 - 11 - 75 = 460 and OK at
    // 460 - 12 - 75 = 373.
    const int buttonTop = h - sy(20) - sy(23);
    reset_->setGeometry(sx(11), buttonTop, sx(75 + 15), sy(23));
    cancel_->setGeometry(w - sx(11) - sx(75), buttonTop, sx(75), sy(23));
    ok_->setGeometry(w - sx(11) - sx(75) - sx(12) - sx(75), buttonTop, sx(75), sy(23));
    const int strip = CDpiHelper::ScaleYStep(30);
    const int treeTop = strip + sy(20);
    pane_->setGeometry(sx(11), treeTop, sx(160), std::max(0, buttonTop - sy(20) - treeTop));
    const int pageLeft = sx(11) + sx(160) + sx(7);
    const int pageTop = strip + sy(11);
    // One rectangle serves all pages. At 96 DPI it starts at 11 + 160 + 7 = 178 and is 546 - 7 -
    // 178 = 361 wide. The lower bound of 0 keeps a very small dialog from giving a negative size.
    const QRect pageRect(pageLeft, pageTop, std::max(0, w - sx(7) - pageLeft), std::max(0, buttonTop - sy(4) - pageTop));
    for (COptionPageBase* p : pages_)
        if (p)
            p->setGeometry(pageRect);
}

// Asks isHidden, not isVisible: a page of a dialog that is not on screen yet is not visible to Qt,
// but it still counts as the current one. Gives -1 when no page qualifies.
int COptionDlg::visiblePage() const
{
    for (int i = 0; i < kPageCount; ++i)
        if (pages_[size_t(i)] && !pages_[size_t(i)]->isHidden())
            return i;
    return -1;
}

void COptionDlg::ShowPage(int index)
{
    if (index < 0 || index >= kPageCount || visiblePage() == index)
        return;
    // The pages share one rectangle, so the others are hidden before the chosen one is shown.
    for (int i = 0; i < kPageCount; ++i)
        if (i != index)
            pages_[size_t(i)]->hide();
    pages_[size_t(index)]->show();
}

// Static and given the language file, so it needs no dialog. In English, the start hotkey with
// Ctrl, Shift and the key F9 gives "Start/Resume/Pause hotkey (Ctrl +Shift +F9)", then the advice
// on a line of its own.
QString COptionDlg::HotkeyConflictText(const QString& file, bool start, bool ctrl, bool shift, bool alt,
                                       const QString& keyName)
{
    auto t = [&file](const char* key, const char* english) {
        return LoadLanguageString(QLatin1String(kHotkeys), QLatin1String(key), QString::fromUtf8(english), file);
    };
    QString text = start ? t("IDS_WARN_PAUSEHOTKEY_CONFLICT", "Start/Resume/Pause hotkey")
                         : t("IDS_WARN_SAVEHOTKEY_CONFLICT", "Save hotkey");
    text += QStringLiteral(" (");
    if (ctrl)
        text += t("IDS_STATIC_CTRL", "Ctrl") + QStringLiteral(" +");
    if (shift)
        text += t("IDS_STATIC_SHIFT", "Shift") + QStringLiteral(" +");
    if (alt)
        text += t("IDS_STATIC_ALT", "Alt") + QStringLiteral(" +");
    // The name is compared with the translated word for no key, in the same language file, and
    // left out when equal: Ctrl alone shows as "(Ctrl +)".
    if (keyName != t("IDS_STATIC_HOTKEY_NONE", "None"))
        text += keyName;
    text += QStringLiteral(")\n");
    text += t("IDS_HOTKEY_REGISTERFAILED",
              "These hotkeys are registered to another program. Please change the default hotkeys.");
    return text;
}

// Tests the start hotkey (number 0) for true and the save hotkey (1) for false. A hotkey without a
// key fails just like one that another program holds, and the user gets the same message for both.
bool COptionDlg::TestHotkey(bool start)
{
    const RecorderHotkey key = context_.app->GetHotkey(start ? 0 : 1);
    bool ok = key.hasKey;
    // Without an X display nothing can be taken by another program; the
    // recorder then has no global hotkeys at all.
    if (ok && context_.app->Hotkeys())
        ok = context_.app->Hotkeys()->Probe(HotkeyModifiersOfCode(key.modifierCode), key.keysym);
    if (ok)
        return true;
    bool ctrl = false, shift = false, alt = false;
    QString name;
    {
        // The parts are copied out inside this block so that the group's lock is released before
        // the message box opens and waits for the user.
        COptionsGroupLock<CHotkeyOptions> h(context_.app->GetOptions()->GetHotkeyOptions());
        ctrl = start ? h->GetHotkeyStartCtrl() : h->GetHotkeySaveCtrl();
        shift = start ? h->GetHotkeyStartShift() : h->GetHotkeySaveShift();
        alt = start ? h->GetHotkeyStartAlt() : h->GetHotkeySaveAlt();
        name = start ? h->GetHotkeyStartKey() : h->GetHotkeySaveKey();
    }
    context_.choosers->ShowMessage(this, HotkeyConflictText(languageFile_, start, ctrl, shift, alt, name),
                                   CMyMessageBox::OkOnly, CMyMessageBox::WarningIcon);
    return false;
}

void COptionDlg::OnOK()
{
    // Goes first as the page that can refuse: when it does, the other pages have stored nothing
    // yet.
    if (!pages_[General]->ApplyToOptions())
        return;
    for (Page p : {TimeStamp, Caption, Watermark, Hotkey, Input, Webcam})
        pages_[p]->ApplyToOptions();
    // Needs the hotkey page to have stored, as the message's parts are read back from the options
    // group. The second test is skipped when the first fails, so the user sees one message at a
    // time.
    if (!TestHotkey(true) || !TestHotkey(false))
        return;
    context_.app->UpdateHotkeys();
    // Written now, not only at a normal exit: a logout or a crash keeps them.
    // The changes apply for this run whatever happens; the user is told
    // when they will not be there the next time (the log has the reason).
    if (!context_.app->GetOptions()->SaveAll())
        context_.choosers->ShowMessage(this,
                                       Text(kOptions, "IDS_MESSAGE_OPTIONS_SAVE_FAILED",
                                            "The settings could not be saved. They apply until the recorder is "
                                            "closed."),
                                       CMyMessageBox::OkOnly, CMyMessageBox::WarningIcon);
    done(dialogresult::IDOK);
}

void COptionDlg::reject()
{
    // Closes with IDCANCEL, where QDialog's own reject would give its Rejected code; callers
    // compare with the dialogresult values.
    done(dialogresult::IDCANCEL);
}

void COptionDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter acts when OK or Cancel has the focus and is swallowed otherwise, so it cannot close
    // the dialog from another control.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (focusWidget() == ok_)
            OnOK();
        else if (focusWidget() == cancel_)
            reject();
        event->accept();
        return;
    }
    CCustomBaseDlg::keyPressEvent(event);
}

} // namespace recorder

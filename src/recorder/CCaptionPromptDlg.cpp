/*
 * Shows the caption prompt and, from its Options button, a second dialog for the caption's look.
 * Both build their widgets in the constructor and then call EnsureInitialised, which runs
 * OnInitDialog for texts and size and OnSize for the layout. The prompt reads the caption list
 * once and writes it back on OK. The options dialog edits its own copies of font and colours and
 * mirrors each change in the preview. The application's annotation options are the state they
 * share, reached through a COptionsGroupLock.
 */
#include "recorder/CCaptionPromptDlg.h"

#include "core/CDpiHelper.h"
#include "recorder/CAnnotationOptions.h"
#include "recorder/CMoTextPosWnd.h"
#include "recorder/COptionPageBase.h"
#include "recorder/CPixaltoCaptureApp.h"

#include "recorder/RecorderControls.h"
#include "uicontrols/CMoGroupBox.h"

#include <QComboBox>
#include <QKeyEvent>

#include <algorithm>

namespace recorder {

namespace {

// The dialogs are laid out in 96-DPI pixels of the whole window, title
// strip included, like the option pages.
void place(QWidget* w, int x, int y, int width, int height)
{
    w->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(width), CDpiHelper::ScaleY(height));
}

// Turns real pixels back into the 96-DPI units that place() expects: 600 pixels at 144 DPI are 600
// * 96 / 144 = 400. Passing an unconverted width to place() would scale it twice. The max guards
// the division against a DPI of 0.
int width96(int w)
{
    return w * 96 / std::max(1, CDpiHelper::GetDpiX());
}

int height96(int h)
{
    return h * 96 / std::max(1, CDpiHelper::GetDpiY());
}

} // namespace

CCaptionPromptDlg::CCaptionPromptDlg(RecorderPageContext context, QWidget* parent)
    : CCustomBaseDlg(parent, context.app ? context.app->GetLanguageFile() : QString()), context_(context)
{
    text_ = new QComboBox(this);
    text_->setEditable(true);
    text_->setStyleSheet(QStringLiteral("QComboBox { background: #141a20; color: white; border: 1px solid #0e101c; }"));
    if (context_.app)
        text_->setFont(context_.app->GetSmallUiFont());
    options_ = MakeRecorderButton(this, QString(), context_.app);
    ok_ = MakeRecorderButton(this, QString(), context_.app);
    cancel_ = MakeRecorderButton(this, QString(), context_.app);
    connect(options_, &CThemedButton::clicked, this, [this] {
        CCaptionPromptOptionDlg options(context_);
        if (context_.app)
            options.SetCloseButtonImage(context_.app->GetTwoStateButtonSkin());
        // The preview gets the text as typed at this moment, including text not yet in the list.
        // The result of DoModal is not needed, because the options dialog stores its own choices.
        options.SetPreviewText(text_->currentText());
        options.DoModal();
    });
    connect(ok_, &CThemedButton::clicked, this, [this] { onOK(); });
    connect(cancel_, &CThemedButton::clicked, this, [this] { done(dialogresult::IDCANCEL); });
    // Must stay last: it runs this class's OnInitDialog and OnSize, which use every widget made
    // above. Called from a constructor, it reaches the overrides of this class but not those of a
    // class derived from it.
    EnsureInitialised();
}

void CCaptionPromptDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(Text("CaptionPromptDlg", "IDS_STATIC_CAPTION_PROMPT_TITLE", "Pixalto Velmora Video Recorder"));
    options_->setText(Text("CaptionPromptDlg", "IDS_STATIC_CAPTION_PROMPT_OPTION", "Options"));
    ok_->setText(Text("CaptionPromptDlg", "IDS_STATIC_CAPTION_PROMPT_OK", "OK"));
    cancel_->setText(Text("CaptionPromptDlg", "IDS_STATIC_CAPTION_PROMPT_CANCEL", "Cancel"));
    // list_ is kept as well as shown, because onOK builds the new list from it. Text typed into
    // the box does not change list_.
    if (context_.app)
        COptionsGroupLock<CAnnotationOptions>(context_.app->GetOptions()->GetAnnotationOptions())->GetCaptionList(&list_);
    text_->addItems(list_);
    text_->setCurrentIndex(0);
    // The size comes before the centring, which works from the current width and height.
    resize(CDpiHelper::ScaleX(400), CDpiHelper::ScaleY(120));
    CentreOverOwner();
}

void CCaptionPromptDlg::OnSize(int w, int h)
{
    CCustomBaseDlg::OnSize(w, h);
    // All positions below are in 96-DPI units. At the initial width of 400, Options is 400 - 20 -
    // 305 = 75 wide, Cancel starts at 304 and OK at 218.
    const int W = width96(w);
    place(text_, 20, 45, 275, 22);
    place(options_, 305, 45, std::max(0, W - 20 - 305), 22);
    const int right = W - 20;
    place(cancel_, right - 76, 82, 76, 22);
    place(ok_, right - 76 - 10 - 76, 82, 76, 22);
}

void CCaptionPromptDlg::onOK()
{
    const QString text = text_->currentText();
    // An empty caption is no caption: the list keeps what it had.
    if (!text.isEmpty() && context_.app)
        COptionsGroupLock<CAnnotationOptions>(context_.app->GetOptions()->GetAnnotationOptions())
            ->SetCaptionList(CAnnotationOptions::WithCaptionFirst(list_, text));
    // Runs for an empty text too, so the caller sees OK either way.
    done(dialogresult::IDOK);
}

void CCaptionPromptDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter acts only when OK or Cancel has the focus. It is accepted in every case and not passed
    // on, since QDialog would otherwise press its default button and could close the prompt while
    // the user is typing. Other keys go to the base, where Escape ends in reject().
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (focusWidget() == ok_)
            onOK();
        else if (focusWidget() == cancel_)
            done(dialogresult::IDCANCEL);
        event->accept();
        return;
    }
    CCustomBaseDlg::keyPressEvent(event);
}

CCaptionPromptOptionDlg::CCaptionPromptOptionDlg(RecorderPageContext context, QWidget* parent)
    : CCustomBaseDlg(parent, context.app ? context.app->GetLanguageFile() : QString()), context_(context)
{
    const char* s = "CaptionPromptOptionDlg";
    positionGroup_ = new CMoGroupBox(this);
    positionGroup_->SetTitle(Text(s, "IDS_STATIC_CAPTION_PROMPT_OPTION_POSITION_GROUP", "Position"),
                             theme::kGroupTitleDark, theme::kGroupTitleLight);
    textGroup_ = new CMoGroupBox(this);
    textGroup_->SetTitle(Text(s, "IDS_STATIC_CAPTION_PROMPT_OPTION_TEXT_GROUP", "Text"), theme::kGroupTitleDark,
                         theme::kGroupTitleLight);
    positions_ = new PositionGrid(PositionSkin(context_.app), this);
    font_ = MakeRecorderButton(this, QString(), context_.app);
    back_ = MakeRecorderButton(this, QString(), context_.app);
    transparent_ = MakeRecorderCheck(this, QString(), context_.app);
    preview_ = new CMoTextPosWnd(this);
    ok_ = MakeRecorderButton(this, QString(), context_.app);
    cancel_ = MakeRecorderButton(this, QString(), context_.app);
    // The frames sit behind what they enclose.
    textGroup_->lower();
    positionGroup_->lower();
    // Without the application there is no group: the dialog shows the
    // defaults and stores nothing.
    if (context_.app) {
        // The lock lives only in this block. The values are copied into the members, which OK
        // later writes back.
        COptionsGroupLock<CAnnotationOptions> a(context_.app->GetOptions()->GetAnnotationOptions());
        positions_->SelectPosition(a->GetCaptionPosition());
        transparent_->setChecked(a->GetCaptionBkTransparent() != 0);
        fontRecord_ = a->GetCaptionFont();
        textColour_ = unsigned(a->GetCaptionFontColor());
        backColour_ = unsigned(a->GetCaptionBkColor());
    }
    // The preview is filled by hand because no signal is connected yet. Connecting first would let
    // the loading above run the handlers, and the position handler writes to the options.
    preview_->SetPosition(positions_->selected());
    preview_->SetFont(fontRecord_);
    preview_->SetTextColor(textColour_);
    preview_->SetBackColor(backColour_);
    preview_->SetTransparent(transparent_->isChecked());
    connect(positions_, &PositionGrid::positionClicked, this, [this](int code) {
        if (context_.app)
            COptionsGroupLock<CAnnotationOptions>(context_.app->GetOptions()->GetAnnotationOptions())
                ->SetCaptionPosition(code);
        // Runs without the application too, so the preview follows the click even when nothing is
        // stored.
        preview_->SetPosition(code);
    });
    connect(font_, &CThemedButton::clicked, this, [this] {
        // The font chooser returns font and colour together, so both are updated as a pair. An
        // empty result, as when nothing was chosen, leaves them alone.
        if (const auto chosen = context_.choosers->ChooseFont(this, {fontRecord_, textColour_})) {
            fontRecord_ = chosen->font;
            textColour_ = chosen->colour;
            preview_->SetFont(fontRecord_);
            preview_->SetTextColor(textColour_);
        }
    });
    connect(back_, &CThemedButton::clicked, this, [this] {
        if (const auto chosen = context_.choosers->ChooseColour(this, 0)) {
            backColour_ = *chosen;
            preview_->SetBackColor(backColour_);
        }
    });
    // There is no member for the transparency: the check box itself holds it, and onOK reads it
    // from there.
    connect(transparent_, &CThemedCheckBox::toggled, preview_, &CMoTextPosWnd::SetTransparent);
    connect(ok_, &CThemedButton::clicked, this, [this] { onOK(); });
    connect(cancel_, &CThemedButton::clicked, this, &CCaptionPromptOptionDlg::reject);
    EnsureInitialised();
}

CCaptionPromptOptionDlg::~CCaptionPromptOptionDlg() = default;

// The preview exists once the constructor has run, so this may be called before DoModal.
void CCaptionPromptOptionDlg::SetPreviewText(const QString& text)
{
    preview_->SetText(text);
}

void CCaptionPromptOptionDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    const char* s = "CaptionPromptOptionDlg";
    setWindowTitle(Text(s, "IDS_STATIC_CAPTION_PROMPT_OPTION_TITLE", "Caption Options"));
    font_->setText(Text(s, "IDS_STATIC_CAPTION_PROMPT_OPTION_TEXT_FONT", "Font"));
    back_->setText(Text(s, "IDS_STATIC_CAPTION_PROMPT_OPTION_TEXT_BACKGROUND", "Background Color"));
    transparent_->setText(Text(s, "IDS_STATIC_CAPTION_PROMPT_OPTION_TEXT_TRANSPARENT", "Transparent background"));
    ok_->setText(Text(s, "IDS_STATIC_CAPTION_PROMPT_OPTION_OK", "OK"));
    cancel_->setText(Text(s, "IDS_STATIC_CAPTION_PROMPT_OPTION_CANCEL", "Cancel"));
    resize(CDpiHelper::ScaleX(438), CDpiHelper::ScaleY(404));
    CentreOverOwner();
}

void CCaptionPromptOptionDlg::OnSize(int w, int h)
{
    CCustomBaseDlg::OnSize(w, h);
    // At the initial 438 by 404, the text group starts at 20 + 136 + 12 = 168 and is 250 wide,
    // leaving 230 for its controls. The preview runs from 182 to 341, and the buttons start at 404
    // - 16 - 22 = 366.
    const int W = width96(w), H = height96(h);
    const int top = 34, side = 136;
    place(positionGroup_, 20, top, side, side);
    // Only moved, not sized: the grid keeps the size it already has.
    positions_->move(CDpiHelper::ScaleX(20 + 29), CDpiHelper::ScaleY(top + 33));
    const int textLeft = 20 + side + 12;
    const int textWidth = std::max(0, W - 20 - textLeft);
    // The limits at 0 here and below keep a narrow dialog from asking for negative widths.
    place(textGroup_, textLeft, top, textWidth, side);
    // The text group's controls keep the caption page's offsets in its frame.
    const int inner = std::max(0, textWidth - 20);
    place(font_, textLeft + 10, top + 24, inner, 22);
    place(back_, textLeft + 10, top + 49, inner, 24);
    place(transparent_, textLeft + 10, top + 76, inner, 20);
    place(preview_, 20, top + side + 12, std::max(0, W - 40), 159);
    const int y = H - 16 - 22;
    place(cancel_, W - 20 - 76, y, 76, 22);
    place(ok_, W - 20 - 76 - 6 - 76, y, 76, 22);
}

// Writes the working copies back. The position is not among them, because the click handler has
// already stored it.
void CCaptionPromptOptionDlg::onOK()
{
    if (!context_.app) {
        done(dialogresult::IDOK);
        return;
    }
    COptionsGroupLock<CAnnotationOptions> a(context_.app->GetOptions()->GetAnnotationOptions());
    a->SetCaptionFont(fontRecord_);
    a->SetCaptionBkColor(int(backColour_));
    a->SetCaptionFontColor(int(textColour_));
    a->SetCaptionBkTransparent(transparent_->isChecked());
    done(dialogresult::IDOK);
}

// Same rule as in the prompt: Enter counts only on a focused OK or Cancel and is swallowed
// otherwise, so QDialog's default button is not pressed.
void CCaptionPromptOptionDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (focusWidget() == ok_)
            onOK();
        else if (focusWidget() == cancel_)
            reject();
        event->accept();
        return;
    }
    CCustomBaseDlg::keyPressEvent(event);
}

} // namespace recorder

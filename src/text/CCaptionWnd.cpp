/*
 * Hosts the caption editor and turns choices in the style popup into option changes and undoable
 * commands. A handler writes the new value to the shared caption options first, then runs a
 * command with the old and new values if there is still a document. Slider drags and colour moves
 * only write and notify until they are committed. While the popup is open a mouse hook, whose
 * state lives outside the window, reports presses through event(), and a press elsewhere closes
 * the popup. Dragging the top edge ends in a signal; the pane does not resize itself.
 */
#include "text/CCaptionWnd.h"

#include "commands/CCommandHistory.h"
#include "commands/CommandRunHelpers.h"
#include "commands/EditOperations.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "document/DocumentNotifications.h"
#include "model/CCaptionOptions.h"
#include "model/NotificationCodes.h"
#include "platform/MessageEvent.h"
#include "platform/WindowMessages.h"
#include "text/CCaptionEditOptionDialog.h"
#include "text/CCaptionEditWnd.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/PopupMouseHook.h"

#include <QAbstractItemView>
#include <QPainter>

namespace {

int captionSx(int v)
{
    return CDpiHelper::ScaleXStep(v);
}
int captionSy(int v)
{
    return CDpiHelper::ScaleYStep(v);
}

// The caption options under their lock, for one short change.
template <typename F>
auto withOptions(F f)
{
    // f may be handed null and has to check for it. The lock is released on return, so the
    // handlers below run their commands and notifications outside it.
    auto lock = LockOptions<CCaptionOptions>();
    return f(lock.Get());
}

} // namespace

// Holds the document weakly: the pane does not keep it alive, and document() gives null once it is
// gone.
CCaptionWnd::CCaptionWnd(const std::shared_ptr<CTDocument>& document, QWidget* parent, Services services)
    : CCaptionWnd(DocumentSource([weak = std::weak_ptr<CTDocument>(document)] { return weak.lock(); }), parent,
                  std::move(services))
{
}

CCaptionWnd::CCaptionWnd(DocumentSource document, QWidget* parent, Services services)
    : CCustomWnd(parent), documentSource_(std::move(document)), services_(std::move(services))
{
    setObjectName(QStringLiteral("PixaltoMoCaption"));
    SetResizable(true, CCustomWnd::Top);

    optionsButton_ = new CMoButton(this, 2106);
    optionsButton_->setObjectName(QStringLiteral("CaptionEditOptions"));
    SkinPicture* option = CSkinResources::CaptionEditOption();
    optionsButton_->SetSkin(option ? option->strip() : SkinStrip{}, CColorScheme::ButtonBack(),
                            CColorScheme::ButtonHoverBack(), CColorScheme::ButtonPressedBack(),
                            CColorScheme::ButtonCheckedBack(), CColorScheme::ButtonBorder(),
                            LoadLangString(QStringLiteral("CaptionWnd"), QStringLiteral("IDS_CAPTION_EDIT_OPTIONS"),
                                           QStringLiteral("Edit Options")));
    connect(optionsButton_, &CMoButton::clicked, this, [this] {
        if (IsStylePopupShown())
            CloseStylePopup();
        else
            ShowStylePopup();
    });

    editor_ = new CCaptionEditWnd(documentSource_, this);
    connect(editor_, &CCaptionEditWnd::captionOverHeight, this, &CCaptionWnd::onOverHeight);

    popup_ = new CCaptionEditOptionDialog(this);
    popup_->hide();
    connect(popup_, &CCaptionEditOptionDialog::styleToggled, this, &CCaptionWnd::OnStyleToggled);
    connect(popup_, &CCaptionEditOptionDialog::fontChosen, this, &CCaptionWnd::OnFontChosen);
    connect(popup_, &CCaptionEditOptionDialog::textColorChanging, this, [this] { OnColorChanging(true); });
    connect(popup_, &CCaptionEditOptionDialog::backgroundColorChanging, this, [this] { OnColorChanging(false); });
    connect(popup_, &CCaptionEditOptionDialog::textColorCommitted, this,
            [this](platform::COLORREF before) { OnColorCommitted(true, before); });
    connect(popup_, &CCaptionEditOptionDialog::backgroundColorCommitted, this,
            [this](platform::COLORREF before) { OnColorCommitted(false, before); });
    connect(popup_, &CCaptionEditOptionDialog::opacityChanged, this, &CCaptionWnd::OnOpacity);
    connect(popup_, &CCaptionEditOptionDialog::sizeChanged, this, &CCaptionWnd::OnSize);
    connect(popup_, &CCaptionEditOptionDialog::alignmentChosen, this, &CCaptionWnd::OnAlignment);
    connect(popup_, &CCaptionEditOptionDialog::positionChosen, this, &CCaptionWnd::OnPosition);
    // The eyedropper picks from the canvas: the popup makes way.
    connect(popup_, &CCaptionEditOptionDialog::eyedropper, this, [this](int) { CloseStylePopup(); });
}

// A target left pointing here would outlive the window. A hook that serves another target is left
// alone.
CCaptionWnd::~CCaptionWnd()
{
    if (popupHookState().target == this)
        RemovePopupMouseHook();
}

void CCaptionWnd::resizeEvent(QResizeEvent* event)
{
    CCustomWnd::resizeEvent(event);
    // QRect::bottom() is the last row inside, hence the + 1 for the true edge and the - 1 on the
    // editor's corner. With unscaled steps and a height of 193, the button starts at 193 - 5 - 22
    // = 166 and the editor covers rows 28 to 155, which leaves 10 rows between them.
    const QRect r = rect();
    optionsButton_->setGeometry(r.left() + captionSx(18), r.bottom() + 1 - captionSy(5) - captionSy(22), captionSx(39), captionSy(22));
    optionsButton_->show();
    editor_->setGeometry(QRect(QPoint(r.left() + captionSx(17), r.top() + captionSy(28)),
                               QPoint(r.right() + 1 - captionSx(17) - 1, r.bottom() + 1 - captionSy(5) - captionSy(22) - captionSy(10) - 1)));
    editor_->show();
}

void CCaptionWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), platform::colorFromColorref(CColorScheme::TextPaneBack()));
    if (!overHeight_)
        return;
    QFont font = CSkinResources::MakeFont(CSkinResources::TahomaFace(), captionSy(14));
    p.setFont(font);
    p.setPen(platform::colorFromColorref(0x09A9C6));
    // The warning uses the strip above the editor, which resizeEvent starts 28 steps down. Longer
    // translations are cut with an ellipsis.
    const QRect band(QPoint(captionSx(17), 0), QPoint(captionSx(350) - 1, captionSy(28) - 1));
    const QString text = LoadLangString(QStringLiteral("CaptionWnd"), QStringLiteral("IDS_CAPTION_OVERHEIRGHT"),
                                        QStringLiteral("*The text has exceeded the height of Caption box."));
    p.drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(font).elidedText(text, Qt::ElideRight, band.width()));
}

void CCaptionWnd::onOverHeight(int over)
{
    if (over == overHeight_)
        return;
    overHeight_ = over;
    repaint();
}

// A hidden pane ignores changes, and other notification codes leave the caret alone.
void CCaptionWnd::Notify(CObservable*, CObserverNotificationData* data)
{
    if (!data || !isVisible())
        return;
    if (data->code != Notification::CaptionTextChanged && data->code != Notification::CaptionAttributesChanged)
        return;
    editor_->ResetCaret();
}

// The style popup ------------------------------------------------------------------

bool CCaptionWnd::IsStylePopupShown() const
{
    return popup_ && popup_->isVisible();
}

// With too little room for the popup between the pane's bottom and the main window's, it opens
// higher and further right. For a pane with its left at 100 and bottom edge at 900, unscaled, that
// is (160, 865) instead of (133, 890). If the service returns no window the room counts as 0.
QPoint CCaptionWnd::StylePopupPlace() const
{
    const QRect r(mapToGlobal(QPoint(0, 0)), size());
    QWidget* main = services_.mainWindow ? services_.mainWindow() : window();
    const int mainBottom = main ? main->mapToGlobal(QPoint(0, main->height())).y() : r.bottom() + 1;
    if (mainBottom - (r.bottom() + 1) < captionSy(CCaptionEditOptionDialog::kHeight))
        return QPoint(r.left() + captionSx(60), r.bottom() + 1 - captionSy(35));
    return QPoint(r.left() + captionSx(33), r.bottom() + 1 - captionSy(10));
}

void CCaptionWnd::ShowStylePopup()
{
    const CaptionInfoPtr& caption = editor_->Caption();
    int bold = rememberedBold_, italic = rememberedItalic_, underline = rememberedUnderline_;
    // A style shows as checked only if the whole selection has it, so a mixed selection shows
    // unchecked. Without a selection the character before the caret decides, and failing that the
    // last toggled states.
    if (caption && caption->HasCharacters() && caption->HasSelection()) {
        bold = caption->SelectionHasNonBold() ? 0 : 1;
        italic = caption->SelectionHasNonItalic() ? 0 : 1;
        underline = caption->SelectionHasNonUnderlined() ? 0 : 1;
    } else if (caption && caption->HasCharacterBeforeCaret()) {
        bold = caption->GetBoldBeforeCaret();
        italic = caption->GetItalicBeforeCaret();
        underline = caption->GetUnderlineBeforeCaret();
    }
    popup_->SetStyleChecks(bold, italic, underline);
    popup_->ReloadFromOptions();
    popup_->setGeometry(QRect(StylePopupPlace(), QSize(captionSx(CCaptionEditOptionDialog::kWidth),
                                                       captionSy(CCaptionEditOptionDialog::kHeight))));
    popup_->show();
    // The target is set before the hook goes in, so that its first press already has a receiver.
    popupHookState().target = this;
    InstallPopupMouseHook();
}

// Sliders and colours change the options only in memory; this is where the pane saves them. The
// hook is removed only if it still serves this window.
void CCaptionWnd::CloseStylePopup()
{
    withOptions([](CCaptionOptions* o) {
        if (o)
            o->Save();
        return 0;
    });
    popup_->hide();
    if (popupHookState().installed && popupHookState().target == this)
        RemovePopupMouseHook();
}

bool CCaptionWnd::OnPressWhilePopupOpen(QPoint screen)
{
    if (!IsStylePopupShown())
        return false;
    auto inside = [&screen](const QWidget* w) {
        return w && w->isVisible() && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(screen);
    };
    CMoGroupComboBox* fonts = popup_->FontList();
    const bool listOpen = fonts->view() && fonts->view()->isVisible();
    // Presses on the pane itself must not close the popup: the Edit Options button would then find
    // it closed on its click and open it again. While the font list is open no press closes the
    // popup, since the list may reach beyond it.
    if (inside(this) || inside(popup_) || inside(fonts) || listOpen)
        return false;
    CloseStylePopup();
    return true;
}

bool CCaptionWnd::event(QEvent* event)
{
    if (event->type() == platform::MessageEvent::eventType()) {
        auto* m = static_cast<platform::MessageEvent*>(event);
        if (m->id() == platform::msg::WM_POPUP_MOUSE_CLICK) {
            // lParam carries the address of a QPoint, which the sender has to keep alive until the
            // event is handled. The result is 1 whether or not the popup closed.
            if (m->wParam() == 0x201 && m->lParam())
                OnPressWhilePopupOpen(*reinterpret_cast<const QPoint*>(m->lParam()));
            m->setResult(1);
            return true;
        }
    }
    return CCustomWnd::event(event);
}

// Kind 0 is bold, 1 italic and anything else underline. The remembered state is what the popup
// shows when there is no selection and no character before the caret.
void CCaptionWnd::OnStyleToggled(int state, int kind)
{
    (kind == 0 ? rememberedBold_ : kind == 1 ? rememberedItalic_ : rememberedUnderline_) = state;
    editor_->ApplyCharacterStyle(kind, state);
}

void CCaptionWnd::OnFontChosen(const QString& family)
{
    // The old name is read under the same lock that guards the change, before it is overwritten,
    // because the command needs both.
    const QString old = withOptions([&family](CCaptionOptions* o) {
        if (!o)
            return QString();
        const QString was = o->fontName;
        if (o->IsFontInstalled(family))
            o->fontName = family;
        return was;
    });
    if (DocumentPtr doc = document())
        RunEditCaptionFontTypeCommand(doc, old, family);
}

// Live preview: the option changes and the document's observers hear of it, but no command is
// recorded.
void CCaptionWnd::OnColorChanging(bool text)
{
    const platform::COLORREF colour = text ? popup_->selectedTextColor : popup_->selectedBackgroundColor;
    withOptions([&](CCaptionOptions* o) {
        if (o)
            (text ? o->textColor : o->backgroundColor) = colour;
        return 0;
    });
    if (DocumentPtr doc = document())
        NotifyCaptionAttributesChanged(*doc);
}

// By now the previews have overwritten the option, so the old colour has to come from the popup as
// before.
void CCaptionWnd::OnColorCommitted(bool text, platform::COLORREF before)
{
    const platform::COLORREF colour = text ? popup_->selectedTextColor : popup_->selectedBackgroundColor;
    withOptions([&](CCaptionOptions* o) {
        if (o)
            (text ? o->textColor : o->backgroundColor) = colour;
        return 0;
    });
    DocumentPtr doc = document();
    if (!doc)
        return;
    if (text)
        RunNewCommand<CCommandEditCaptionTextColor>(doc, before, colour);
    else
        RunNewCommand<CCommandEditCaptionBkColor>(doc, before, colour);
}

// Serves both sliders through a pointer to the field. Dragging size 64 to 70 and then 80 stores 64
// at the first call and keeps it at the second; the release at 80 commits (64, 80) as one step.
// Releasing back at 64 commits nothing and only notifies. A release without a drag takes the value
// read just before the write as the old one.
void CCaptionWnd::sliderChange(int CCaptionOptions::*field, std::optional<int>& atDragStart, int value,
                               int released, const std::function<void(int old, int now)>& commit)
{
    const int current = withOptions([field](CCaptionOptions* o) { return o ? o->*field : 0; });
    withOptions([field, value](CCaptionOptions* o) { return o ? (o->*field = value) : 0; });
    DocumentPtr doc = document();
    if (!released) {
        // The value before the drag is the old value of its step, however
        // the options came to hold it (a load, an undo, the editor).
        if (!atDragStart)
            atDragStart = current;
        if (doc)
            NotifyCaptionAttributesChanged(*doc);
        return;
    }
    const int old = atDragStart.value_or(current);
    // Cleared even when nothing is committed, or the next drag would start from this one's old
    // value.
    atDragStart.reset();
    if (value != old)
        commit(old, value);
    else if (doc)
        NotifyCaptionAttributesChanged(*doc);
}

void CCaptionWnd::OnOpacity(int value, int released)
{
    sliderChange(&CCaptionOptions::opacity, opacityAtDragStart_, value, released, [this](int old, int now) {
        if (DocumentPtr doc = document())
            RunNewCommand<CCommandEditCaptionOpacity>(doc, old, now);
    });
}

void CCaptionWnd::OnSize(int value, int released)
{
    sliderChange(&CCaptionOptions::fontSize, sizeAtDragStart_, value, released, [this](int old, int now) {
        if (DocumentPtr doc = document())
            RunEditCaptionFontSizeCommand(doc, old, now);
    });
}

void CCaptionWnd::OnAlignment(int preset)
{
    // Without options the old value equals the new one. OnPosition does the same.
    const int old = withOptions([preset](CCaptionOptions* o) {
        if (!o)
            return preset;
        const int was = o->alignmentPreset;
        o->alignmentPreset = preset;
        return was;
    });
    if (DocumentPtr doc = document())
        EditOperations::SetCaptionAlignment(*doc, old, preset);
}

void CCaptionWnd::OnPosition(int position)
{
    const int old = withOptions([position](CCaptionOptions* o) {
        if (!o)
            return position;
        const int was = o->position;
        o->position = position;
        return was;
    });
    if (DocumentPtr doc = document())
        RunNewCommand<CCommandEditCaptionPosition>(doc, old, position);
}

// Resizing by the top edge -------------------------------------------------------------

void CCaptionWnd::BeginResize()
{
    CCustomWnd::BeginResize();
    const QRect band = trackingRect();
    bandAtStart_ = band.topLeft();
    QWidget* parent = parentWidget();
    const int H = parent ? parent->height() : height();
    // Limits the top edge in screen coordinates, measured from the pane's fixed bottom B. With B
    // 1000, parent height 900 and edit area 300, the edge may move between 574 and 807, so the
    // pane is 426 to 193 high.
    const int E = services_.editAreaHeight ? services_.editAreaHeight() : 0;
    const int B = mapToGlobal(QPoint(0, height())).y();
    const int highest = B - H + E + kEditAreaMargin;
    const int lowest = B - kMinHeight;
    // The band's own height is added so that it still fits with its top at lowest. If the parent
    // is too small for the range, max leaves the single position highest.
    SetLimitRect(QRect(band.left(), highest, band.width(), std::max(lowest - highest, 0) + band.height()));
}

void CCaptionWnd::EndResize()
{
    // Taken before the base class ends the drag. Upward is negative: a band going from y 700 to
    // 650 gives -50.
    const QPoint offset = trackingRect().topLeft() - bandAtStart_;
    CCustomWnd::EndResize();
    emit captionResized(offset);
}

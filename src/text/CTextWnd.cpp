/*
 * Shows the editor of a text element beside a column of font, size, style and alignment controls.
 * A user's action goes from a control to the editor, and reloadControls() brings the editor's
 * state back, with reloading_ stopping the echo. News also comes in as document notifications and
 * as messages, some of them from the editor. The pane owns the scrolling as well: scrollTo()
 * follows the caret line and onScrolled() serves the bar and the wheel, both using the text height
 * last reported. Without an element the controls have no effect on the text.
 */
#include "text/CTextWnd.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "model/CTDocument.h"
#include "model/NotificationCodes.h"
#include "model/elements/CTText.h"
#include "platform/MessageEvent.h"
#include "text/CTextEditWnd.h"
#include "text/CTextEffectWnd.h"
#include "text/CTextSaveWnd.h"
#include "text/TextEditMessages.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoCheckButton.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CMoScrollControl.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CPixaltoFancySliderRenderer.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextLayout>
#include <QWheelEvent>
#include <cmath>

namespace {

int Xs(int v)
{
    return CDpiHelper::ScaleXStep(v);
}
int Ys(int v)
{
    return CDpiHelper::ScaleYStep(v);
}

// COLORREF keeps red in the lowest byte: 0x00112233 is red 0x33, green 0x22, blue 0x11.
QColor textRgb(platform::COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// A picture that is absent gives an empty strip, so the skin calls need no null test of their own.
SkinStrip stripOf(SkinPicture* picture)
{
    return picture ? picture->strip() : SkinStrip{};
}

} // namespace

QStringList InstalledFontFamilies()
{
    return QFontDatabase::families();
}

CTextWnd::CTextWnd(QWidget* parent) : CCustomWnd(parent)
{
    setObjectName(QStringLiteral("PixaltoMoText"));
    // The top edge is the one that can be dragged, which is why EndResize() reports a vertical
    // distance alone.
    SetResizable(true, CCustomWnd::Top);
    editor_ = new CTextEditWnd(this);
    const char* labelKeys[] = {"IDS_TEXT_FONTS", "IDS_TEXT_SIZE", "IDS_TEXT_STYLE", "IDS_TEXT_DIRECTION",
                               "IDS_TEXT_ALIGNMENT"};
    const char* labelTexts[] = {"Fonts:", "Size:", "Style:", "Direction:", "Alignment:"};
    for (int i = 0; i < 5; ++i) {
        labels_[i] = new CMoStatic(this);
        labels_[i]->SetText(LoadLangString(QStringLiteral("TextWnd"), QString::fromLatin1(labelKeys[i]),
                                           QString::fromLatin1(labelTexts[i])));
        labels_[i]->SetBackColor(CColorScheme::TextPaneBack());
    }
    fontList_ = new CMoGroupComboBox(this);
    for (const QString& family : InstalledFontFamilies())
        fontList_->AddItem(0, family);
    if (const int arial = fontList_->FindItem(QStringLiteral("Arial")); arial >= 0)
        fontList_->setCurrentIndex(arial);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex(). The reloading_
    // test guards the same rule a second time.
    connect(fontList_, &QComboBox::activated, this, [this](int index) {
        if (!reloading_ && index >= 0)
            editor_->SetSelectionFontName(fontList_->itemText(index));
    });
    colorButton_ = new CMoColorPickerButton(this);
    colorButton_->SetColor(0x00FFFFFF);
    // The last argument is 0 while the colour is still moving and 1 for the final one. The size
    // slider below uses the same pair.
    connect(colorButton_, &CMoColorPickerButton::colorChanging, this,
            [this](platform::COLORREF colour, CMoColorPickerButton*) { editor_->SetSelectionColor(colour, 0); });
    connect(colorButton_, &CMoColorPickerButton::colorChanged, this,
            [this](platform::COLORREF, CMoColorPickerButton* sender) {
                if (sender == colorButton_)
                    editor_->SetSelectionColor(colorButton_->GetColor(), 1);
            });
    connect(colorButton_, &CMoColorPickerButton::pickMode, this, [this](bool picking) {
        // Calling an empty std::function throws, so it is tested first. The same handler is passed
        // on to the effects dialog.
        if (colorPick_)
            colorPick_(picking ? 1 : 0);
    });
    sizeSlider_ = new CPixaltoFancySlider(this);
    sizeSlider_->SetLabelRange(QString(), 1, 500, 210, false);
    sizeSlider_->Initialize(0);
    // The pane's own colour behind the track and the value.
    sizeSlider_->renderer()->SetBackColor(CColorScheme::TextPaneBack());
    // reloadControls() moves this slider too. Without the guard, showing a size could write it
    // back to the selection.
    connect(sizeSlider_, &CPixaltoFancySlider::changed, this, [this](CPixaltoFancySlider* s) {
        if (!reloading_)
            editor_->SetSelectionFontSize(s->GetValueInt(), 0);
    });
    connect(sizeSlider_, &CPixaltoFancySlider::released, this, [this](CPixaltoFancySlider* s, int) {
        if (!reloading_)
            editor_->SetSelectionFontSize(s->GetValueInt(), 1);
    });
    struct ButtonSkin {
        SkinPicture* picture;
        const char* text;
    };
    // The order must be that of Button: the loop below casts its index to Button and uses it as
    // the place in buttons_.
    const ButtonSkin skins[] = {
        {CSkinResources::CaptionEditBold(), "Bold"},
        {CSkinResources::CaptionEditItalic(), "Italic"},
        {CSkinResources::CaptionEditUnderline(), "Underline"},
        {CSkinResources::TextEditStrikethrough(), "Strikethrough"},
        {CSkinResources::TextEditHorizontalDirection(), "Horizontal"},
        {CSkinResources::TextEditVerticalDirection(), "Vertical"},
        {CSkinResources::CaptionEditLeftAlignment(), "Left Align"},
        {CSkinResources::CaptionEditCenterAlignment(), "Center Align"},
        {CSkinResources::CaptionEditRightAlignment(), "Right Align"},
        {CSkinResources::TextEditTopAlignment(), "Top Align"},
        {CSkinResources::TextEditMiddleAlignment(), "Middle Align"},
        {CSkinResources::TextEditBottomAlignment(), "Bottom Align"},
    };
    for (int i = 0; i < 12; ++i) {
        // The ids have gaps. The first four buttons get 34230 to 34233, the two directions 34236
        // and 34237, and the six alignments 34239 to 34244. 34234 is used by the effects button
        // below.
        auto* b = new CMoCheckButton(this, 34230 + i + (i >= 4 ? 2 : 0) + (i >= 6 ? 1 : 0));
        b->SetSkin(stripOf(skins[i].picture), CColorScheme::TextPaneBack(), QString::fromLatin1(skins[i].text));
        b->SetHoverColors(CColorScheme::ButtonHoverBack(), CColorScheme::ButtonBorder());
        b->SetPressedColors(CColorScheme::ButtonPressedBack(), CColorScheme::ButtonBorder());
        // A click does not change the check by itself; onButton() decides. Otherwise clicking the
        // direction in force would uncheck it.
        b->SetCheckOnClick(false);
        connect(b, &CMoCheckButton::clicked, this, [this, i](int) { onButton(Button(i)); });
        buttons_[i] = b;
    }
    effectsButton_ = new CRoundButton(this, 34234);
    effectsButton_->SetSkin(false, stripOf(CSkinResources::TextEditEffectFunction()), CColorScheme::TextPaneBack(),
                            LoadLangString(QStringLiteral("TextWnd"), QStringLiteral("IDS_TEXT_FUNCTION"),
                                           QStringLiteral("Function")),
                            0);
    saveButton_ = new CRoundButton(this, 34245);
    saveButton_->SetSkin(false, stripOf(CSkinResources::TextEditSave()), CColorScheme::TextPaneBack(),
                         LoadLangString(QStringLiteral("TextWnd"), QStringLiteral("IDS_TEXT_SAVE_AS_CUSTOM"),
                                        QStringLiteral("Save as Custom")),
                         0);
    saveButton_->SetTextFont(400, 14);
    scrollBar_ = new CMoScrollControl(Qt::Vertical, this);
    // Stays hidden until scrollTo() finds the text taller than the editor.
    scrollBar_->hide();
    connect(scrollBar_, &CXeScrollBarBase::scrolled, this, [this](int code, int position) { onScrolled(code, position); });
    connect(effectsButton_, &CRoundButton::clicked, this, [this](int) {
        if (!element_)
            return;
        // The dialog is modal and lives on the stack, so the pick handler must be set before
        // DoModal(). The controls are read again afterwards, whether the edit was kept or
        // cancelled.
        CTextEffectWnd dialog(element_, this);
        dialog.SetColorPickHandler(colorPick_);
        dialog.DoModal();
        reloadControls();
    });
    connect(saveButton_, &CRoundButton::clicked, this, [this](int) {
        if (!element_)
            return;
        // No reload is needed here, as saving works on a copy of the style.
        CTextSaveWnd dialog(element_, this);
        dialog.DoModal();
    });
}

CTextWnd::~CTextWnd()
{
    // The pane holds the document weakly, so the document may be gone already. If it is alive it
    // must forget this observer, or it would notify a destroyed window.
    if (const auto doc = document_.lock())
        doc->Detach(this);
}

void CTextWnd::AttachDocument(const std::shared_ptr<CTDocument>& document)
{
    // Detaching first keeps a single registration even when the same document is attached again. A
    // null document just detaches.
    if (const auto old = document_.lock())
        old->Detach(this);
    document_ = document;
    if (document)
        document->Attach(this);
}

void CTextWnd::SetElement(const std::shared_ptr<CTText>& element)
{
    // Set before the editor is bound, so that a format message arriving during BindElement()
    // already finds the new element. With null the editor is not rebound, and the null element_ is
    // what stops the handlers.
    element_ = element;
    if (element)
        editor_->BindElement(element);
    layoutControls();
}

void CTextWnd::Notify(CObservable*, CObserverNotificationData* data)
{
    // A hidden pane or one without an element ignores all notifications.
    if (!element_ || !isVisible())
        return;
    switch (data->code) {
    case Notification::TextContentChanged: {
        const auto changed = Notification::read<Notification::Payload::TextContentChanged>(*data);
        editor_->OnTextContentChanged(changed.anchor, changed.active, changed.origin);
        break;
    }
    case Notification::TextStyleChanged:
        // Undo and redo of a restyle: the controls show the text again.
        if (Notification::read<Notification::Payload::TextStyleChanged>(*data).origin != editor_) {
            // The editor's current format is refreshed first, because reloadControls() reads its
            // values from there.
            if (const auto style = editor_->GetStyleAtPlayhead())
                editor_->RefreshCurrentFormat(*style);
            reloadControls();
            editor_->update();
        }
        // Done for the editor's own changes too, which skip the block above.
        requestSizeRefresh();
        break;
    // The size shown follows the style at the playhead: a new image
    // property, a refreshed preview or a step of the playhead may change it.
    case Notification::ImagePropertyChanged:
    // These cases fall through to the one shared call at the end of the list.
    case Notification::PreviewRefresh:
    case Notification::FrameForwardSecond:
    case Notification::FrameBackSecond:
    case Notification::NextClipEdgeSecond:
    case Notification::PreviousClipEdgeSecond:
    case Notification::PlayheadToStartSecond:
    case Notification::PlayheadToEndSecond:
    case Notification::ImagePropertyReset: requestSizeRefresh(); break;
    default:
        break;
    }
}

// The handler in event() reads the size afresh and sets the slider only if it differs, so several
// pending messages do no harm.
void CTextWnd::requestSizeRefresh()
{
    // Posted, so a burst of notifications settles before the slider reads
    // the size.
    platform::postMessage(this, WM_TEXTPANE_REFRESH_SIZE);
}

void CTextWnd::EndResize()
{
    // Read before the base class ends the drag, since the tracking rectangle belongs to the drag.
    const QRect track = trackingRect();
    CCustomWnd::EndResize();
    // The distance from the present top edge to the dragged one. From 600 up to 550 it is -50, so
    // a negative value means a taller pane. Without a tracking rectangle it is 0, and the parent
    // is still told.
    QPoint moved(0, track.isNull() ? 0 : track.top() - mapToGlobal(QPoint(0, 0)).y());
    // The pointer refers to a local, so the receiver may use it during the call but must not keep
    // it.
    if (parentWidget())
        platform::sendMessage(parentWidget(), WM_TEXTPANE_RESIZED, 0, reinterpret_cast<std::intptr_t>(&moved));
}

bool CTextWnd::event(QEvent* event)
{
    if (event->type() == platform::MessageEvent::eventType()) {
        auto* m = static_cast<platform::MessageEvent*>(event);
        switch (m->id()) {
        case WM_TEXTEDIT_FORMAT_CHANGED:
            reloadControls();
            m->setResult(element_ ? 0 : 1);
            return true;
        case WM_TEXTEDIT_SCROLL_TO:
            // The text height is in bits 16 to 31 of wParam. lParam has the text position in its
            // low word and the top flag in its high word: 0x00010005 means position 5, top edge.
            scrollTo(int((m->wParam() >> 16) & 0xFFFF), int(m->lParam() & 0xFFFF), ((m->lParam() >> 16) & 0xFFFF) != 0);
            m->setResult(0);
            return true;
        case WM_TEXTPANE_REFRESH_SIZE:
            if (const int v = editor_->GetDisplayFontSize(); v != sizeSlider_->GetValueInt())
                sizeSlider_->SetValueInt(v, false);
            m->setResult(1);
            return true;
        default:
            break;
        }
    }
    return CCustomWnd::event(event);
}

void CTextWnd::reloadControls()
{
    if (!element_)
        return;
    // Set for the whole refresh, so that signals raised by filling the controls are not taken for
    // the user's edits.
    reloading_ = true;
    // Whole family names only: "Arial" never selects "Arial Black".
    const int font = fontList_->FindItem(editor_->CurrentFontName());
    if (font >= 0) {
        fontList_->setCurrentIndex(font);
    } else {
        // The stored name, shown with nothing selected.
        fontList_->setPlaceholderText(editor_->CurrentFontName());
        fontList_->setCurrentIndex(-1);
    }
    sizeSlider_->SetValueInt(editor_->GetDisplayFontSize(), false);
    colorButton_->SetColor(editor_->CurrentColor());
    buttons_[Bold]->SetCheck(editor_->CurrentBold());
    buttons_[Italic]->SetCheck(editor_->CurrentItalic());
    buttons_[Underline]->SetCheck(editor_->CurrentUnderline());
    buttons_[Strikethrough]->SetCheck(editor_->CurrentStrikethrough());
    // Direction, alignment and position come from the base style, not from the current format.
    // Without a base style these eight buttons keep their checks.
    if (const auto base = editor_->GetBaseStyle()) {
        buttons_[Horizontal]->SetCheck(base->horizontal != 0);
        buttons_[Vertical]->SetCheck(base->horizontal == 0);
        // The stored alignment does not follow the button order: 0 is left, 1 is right and 2 is
        // centre. onButton() writes the same codes.
        buttons_[Left]->SetCheck(base->alignment == 0);
        buttons_[Center]->SetCheck(base->alignment == 2);
        buttons_[Right]->SetCheck(base->alignment == 1);
        buttons_[Top]->SetCheck(base->position == 0);
        buttons_[Middle]->SetCheck(base->position == 1);
        buttons_[Bottom]->SetCheck(base->position == 2);
    }
    reloading_ = false;
}

void CTextWnd::onButton(Button b)
{
    if (!element_)
        return;
    CMoCheckButton* button = buttons_[b];
    switch (b) {
    case Bold:
    case Italic:
    case Underline:
    case Strikethrough: {
        // The button has not toggled itself, so it still shows the old state and the new one is
        // its opposite.
        const bool v = !button->GetCheck();
        button->SetCheck(v);
        if (b == Bold)
            editor_->SetSelectionBold(v);
        else if (b == Italic)
            editor_->SetSelectionItalic(v);
        else if (b == Underline)
            editor_->SetSelectionUnderline(v);
        else
            editor_->SetSelectionStrikethrough(v);
        break;
    }
    case Horizontal:
    case Vertical:
        if (button->GetCheck())
            break; // the direction in force
        editor_->SetDirection(b == Horizontal ? 1 : 0);
        break;
    // These act as a group of which one is in force: clicking the checked one changes nothing. The
    // new check is not set here but by reloadControls() below.
    case Left:
    case Center:
    case Right:
        if (!button->GetCheck())
            editor_->SetAlignment(b == Left ? 0 : b == Right ? 1 : 2);
        break;
    case Top:
    case Middle:
    case Bottom:
        if (!button->GetCheck())
            editor_->SetPosition(b == Top ? 0 : b == Middle ? 1 : 2);
        break;
    }
    reloadControls();
    // Gives the keyboard back to the editor, so that typing goes on after the click.
    editor_->setFocus(Qt::OtherFocusReason);
}

// Scrolls as little as needed to show the line at the position. With a page of 100 and an offset
// of 50, an edge at 120 leaves the offset alone, one at 30 moves it to 30, and one at 180 moves it
// to 80.
void CTextWnd::scrollTo(int textHeight, int position, bool top)
{
    const QTextLayout* layout = editor_->Layout();
    if (!layout)
        return;
    // A position beyond the text is clamped to its end. If there is still no valid line, both
    // edges count as 0.
    const QTextLine line = layout->lineForTextPosition(std::clamp(position, 0, int(layout->text().size())));
    // Rounded outwards, down for the top and up for the bottom, so that no part of a pixel row is
    // cut off.
    const int lineTop = line.isValid() ? int(std::floor(line.y())) : 0;
    const int lineBottom = line.isValid() ? int(std::ceil(line.y() + line.height())) : 0;
    const int target = top ? lineTop : lineBottom;
    const int page = editor_->height();
    // Kept for onScrolled(), which has no other source for the height.
    textHeight_ = textHeight;
    int offset = 0;
    scrollBar_->setVisible(page < textHeight);
    if (page < textHeight) {
        const int current = editor_->ScrollOffset();
        if (target < current)
            offset = target;
        else if (target > current + page)
            offset = target - page;
        else
            offset = current;
        // The offset cannot go past the last full page: with a height of 300 and a page of 100 it
        // ends at 200.
        offset = std::clamp(offset, 0, textHeight - page);
        CXeScrollBarBase::ScrollInfo info;
        info.range = std::make_pair(0, textHeight);
        info.page = unsigned(page);
        info.pos = offset;
        scrollBar_->SetScrollInfo(info, true);
    }
    // Comes after the bar is shown or hidden, as placeBox() reads its visibility, and before the
    // offset is applied to the editor.
    placeBox();
    editor_->SetScrollOffset(offset);
}

void CTextWnd::placeBox()
{
    // A visible bar takes its width from the editor: a boxRight_ of 666 becomes 649, and the bar
    // fills 649 to 666.
    const int right = scrollBar_->isVisible() ? boxRight_ - Xs(17) : boxRight_;
    const QRect box = editor_->geometry();
    // QRect::right() is the last pixel inside, hence the added 1. A repeated scroll message finds
    // the edge in place and leaves the editor's geometry alone.
    if (box.right() + 1 != right) {
        editor_->setGeometry(QRect(box.topLeft(), QPoint(right - 1, box.bottom())));
    }
    scrollBar_->setGeometry(right, box.top(), Xs(17), box.height());
}

void CTextWnd::onScrolled(int code, int position)
{
    if (!scrollBar_->isVisible())
        return;
    const int page = editor_->height();
    const int line = CDpiHelper::ScaleY(20);
    int pos = editor_->ScrollOffset();
    switch (code) {
    case CXeScrollBarBase::SB_LINEUP: pos -= line; break;
    case CXeScrollBarBase::SB_LINEDOWN: pos += line; break;
    case CXeScrollBarBase::SB_PAGEUP: pos -= page; break;
    case CXeScrollBarBase::SB_PAGEDOWN: pos += page; break;
    case CXeScrollBarBase::SB_TOP: pos = 0; break;
    case CXeScrollBarBase::SB_BOTTOM: pos = textHeight_ - page; break;
    case CXeScrollBarBase::SB_ENDSCROLL: return;
    // Other codes, such as a dragged thumb, carry the position itself.
    default: pos = position; break;
    }
    // The inner max keeps the upper bound from going below 0 when the text is shorter than the
    // page; std::clamp requires ordered bounds.
    pos = std::clamp(pos, 0, std::max(0, textHeight_ - page));
    // Just the position is filled in; range and page were given by scrollTo().
    CXeScrollBarBase::ScrollInfo info;
    info.pos = pos;
    scrollBar_->SetScrollInfo(info, true);
    editor_->SetScrollOffset(pos);
}

void CTextWnd::wheelEvent(QWheelEvent* event)
{
    if (!scrollBar_->isVisible())
        return;
    // Qt reports 120 for one notch of a common wheel, so 240 gives two steps, each one line up.
    // Negative values go down.
    const int steps = event->angleDelta().y() / 120;
    for (int i = 0; i < std::abs(steps); ++i)
        onScrolled(steps > 0 ? CXeScrollBarBase::SB_LINEUP : CXeScrollBarBase::SB_LINEDOWN, 0);
    event->accept();
}

void CTextWnd::resizeEvent(QResizeEvent* event)
{
    CCustomWnd::resizeEvent(event);
    layoutControls();
}

void CTextWnd::layoutControls()
{
    const QRect c = rect();
    const int l = c.left(), t = c.top(), r = c.right() + 1, b = c.bottom() + 1;
    // The left edge of the control column. Unscaled in a pane 1000 wide, M is 666, the labels
    // start at 676, the controls at 750, and the right edge is 978.
    const int M = r - Xs(22) - Xs(302) - Xs(10);
    boxRight_ = M;
    editor_->setGeometry(QRect(QPoint(l + Xs(22), t + Ys(20)), QPoint(M - 1, b - Ys(20) - 1)));
    // Needs boxRight_ and the editor's new geometry, both set just above.
    placeBox();
    const int x0 = M + Xs(10);
    const int x1 = x0 + Xs(64) + Xs(10);
    // Centres a block reckoned as 224 high: a pane of 300 starts the first row at 38.
    int y = t + (b - t - Ys(224)) / 2;
    auto label = [&](int i, int top) { labels_[i]->setGeometry(x0, top, Xs(64), Ys(22)); };
    // Only stores the rectangle; paintEvent() draws it. The line sits in the middle of the gap of
    // 16 below a row.
    auto rule = [&](int i, int below) {
        separators_[i] = QRect(x0, below + (Ys(16) - Ys(1)) / 2, r - Xs(22) - x0, Ys(1));
    };
    label(0, y);
    fontList_->setGeometry(x1, y, Xs(125), Ys(22));
    colorButton_->setGeometry(QRect(QPoint(x1 + Xs(125) + Xs(10), y), QPoint(r - Xs(22) - 1, y + Ys(22) - 1)));
    rule(0, y + Ys(22) + Ys(3));
    y += Ys(22) + Ys(16);
    label(1, y);
    sizeSlider_->setGeometry(QRect(QPoint(x1, y), QPoint(r - Xs(22) - 1, y + Ys(22) - 1)));
    rule(1, y + Ys(22));
    y += Ys(22) + Ys(16);
    // The buttons are 24 high in a row of 22, so they start one pixel above it. For a top of 114
    // they run from 113 to 137, and 137 is returned as the base for the next row. The buttons of a
    // row must have consecutive Button values.
    auto row = [&](int labelIndex, int first, int count, int top) {
        label(labelIndex, top);
        const int by = top + (Ys(22) - Ys(24)) / 2;
        int x = x1;
        for (int i = 0; i < count; ++i, x += Xs(24))
            buttons_[first + i]->setGeometry(x, by, Xs(24), Ys(24));
        return by + Ys(24);
    };
    int bottom = row(2, Bold, 4, y);
    effectsButton_->setGeometry(r - Xs(22) - Xs(40), bottom - Ys(24), Xs(40), Ys(24));
    rule(2, bottom);
    bottom = row(3, Horizontal, 2, bottom + Ys(16));
    rule(3, bottom);
    bottom = row(4, Left, 3, bottom + Ys(16));
    // Separates the two alignment groups in one row. With x1 at 750 it stands at 826, and Top,
    // Middle and Bottom follow from 831.
    const int divider = x1 + 3 * Xs(24) + Xs(4);
    separators_[4] = QRect(divider, bottom - Ys(24), Xs(1), Ys(24));
    for (int i = 0; i < 3; ++i)
        buttons_[Top + i]->setGeometry(divider + Xs(1) + Xs(4) + i * Xs(24), bottom - Ys(24), Xs(24), Ys(24));
    saveButton_->setGeometry(M + (r - M - Xs(140)) / 2, bottom + Ys(16), Xs(140), Ys(28));
    // The separators are painted, not widgets, so moving them needs a repaint.
    update();
}

void CTextWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), textRgb(CColorScheme::TextPaneBack()));
    // The first four separators are the lines between rows. The fifth is the upright divider and
    // has its own colour.
    for (int i = 0; i < 4; ++i)
        p.fillRect(separators_[i], textRgb(CColorScheme::TrackSeparator()));
    p.fillRect(separators_[4], textRgb(CColorScheme::TextPaneDivider()));
}

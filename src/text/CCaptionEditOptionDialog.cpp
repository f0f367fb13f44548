/*
 * Builds, lays out and paints the caption style popup and turns clicks, slider moves and font
 * choices into signals. Values flow in through readOptions, which copies them from CCaptionOptions
 * into the selected fields, and InitControls, which shows them on the controls. They flow out
 * through the handlers, several of which compare with those fields first so that an unchanged
 * choice sends nothing. The button rows are arrays whose index is the number sent in the signal.
 * resizeEvent places the controls and paintEvent draws the labels from separate sets of unscaled
 * coordinates, so a change to one usually needs the same change in the other.
 */
#include "text/CCaptionEditOptionDialog.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "model/CCaptionOptions.h"
#include "text/CFontFamilyList.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoCheckButton.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CAMSEdit.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CPixaltoFancySliderRenderer.h"
#include "uicontrols/CSkinResources.h"

#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace {

// Both strings are read as Latin-1, so a key or English text must not hold characters outside it.
QString dialogText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("CaptionEditDlg"), QString::fromLatin1(key), QString::fromLatin1(english));
}

int captionEditOptionDialogSx(int v)
{
    return CDpiHelper::ScaleXStep(v);
}
int captionEditOptionDialogSy(int v)
{
    return CDpiHelper::ScaleYStep(v);
}

// Makes one picture button of a row, owned by `parent` through Qt. The caller connects its click
// and decides what the click does to the check mark.
CMoCheckButton* makeCheck(QWidget* parent, int id, SkinPicture* picture, const char* key, const char* english)
{
    auto* b = new CMoCheckButton(parent, id);
    // Without a picture the button gets an empty strip and still carries its text.
    b->SetSkin(picture ? picture->strip() : SkinStrip{}, CColorScheme::ButtonBack(), dialogText(key, english));
    b->SetHoverColors(CColorScheme::ButtonHoverBack(), CColorScheme::ButtonBorder());
    b->SetPressedColors(CColorScheme::ButtonPressedBack(), CColorScheme::ButtonBorder());
    // The chosen style, alignment and position stand out from the others.
    b->SetCheckedColors(CColorScheme::ButtonCheckedBack(), CColorScheme::CheckButtonCheckedBack());
    // A click must not change the check by itself: onStyle flips it, while onAlignment and
    // onPosition read the old state to tell whether the choice is new.
    b->SetCheckOnClick(false);
    b->setToolTip(dialogText(key, english));
    return b;
}

} // namespace

CCaptionEditOptionDialog::CCaptionEditOptionDialog(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CaptionEditOptionDialog"));
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setFocusPolicy(Qt::ClickFocus);
    // Comes before the controls are made, as InitControls at the end shows the fields filled here.
    readOptions();

    // The index in this array is the `kind` of styleToggled and of SetStyleChecks: 0 bold, 1
    // italic, 2 underline. Reordering the buttons would change what a click means.
    styles_ = {makeCheck(this, 2113, CSkinResources::CaptionEditBold(), "IDS_CAPTION_EDIT_BOLD", "Bold"),
               makeCheck(this, 2114, CSkinResources::CaptionEditItalic(), "IDS_CAPTION_EDIT_ITALIC", "Italic"),
               makeCheck(this, 2115, CSkinResources::CaptionEditUnderline(), "IDS_CAPTION_EDIT_UNDERLINE",
                         "Underline")};
    for (int k = 0; k < 3; ++k)
        connect(styles_[size_t(k)], &CMoCheckButton::clicked, this, [this, k] { onStyle(k); });

    fonts_ = new CMoGroupComboBox(this);
    fonts_->setObjectName(QStringLiteral("CaptionFontList"));
    fonts_->SetSorted(true);
    fonts_->SetArrowImage(CSkinResources::ComboBoxArrow());
    QStringList names = CFontFamilyList::Instance().GetNames();
    names.sort(Qt::CaseInsensitive);
    for (const QString& name : names)
        fonts_->AddItem(0, name);
    // Connected only after the list is filled. A QComboBox that gets its first item can move its
    // current index from -1 to 0, which would otherwise be reported as a font the user chose.
    connect(fonts_, &QComboBox::currentIndexChanged, this, &CCaptionEditOptionDialog::OnFontSelected);
    fonts_->installEventFilter(this);

    textColour_ = new CMoColorPickerButton(this);
    textColour_->setObjectName(QStringLiteral("CaptionTextColor"));
    textColour_->setToolTip(dialogText("IDS_CAPTION_EDIT_TEXT_COLOR", "Text Color"));
    backColour_ = new CMoColorPickerButton(this);
    backColour_->setObjectName(QStringLiteral("CaptionBackgroundColor"));
    backColour_->setToolTip(dialogText("IDS_CAPTION_EDIT_BACKGROUND_COLOR_BUTTON", "Background Color"));
    // Both pickers share the handlers, which tell them apart by the picker pointer sent along.
    for (CMoColorPickerButton* picker : {textColour_, backColour_}) {
        connect(picker, &CMoColorPickerButton::colorChanging, this, &CCaptionEditOptionDialog::OnColorChanging);
        connect(picker, &CMoColorPickerButton::colorChanged, this, &CCaptionEditOptionDialog::OnColorChanged);
        connect(picker, &CMoColorPickerButton::pickMode, this, [this](bool on) { emit eyedropper(on ? 1 : 0); });
    }

    size_ = new CPixaltoFancySlider(this);
    size_->setObjectName(QStringLiteral("CaptionSizeSlider"));
    size_->SetLabelRange(QString(), 8, 254, 64, false);
    size_->Initialize(0);
    opacity_ = new CPixaltoFancySlider(this);
    opacity_->setObjectName(QStringLiteral("CaptionOpacitySlider"));
    opacity_->SetLabelRange(QString(), 0, 100, 64, false);
    opacity_->Initialize(0);
    for (CPixaltoFancySlider* slider : {size_, opacity_}) {
        // The size is set once here. resizeEvent only moves the sliders, and it uses the height
        // given here to place the opacity slider above the alignment row.
        slider->resize(captionEditOptionDialogSx(180), captionEditOptionDialogSy(26));
        // The popup paints its own ground; the toolkit's window colour that
        // the track would sample is light.
        slider->renderer()->SetBackColor(CColorScheme::CaptionEditPopupBack());
        connect(slider, &CPixaltoFancySlider::changed, this, &CCaptionEditOptionDialog::OnSliderTracking);
        // The value that comes with the signal is dropped, as OnSliderReleased asks the slider for
        // it.
        connect(slider, &CPixaltoFancySlider::released, this,
                [this](CPixaltoFancySlider* s, int) { OnSliderReleased(s); });
    }

    // The index is the preset number that alignmentChosen sends and InitControls expects in the
    // stored option, so the order must stay.
    alignments_ = {
        makeCheck(this, 2116, CSkinResources::CaptionEditNormalAlignment(), "IDS_CAPTION_EDIT_NORMAL_ALIGN",
                  "Normal Align"),
        makeCheck(this, 2117, CSkinResources::CaptionEditLeftAlignment(), "IDS_CAPTION_EDIT_LEFT_ALIGN",
                  "Left Align"),
        makeCheck(this, 2118, CSkinResources::CaptionEditCenterAlignment(), "IDS_CAPTION_EDIT_CENTER_ALIGN",
                  "Center Align"),
        makeCheck(this, 2119, CSkinResources::CaptionEditRightAlignment(), "IDS_CAPTION_EDIT_RIGHT_ALIGN",
                  "Right Align")};
    for (int k = 0; k < 4; ++k)
        connect(alignments_[size_t(k)], &CMoCheckButton::clicked, this, [this, k] { onAlignment(k); });
    // The index is likewise the position number, both in the signal and in the stored option.
    positions_ = {
        makeCheck(this, 2126, CSkinResources::CaptionEditBottomPosition(), "IDS_CAPTION_EDIT_BOTTOM", "Bottom"),
        makeCheck(this, 2127, CSkinResources::CaptionEditMiddlePosition(), "IDS_CAPTION_EDIT_MIDDLE", "Middle"),
        makeCheck(this, 2128, CSkinResources::CaptionEditTopPosition(), "IDS_CAPTION_EDIT_TOP", "Top")};
    for (int k = 0; k < 3; ++k)
        connect(positions_[size_t(k)], &CMoCheckButton::clicked, this, [this, k] { onPosition(k); });

    // The popup is still hidden here, so Qt holds the resize event back until it is shown, and
    // resizeEvent places the controls then.
    resize(captionEditOptionDialogSx(kWidth), captionEditOptionDialogSy(kHeight));
    // Must come last, as it uses the font list, both sliders, both pickers and two of the button
    // rows without testing for null.
    InitControls();
}

// Copies the shared values while the lock is held. If there are no options the fields keep what
// they had, at first the defaults of the header. Alignment and position have no field here;
// InitControls reads them itself.
void CCaptionEditOptionDialog::readOptions()
{
    auto lock = LockOptions<CCaptionOptions>();
    if (const CCaptionOptions* o = lock.Get()) {
        selectedFontName = o->fontName;
        selectedTextColor = o->textColor;
        selectedFontSize = o->fontSize;
        selectedBackgroundColor = o->backgroundColor;
        selectedOpacity = o->opacity;
    }
}

void CCaptionEditOptionDialog::ReloadFromOptions()
{
    // The lock taken in here is released on return, before InitControls takes its own, so the two
    // are never nested.
    readOptions();
    InitControls();
}

namespace {
// One button of a row checked, the others cleared.
template <size_t N>
void checkOnly(const std::array<CMoCheckButton*, N>& row, int index)
{
    // The whole row is cleared before one button is set, so the earlier choice need not be known.
    for (CMoCheckButton* b : row)
        b->SetCheck(false);
    // The index is not checked here. Callers must pass 0 to N - 1, which is why InitControls maps
    // unknown stored numbers to 0.
    row[size_t(index)]->SetCheck(true);
}
} // namespace

// Shows the selected fields on the controls and takes alignment and position fresh from the
// options. The bold, italic and underline buttons are left alone, as they follow the selected
// characters through SetStyleChecks.
void CCaptionEditOptionDialog::InitControls()
{
    {
        // Without the block, setCurrentIndex would run OnFontSelected and could send fontChosen
        // for a value that is only being shown.
        const QSignalBlocker block(fonts_);
        // The match is by prefix, ignoring case, and the first hit ends the loop. With "Arial"
        // listed ahead of "Arial Black", the name "Arial" finds the plain face.
        int found = -1;
        for (int i = 0; i < fonts_->count() && found < 0; ++i)
            if (fonts_->itemText(i).startsWith(selectedFontName, Qt::CaseInsensitive))
                found = i;
        // A font that is not in the list is replaced by the first entry, in the field as well, but
        // no signal is sent, so the stored option keeps its name. With an empty list `found` stays
        // -1 and nothing is selected.
        if (found < 0 && fonts_->count() > 0) {
            found = 0;
            selectedFontName = fonts_->itemText(0);
        }
        fonts_->setCurrentIndex(found);
    }
    {
        // The values shown are no change of the user's.
        const QSignalBlocker blockSize(size_), blockOpacity(opacity_);
        size_->SetValueInt(selectedFontSize, false);
        opacity_->SetValueInt(selectedOpacity, false);
    }
    textColour_->SetColor(selectedTextColor);
    backColour_->SetColor(selectedBackgroundColor);
    // These stand when there are no options: centred, at the bottom.
    int preset = 2, position = 0;
    {
        // The inner block frees the lock before the buttons are changed.
        auto lock = LockOptions<CCaptionOptions>();
        if (const CCaptionOptions* o = lock.Get()) {
            preset = o->alignmentPreset;
            position = o->position;
        }
    }
    // A number outside the row falls back to its first button: a preset of 7 shows as normal, and
    // a position of 3 as bottom.
    checkOnly(alignments_, preset >= 1 && preset <= 3 ? preset : 0);
    checkOnly(positions_, position == 1 || position == 2 ? position : 0);
}

// Only shows a state found elsewhere. styleToggled is sent from onStyle alone, so a call here
// cannot come back as a user's click.
void CCaptionEditOptionDialog::SetStyleChecks(int bold, int italic, int underline)
{
    boldChecked = bold;
    italicChecked = italic;
    underlineChecked = underline;
    styles_[0]->SetCheck(bold != 0);
    styles_[1]->SetCheck(italic != 0);
    styles_[2]->SetCheck(underline != 0);
}

void CCaptionEditOptionDialog::onStyle(int kind)
{
    CMoCheckButton* b = styles_[size_t(kind)];
    // Flipped before the signal, so the state sent is the new one: a click on an unchecked Bold
    // sends state 1, kind 0. The three styles are independent, so the others stay as they are.
    b->SetCheck(!b->GetCheck());
    emit styleToggled(b->GetCheck() ? 1 : 0, kind);
}

void CCaptionEditOptionDialog::onAlignment(int preset)
{
    // A click on the button already checked does nothing, so the row never ends up with none
    // checked and the same choice is not sent twice.
    if (alignments_[size_t(preset)]->GetCheck())
        return;
    checkOnly(alignments_, preset);
    emit alignmentChosen(preset);
}

void CCaptionEditOptionDialog::onPosition(int position)
{
    // As in onAlignment, clicking the current position neither clears it nor sends it again.
    if (positions_[size_t(position)]->GetCheck())
        return;
    checkOnly(positions_, position);
    emit positionChosen(position);
}

void CCaptionEditOptionDialog::OnFontSelected(int index)
{
    // A QComboBox reports -1 when nothing is selected.
    if (index < 0)
        return;
    QString name = fonts_->itemText(index);
    // Vertical faces are listed with a leading at sign.
    const qsizetype at = name.indexOf(u'@');
    if (at >= 0)
        name = name.mid(at + 1);
    // Compared after the sign is cut off, so going from a face to its vertical twin counts as the
    // same font and sends nothing.
    if (name.compare(selectedFontName, Qt::CaseInsensitive) == 0)
        return;
    selectedFontName = name;
    emit fontChosen(selectedFontName);
}

// Follows the colour while a picker is in use. The field is set before the signal, which carries
// no colour itself, so a receiver can read the new one from it. A repeated colour is dropped.
void CCaptionEditOptionDialog::OnColorChanging(COLORREF colour, CMoColorPickerButton* picker)
{
    if (picker == textColour_ && colour != selectedTextColor) {
        selectedTextColor = colour;
        emit textColorChanging();
    } else if (picker == backColour_ && colour != selectedBackgroundColor) {
        selectedBackgroundColor = colour;
        emit backgroundColorChanging();
    }
}

// Passes on the colour from before the picking, which a receiver needs to undo it in one step.
void CCaptionEditOptionDialog::OnColorChanged(COLORREF before, CMoColorPickerButton* picker)
{
    if (picker == textColour_)
        emit textColorCommitted(before);
    else if (picker == backColour_)
        emit backgroundColorCommitted(before);
}

// The 0 marks a value still in motion; OnSliderReleased sends the same signals with 1 when the
// slider is let go.
void CCaptionEditOptionDialog::OnSliderTracking(CPixaltoFancySlider* slider)
{
    if (slider == size_)
        emit sizeChanged(slider->GetValueInt(), 0);
    else if (slider == opacity_)
        emit opacityChanged(slider->GetValueInt(), 0);
}

// The size slider counts as focused when the focus is on itself, on its drawn track or on its
// number field.
bool CCaptionEditOptionDialog::sizeHasFocus() const
{
    // The popup's own focus counts too: it need not be the active window
    // while the slider is dragged.
    const QWidget* f = focusWidget();
    // The field is compared only when there is a focus widget, so two null pointers cannot pass
    // for a match.
    const QWidget* field = size_->numericField();
    return size_->HasFocus() || (f && (f == size_->renderer() || f == field));
}

// The closing signal for opacity is sent on every release, the one for size only while the size
// slider holds the focus.
void CCaptionEditOptionDialog::OnSliderReleased(CPixaltoFancySlider* slider)
{
    if (slider == opacity_)
        emit opacityChanged(slider->GetValueInt(), 1);
    else if (slider == size_ && sizeHasFocus())
        emit sizeChanged(slider->GetValueInt(), 1);
}

bool CCaptionEditOptionDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the font list neither closes the popup nor presses a button.
    if (watched == fonts_ && event->type() == QEvent::KeyPress) {
        // The cast is valid because the event type was tested just before. Key_Return is the main
        // key and Key_Enter the one on the number pad; returning true keeps both from the list.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Catches the Enter presses that reach the popup itself and ends them without effect. Other keys
// get the usual QWidget handling.
void CCaptionEditOptionDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CCaptionEditOptionDialog::mousePressEvent(QMouseEvent* event)
{
    // A click on the bare ground takes the focus from whichever control had it, which also makes
    // sizeHasFocus false.
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

// The upper controls are placed from the top, while the opacity, alignment and position rows hang
// from the bottom edge. Unscaled, with a height of 313, the alignment row starts at 313 - 54 - 24
// = 235 and the 26 high opacity slider at 235 - 26 - 16 = 193, the top of its label in paintEvent.
void CCaptionEditOptionDialog::resizeEvent(QResizeEvent*)
{
    const int bottom = height();
    // One scaled width serves as both size and step, so rounding leaves no gaps or overlaps
    // between neighbours.
    const int button = captionEditOptionDialogSx(24);
    for (int k = 0; k < 3; ++k)
        styles_[size_t(k)]->setGeometry(captionEditOptionDialogSx(80) + k * button, captionEditOptionDialogSy(28), button, captionEditOptionDialogSy(24));
    fonts_->setGeometry(captionEditOptionDialogSx(85), captionEditOptionDialogSy(89), captionEditOptionDialogSx(125), captionEditOptionDialogSy(20));
    // QRect::right() is the last column inside, hence the 1. Unscaled, the list ends at 85 + 125 =
    // 210, the pickers start at 220, and 275 - 15 - 220 leaves them 40 wide.
    const int pickerLeft = fonts_->geometry().right() + 1 + captionEditOptionDialogSx(10);
    // The lower bound keeps the width positive if the popup is made very narrow.
    const int pickerWidth = std::max(width() - captionEditOptionDialogSx(15) - pickerLeft, captionEditOptionDialogSx(10));
    textColour_->setGeometry(pickerLeft, fonts_->y(), pickerWidth, captionEditOptionDialogSy(22));
    size_->move(captionEditOptionDialogSx(74), captionEditOptionDialogSy(123));
    backColour_->setGeometry(pickerLeft, captionEditOptionDialogSy(163), pickerWidth, captionEditOptionDialogSy(22));
    const int alignTop = bottom - captionEditOptionDialogSy(54) - captionEditOptionDialogSy(24);
    for (int k = 0; k < 4; ++k)
        alignments_[size_t(k)]->setGeometry(captionEditOptionDialogSx(85) + k * button, alignTop, button, captionEditOptionDialogSy(24));
    opacity_->move(captionEditOptionDialogSx(76), alignTop - opacity_->height() - captionEditOptionDialogSy(16));
    const int positionTop = bottom - captionEditOptionDialogSy(12) - captionEditOptionDialogSy(24);
    for (int k = 0; k < 3; ++k)
        positions_[size_t(k)]->setGeometry(captionEditOptionDialogSx(80) + k * button, positionTop, button, captionEditOptionDialogSy(24));
}

void CCaptionEditOptionDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    // The ground goes first, as everything after it is drawn on top.
    p.fillRect(rect(), platform::colorFromColorref(CColorScheme::CaptionEditPopupBack()));
    const QColor frame = platform::colorFromColorref(CColorScheme::DialogFrameBack());
    p.fillRect(QRect(0, 0, w, captionEditOptionDialogSy(24)), frame);
    p.fillRect(QRect(0, captionEditOptionDialogSy(58), w, captionEditOptionDialogSy(24)), frame);
    // The separators are scaled in place but not in thickness: they stay one pixel high.
    for (int y : {116, 155, 225, 268})
        p.fillRect(QRect(0, captionEditOptionDialogSy(y), w, 1), frame);
    p.setPen(platform::colorFromColorref(CColorScheme::WindowBorder()));
    // drawRect with a thin pen reaches one pixel beyond the rectangle's width and height, so it is
    // made one smaller to keep the right and bottom edges in view. The second frame lies just
    // inside this one.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(platform::colorFromColorref(CColorScheme::DialogFrameBack()));
    p.drawRect(rect().adjusted(1, 1, -2, -2));

    p.setFont(CSkinResources::MakeFont(CSkinResources::TahomaFace(), captionEditOptionDialogSy(15)));
    p.setPen(platform::colorFromColorref(CColorScheme::CaptionEditPopupText()));
    struct Label {
        const char* key;
        const char* english;
        int top, bottom, left, right; // right 0: the whole width, centred
    };
    // Tops and bottoms are unscaled. The two headings fill the bands painted above, 0 to 24 and 58
    // to 82.
    const Label labels[] = {
        {"IDS_CAPTION_EDIT_TEXT_STYLE", "Text Style", 0, 24, 0, 0},
        {"IDS_CAPTION_EDIT_STYLE", "Style", 24, 58, 15, 90},
        {"IDS_CAPTION_EDIT_GLOBAL_PROPERTY", "Global Properties", 58, 82, 0, 0},
        {"IDS_CAPTION_EDIT_FONT", "Fonts:", 82, 116, 15, 95},
        {"IDS_CAPTION_EDIT_SIZE", "Size:", 117, 155, 15, 95},
        {"IDS_CAPTION_EDIT_BACKGROUND_COLOR", "Background Color:", 161, 185, 15, 135},
        {"IDS_CAPTION_EDIT_OPACITY", "Opacity:", 193, 217, 15, 90},
        {"IDS_CAPTION_EDIT_ALIGN", "Alignment:", 223, 265, 15, 95},
        {"IDS_CAPTION_EDIT_POSITION", "Position:", 266, 308, 15, 95},
    };
    for (const Label& l : labels) {
        const bool centred = l.right == 0;
        // A width is scaled as one difference: "Style" from 15 to 90 gets a band of 75 units. For
        // a centred heading left and right are not used.
        const QRect band = centred ? QRect(0, captionEditOptionDialogSy(l.top), w, captionEditOptionDialogSy(l.bottom - l.top))
                                   : QRect(captionEditOptionDialogSx(l.left), captionEditOptionDialogSy(l.top), captionEditOptionDialogSx(l.right - l.left), captionEditOptionDialogSy(l.bottom - l.top));
        // The text is looked up at each paint, unlike the tooltips, which are set once when the
        // buttons are made.
        p.drawText(band, Qt::TextSingleLine | Qt::AlignVCenter | (centred ? Qt::AlignHCenter : Qt::AlignLeft),
                   dialogText(l.key, l.english));
    }
}

/*
 * Edits one working style through a column of controls and writes its font, size, colour, flags
 * and layout to every target text that has a text property. A user's change runs from the
 * control's handler through changeRule to ApplyToTargets, which commits an altered copy of each
 * text, and then the document and the parent window are told. LoadFromStyle goes the other way,
 * from the working style to the controls, with loading_ set so that nothing is written back. The
 * check buttons are state as well as display: ApplyToTargets reads the flags and layout from them,
 * so they have to be right before it runs. Without a working style nothing is loaded or applied.
 */
#include "text/CTextEffectGeneralWnd.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/DocumentNotifications.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "platform/MessageEvent.h"
#include "text/CTextWnd.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoCheckButton.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CPixaltoFancySliderRenderer.h"
#include "uicontrols/CSkinResources.h"

#include <QLabel>
#include <QPainter>
#include <cmath>

namespace {

// The lowest byte is red and the third is blue, so 0x0000FF is pure red and 0xFF0000 pure blue.
QColor textEffectGeneralRgb(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

CTextEffectGeneralWnd::CTextEffectGeneralWnd(QWidget* parent) : QWidget(parent)
{
    // The order is that of the rows: resizeEvent places label i in row i.
    const char* keys[][2] = {{"IDS_TEXT_FONTS", "Fonts:"},         {"IDS_TEXT_COLOR", "Color:"},
                             {"IDS_TEXT_SIZE", "Size:"},           {"IDS_TEXT_STYLE", "Style:"},
                             {"IDS_TEXT_DIRECTION", "Direction:"}, {"IDS_TEXT_ALIGNMENT", "Alignment:"},
                             {"IDS_TEXT_POSITION", "Position:"}};
    for (int i = 0; i < 7; ++i) {
        labels_[i] = new QLabel(LoadLangString(QStringLiteral("TextWnd"), QString::fromLatin1(keys[i][0]),
                                               QString::fromLatin1(keys[i][1])),
                                this);
        QPalette palette = labels_[i]->palette();
        palette.setColor(QPalette::WindowText, textEffectGeneralRgb(CColorScheme::DialogText()));
        labels_[i]->setPalette(palette);
    }
    fonts_ = new CMoGroupComboBox(this);
    for (const QString& family : InstalledFontFamilies())
        fonts_->AddItem(0, family);
    // Qt sends activated for a user's choice only, so setting the index in LoadFromStyle does not
    // come back here.
    connect(fonts_, &QComboBox::activated, this, [this](int index) { OnFontChosen(fonts_->itemText(index)); });
    colour_ = new CMoColorPickerButton(this);
    connect(colour_, &CMoColorPickerButton::colorChanging, this,
            [this](platform::COLORREF c, CMoColorPickerButton*) { OnColorChanged(c); });
    connect(colour_, &CMoColorPickerButton::pickMode, this, [this](bool picking) {
        if (colorPick_)
            colorPick_(picking ? 1 : 0);
    });
    size_ = new CPixaltoFancySlider(this);
    size_->SetLabelRange(QString(), 1, 500, 210, false);
    size_->Initialize(0);
    // On the panel's own ground, not the toolkit's light window colour.
    size_->renderer()->SetBackColor(CColorScheme::PropertyPaneBack());
    connect(size_, &CPixaltoFancySlider::changed, this, [this](CPixaltoFancySlider* s) { OnSizeChanged(s->GetValueInt()); });
    connect(size_, &CPixaltoFancySlider::released, this,
            [this](CPixaltoFancySlider* s, int) { OnSizeChanged(s->GetValueInt()); });
    // Pictures and captions follow the order of Button, because the index i is also the value
    // handed to OnButton. An entry out of place would give a button another one's action.
    SkinPicture* pictures[] = {CSkinResources::CaptionEditBold(),          CSkinResources::CaptionEditItalic(),
                               CSkinResources::CaptionEditUnderline(),     CSkinResources::TextEditStrikethrough(),
                               CSkinResources::TextEditHorizontalDirection(), CSkinResources::TextEditVerticalDirection(),
                               CSkinResources::CaptionEditLeftAlignment(), CSkinResources::CaptionEditCenterAlignment(),
                               CSkinResources::CaptionEditRightAlignment(), CSkinResources::TextEditTopAlignment(),
                               CSkinResources::TextEditMiddleAlignment(),  CSkinResources::TextEditBottomAlignment()};
    const char* captions[] = {"Bold",       "Italic",       "Underline",   "Strikethrough", "Horizontal", "Vertical",
                              "Left Align", "Center Align", "Right Align", "Top Align",     "Middle Align", "Bottom Align"};
    for (int i = 0; i < 12; ++i) {
        auto* b = new CMoCheckButton(this);
        b->SetSkin(pictures[i] ? pictures[i]->strip() : SkinStrip{}, CColorScheme::PropertyPaneBack(),
                   QString::fromLatin1(captions[i]));
        b->SetHoverColors(CColorScheme::ButtonHoverBack(), CColorScheme::ButtonBorder());
        b->SetPressedColors(CColorScheme::ButtonPressedBack(), CColorScheme::ButtonBorder());
        // A click leaves the check mark alone and OnButton sets it, so that an option in force
        // cannot be clicked off and leave its group empty.
        b->SetCheckOnClick(false);
        connect(b, &CMoCheckButton::clicked, this, [this, i](int) { OnButton(Button(i)); });
        buttons_[i] = b;
    }
}

// An empty name stands for no chosen family, which ApplyToTargets takes as leaving each text its
// own font.
QString CTextEffectGeneralWnd::selectedFont() const
{
    return fonts_->currentIndex() >= 0 ? fonts_->currentText() : QString();
}

// With the general rule off, the font, size and colour controls show fixed defaults and no layout
// button is checked. The four style flags are shown from the working style either way.
void CTextEffectGeneralWnd::LoadFromStyle()
{
    if (!working_)
        return;
    // The setters below may signal a change; changeRule returns while this is set, so that loading
    // does not switch the rule on and rewrite the texts.
    loading_ = true;
    for (int b = Horizontal; b <= Bottom; ++b)
        buttons_[b]->SetCheck(false);
    const bool on = working_->generalEnabled != 0;
    const QString font = on ? working_->defaultFontName : QStringLiteral("Arial");
    const int size = on ? working_->defaultFontSize : 210;
    const std::uint32_t colour = on ? working_->defaultColor : 0xFFFFFF;
    if (on) {
        buttons_[working_->horizontal ? Horizontal : Vertical]->SetCheck(true);
        // The stored alignment is not in button order: 0 is left, 1 is right and 2 is centre. A
        // value outside 0 to 2 checks no button.
        if (working_->alignment >= 0 && working_->alignment <= 2)
            buttons_[working_->alignment == 0 ? Left : working_->alignment == 1 ? Right : Center]->SetCheck(true);
        if (working_->position >= 0 && working_->position <= 2)
            buttons_[Top + working_->position]->SetCheck(true);
    }
    // Whole family names only.
    fonts_->setCurrentIndex(fonts_->FindItem(font));
    colour_->SetColor(colour);
    size_->SetValueInt(size, false);
    buttons_[Bold]->SetCheck(working_->defaultBold);
    buttons_[Italic]->SetCheck(working_->defaultItalic);
    buttons_[Underline]->SetCheck(working_->defaultUnderline);
    buttons_[Strikethrough]->SetCheck(working_->defaultStrikethrough);
    loading_ = false;
}

// Does nothing while the rule is off, so callers set generalEnabled first. The working style takes
// the values before the texts do, and telling the document is left to the caller.
void CTextEffectGeneralWnd::ApplyToTargets(const QString& font, int size, std::uint32_t colour)
{
    if (!working_ || !working_->generalEnabled)
        return;
    CTextStyleData& w = *working_;
    if (!font.isEmpty())
        w.defaultFontName = font;
    w.defaultFontSize = size;
    w.defaultColor = colour;
    const int flags[] = {buttons_[Bold]->GetCheck(), buttons_[Italic]->GetCheck(), buttons_[Underline]->GetCheck(),
                         buttons_[Strikethrough]->GetCheck()};
    w.defaultBold = flags[0];
    w.defaultItalic = flags[1];
    w.defaultUnderline = flags[2];
    w.defaultStrikethrough = flags[3];
    // A group with no button checked leaves its value as it is, so texts with different alignments
    // keep them until one is chosen.
    auto layoutValues = [this](CTextStyleData& s) {
        if (buttons_[Horizontal]->GetCheck())
            s.horizontal = 1;
        else if (buttons_[Vertical]->GetCheck())
            s.horizontal = 0;
        if (buttons_[Left]->GetCheck())
            s.alignment = 0;
        else if (buttons_[Center]->GetCheck())
            s.alignment = 2;
        else if (buttons_[Right]->GetCheck())
            s.alignment = 1;
        for (int p = 0; p < 3; ++p)
            if (buttons_[Top + p]->GetCheck())
                s.position = p;
    };
    layoutValues(w);
    for (const auto& target : targets_) {
        CPropertyController* c = target ? target->GetController() : nullptr;
        if (!c || !c->GetTextProperty())
            continue;
        // The controller's text stays untouched until commitCopy has measured the finished copy.
        CTextProperty copy(c);
        copy.CopyFrom(*c->GetTextProperty());
        CTextStyleData& s = *copy.GetStyle();
        // No family chosen (not installed here): each text keeps its own.
        if (!font.isEmpty())
            s.SetFontName(font);
        s.SetFontSize(size);
        s.SetFontColor(colour);
        s.SetBold(flags[0]);
        s.SetItalic(flags[1]);
        s.SetUnderline(flags[2]);
        s.SetStrikethrough(flags[3]);
        layoutValues(s);
        commitCopy(*c, copy);
    }
}

// Refits the frame to the changed text, then hands the copy to the controller. The size is rounded
// down here, where the text box rounds up: a width of 301 at an xScale of 1.5 gives 200. Each axis
// is checked alone, so a zero yScale keeps the height while the width still follows the text.
void CTextEffectGeneralWnd::commitCopy(CPropertyController& c, CTextProperty& copy)
{
    CTextStyleData& s = *copy.GetStyle();
    const QSize frame = copy.MeasureTextFrame();
    const ImageTransform& t = copy.GetTransform()->transform;
    // A scale of 0 (a damaged project) keeps the frame it has.
    if (t.xScale != 0)
        s.editFrameWidth = int(std::floor(float(frame.width()) / t.xScale));
    if (t.yScale != 0)
        s.editFrameHeight = int(std::floor(float(frame.height()) / t.yScale));
    copy.SyncStyleTransform();
    c.SetTextStyle(&copy);
}

void CTextEffectGeneralWnd::ApplyGeneralOnHostToggle()
{
    if (!working_)
        return;
    if (working_->generalEnabled) {
        ApplyToTargets(working_->defaultFontName, working_->defaultFontSize, working_->defaultColor);
        return;
    }
    // Switched off: every text takes back the general look it had when the
    // host opened, which the host left as the controller's preview text.
    for (const auto& target : targets_) {
        CPropertyController* c = target ? target->GetController() : nullptr;
        const auto opened = c ? c->GetPreviewTextProperty() : nullptr;
        if (!c || !c->GetTextProperty() || !opened || !opened->GetStyle())
            continue;
        // Starting from the present text and taking back only the fields below keeps whatever else
        // was changed since the host opened, such as the characters.
        CTextProperty copy(c);
        copy.CopyFrom(*c->GetTextProperty());
        CTextStyleData& s = *copy.GetStyle();
        const CTextStyleData& before = *opened->GetStyle();
        s.textFontName = before.textFontName;
        s.textFontSize = before.textFontSize;
        s.textFontColor = before.textFontColor;
        s.textBold = before.textBold;
        s.textItalic = before.textItalic;
        s.textUnderline = before.textUnderline;
        s.textStrikethrough = before.textStrikethrough;
        s.horizontal = before.horizontal;
        s.alignment = before.alignment;
        s.position = before.position;
        commitCopy(*c, copy);
    }
}

// The common path of the controls' changes. Any of them switches the rule on, and that has to
// happen before ApplyToTargets, which returns while it is off.
void CTextEffectGeneralWnd::changeRule(const QString& font, int size, std::uint32_t colour)
{
    if (loading_ || !working_)
        return;
    working_->generalEnabled = 1;
    ApplyToTargets(font, size, colour);
    // One notification carries all the targets, sent through the first one that has a document;
    // the break keeps it from being repeated for each text.
    for (const auto& target : targets_)
        if (const auto doc = target ? target->GetDocument() : nullptr) {
            NotifyTextEffectChanged(*doc, ElementList(targets_.begin(), targets_.end()));
            break;
        }
    if (parentWidget())
        platform::sendMessage(parentWidget(), WM_TEXTEFFECT_GENERAL_CHANGED, 0, 0);
}

void CTextEffectGeneralWnd::OnFontChosen(const QString& font)
{
    if (!font.isEmpty())
        changeRule(font, size_->GetValueInt(), colour_->GetColor());
}

void CTextEffectGeneralWnd::OnSizeChanged(int size)
{
    changeRule(selectedFont(), size, colour_->GetColor());
}

void CTextEffectGeneralWnd::OnColorChanged(std::uint32_t colour)
{
    changeRule(selectedFont(), size_->GetValueInt(), colour);
}

// The first four buttons toggle independently. The rest form three groups with one choice each:
// Center, for example, gives the bounds Left to Right, and the loop checks it and clears the other
// two. The marks are set before changeRule because the values are read from them.
void CTextEffectGeneralWnd::OnButton(Button b)
{
    if (b <= Strikethrough) {
        buttons_[b]->SetCheck(!buttons_[b]->GetCheck());
        changeRule(selectedFont(), size_->GetValueInt(), colour_->GetColor());
        return;
    }
    const int first = b <= Vertical ? Horizontal : b <= Right ? Left : Top;
    const int last = b <= Vertical ? Vertical : b <= Right ? Right : Bottom;
    if (buttons_[b]->GetCheck()) {
        // The option in force: only the working style hears of it.
        if (working_) {
            if (b <= Vertical)
                working_->horizontal = b == Horizontal ? 1 : 0;
            else if (b <= Right)
                working_->alignment = b == Left ? 0 : b == Right ? 1 : 2;
            else
                working_->position = b - Top;
        }
        return;
    }
    for (int i = first; i <= last; ++i)
        buttons_[i]->SetCheck(i == b);
    changeRule(selectedFont(), size_->GetValueInt(), colour_->GetColor());
}

// Each row is 24 high with a gap of 15, so at unscaled size the rows start at 10, 49, 88 and so
// on. The font, colour and size controls are placed from the right edge and move with the width;
// the buttons start at a fixed 132 from the left.
void CTextEffectGeneralWnd::resizeEvent(QResizeEvent*)
{
    auto X = [](int v) { return CDpiHelper::ScaleXStep(v); };
    auto Y = [](int v) { return CDpiHelper::ScaleYStep(v); };
    const int w = width();
    int y = Y(10);
    for (int row = 0; row < 7; ++row, y += Y(24) + Y(15)) {
        labels_[row]->setGeometry(X(35), y, X(65), Y(24));
        const int x1 = X(35) + X(65) + X(32);
        switch (row) {
        case 0: fonts_->setGeometry(w - X(35) - X(142), y, X(142), Y(24)); break;
        case 1: colour_->setGeometry(w - X(35) - X(62) - X(80), y, X(80), Y(24)); break;
        case 2: size_->setGeometry(w - X(35) - X(142), y, X(144), Y(24)); break;
        default: {
            // Indexed by row - 3: row 5 takes entry 2, the three buttons from Left on.
            const int first[] = {Bold, Horizontal, Left, Top};
            const int count[] = {4, 2, 3, 3};
            for (int i = 0; i < count[row - 3]; ++i)
                buttons_[first[row - 3] + i]->setGeometry(x1 + i * X(24), y, X(24), Y(24));
        }
        }
    }
}

void CTextEffectGeneralWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), textEffectGeneralRgb(CColorScheme::PropertyPaneBack()));
    p.setPen(QPen(textEffectGeneralRgb(CColorScheme::ButtonBorder()), std::max(1, CDpiHelper::ScaleXStep(1))));
    // Qt draws a one-pixel outline just past the right and bottom of its rectangle, so it is drawn
    // one pixel smaller to stay inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

/*
 * Implements the time stamp, caption, watermark and webcam pages of the options dialog. Each page
 * loads its option group in its constructor, shows the values in its controls and in a
 * CMoTextPosWnd preview, and connects the signals afterwards, so that loading does not store
 * anything back through them. Position clicks go into the option group at once, while fonts,
 * colours, opacity and size wait in the page until ApplyToOptions. The time stamp and caption
 * pages share CTextOverlayPage, which calls the virtual storePosition on a click and leaves
 * loading to the derived constructors. Layout is redone on each resize in 96-DPI pixels.
 */
#include "recorder/COverlayPages.h"

#include "core/CDpiHelper.h"
#include "core/OverlayPlacement.h"
#include "recorder/CAnnotationOptions.h"
#include "recorder/CMoTextPosWnd.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "uicontrols/CMoGroupBox.h"
#include "uicontrols/CMoSlider.h"

#include "recorder/RecorderControls.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QResizeEvent>
#include <QStandardPaths>

#include <algorithm>

namespace recorder {

namespace {

// Joins a page's key prefix and the rest: "IDS_STATIC_CAPTION_OPTION_" and "TEXT_FONT" give
// "IDS_STATIC_CAPTION_OPTION_TEXT_FONT". Callers use constData() within the same expression, as
// the temporary array is gone after it.
QByteArray key(const char* prefix, const char* rest)
{
    return QByteArray(prefix) + rest;
}

// The slider of the overlay pages on the recorder's three slider pictures.
CMoSlider* makeSlider(CPixaltoCaptureApp* app, QWidget* parent)
{
    auto* slider = new CMoSlider(parent);
    const SkinPicture& head = app->GetSliderHeadImage();
    // The channel leaves half a head free at each end of the 89-pixel
    // slider, so the head stays whole at both ends of the range.
    const int channel = std::max(1, CDpiHelper::ScaleX(89) - head.width);
    // A head 9 pixels wide at 96 DPI leaves a channel of 89 - 9 = 80 pixels. The lower bounds of 1
    // keep the channel's size positive whatever the pictures measure.
    slider->SetSkin(theme::kPageBackground, &app->GetSliderLeftImage(), &app->GetSliderRightImage(), &head,
                    head.GetSize(), QSize(channel, std::max(1, app->GetSliderLeftImage().height)), true);
    return slider;
}

} // namespace

CTextOverlayPage::CTextOverlayPage(RecorderPageContext context, QWidget* parent, const char* section, const char* prefix,
                                   const char* groupKey, const char* groupText)
    : COptionPageBase(context, parent)
{
    outer_ = Group(Text(section, key(prefix, groupKey).constData(), groupText));
    positionGroup_ = Group(Text(section, key(prefix, "POSITION_GROUP").constData(), "Position"));
    textGroup_ = Group(Text(section, key(prefix, "TEXT_GROUP").constData(), "Text"));
    positions_ = new PositionGrid(PositionSkin(context_.app), this);
    fontButton_ = Button(Text(section, key(prefix, "TEXT_FONT").constData(), "Font"));
    backButton_ = Button(Text(section, key(prefix, "TEXT_BACKGROUND").constData(), "Background Color"));
    transparent_ = Check(Text(section, key(prefix, "TEXT_TRANSPARENT").constData(), "Transparent background"));
    preview_ = new CMoTextPosWnd(this);
    // Each lower() puts a frame beneath everything placed so far, so outer_, lowered last, ends
    // behind the two inner frames, and all three lie behind the controls.
    for (QWidget* group : {textGroup_, positionGroup_, outer_})
        group->lower();

    // The virtual call happens on a click, after construction, so it reaches the derived page's
    // storePosition.
    connect(positions_, &PositionGrid::positionClicked, this, [this](int code) {
        storePosition(code);
        preview_->SetPosition(code);
    });
    connect(fontButton_, &CThemedButton::clicked, this, [this] {
        // A dismissed chooser returns nothing and the old values stay. A choice changes font_,
        // colour_ and the preview; the option group gets them from ApplyToOptions.
        if (const auto chosen = context_.choosers->ChooseFont(this, {font_, colour_})) {
            font_ = chosen->font;
            colour_ = chosen->colour;
            preview_->SetFont(font_);
            preview_->SetTextColor(colour_);
        }
    });
    connect(backButton_, &CThemedButton::clicked, this, [this] {
        // The colour dialog starts at black, not at the colour in use.
        if (const auto chosen = context_.choosers->ChooseColour(this, 0)) {
            back_ = *chosen;
            preview_->SetBackColor(back_);
        }
    });
    connect(transparent_, &CThemedCheckBox::toggled, preview_, &CMoTextPosWnd::SetTransparent);
}

// Horizontal places follow from the client width, vertical ones from g, counted from the top of
// the outer frame. With a width of 361, the text group starts at 153 and is 361 - 21 - 153 = 187
// wide, ending at 340; its buttons start at 163 and are 167 wide, ending at 330, which leaves 10
// pixels on either side.
void CTextOverlayPage::placeControls(const TextPageGeometry& g)
{
    const int cl = 0, cr = ClientWidth96();
    const int L = cl + 5, T = 5;
    Place(outer_, L, T, cr - 5 - L, 371);
    Place(positionGroup_, L + 16, T + g.groupsTop, 120, g.groupsHeight);
    PlaceGrid(positions_, L + 36, T + g.gridTop);
    Place(textGroup_, L + 148, T + g.groupsTop, cr - 21 - (L + 148), g.groupsHeight);
    const int buttonWidth = cr - 31 - (L + 158);
    Place(fontButton_, L + 158, T + g.fontTop, buttonWidth, g.fontHeight);
    Place(backButton_, L + 158, T + g.backTop, buttonWidth, 24);
    Place(transparent_, L + 158, T + g.transparentTop, buttonWidth, 20);
    Place(preview_, cl + 21, T + g.previewTop, cr - cl - 42, g.previewHeight);
}

void CTextOverlayPage::showValues(int position, const FontRecord& font, unsigned colour, unsigned back, bool transparent)
{
    // Kept even if the user changes nothing, because ApplyToOptions writes these members back.
    font_ = font;
    colour_ = colour;
    back_ = back;
    positions_->SelectPosition(position);
    // The preview takes the code from the grid, which turns one outside 1 to 9 into 5, so both
    // show the same position.
    preview_->SetPosition(positions_->selected());
    preview_->SetFont(font);
    preview_->SetTextColor(colour);
    preview_->SetBackColor(back);
    transparent_->setChecked(transparent);
    // Set directly as well, since toggled is emitted only when the check state changes: an
    // unticked box set to false would tell the preview nothing.
    preview_->SetTransparent(transparent);
}

CSystemTimeStampDlg::CSystemTimeStampDlg(RecorderPageContext context, QWidget* parent)
    : CTextOverlayPage(context, parent, "SystemTimeStampOptionDlg", "IDS_STATIC_SYSTEM_TIMESTAMP_OPTION_",
                       "SYSTEM_TIMESTAMP_GROUP", "System Time Stamp")
{
    // Done before the test for the application, so a page made on its own still has a sample text.
    // The sample keeps the time at which the page was made.
    preview()->SetText(FormatTimeStampText(QDateTime::currentDateTime()));
    if (!context_.app)
        return;
    OptionsHolderRef holder = context_.app->GetOptions()->GetAnnotationOptions();
    COptionsGroupLock<CAnnotationOptions> a(holder);
    showValues(a->GetTimeStampPosition(), a->GetTimeStampFont(), unsigned(a->GetTimeStampFontColor()),
               unsigned(a->GetTimeStampBkColor()), a->GetTimeStampBkTransparent() != 0);
}

void CSystemTimeStampDlg::resizeEvent(QResizeEvent* event)
{
    CTextOverlayPage::resizeEvent(event);
    placeControls({23, 115, 49, 49, 24, 76, 103, 155, 205});
}

void CSystemTimeStampDlg::storePosition(int code)
{
    if (!context_.app)
        return;
    // The lock is a temporary that lives to the end of this statement, so the group is held just
    // for the one write.
    COptionsGroupLock<CAnnotationOptions>(context_.app->GetOptions()->GetAnnotationOptions())->SetTimeStampPosition(code);
}

// The position is missing here because storePosition has already put it into the group. Without an
// application there is nowhere to store, and the answer is still true so that the dialog may
// close.
bool CSystemTimeStampDlg::ApplyToOptions()
{
    if (!context_.app)
        return true;
    OptionsHolderRef holder = context_.app->GetOptions()->GetAnnotationOptions();
    COptionsGroupLock<CAnnotationOptions> a(holder);
    a->SetTimeStampFont(font_);
    a->SetTimeStampFontColor(int(colour_));
    a->SetTimeStampBkColor(int(back_));
    a->SetTimeStampBkTransparent(transparent()->isChecked());
    return true;
}

CCaptionDlg::CCaptionDlg(RecorderPageContext context, QWidget* parent)
    : CTextOverlayPage(context, parent, "CaptionOptionDlg", "IDS_STATIC_CAPTION_OPTION_", "CAPTION_GROUP", "Caption")
{
    text_ = new QComboBox(this);
    text_->setEditable(true);
    // The one editable list keeps a plain combo in the page's colours; the
    // sheet is its own, since one on the page would reset the skin
    // controls' palettes.
    text_->setStyleSheet(QStringLiteral("QComboBox { background: %1; color: white; border: 1px solid %2; }")
                             .arg(platform::colorFromColorref(theme::kComboBack).name(),
                                  platform::colorFromColorref(theme::kGroupTitleDark).name()));
    if (context_.app)
        text_->setFont(context_.app->GetSmallUiFont());
    // As wide as the caption list above it: the whole caption shows (a cut
    // one would still show whole in its tooltip).
    prompt_ = Check(Text("CaptionOptionDlg", "IDS_STATIC_CAPTION_OPTION_TEXT_PROMPT", "Prompt before recording"));
    // Without the application there is no group to read: the page shows the
    // defaults and stores nothing.
    if (context_.app) {
        OptionsHolderRef holder = context_.app->GetOptions()->GetAnnotationOptions();
        COptionsGroupLock<CAnnotationOptions> a(holder);
        a->GetCaptionList(&list_);
        showValues(a->GetCaptionPosition(), a->GetCaptionFont(), unsigned(a->GetCaptionFontColor()),
                   unsigned(a->GetCaptionBkColor()), a->GetCaptionBkTransparent() != 0);
        prompt_->setChecked(a->GetCaptionPrompt() != 0);
    } else {
        // Position 5, white text on black, and a background that is not transparent.
        showValues(5, FontRecord{}, 0xFFFFFF, 0, false);
    }
    text_->addItems(list_);
    text_->setCurrentIndex(0);
    preview()->SetText(text_->currentText());
    // Connected after the list is filled and the prompt box is set: the preview got its first text
    // by hand above, and loading the stored prompt does not write it back.
    connect(text_, &QComboBox::currentTextChanged, preview(), &CMoTextPosWnd::SetText);
    // Stored on the click, like the position: Cancel keeps it.
    connect(prompt_, &CThemedCheckBox::toggled, this, [this](bool on) {
        if (context_.app)
            COptionsGroupLock<CAnnotationOptions>(context_.app->GetOptions()->GetAnnotationOptions())->SetCaptionPrompt(on);
    });
}

void CCaptionDlg::resizeEvent(QResizeEvent* event)
{
    CTextOverlayPage::resizeEvent(event);
    // The offsets leave room for two controls the time stamp page lacks: the caption list at 33 to
    // 55 below the frame's top and the prompt box at 338 to 353, still inside the frame's height
    // of 371.
    placeControls({69, 110, 95, 93, 22, 118, 145, 196, 130});
    const int L = 5, T = 5, R = ClientWidth96() - 5;
    Place(text_, L + 16, T + 33, R - L - 32, 22);
    Place(prompt_, 21, T + 338, R - L - 32, 15);
}

void CCaptionDlg::storePosition(int code)
{
    if (!context_.app)
        return;
    COptionsGroupLock<CAnnotationOptions>(context_.app->GetOptions()->GetAnnotationOptions())->SetCaptionPosition(code);
}

bool CCaptionDlg::ApplyToOptions()
{
    if (!context_.app)
        return true;
    OptionsHolderRef holder = context_.app->GetOptions()->GetAnnotationOptions();
    COptionsGroupLock<CAnnotationOptions> a(holder);
    // An empty text would leave recordings with nothing to draw.
    const QString text = text_->currentText();
    // An empty text leaves the stored list as it was, while the other values are stored all the
    // same. The new list is built from list_ as read when the page was made, so a second OK after
    // a refused one replaces the first result instead of adding to it. The constructor selects
    // entry 0, so the order decides which caption the page opens with.
    if (!text.isEmpty())
        a->SetCaptionList(CAnnotationOptions::WithCaptionFirst(list_, text));
    a->SetCaptionFont(font_);
    a->SetCaptionFontColor(int(colour_));
    a->SetCaptionBkColor(int(back_));
    a->SetCaptionBkTransparent(transparent()->isChecked());
    a->SetCaptionPrompt(prompt_->isChecked());
    return true;
}

// Needs an application in the context, as the skin pictures and the stored values come straight
// from it. Two previews share one picture: the first shows where it will sit, the second, in image
// mode, how opaque it will be.
CWatermarkDlg::CWatermarkDlg(RecorderPageContext context, QWidget* parent) : COptionPageBase(context, parent)
{
    const char* s = "WatermarkOptionDlg";
    outer_ = Group(Text(s, "IDS_STATIC_WATERMARK_OPTION_WATERMARK_GROUP", "Watermark"));
    positionGroup_ = Group(Text(s, "IDS_STATIC_WATERMARK_OPTION_POSITION_GROUP", "Position"));
    opacityGroup_ = Group(Text(s, "IDS_STATIC_WATERMARK_OPTION_OPACITY_GROUP", "Opacity"));
    label_ = Label(Text(s, "IDS_STATIC_WATERMARK_OPTION_WATERMARK", "Watermark:"));
    path_ = TextEdit();
    browse_ = Button(QStringLiteral("..."));
    positions_ = new PositionGrid(context_.app->GetFourStateButtonSkin(), this);
    positionPreview_ = new CMoTextPosWnd(this);
    opacity_ = makeSlider(context_.app, this);
    opacity_->setRange(0, 100);
    opacityText_ = Label(QString());
    opacityPreview_ = new CMoTextPosWnd(this);
    opacityPreview_->SetImageMode(true);
    // The frames sit behind the controls they enclose.
    for (QWidget* group : {opacityGroup_, positionGroup_, outer_})
        group->lower();

    OptionsHolderRef holder = context_.app->GetOptions()->GetAnnotationOptions();
    int opacity = 100;
    {
        COptionsGroupLock<CAnnotationOptions> a(holder);
        path_->setText(a->GetWatermarkPath());
        positions_->SelectPosition(a->GetWatermarkPosition());
        opacity = a->GetWatermarkOpacity();
        // Out of the slider's range: the group is put right at once.
        if (opacity < 0 || opacity > 100) {
            opacity = 100;
            a->SetWatermarkOpacity(100);
        }
    }
    positionPreview_->SetPosition(positions_->selected());
    setPicture(path_->text());
    // The slider's signal is not connected yet, so the label and the preview are given the value
    // by hand in the next two lines.
    opacity_->setValue(opacity);
    opacityText_->SetText(QStringLiteral("%1%").arg(opacity));
    opacityPreview_->SetOpacity(opacity);

    connect(positions_, &PositionGrid::positionClicked, this, [this](int code) {
        COptionsGroupLock<CAnnotationOptions>(context_.app->GetOptions()->GetAnnotationOptions())->SetWatermarkPosition(code);
        positionPreview_->SetPosition(code);
    });
    // Dragging changes the label and the preview alone; ApplyToOptions reads the slider's final
    // value.
    connect(opacity_, &QAbstractSlider::valueChanged, this, [this](int value) {
        opacityText_->SetText(QStringLiteral("%1%").arg(value));
        opacityPreview_->SetOpacity(value);
    });
    // Capturing s by value is enough: it points to a string literal, which outlives this
    // constructor.
    connect(browse_, &CThemedButton::clicked, this, [this, s] {
        const auto chosen = context_.choosers->ChoosePicture(
            this, Text(s, "IDS_STATIC_WATERMARK_OPTION_FILE_DIALOG_TITLE", "Choose Watermark File"),
            WatermarkChooserStart(path_->text(), context_.app ? context_.app->GetSkinFolder() : QString()),
            Text(s, "IDS_STATIC_WATERMARK_OPTION_FORMATS", "Supported Watermark Formats"));
        // A desktop shortcut only points at a picture: choosing one changes nothing.
        if (chosen && QFileInfo(*chosen).suffix().compare(QLatin1String("lnk"), Qt::CaseInsensitive) != 0) {
            path_->setText(*chosen);
            setPicture(*chosen);
        }
    });
}

void CWatermarkDlg::setPicture(const QString& path)
{
    positionPreview_->SetImageFile(path);
    opacityPreview_->SetImageFile(path);
}

void CWatermarkDlg::resizeEvent(QResizeEvent* event)
{
    COptionPageBase::resizeEvent(event);
    const int L = 5, T = 5, R = ClientWidth96() - 5;
    Place(outer_, L, T, R - L, 324);
    Place(label_, L + 20, T + 29, 94, 22);
    Place(path_, L + 115, T + 29, 193, 22);
    Place(browse_, L + 313, T + 29, 20, 22);
    // The two inner frames grow with the page and stop 20 pixels short of the outer one, while the
    // controls in them keep fixed places. With a client width of 361, R is 356 and this frame runs
    // from 25 to 336.
    Place(positionGroup_, L + 20, T + 66, R - 20 - (L + 20), 113);
    PlaceGrid(positions_, L + 39, T + 88);
    Place(positionPreview_, L + 187, T + 78, 132, 95);
    Place(opacityGroup_, L + 20, T + 194, R - 20 - (L + 20), 111);
    Place(opacity_, L + 34, T + 246, 89, 14);
    // Room for "100%", short of the preview.
    Place(opacityText_, L + 131, T + 246, 48, 14);
    Place(opacityPreview_, L + 189, T + 206, 132, 93);
}

// Picks where the picture chooser opens: at the current picture if it is the user's own and its
// folder exists, else in the pictures folder, else in the home folder. The program's own skin
// pictures do not count as the user's, so the chooser does not start inside the skin.
QString WatermarkChooserStart(const QString& current, const QString& skinFolder, const QString& pictures)
{
    // Absolute, cleaned paths can be compared as text. Cleaning also drops a trailing slash,
    // without which fileName() below would be empty and no scale folder would be recognised.
    const QString skin = QDir::cleanPath(QFileInfo(skinFolder).absoluteFilePath());
    const QFileInfo chosen(current);
    const QString folder = QDir::cleanPath(chosen.absolutePath());
    const auto within = [](const QString& inner, const QString& outer) {
        // The slash keeps a neighbour with a longer name out: "/skin/1000" begins with "/skin/100"
        // but does not lie within it.
        return inner == outer || inner.startsWith(outer + QLatin1Char('/'));
    };
    // The test for an empty skin folder matters, since an empty path does not name a skin to
    // compare with.
    bool ownPicture = !skinFolder.isEmpty() && within(folder, skin);
    // The skin has a folder per scale, and the default picture was stored
    // from the scale of the first start: after a change of the desktop's
    // scale it lies in a sibling of this scale's folder, still the program's.
    const QFileInfo skinInfo(skin);
    bool numbered = false;
    skinInfo.fileName().toInt(&numbered);
    if (!ownPicture && !skinFolder.isEmpty() && numbered) {
        const QString scales = skinInfo.path();
        // With the skin at "/app/skin/150", a picture in "/app/skin/100" has "100" as its first
        // folder below "/app/skin", a whole number, and so counts as the program's. One in
        // "/app/skin/mine" does not, because "mine" is no number.
        if (folder.startsWith(scales + QLatin1Char('/'))) {
            bool scale = false;
            folder.mid(scales.size() + 1).section(QLatin1Char('/'), 0, 0).toInt(&scale);
            ownPicture = scale;
        }
    }
    // The folder is tested, not the file: a picture that has since been deleted still leads the
    // chooser to the place it came from.
    if (!current.isEmpty() && !ownPicture && QFileInfo(folder).isDir())
        return current;
    const QString mine =
        pictures.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) : pictures;
    return QFileInfo(mine).isDir() ? mine : QDir::homePath();
}

// The path is taken from the edit field as it stands, and the opacity from the slider, whose range
// keeps it within 0 to 100. The position was stored on the click.
bool CWatermarkDlg::ApplyToOptions()
{
    OptionsHolderRef holder = context_.app->GetOptions()->GetAnnotationOptions();
    COptionsGroupLock<CAnnotationOptions> a(holder);
    a->SetWatermarkPath(path_->text());
    a->SetWatermarkOpacity(opacity_->value());
    return true;
}

// Like the watermark page, needs an application in the context. The slider counts from 0 to 40 for
// sizes of 10 to 50 percent, so 10 is taken off on the way in and added again wherever the value
// is shown or stored.
CWebcamDlg::CWebcamDlg(RecorderPageContext context, QWidget* parent) : COptionPageBase(context, parent)
{
    const char* s = "WebcamOptionDlg";
    outer_ = Group(Text(s, "IDS_STATIC_WEBCAM_OPTION_WEBCAM_GROUP", "Webcam"));
    positionGroup_ = Group(Text(s, "IDS_STATIC_WEBCAM_OPTION_POSITION_GROUP", "Position"));
    sizeGroup_ = Group(Text(s, "IDS_STATIC_WEBCAM_OPTION_SIZE_GROUP", "Size"));
    positions_ = new PositionGrid(context_.app->GetFourStateButtonSkin(), this);
    size_ = makeSlider(context_.app, this);
    size_->setRange(0, 40);
    sizeText_ = Label(QString());
    preview_ = new CMoTextPosWnd(this);
    for (QWidget* group : {sizeGroup_, positionGroup_, outer_})
        group->lower();

    OptionsHolderRef holder = context_.app->GetOptions()->GetWebCamOptions();
    int size = 10;
    {
        COptionsGroupLock<CWebCamOptions> w(holder);
        positions_->SelectPosition(w->GetWebCamPosition());
        size = w->GetWebCamSize();
        // Accepts 10 to 50. A stored 60 gives 60 - 10 = 50, which is above 40, so both the page
        // and the group get 10.
        if (size - 10 < 0 || size - 10 > 40) {
            size = 10;
            w->SetWebCamSize(10);
        }
    }
    preview_->SetPosition(positions_->selected());
    // A size of 25 puts the slider at 15. The label and the preview are set by hand below, as the
    // slider is not connected yet.
    size_->setValue(size - 10);
    sizeText_->SetText(QStringLiteral("%1%").arg(size));
    // The path is joined without a separator, so the skin folder has to end with a slash.
    preview_->SetImageFile(context_.app->GetSkinFolder() + QStringLiteral("Screen Capture/Screen_Capture_Camera_View.png"));
    preview_->SetPictureSizePercent(size);

    connect(positions_, &PositionGrid::positionClicked, this, [this](int code) {
        COptionsGroupLock<CWebCamOptions>(context_.app->GetOptions()->GetWebCamOptions())->SetWebCamPosition(code);
        preview_->SetPosition(code);
    });
    // Shows the new size without storing it: a dialog closed with Cancel leaves the group's size
    // alone.
    connect(size_, &QAbstractSlider::valueChanged, this, [this](int value) {
        sizeText_->SetText(QStringLiteral("%1%").arg(value + 10));
        preview_->SetPictureSizePercent(value + 10);
    });
}

void CWebcamDlg::resizeEvent(QResizeEvent* event)
{
    COptionPageBase::resizeEvent(event);
    const int cl = 0, cr = ClientWidth96();
    const int L = cl + 5, T = 5, R = cr - 5;
    Place(outer_, L, T, R - L, 370);
    Place(positionGroup_, L + 16, T + 22, 158, 114);
    PlaceGrid(positions_, L + 59, T + 48);
    Place(sizeGroup_, L + 186, T + 22, cr - 21 - (L + 186), 114);
    Place(size_, L + 205, T + 73, 89, 14);
    // Room for "50%" inside the group.
    Place(sizeText_, L + 298, T + 73, 40, 14);
    // The preview lies 21 pixels in from both sides, so it takes the width left over: 361 - 42 =
    // 319 in a client 361 wide.
    Place(preview_, cl + 21, T + 151, cr - cl - 42, 203);
}

bool CWebcamDlg::ApplyToOptions()
{
    // Turns the slider's place back into a percentage, 15 into 25. The position is already in the
    // group from the click.
    COptionsGroupLock<CWebCamOptions>(context_.app->GetOptions()->GetWebCamOptions())->SetWebCamSize(size_->value() + 10);
    return true;
}

} // namespace recorder

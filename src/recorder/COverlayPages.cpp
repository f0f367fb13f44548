#include "recorder/COverlayPages.h"

#include "core/OverlayPlacement.h"
#include "recorder/CAnnotationOptions.h"
#include "recorder/CMoTextPosWnd.h"
#include "recorder/CPixaltoCaptureApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace recorder {

namespace {

QByteArray key(const char* prefix, const char* rest)
{
    return QByteArray(prefix) + rest;
}

CMoTextPosWnd* makePreview(QWidget* parent)
{
    auto* preview = new CMoTextPosWnd(parent);
    preview->setMinimumHeight(120);
    preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return preview;
}

} // namespace

CTextOverlayPage::CTextOverlayPage(RecorderPageContext context, QWidget* parent, const char* section, const char* prefix,
                                   const char* groupKey, const char* groupText)
    : COptionPageBase(context, parent)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(5, 5, 5, 5);
    QGroupBox* outer = Group(Text(section, key(prefix, groupKey).constData(), groupText));
    auto* outerBox = new QVBoxLayout(outer);
    auto* row = new QHBoxLayout;
    QGroupBox* position = Group(Text(section, key(prefix, "POSITION_GROUP").constData(), "Position"));
    positions_ = new PositionGrid(position);
    (new QVBoxLayout(position))->addWidget(positions_);
    row->addWidget(position);
    QGroupBox* textGroup = Group(Text(section, key(prefix, "TEXT_GROUP").constData(), "Text"));
    auto* textBox = new QVBoxLayout(textGroup);
    fontButton_ = new QPushButton(Text(section, key(prefix, "TEXT_FONT").constData(), "Font"), textGroup);
    backButton_ = new QPushButton(Text(section, key(prefix, "TEXT_BACKGROUND").constData(), "Background Color"), textGroup);
    transparent_ = new QCheckBox(Text(section, key(prefix, "TEXT_TRANSPARENT").constData(), "Transparent background"),
                                 textGroup);
    textBox->addWidget(fontButton_);
    textBox->addWidget(backButton_);
    textBox->addWidget(transparent_);
    row->addWidget(textGroup);
    outerBox->addLayout(row);
    preview_ = makePreview(outer);
    outerBox->addWidget(preview_);
    layout_->addWidget(outer);

    connect(positions_, &PositionGrid::positionClicked, this, [this](int code) {
        storePosition(code);
        preview_->SetPosition(code);
    });
    connect(fontButton_, &QPushButton::clicked, this, [this] {
        if (const auto chosen = context_.choosers->ChooseFont(this, {font_, colour_})) {
            font_ = chosen->font;
            colour_ = chosen->colour;
            preview_->SetFont(font_);
            preview_->SetTextColor(colour_);
        }
    });
    connect(backButton_, &QPushButton::clicked, this, [this] {
        if (const auto chosen = context_.choosers->ChooseColour(this, back_)) {
            back_ = *chosen;
            preview_->SetBackColor(back_);
        }
    });
    connect(transparent_, &QCheckBox::toggled, preview_, &CMoTextPosWnd::SetTransparent);
}

void CTextOverlayPage::showValues(int position, const FontRecord& font, unsigned colour, unsigned back, bool transparent)
{
    font_ = font;
    colour_ = colour;
    back_ = back;
    positions_->SelectPosition(position);
    preview_->SetPosition(positions_->selected());
    preview_->SetFont(font);
    preview_->SetTextColor(colour);
    preview_->SetBackColor(back);
    transparent_->setChecked(transparent);
    preview_->SetTransparent(transparent);
}

CSystemTimeStampDlg::CSystemTimeStampDlg(RecorderPageContext context, QWidget* parent)
    : CTextOverlayPage(context, parent, "SystemTimeStampOptionDlg", "IDS_STATIC_SYSTEM_TIMESTAMP_OPTION_",
                       "SYSTEM_TIMESTAMP_GROUP", "System Time Stamp")
{
    layout_->addStretch();
    OptionsHolderRef holder = context_.app->GetOptions()->GetAnnotationOptions();
    COptionsGroupLock<CAnnotationOptions> a(holder);
    showValues(a->GetTimeStampPosition(), a->GetTimeStampFont(), unsigned(a->GetTimeStampFontColor()),
               unsigned(a->GetTimeStampBkColor()), a->GetTimeStampBkTransparent() != 0);
    preview()->SetText(FormatTimeStampText(QDateTime::currentDateTime()));
}

void CSystemTimeStampDlg::storePosition(int code)
{
    COptionsGroupLock<CAnnotationOptions>(context_.app->GetOptions()->GetAnnotationOptions())->SetTimeStampPosition(code);
}

bool CSystemTimeStampDlg::ApplyToOptions()
{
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
    layout_->insertWidget(0, text_);
    prompt_ = new QCheckBox(Text("CaptionOptionDlg", "IDS_STATIC_CAPTION_OPTION_TEXT_PROMPT", "Prompt before recording"),
                            this);
    layout_->addWidget(prompt_);
    layout_->addStretch();
    OptionsHolderRef holder = context_.app->GetOptions()->GetAnnotationOptions();
    {
        COptionsGroupLock<CAnnotationOptions> a(holder);
        a->GetCaptionList(&list_);
        showValues(a->GetCaptionPosition(), a->GetCaptionFont(), unsigned(a->GetCaptionFontColor()),
                   unsigned(a->GetCaptionBkColor()), a->GetCaptionBkTransparent() != 0);
        prompt_->setChecked(a->GetCaptionPrompt() != 0);
    }
    text_->addItems(list_);
    text_->setCurrentIndex(0);
    preview()->SetText(text_->currentText());
    connect(text_, &QComboBox::currentTextChanged, preview(), &CMoTextPosWnd::SetText);
}

void CCaptionDlg::storePosition(int code)
{
    COptionsGroupLock<CAnnotationOptions>(context_.app->GetOptions()->GetAnnotationOptions())->SetCaptionPosition(code);
}

bool CCaptionDlg::ApplyToOptions()
{
    OptionsHolderRef holder = context_.app->GetOptions()->GetAnnotationOptions();
    COptionsGroupLock<CAnnotationOptions> a(holder);
    // An empty text would leave recordings with nothing to draw.
    const QString text = text_->currentText();
    if (!text.isEmpty())
        a->SetCaptionList(CAnnotationOptions::WithCaptionFirst(list_, text));
    a->SetCaptionFont(font_);
    a->SetCaptionFontColor(int(colour_));
    a->SetCaptionBkColor(int(back_));
    a->SetCaptionBkTransparent(transparent()->isChecked());
    a->SetCaptionPrompt(prompt_->isChecked());
    return true;
}

CWatermarkDlg::CWatermarkDlg(RecorderPageContext context, QWidget* parent) : COptionPageBase(context, parent)
{
    const char* s = "WatermarkOptionDlg";
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(5, 5, 5, 5);
    QGroupBox* outer = Group(Text(s, "IDS_STATIC_WATERMARK_OPTION_WATERMARK_GROUP", "Watermark"));
    auto* grid = new QGridLayout(outer);
    grid->addWidget(new QLabel(Text(s, "IDS_STATIC_WATERMARK_OPTION_WATERMARK", "Watermark:"), outer), 0, 0);
    path_ = new QLineEdit(outer);
    browse_ = new QPushButton(QStringLiteral("..."), outer);
    grid->addWidget(path_, 0, 1);
    grid->addWidget(browse_, 0, 2);
    QGroupBox* position = Group(Text(s, "IDS_STATIC_WATERMARK_OPTION_POSITION_GROUP", "Position"));
    positions_ = new PositionGrid(position);
    auto* positionBox = new QVBoxLayout(position);
    positionBox->addWidget(positions_);
    positionPreview_ = makePreview(position);
    positionBox->addWidget(positionPreview_);
    grid->addWidget(position, 1, 0, 1, 2);
    QGroupBox* opacityGroup = Group(Text(s, "IDS_STATIC_WATERMARK_OPTION_OPACITY_GROUP", "Opacity"));
    auto* opacityBox = new QVBoxLayout(opacityGroup);
    opacity_ = new QSlider(Qt::Horizontal, opacityGroup);
    opacity_->setRange(0, 100);
    opacityText_ = new QLabel(opacityGroup);
    opacityPreview_ = makePreview(opacityGroup);
    opacityPreview_->SetImageMode(true);
    opacityBox->addWidget(opacity_);
    opacityBox->addWidget(opacityText_);
    opacityBox->addWidget(opacityPreview_);
    grid->addWidget(opacityGroup, 1, 2);
    page->addWidget(outer);
    page->addStretch();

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
    opacity_->setValue(opacity);
    opacityText_->setText(QStringLiteral("%1%").arg(opacity));
    opacityPreview_->SetOpacity(opacity);

    connect(positions_, &PositionGrid::positionClicked, this, [this](int code) {
        COptionsGroupLock<CAnnotationOptions>(context_.app->GetOptions()->GetAnnotationOptions())->SetWatermarkPosition(code);
        positionPreview_->SetPosition(code);
    });
    connect(opacity_, &QSlider::valueChanged, this, [this](int value) {
        opacityText_->setText(QStringLiteral("%1%").arg(value));
        opacityPreview_->SetOpacity(value);
    });
    connect(browse_, &QPushButton::clicked, this, [this, s] {
        if (const auto chosen = context_.choosers->ChoosePicture(
                this, Text(s, "IDS_STATIC_WATERMARK_OPTION_FILE_DIALOG_TITLE", "Choose Watermark File"), path_->text())) {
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

bool CWatermarkDlg::ApplyToOptions()
{
    OptionsHolderRef holder = context_.app->GetOptions()->GetAnnotationOptions();
    COptionsGroupLock<CAnnotationOptions> a(holder);
    a->SetWatermarkPath(path_->text());
    a->SetWatermarkOpacity(opacity_->value());
    return true;
}

CWebcamDlg::CWebcamDlg(RecorderPageContext context, QWidget* parent) : COptionPageBase(context, parent)
{
    const char* s = "WebcamOptionDlg";
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(5, 5, 5, 5);
    QGroupBox* outer = Group(Text(s, "IDS_STATIC_WEBCAM_OPTION_WEBCAM_GROUP", "Webcam"));
    auto* outerBox = new QVBoxLayout(outer);
    auto* row = new QHBoxLayout;
    QGroupBox* position = Group(Text(s, "IDS_STATIC_WEBCAM_OPTION_POSITION_GROUP", "Position"));
    positions_ = new PositionGrid(position);
    (new QVBoxLayout(position))->addWidget(positions_);
    row->addWidget(position);
    QGroupBox* sizeGroup = Group(Text(s, "IDS_STATIC_WEBCAM_OPTION_SIZE_GROUP", "Size"));
    auto* sizeBox = new QHBoxLayout(sizeGroup);
    size_ = new QSlider(Qt::Horizontal, sizeGroup);
    size_->setRange(0, 40);
    sizeText_ = new QLabel(sizeGroup);
    sizeBox->addWidget(size_);
    sizeBox->addWidget(sizeText_);
    row->addWidget(sizeGroup);
    outerBox->addLayout(row);
    preview_ = makePreview(outer);
    outerBox->addWidget(preview_);
    page->addWidget(outer);
    page->addStretch();

    OptionsHolderRef holder = context_.app->GetOptions()->GetWebCamOptions();
    int size = 10;
    {
        COptionsGroupLock<CWebCamOptions> w(holder);
        positions_->SelectPosition(w->GetWebCamPosition());
        size = w->GetWebCamSize();
        if (size - 10 < 0 || size - 10 > 40) {
            size = 10;
            w->SetWebCamSize(10);
        }
    }
    preview_->SetPosition(positions_->selected());
    size_->setValue(size - 10);
    sizeText_->setText(QStringLiteral("%1%").arg(size));
    preview_->SetImageFile(context_.app->GetSkinFolder() + QStringLiteral("Screen Capture/Screen_Capture_Camera_View.png"));
    preview_->SetPictureSizePercent(size);

    connect(positions_, &PositionGrid::positionClicked, this, [this](int code) {
        COptionsGroupLock<CWebCamOptions>(context_.app->GetOptions()->GetWebCamOptions())->SetWebCamPosition(code);
        preview_->SetPosition(code);
    });
    connect(size_, &QSlider::valueChanged, this, [this](int value) {
        sizeText_->setText(QStringLiteral("%1%").arg(value + 10));
        preview_->SetPictureSizePercent(value + 10);
    });
}

bool CWebcamDlg::ApplyToOptions()
{
    COptionsGroupLock<CWebCamOptions>(context_.app->GetOptions()->GetWebCamOptions())->SetWebCamSize(size_->value() + 10);
    return true;
}

} // namespace recorder

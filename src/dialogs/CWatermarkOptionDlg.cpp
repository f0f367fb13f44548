#include "dialogs/CWatermarkOptionDlg.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/CWatermarkOptions.h"
#include "dialogs/CMoTextPosWnd.h"
#include "dialogs/OptionPageControls.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoGroupBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoSlider.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>

namespace {

QString watermarkOptionText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("OptionWatermark"), QString::fromLatin1(key), QString::fromLatin1(english));
}

} // namespace

CWatermarkOptionDlg::CWatermarkOptionDlg(const OptionPageServices& services, QWidget* parent)
    : COptionPage(services, parent)
{
    InitControls();
    LoadFromOptions();
}

void CWatermarkOptionDlg::InitControls()
{
    enable_ = MakeOptionCheck(this, watermarkOptionText("IDS_WATERMARK_OPTION_ENABLE", "Enable Watermark"));
    pathLabel_ = MakeOptionLabel(this, watermarkOptionText("IDS_WATERMARK_OPTION_STATIC_WATERMARK", "Watermark:"));
    pathEdit_ = new CMoNumberEdit(this);
    pathEdit_->SetMode(CMoNumberEdit::FreeText);
    browse_ = MakeOptionButton(this, QStringLiteral("..."));
    positionGroup_ = MakeOptionGroup(this, watermarkOptionText("IDS_WATERMARK_OPTION_POSITION", "Position"));
    const SkinPicture* round = CSkinResources::WatermarkPosition();
    for (int p = 0; p < 9; ++p) {
        auto* button = new CRoundButton(this, 32900 + p);
        button->SetSkin(true, round ? round->strip() : SkinStrip{}, CColorScheme::DialogBack(), QString(), 0);
        connect(button, &CRoundButton::clicked, this, [this, p] { SelectPosition(p); });
        positions_[size_t(p)] = button;
    }
    positionPreview_ = new CMoTextPosWnd(this);
    opacityGroup_ = MakeOptionGroup(this, watermarkOptionText("IDS_WATERMARK_OPTION_OPACITY", "Opacity"));
    opacityText_ = MakeOptionLabel(this, QString());
    opacityPreview_ = new CMoTextPosWnd(this);
    opacityPreview_->previewMode = 1;
    slider_ = new CMoSlider(this);
    const SkinPicture* left = CSkinResources::WatermarkSliderOpacityLeft();
    const SkinPicture* right = CSkinResources::WatermarkSliderOpacityRight();
    const SkinPicture* head = CSkinResources::WatermarkSliderOpacityHead();
    if (left && right && head)
        slider_->SetSkin(CColorScheme::DialogBack(), left, right, head, head->GetSize(),
                         QSize(CDpiHelper::ScaleX(110), std::max(1, left->height)), true);
    slider_->setRange(0, 100);

    connect(enable_, &QCheckBox::clicked, this, &CWatermarkOptionDlg::OnEnableSwitch);
    connect(browse_, &QPushButton::clicked, this, &CWatermarkOptionDlg::Browse);
    connect(slider_, &CMoSlider::sliderPosChanged, this, &CWatermarkOptionDlg::SetOpacity);
    resize(CDpiHelper::ScaleX(440), CDpiHelper::ScaleY(340));
}

void CWatermarkOptionDlg::resizeEvent(QResizeEvent*)
{
    auto place = [](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(width), CDpiHelper::ScaleY(height));
    };
    const int W = CDpiHelper::UnscaleXStep(width());
    place(enable_, 1, 20, 200, 14);
    place(pathLabel_, 1, 44, 94, 22);
    place(pathEdit_, 95, 44, W - 122, 22);
    place(browse_, W - 22, 44, 20, 22);
    place(positionGroup_, 1, 86, W - 3, 116);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            positions_[size_t(3 * r + c)]->setGeometry(CDpiHelper::ScaleXStep(42 + 25 * c), CDpiHelper::ScaleYStep(112 + 25 * r),
                                                       CDpiHelper::ScaleXStep(22), CDpiHelper::ScaleYStep(22));
    place(positionPreview_, 214, 98, W - 228, 99);
    place(opacityGroup_, 1, 224, W - 3, 111);
    place(slider_, 28, 276, 119, 16);
    place(opacityText_, 157, 276, 34, 16);
    place(opacityPreview_, 214, 238, W - 228, 93);
}

void CWatermarkOptionDlg::LoadFromOptions()
{
    COptionsGroupLock<CWatermarkOptions> group(services_.options ? services_.options->GetWatermarkOptions() : nullptr);
    CWatermarkOptions* w = group.Get();
    if (!w)
        return;
    enable_->setChecked(w->enabled != 0);
    pathEdit_->SetText(w->picturePath);
    OnEnableSwitch();
    if (unsigned(w->placement) <= 8u) {
        SelectPosition(w->placement);
    } else {
        for (CRoundButton* button : positions_)
            button->SetChecked(false);
    }
    slider_->SetPos(w->opacity);
    opacityPreview_->opacity = w->opacity;
    opacityPreview_->update();
    positionPreview_->SetImageFile(w->picturePath);
    opacityPreview_->SetImageFile(w->picturePath);
    ShowOpacityText(w->opacity);
}

void CWatermarkOptionDlg::ReloadFromOptions()
{
    LoadFromOptions();
}

void CWatermarkOptionDlg::ShowOpacityText(int percent)
{
    opacityText_->SetText(QString::number(percent) + u'%');
}

void CWatermarkOptionDlg::SelectPosition(int position)
{
    if (position < 0 || position > 8)
        return;
    for (int p = 0; p < 9; ++p)
        positions_[size_t(p)]->SetChecked(p == position);
    positionPreview_->position = position;
    positionPreview_->update();
}

int CWatermarkOptionDlg::selectedButton() const
{
    for (int p = 0; p < 9; ++p)
        if (positions_[size_t(p)]->IsChecked())
            return p;
    return -1;
}

void CWatermarkOptionDlg::SetOpacity(int percent)
{
    opacityPreview_->opacity = percent;
    opacityPreview_->update();
    ShowOpacityText(percent);
}

void CWatermarkOptionDlg::OnEnableSwitch()
{
    const bool on = enable_->isChecked();
    pathEdit_->setEnabled(on);
    browse_->setEnabled(on);
}

void CWatermarkOptionDlg::Browse()
{
    if (!services_.chooser)
        return;
    const QString typed = pathEdit_->text();
    const int slash = typed.lastIndexOf(u'/');
    const QString start = slash < 0 ? QString() : typed.left(slash);
    const QString filter = watermarkOptionText("IDS_WATERMARK_OPTION_SUPPORTED_WATERMARK_FORMATS", "Supported Watermark Formats")
                           + QStringLiteral(" (*.png *.jpeg *.jpg *.bmp *.gif)");
    const QString chosen = services_.chooser->ChooseOpenFile(
        this, watermarkOptionText("IDS_WATERMARK_OPTION_FOLDER_TITLE", "Choose Watermark File"), start, filter);
    if (chosen.isEmpty())
        return;
    // A desktop shortcut (".lnk") only points at another file and is no picture: choosing one changes nothing.
    if (QFileInfo(chosen).suffix().compare(QStringLiteral("lnk"), Qt::CaseInsensitive) == 0)
        return;
    pathEdit_->SetText(chosen);
    positionPreview_->SetImageFile(chosen);
    opacityPreview_->SetImageFile(chosen);
}

void CWatermarkOptionDlg::ApplyToOptions()
{
    COptionsGroupLock<CWatermarkOptions> group(services_.options ? services_.options->GetWatermarkOptions() : nullptr);
    CWatermarkOptions* w = group.Get();
    if (!w)
        return;
    w->enabled = enable_->isChecked() ? 1 : 0;
    if (!w->enabled)
        return;
    const QString path = pathEdit_->text();
    if (path.compare(w->picturePath, Qt::CaseInsensitive) != 0) {
        w->cachedPicture.reset();
        w->cachedBitmap.reset();
    }
    w->picturePath = path;
    w->placement = positionPreview_->position;
    w->opacity = slider_->value();
}

void CWatermarkOptionDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        COptionPage::keyPressEvent(event);
        return;
    }
    QWidget* focus = focusWidget();
    if (focus == enable_) {
        enable_->setChecked(!enable_->isChecked());
        OnEnableSwitch();
    } else if (focus == browse_) {
        Browse();
    }
    event->accept();
}

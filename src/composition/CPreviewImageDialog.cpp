/*
 * Shows one still picture on black above a toolbar. Each resize runs LayoutContent, which works
 * out the picture's rectangle, and painting only draws into it. The F key goes through the
 * toolbar's commands, as a click would.
 */
#include "composition/CPreviewImageDialog.h"

#include "composition/CPreviewToolbar.h"
#include "composition/PreviewDialogLayout.h"
#include "core/CDpiHelper.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CMoSlider.h"

#include <QKeyEvent>
#include <QPainter>

// The base is initialised before the members, so it reads path before path_ takes it over.
CPreviewImageDialog::CPreviewImageDialog(QString path, QImage picture, QRect target, bool remembered, QPoint position,
                                         QWidget* parent)
    : CPreviewDialogBase(path, QSize(CDpiHelper::ScaleXStep(300), CDpiHelper::ScaleYStep(150)), parent),
      path_(std::move(path)), picture_(std::move(picture))
{
    setObjectName(QStringLiteral("PreviewImageDialog"));
    auto* toolbar = new CPreviewToolbar(0, this);
    for (int id : {CPreviewToolbar::IdPlay, CPreviewToolbar::IdPause})
        toolbar->Button(id)->SetEnabledState(false);
    toolbar->Slider()->setEnabled(false);
    // LayoutContent uses toolbar_ unchecked, so the bar is hooked up before the window gets its
    // size.
    ConnectToolbar(toolbar);
    PlaceWindow(picture_.size(), false, target, remembered, position);
}

void CPreviewImageDialog::LayoutContent()
{
    const int band = CDpiHelper::ScaleYStep(CPreviewToolbar::kHeight);
    toolbar_->setGeometry(0, height() - band, width(), band);
    // In full screen the picture may use the bar's band too, so it does not jump when the bar
    // slides away.
    const QRect area = fullScreen_ ? rect() : QRect(0, 0, width(), height() - band);
    pictureRect_ = FitPictureWithoutEnlarging(area, picture_.size());
    update();
}

void CPreviewImageDialog::resizeEvent(QResizeEvent*)
{
    LayoutContent();
}

void CPreviewImageDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Fills the whole window first: the margins around a smaller picture, or everything for a null
    // one, stay black.
    p.fillRect(rect(), Qt::black);
    if (!picture_.isNull() && !pictureRect_.isEmpty())
        p.drawImage(pictureRect_, picture_);
}

void CPreviewImageDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Never closes the preview; only leaves full screen.
        LeaveFullScreen();
        event->accept();
        return;
    case Qt::Key_F:
        if (fullScreen_)
            toolbar_->OnCommand(CPreviewToolbar::IdExitFullScreen);
        else
            toolbar_->OnCommand(CPreviewToolbar::IdFullScreen);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

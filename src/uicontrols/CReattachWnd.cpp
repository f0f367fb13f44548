/*
 * Lays out and paints a placeholder panel with a hint above a button, both placed around the
 * vertical middle. resizeEvent computes the hint's rectangle and moves the button, paintEvent
 * draws the hint into that stored rectangle, and a click leaves as a signal with a fixed command
 * number.
 */
#include "uicontrols/CReattachWnd.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"

#include <QPainter>
#include <QPushButton>

CReattachWnd::CReattachWnd(QWidget* parent) : CCustomWnd(parent)
{
    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("reattachButton"));
    button_->setText(LoadLangString(QStringLiteral("MontaroDlg"), QStringLiteral("IDS_CANVAS_REATTACH"),
                                    QStringLiteral("Reattach Display Area")));
    button_->setFont(CSkinResources::FontTahoma18());
    connect(button_, &QPushButton::clicked, this, [this] { emit reattachRequested(kReattachCommand); });
}

// Looked up on each call, and so on each repaint, whereas the button's text is looked up once in
// the constructor.
QString CReattachWnd::hintText() const
{
    return LoadLangString(QStringLiteral("MontaroDlg"), QStringLiteral("IDS_CANVAS_DETACHED"),
                          QStringLiteral("Display Area is detached."));
}

void CReattachWnd::resizeEvent(QResizeEvent* e)
{
    CCustomWnd::resizeEvent(e);
    // With unscaled steps and height 300, the hint starts at 120 and is 26 high, and the button
    // starts at 154.
    const int W = width(), H = height(), mid = H / 2;
    const int bottom = mid - CDpiHelper::ScaleYStep(4);
    hint_ = QRect(0, bottom - CDpiHelper::ScaleYStep(26), W, CDpiHelper::ScaleYStep(26));
    const int bw = CDpiHelper::ScaleXStep(240);
    button_->setGeometry(W / 2 - bw / 2, mid + CDpiHelper::ScaleYStep(4), bw, CDpiHelper::ScaleYStep(40));
    update();
}

void CReattachWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), themeColor(CColorScheme::PreviewAreaBack()));
    p.setFont(CSkinResources::FontTahoma18());
    p.setPen(themeColor(CColorScheme::HintText()));
    namespace dt = uicontrols::dt;
    uicontrols::drawTextWithFormat(p, hint_, hintText(), dt::CENTER | dt::VCENTER | dt::WORDBREAK | dt::NOPREFIX | dt::EDITCONTROL);
}

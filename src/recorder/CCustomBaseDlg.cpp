/*
 * Gives the recorder's dialogs their frame, their dragging and a fixed start-up order. The first
 * showing, or an earlier call to EnsureInitialised, runs OnInitDialog once and then OnSize; after
 * that, each resize runs OnSize again. Derived dialogs override those two and call the base
 * version first, which makes and places the close button. The close button and Escape both go
 * through reject(), which ends the dialog with IDCANCEL.
 */
#include "recorder/CCustomBaseDlg.h"

#include "core/CDpiHelper.h"
#include "platform/Colorref.h"
#include "recorder/RecorderTexts.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/SystemMoveResize.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace recorder {

using platform::colorFromColorref;

CCustomBaseDlg::CCustomBaseDlg(QWidget* parent, QString languageFile)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), languageFile_(std::move(languageFile))
{
    titleFont_ = QFont(QStringLiteral("Tahoma"));
    titleFont_.setPixelSize(CDpiHelper::ScaleXStep(16));
    titleFont_.setWeight(QFont::Normal);
    // Qt no longer clears the background, so painting has to cover the whole client area; the
    // first fill in DrawFrame does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CCustomBaseDlg::~CCustomBaseDlg() = default;

void CCustomBaseDlg::SetCloseButtonImage(const SkinPicture& picture)
{
    closePicture_ = picture;
}

QString CCustomBaseDlg::Text(const char* section, const char* key, const char* english) const
{
    return LoadLanguageString(QLatin1String(section), QLatin1String(key), QString::fromUtf8(english), languageFile_);
}

void CCustomBaseDlg::EnsureInitialised()
{
    if (initialised_)
        return;
    // Set before the call, so a show or a nested EnsureInitialised inside OnInitDialog cannot
    // start it a second time.
    initialised_ = true;
    OnInitDialog();
    // Qt holds back the resize event of a hidden widget until it is shown, so the first layout is
    // done here by hand with the final size.
    OnSize(width(), height());
}

void CCustomBaseDlg::OnInitDialog()
{
    // Checked only during initialisation, so SetShowCloseButton must be called before it to have
    // an effect.
    if (showClose_ && !closeButton_) {
        closeButton_ = new CMoButton(this, kCloseCommandId);
        closeButton_->SetSkin(closePicture_.strip(), 0x3A332A, 0x2427B5, 0x0E1095, 0x3A332A, 0x3A332A,
                              QStringLiteral("Close"));
        connect(closeButton_, &CMoButton::clicked, this, [this] { reject(); });
        closeButton_->show();
    }
}

void CCustomBaseDlg::reject()
{
    // QDialog's own reject() would end with 0, which is not one of the dialogresult codes.
    done(dialogresult::IDCANCEL);
}

void CCustomBaseDlg::OnSize(int, int)
{
    // Works from the dialog's real size and stays clear of the border: unscaled, a 400 wide dialog
    // has the button at 400 - 1 - 30 = 369.
    if (closeButton_)
        closeButton_->setGeometry(width() - CDpiHelper::ScaleXStep(1) - CDpiHelper::ScaleXStep(30),
                                  CDpiHelper::ScaleYStep(2), CDpiHelper::ScaleXStep(30), CDpiHelper::ScaleYStep(26));
}

void CCustomBaseDlg::CentreOverOwner()
{
    // An 800 by 600 owner at (100, 100) has its centre at (499, 399), so a 400 by 120 dialog goes
    // to (299, 339). With neither owner nor screen the rectangle is invalid and the dialog stays
    // where it is.
    const QRect area = parentWidget() ? parentWidget()->window()->geometry()
                       : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void CCustomBaseDlg::setVisible(bool visible)
{
    if (visible)
        EnsureInitialised();
    QDialog::setVisible(visible);
}

void CCustomBaseDlg::showEvent(QShowEvent* event)
{
    EnsureInitialised();
    QDialog::showEvent(event);
}

void CCustomBaseDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Earlier sizes are ignored, because a derived OnSize may use widgets that do not exist yet;
    // EnsureInitialised makes up for them.
    if (initialised_)
        OnSize(width(), height());
}

void CCustomBaseDlg::DrawFrame(QPainter& p)
{
    const QRect client = rect();
    p.fillRect(client, colorFromColorref(dialogcolour::kClient));
    const int strip = CDpiHelper::ScaleYStep(30);
    p.fillRect(QRect(0, 0, client.width(), strip), colorFromColorref(dialogcolour::kTitleStrip));
    const int b = CDpiHelper::ScaleXStep(1);
    const QColor border = colorFromColorref(dialogcolour::kBorder);
    // The border is drawn after the fills, which would otherwise cover it.
    p.fillRect(QRect(0, 0, client.width(), b), border);
    p.fillRect(QRect(0, client.height() - b, client.width(), b), border);
    p.fillRect(QRect(0, 0, b, client.height()), border);
    p.fillRect(QRect(client.width() - b, 0, b, client.height()), border);
    p.setFont(titleFont_);
    p.setPen(Qt::white);
    const int left = CDpiHelper::ScaleXStep(8);
    // The title ends where the close button begins, or at the border without one, and a longer
    // title is cut with an ellipsis.
    const int right = closeButton_ ? closeButton_->x() : client.width() - b;
    const QRect textRect(left, 0, std::max(0, right - left), strip);
    const QString title = p.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
}

void CCustomBaseDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawFrame(p);
}

bool CCustomBaseDlg::IsCaptionPoint(QPoint local) const
{
    return local.y() >= 0 && local.y() < CDpiHelper::ScaleYStep(30);
}

void CCustomBaseDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && IsCaptionPoint(event->position().toPoint())) {
        // The window manager moves the window where it can; elsewhere the
        // dialog follows the mouse itself.
        if (uicontrols::startSystemMoveResize(windowHandle(), event->globalPosition()))
            return;
        dragging_ = true;
        // The distance from the window's corner to the mouse stays fixed during the drag. Pressed
        // at (510, 210) in a window at (500, 200), it is (10, 10); moving to (530, 215) puts the
        // window at (520, 205).
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CCustomBaseDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_) {
        move(event->globalPosition().toPoint() - dragOffset_);
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CCustomBaseDlg::mouseReleaseEvent(QMouseEvent* event)
{
    dragging_ = false;
    QDialog::mouseReleaseEvent(event);
}

} // namespace recorder

/*
 * Common base of the property panels: it holds the selected run, paints the background and title
 * strip, places the two title buttons and manages the tip beside an input. A subclass sets its
 * button flags in its constructor, since Create reads them once to build the buttons, whose clicks
 * go to the virtual OnClose and OnReset. SetSelection then stores the run, and the subclass fills
 * in title and values. Painting goes through the virtual DrawTitleBar into an off-screen image.
 * The tip belongs to one edit at a time, remembered in tipEdit_, and ends with that edit's focus
 * or the panel's visibility.
 */
#include "panels/CPropertySubWnd.h"

#include "panels/CPropertyWnd.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

CPropertySubWnd::CPropertySubWnd(CPropertyWnd* owner, int typeId, QWidget* parent)
    : QWidget(parent), typeId_(typeId), owner_(owner)
{
    // Qt does not erase the background under this attribute, so DrawTitleBar and its overrides
    // have to cover the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CPropertySubWnd::~CPropertySubWnd() = default;

void CPropertySubWnd::Create(int controlId, int height)
{
    controlId_ = controlId;
    // The null test keeps a repeated Create from adding a second button.
    if (hasCloseButton_ && !closeButton_) {
        closeButton_ = new CMoButton(this, CloseButtonId);
        closeButton_->SetSkin(CSkinResources::DialogClose()->strip(), CColorScheme::PropertyTitleBack(),
                              CColorScheme::CloseButtonHoverBack(), CColorScheme::CloseButtonPressedBack(),
                              CColorScheme::PropertyTitleBack(), CColorScheme::PropertyTitleBack(),
                              LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_APP_CLOSE"),
                                             QStringLiteral("Close")));
        closeButton_->show();
        connect(closeButton_, &CMoButton::clicked, this, [this] { OnClose(); });
    }
    if (hasResetButton_ && !resetButton_) {
        resetButton_ = new CMoButton(this, ResetButtonId);
        resetButton_->SetSkin(CSkinResources::DialogUndo()->strip(), CColorScheme::PropertyTitleBack(),
                              CColorScheme::CaptionButtonHoverBack(), CColorScheme::CaptionButtonPressedBack(),
                              CColorScheme::PropertyTitleBack(), CColorScheme::PropertyTitleBack(),
                              LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_APP_UNDO"),
                                             QStringLiteral("Undo")));
        // Starts hidden; UpdateResetButton shows it once IsDefault reports false.
        resetButton_->hide();
        connect(resetButton_, &CMoButton::clicked, this, [this] { OnReset(); });
    }
    // Width is scaled here but height is used as given, so the caller passes it already in device
    // pixels.
    height_ = height;
    setGeometry(0, 0, CDpiHelper::ScaleX(320), height);
    // Called directly because Qt holds back the resize event of a widget that is not yet shown.
    layoutButtons();
}

bool CPropertySubWnd::SetSelection(const PropertyList& list)
{
    // A caller may hand back GetSelection() itself; the copy is skipped then, and the rest still
    // runs.
    if (&list != &selection_)
        selection_ = list;
    hasSelection_ = !list.empty();
    if (list.empty()) {
        SetTitle(QString());
        return false;
    }
    return true;
}

void CPropertySubWnd::OnDocumentNotify(const CObserverNotificationData&) {}

void CPropertySubWnd::SetTitle(const QString& title)
{
    title_ = title;
    setWindowTitle(title);
    update();
}

void CPropertySubWnd::UpdateResetButton()
{
    if (!resetButton_)
        return;
    const bool isDefault = IsDefault();
    // isHidden reads the button's own state. isVisible would also be false while the panel is
    // hidden, and the button would then not be turned off.
    if (isDefault && !resetButton_->isHidden())
        resetButton_->hide();
    else if (!isDefault && resetButton_->isHidden())
        resetButton_->show();
}

void CPropertySubWnd::layoutButtons()
{
    const int w = CDpiHelper::ScaleX(30);
    const int h = CDpiHelper::ScaleY(26);
    const int top = 2;
    const int closeRight = width() - CDpiHelper::ScaleX(1);
    if (closeButton_)
        closeButton_->setGeometry(closeRight - w, top, w, h);
    if (resetButton_) {
        // Reset sits left of close, or takes its place when there is none. With a width of 320 at
        // 96 DPI, closeRight is 319, close spans 289 to 319 and reset 259 to 289.
        const int right = closeButton_ ? closeRight - w : closeRight;
        resetButton_->setGeometry(right - w, top, w, h);
    }
}

void CPropertySubWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void CPropertySubWnd::mousePressEvent(QMouseEvent* event)
{
    // Taking the focus on a click in the bare panel makes the edit being typed in lose it, which
    // also ends its tip through eventFilter.
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void CPropertySubWnd::paintEvent(QPaintEvent*)
{
    // One buffer per paint, so a stack of panels repaints without flicker.
    QImage buffer(size(), QImage::Format_RGB32);
    {
        // The inner scope ends this painter before the image is drawn to the screen.
        QPainter memory(&buffer);
        DrawTitleBar(memory);
    }
    QPainter screen(this);
    screen.drawImage(0, 0, buffer);
}

void CPropertySubWnd::DrawTitleBar(QPainter& p)
{
    const int titleHeight = CDpiHelper::ScaleY(30);
    // Must come first: the buffer from paintEvent starts with undefined pixels.
    p.fillRect(rect(), themeColor(CColorScheme::PropertyPaneBack()));
    p.fillRect(QRect(0, 0, width(), titleHeight), themeColor(CColorScheme::PropertyTitleBack()));
    const QColor separator = themeColor(CColorScheme::PaneSeparator());
    const int lineW = CDpiHelper::ScaleX(320), lineH = CDpiHelper::ScaleY(1);
    p.fillRect(QRect(0, 0, lineW, lineH), separator);
    p.fillRect(QRect(0, titleHeight - lineH, lineW, lineH), separator);
    if (title_.isEmpty())
        return;
    p.setFont(CSkinResources::FontTahoma16());
    const int margin = CDpiHelper::ScaleX(40);
    // Equal margins keep the title centred on the panel. A width of 320 at 96 DPI leaves 240 for
    // text, and below 80 the width is held at 0.
    const QRect textRect(margin, 0, std::max(0, width() - 2 * margin), titleHeight);
    const QString shown = QFontMetrics(p.font()).elidedText(title_, Qt::ElideRight, textRect.width());
    p.setPen(QColor(255, 255, 255));
    p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

void CPropertySubWnd::ShowInputTip(QWidget* edit, const QString& text, int offset, bool show)
{
    const PropertyPaneServices* s = owner() ? &owner()->services() : nullptr;
    CTipWindow* tip = s && s->tipWindow ? s->tipWindow() : nullptr;
    if (!edit || !tip)
        return;
    if (!show) {
        // Cleared before hiding, so a later focus loss of that edit no longer touches the tip.
        tipEdit_ = nullptr;
        HideTooltipWindow(tip);
        return;
    }
    if (tipEdit_ != edit) {
        tipEdit_ = edit;
        // Filters stay installed on earlier edits, which is harmless because eventFilter compares
        // with tipEdit_. Installing one again on the same edit does not stack in Qt.
        edit->installEventFilter(this);
    }
    // A visible tip only changes its text and keeps its place.
    if (tip->isVisible()) {
        tip->SetTipText(QString(), text);
        tip->update();
        return;
    }
    const QPoint at = edit->mapToGlobal(QPoint(0, 0));
    ShowTooltipWindow(tip, QPoint(at.x() - offset, at.y()), text, QString(), 0, 0);
}

void CPropertySubWnd::HideInputTip()
{
    if (tipEdit_)
        ShowInputTip(tipEdit_, QString(), 0, false);
}

void CPropertySubWnd::hideEvent(QHideEvent* event)
{
    HideInputTip();
    QWidget::hideEvent(event);
}

bool CPropertySubWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tipEdit_ && event->type() == QEvent::FocusOut)
        HideInputTip();
    // The event is passed on, so the edit still handles its own focus loss.
    return QWidget::eventFilter(watched, event);
}

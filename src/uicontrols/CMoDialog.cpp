/*
 * Gives a frameless dialog its own caption bar, borders and caption buttons, and turns the mouse
 * on them into window commands, moves and resizes. frameMargins divides the window into frame and
 * client area, and painting, layout and hit testing all rely on it, so they agree on the border.
 * The buttons live in one vector indexed by their id. A press on the frame either arms a button or
 * notes a possible drag; later movement starts the drag, while a release on the armed button runs
 * its command through SysCommand.
 */
#include "uicontrols/CMoDialog.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"
#include "uicontrols/SystemMoveResize.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

using platform::colorFromColorref;

void DialogCaptionButton::SetPicture(const SkinStrip& strip)
{
    picture = strip;
    // Gives the cell its full scaled size at its present corner; MoveTo then places the picture
    // for the new frame size.
    cell = QRect(cell.topLeft(), QSize(CDpiHelper::ScaleXStep(32), CDpiHelper::ScaleYStep(32)));
    MoveTo(cell.topLeft());
}

// The picture's place is derived from the cell, so a button is moved through here and not by
// changing the cell alone.
void DialogCaptionButton::MoveTo(QPoint topLeft)
{
    cell.moveTopLeft(topLeft);
    const QPoint offset = uicontrols::centredOrigin(cell.size(), picture.frameSize());
    pictureRect = QRect(cell.topLeft() + offset, picture.frameSize());
}

std::vector<DialogCaptionButton> MakeDialogCaptionButtons()
{
    struct Template {
        int id;
        SkinPicture* picture;
        platform::COLORREF hover, pressed;
        const char* tooltip;
        bool visible;
    };
    // The order matters: CMoDialog uses a button's id as its index in the resulting vector.
    // Restore starts hidden because it shares its place with Maximize.
    const Template templates[] = {
        {DialogCaptionButton::Close, CSkinResources::PreviewClose(), CColorScheme::CloseButtonHoverBack(),
         CColorScheme::CloseButtonPressedBack(), "Close", true},
        {DialogCaptionButton::Maximize, CSkinResources::PreviewMax(), CColorScheme::CaptionButtonHoverBack(),
         CColorScheme::CaptionButtonPressedBack(), "Maximize", true},
        {DialogCaptionButton::Restore, CSkinResources::PreviewRestore(), CColorScheme::CaptionButtonHoverBack(),
         CColorScheme::CaptionButtonPressedBack(), "Restore", false},
        {DialogCaptionButton::Minimize, CSkinResources::PreviewMin(), CColorScheme::CaptionButtonHoverBack(),
         CColorScheme::CaptionButtonPressedBack(), "Minimize", true},
    };
    std::vector<DialogCaptionButton> buttons;
    for (const Template& t : templates) {
        DialogCaptionButton b;
        b.id = t.id;
        b.back = CColorScheme::CaptionBarBack();
        b.hover = t.hover;
        b.pressed = t.pressed;
        b.tooltip = QString::fromLatin1(t.tooltip);
        b.visible = t.visible;
        b.SetPicture(t.picture->strip());
        buttons.push_back(b);
    }
    return buttons;
}

void DrawDialogCaptionButtons(QPainter& painter, const std::vector<DialogCaptionButton>& buttons)
{
    for (const DialogCaptionButton& btn : buttons) {
        // A button without a picture is left out altogether, its background included.
        if (!btn.visible || btn.picture.isNull())
            continue;
        platform::COLORREF fill = btn.back;
        // A button showing its second frame keeps the plain background when hovered or pressed.
        // For the others, pressed wins over hovered.
        if (!btn.secondFrame) {
            if (btn.isPressed)
                fill = btn.pressed;
            else if (btn.hovered)
                fill = btn.hover;
        }
        painter.fillRect(btn.cell, colorFromColorref(fill));
        btn.picture.drawFrame(painter, btn.pictureRect.topLeft(), btn.secondFrame ? 1 : 0);
    }
}

// Returns the button's id, or -1 for a miss. Hidden buttons are passed over, so of Maximize and
// Restore, which lie on the same spot, the visible one answers.
int HitTestDialogCaptionButtons(const std::vector<DialogCaptionButton>& buttons, QPoint point)
{
    for (const DialogCaptionButton& b : buttons)
        if (b.visible && b.cell.contains(point))
            return b.id;
    return -1;
}

namespace {

// The frame's measures are scaled at each call rather than stored, and painting, margins and edge
// tests share them.
int captionHeight() { return CDpiHelper::ScaleYStep(34); }
int topBand() { return CDpiHelper::ScaleYStep(2); }
int sideBand() { return CDpiHelper::ScaleXStep(2); }
int bottomBand() { return CDpiHelper::ScaleYStep(2); }

} // namespace

CMoDialog::CMoDialog(QWidget* parent) : QDialog(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // Qt does not clear the background for such a widget, so paintEvent has to cover every pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Button hover needs move events while no mouse button is down.
    setMouseTracking(true);
    captionFont_ = CSkinResources::MakeFont(CSkinResources::TahomaFace(), CDpiHelper::ScaleYStep(18));

    buttons_ = MakeDialogCaptionButtons();
}

CMoDialog::~CMoDialog() = default;

void CMoDialog::SetPlacementPoint(QPoint point)
{
    placementFlag_ = true;
    placementPoint_ = point;
}

void CMoDialog::ShowMaximizeSecondFrame()
{
    // Besides changing the picture, this stops the button's hover and pressed colours from
    // showing.
    buttons_[DialogCaptionButton::Maximize].secondFrame = true;
    update();
}

void CMoDialog::SetFullScreenMode(bool on)
{
    fullScreen_ = on;
    // Must follow the flag: clientRect now covers the whole window, or gives the frame its room
    // again.
    OnLayout(clientRect());
    update();
}

// The space the frame takes on each side: none in full screen, and no side or bottom bands when
// maximised.
QMargins CMoDialog::frameMargins() const
{
    if (fullScreen_)
        return {};
    if (isMaximized()) {
        // A maximised window that hangs over the work area (as on some
        // window systems) keeps its client inside it.
        int overhang = 0;
        if (const QScreen* s = screen()) {
            const QRect area = s->availableGeometry();
            // Measured at the left edge and used for all four sides. A window at -8 on a work area
            // starting at 0 gives 8; one that does not stick out gives 0.
            overhang = std::max(0, area.left() - geometry().left());
        }
        return {overhang, captionHeight() + topBand() + overhang, overhang, overhang};
    }
    return {sideBand(), captionHeight() + topBand(), sideBand(), bottomBand()};
}

QRect CMoDialog::clientRect() const
{
    return rect().marginsRemoved(frameMargins());
}

int CMoDialog::HitTestButton(QPoint local) const
{
    return HitTestDialogCaptionButtons(buttons_, local);
}

// Lays the buttons out from the right edge inwards. With scaling at 1, a normal window 800 wide
// puts Close at 766, Maximize and Restore both at 734 and Minimize at 702.
void CMoDialog::placeButtons()
{
    const bool maximised = isMaximized();
    // Exactly one of the two is shown, which lets them share a place.
    buttons_[DialogCaptionButton::Maximize].visible = !maximised;
    buttons_[DialogCaptionButton::Restore].visible = maximised;
    const QMargins m = frameMargins();
    // When maximised the left margin is the overhang alone, so it can be read back from there.
    const int overhang = maximised ? m.left() : 0;
    const int right = width() - overhang - sideBand();
    const int top = overhang + topBand();
    int x = right;
    DialogCaptionButton& close = buttons_[DialogCaptionButton::Close];
    x -= close.cell.width();
    close.MoveTo({x, top});
    DialogCaptionButton& max = buttons_[DialogCaptionButton::Maximize];
    x -= max.cell.width();
    max.MoveTo({x, top});
    buttons_[DialogCaptionButton::Restore].MoveTo({x, top});
    DialogCaptionButton& min = buttons_[DialogCaptionButton::Minimize];
    x -= min.cell.width();
    min.MoveTo({x, top});
}

void CMoDialog::resetButtons()
{
    for (DialogCaptionButton& b : buttons_)
        b.active = b.hovered = b.isPressed = false;
}

void CMoDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect client = clientRect();
    if (!fullScreen_) {
        // Done before drawing so that the buttons match the window's present size and state.
        placeButtons();
        const int W = width(), H = height();
        // The whole non-client area in one picture, copied at once.
        QImage frame(W, H, QImage::Format_ARGB32_Premultiplied);
        frame.fill(colorFromColorref(CColorScheme::CaptionBarBack()));
        {
            QPainter f(&frame);
            const QColor outer = colorFromColorref(CColorScheme::PopupBorder());
            const QColor inner = colorFromColorref(CColorScheme::WindowBorder());
            const int one = CDpiHelper::ScaleXStep(1);
            const int t = topBand(), b = bottomBand(), s = sideBand();
            // Each band is an outer strip with a thinner inner line beside it. With scaling at 1,
            // row 0 is the outer colour and row 1 the inner.
            f.fillRect(QRect(0, 0, W, t - one), outer);
            f.fillRect(QRect(0, t - one, W, one), inner);
            f.fillRect(QRect(0, H - (b - one), W, b - one), outer);
            f.fillRect(QRect(0, H - b, W, one), inner);
            // The side strips begin below the outer top strip and end above the outer bottom one:
            // in a window 600 high they start at 1 and are 598 long.
            f.fillRect(QRect(0, t - one, s - one, H - (t - one) - (b - one)), outer);
            f.fillRect(QRect(s - one, t - one, one, H - (t - one) - (b - one)), inner);
            f.fillRect(QRect(W - (s - one), t - one, s - one, H - (t - one) - (b - one)), outer);
            f.fillRect(QRect(W - s, t - one, one, H - (t - one) - (b - one)), inner);
            DrawDialogCaptionButtons(f, buttons_);
            QRect caption(0, 0, W, H);
            // Comes before the caption because it moves the left edge of the shared rectangle past
            // the icon.
            DrawCaptionIcon(f, caption);
            DrawCaption(f, caption);
        }
        p.save();
        // The picture covers the whole window, so the client area is cut out of the clip to keep
        // the frame off it.
        p.setClipRegion(QRegion(rect()).subtracted(QRegion(client)));
        p.drawImage(0, 0, frame);
        p.restore();
    }
    // Keeps PaintClient from drawing over the frame.
    p.setClipRect(client);
    PaintClient(p, client);
}

// Fills the whole client area, which the opaque paint attribute makes necessary.
void CMoDialog::PaintClient(QPainter& painter, const QRect& client)
{
    painter.fillRect(client, colorFromColorref(CColorScheme::CaptionBarBack()));
}

void CMoDialog::DrawCaption(QPainter&, const QRect&) {}

// With scaling at 1 the icon lies at (8, 5), centred in a caption 34 high, and the caption's left
// edge moves to 32. Without an icon the rectangle is unchanged.
void CMoDialog::DrawCaptionIcon(QPainter& painter, QRect& caption)
{
    if (icon_.isNull())
        return;
    const int x = caption.left() + 4 * CDpiHelper::ScaleXStep(2);
    const int y = caption.top() + (captionHeight() - CDpiHelper::ScaleYStep(24)) / 2;
    painter.drawPixmap(QRect(x, y, CDpiHelper::ScaleXStep(24), CDpiHelper::ScaleYStep(24)), icon_);
    caption.setLeft(x + CDpiHelper::ScaleXStep(24));
}

void CMoDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeButtons();
    OnLayout(clientRect());
}

void CMoDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Maximising and restoring change both the margins and the visible button, so buttons, layout
    // and picture are all renewed.
    if (event->type() == QEvent::WindowStateChange) {
        placeButtons();
        OnLayout(clientRect());
        update();
    }
}

void CMoDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Parts dragged off every screen are not kept by the window system:
    // repaint while any corner is off, and once more after.
    const QRect g = frameGeometry();
    const QPoint corners[] = {g.topLeft(), g.bottomRight(), g.topRight(), g.bottomLeft()};
    bool off = false;
    for (const QPoint& c : corners)
        off = off || QGuiApplication::screenAt(c) == nullptr;
    if (off || offscreen_)
        repaint();
    offscreen_ = off;
}

// A point in a corner yields two edges, such as left and top at (0, 0). No edges means a move,
// which is the sole answer in full screen or when maximised.
Qt::Edges CMoDialog::edgesAt(QPoint local) const
{
    Qt::Edges edges;
    if (fullScreen_ || isMaximized())
        return edges;
    if (local.x() < sideBand())
        edges |= Qt::LeftEdge;
    if (local.x() >= width() - sideBand())
        edges |= Qt::RightEdge;
    if (local.y() < topBand())
        edges |= Qt::TopEdge;
    if (local.y() >= height() - bottomBand())
        edges |= Qt::BottomEdge;
    return edges;
}

void CMoDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_ && (event->buttons() & Qt::LeftButton)) {
        const QPointF travel = event->globalPosition() - pressGlobal_;
        // The distance is the sum of both directions, so 4 across and 3 down counts as 7. Below
        // the limit the press can still turn out to be a click.
        if (travel.manhattanLength() < QApplication::startDragDistance())
            return;
        // Cleared first, so each press makes one attempt to start the drag.
        pressed_ = false;
        // A resize the window system cannot take is left undone; a move
        // the dialog follows itself.
        if (!StartWindowMove(pressGlobal_, pressEdges_) && !pressEdges_) {
            moving_ = true;
            // The pointer's offset inside the window. A press at (500, 300) on a window at (450,
            // 290) gives (50, 10), and a pointer at (520, 310) then puts the window at (470, 300).
            moveOffset_ = pressGlobal_.toPoint() - pos();
        }
    }
    if (moving_) {
        move(event->globalPosition().toPoint() - moveOffset_);
        return;
    }
    const QPoint local = event->position().toPoint();
    if (fullScreen_ || clientRect().contains(local)) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    if (event->buttons() & Qt::LeftButton)
        return;   // a press on a button keeps its state while held
    const int hit = HitTestButton(local);
    if (hit < 0) {
        resetButtons();
        update();
        return;
    }
    DialogCaptionButton& b = buttons_[size_t(hit)];
    // Movement within a button that is already lit needs no repaint.
    if (!b.active) {
        resetButtons();
        b.active = b.hovered = true;
        update();
    }
}

void CMoDialog::mousePressEvent(QMouseEvent* event)
{
    const QPoint local = event->position().toPoint();
    if (event->button() != Qt::LeftButton || fullScreen_ || clientRect().contains(local)) {
        QDialog::mousePressEvent(event);
        return;
    }
    resetButtons();
    // Buttons are tested before edges, so a press on a button does not start a resize.
    const int hit = HitTestButton(local);
    if (hit >= 0) {
        buttons_[size_t(hit)].active = buttons_[size_t(hit)].isPressed = true;
        update();
        return;
    }
    // The move or resize starts when the pointer travels with the button
    // down, not at the press: one the window manager takes after a quick
    // click finds the button up already and follows the pointer until the
    // next click, wherever that lands.
    pressed_ = true;
    pressGlobal_ = event->globalPosition();
    pressEdges_ = edgesAt(local);
}

// Returns false without a native window or when the helper reports failure; mouseMoveEvent then
// follows the pointer itself, though for moves alone.
bool CMoDialog::StartWindowMove(QPointF pressGlobal, Qt::Edges edges)
{
    QWindow* handle = windowHandle();
    return handle != nullptr && uicontrols::startSystemMoveResize(handle, pressGlobal, edges);
}

void CMoDialog::mouseReleaseEvent(QMouseEvent* event)
{
    // Ends a drag that was noted or is being followed, before the buttons are looked at.
    if (event->button() == Qt::LeftButton && (pressed_ || moving_)) {
        pressed_ = false;
        moving_ = false;
        return;
    }
    const QPoint local = event->position().toPoint();
    if (event->button() != Qt::LeftButton || fullScreen_ || clientRect().contains(local)) {
        QDialog::mouseReleaseEvent(event);
        return;
    }
    const int hit = HitTestButton(local);
    // Must be read before resetButtons clears the flags. Pressing one button and releasing on
    // another gives false, so no command runs.
    const bool onActive = hit >= 0 && buttons_[size_t(hit)].active && buttons_[size_t(hit)].isPressed;
    resetButtons();
    update();
    if (!onActive)
        return;
    // Indexed by button id, so its order must match the ids: Close, Maximize, Restore, Minimize.
    static const unsigned kCommands[] = {SC_CLOSE, SC_MAXIMIZE, SC_RESTORE, SC_MINIMIZE};
    SysCommand(kCommands[hit]);
}

void CMoDialog::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint local = event->position().toPoint();
    if (event->button() != Qt::LeftButton || fullScreen_ || clientRect().contains(local)) {
        QDialog::mouseDoubleClickEvent(event);
        return;
    }
    // A double click on a button must not also maximise or restore the window.
    if (HitTestButton(local) >= 0)
        return;
    SysCommand(isMaximized() ? SC_RESTORE : SC_MAXIMIZE);
}

void CMoDialog::leaveEvent(QEvent* event)
{
    QDialog::leaveEvent(event);
    // No further move events arrive to put out a lit button once the pointer is gone.
    resetButtons();
    update();
}

void CMoDialog::SysCommand(unsigned command)
{
    switch (command) {
    case SC_CLOSE: close(); break;
    case SC_MAXIMIZE: showMaximized(); break;
    case SC_RESTORE: showNormal(); break;
    case SC_MINIMIZE: showMinimized(); break;
    default: break;
    }
}

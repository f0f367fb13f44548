#pragma once

#include "platform/Colorref.h"
#include "uicontrols/SkinPicture.h"

#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QPointF>
#include <QRect>

class QPainter;

#include <vector>

// One picture button of the own caption bar.
struct DialogCaptionButton {
    enum Id { Close = 0, Maximize = 1, Restore = 2, Minimize = 3 };

    int id = Close;
    SkinStrip picture;
    platform::COLORREF back = 0, hover = 0, pressed = 0;
    QString tooltip;   // kept for owners; the base shows none
    bool visible = true;
    QRect cell;
    QRect pictureRect;
    bool hovered = false, isPressed = false, active = false;
    bool secondFrame = false;

    void SetPicture(const SkinStrip& strip);
    void MoveTo(QPoint topLeft);
};

// The own caption bar's four buttons, indexed by their ids.
std::vector<DialogCaptionButton> MakeDialogCaptionButtons();
// The visible buttons in their states.
void DrawDialogCaptionButtons(QPainter& painter, const std::vector<DialogCaptionButton>& buttons);
// The id of the first visible button under the point, else -1.
int HitTestDialogCaptionButtons(const std::vector<DialogCaptionButton>& buttons, QPoint point);

// The base of the resizable top-level dialogs that draw their own caption
// bar (close, maximise or restore, minimise, an optional icon) and a two-line
// frame around the client area, and offer a full-screen mode without any.
// On Linux the window is frameless; the "non-client" bands are the outer
// part of the widget and the client area is what OnLayout is handed.
class CMoDialog : public QDialog {
    Q_OBJECT
public:
    // System commands the caption sends to the dialog.
    static constexpr unsigned SC_MINIMIZE = 0xF020;
    static constexpr unsigned SC_MAXIMIZE = 0xF030;
    static constexpr unsigned SC_CLOSE = 0xF060;
    static constexpr unsigned SC_RESTORE = 0xF120;

    explicit CMoDialog(QWidget* parent = nullptr);
    ~CMoDialog() override;

    void SetCaptionIcon(const QPixmap& icon) { icon_ = icon; update(); }
    void SetPlacementPoint(QPoint point);
    void SetPlacementArea(const QRect& area) { placementArea_ = area; }
    void ShowMaximizeSecondFrame();

    bool placementFlag() const { return placementFlag_; }
    QPoint placementPoint() const { return placementPoint_; }
    QRect placementArea() const { return placementArea_; }

    // The client area in the dialog's coordinates.
    QRect clientRect() const;
    const std::vector<DialogCaptionButton>& captionButtons() const { return buttons_; }
    // The first visible caption button under the point, else -1.
    int HitTestButton(QPoint local) const;
    bool isFullScreenMode() const { return fullScreen_; }

protected:
    virtual void OnLayout(const QRect& client) = 0;
    virtual void DrawCaption(QPainter& painter, const QRect& caption);
    virtual void DrawCaptionIcon(QPainter& painter, QRect& caption);
    // The client area's own painting; the base fills it with the caption
    // bar's colour.
    virtual void PaintClient(QPainter& painter, const QRect& client);
    virtual void SysCommand(unsigned command);

    // Derived dialogs switch full-screen mode (and place the window).
    void SetFullScreenMode(bool on);

    QString title_;
    QFont captionFont_;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Hands the move (no edges) or the resize that a drag of the caption
    // bar or a frame band began to the window system, anchored at the
    // press; false when the dialog must follow the pointer itself.
    virtual bool StartWindowMove(QPointF pressGlobal, Qt::Edges edges);

private:
    QMargins frameMargins() const;
    void placeButtons();
    void resetButtons();
    Qt::Edges edgesAt(QPoint local) const;

    bool fullScreen_ = false;
    bool placementFlag_ = false;
    QPoint placementPoint_{-1, -1};
    QRect placementArea_;
    std::vector<DialogCaptionButton> buttons_;
    bool offscreen_ = false;
    QPixmap icon_;
    // A press on the caption bar or a band, not yet dragged far enough to
    // move or size the window.
    bool pressed_ = false;
    QPointF pressGlobal_;
    Qt::Edges pressEdges_;
    bool moving_ = false;
    QPoint moveOffset_;
};

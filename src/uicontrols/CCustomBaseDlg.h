#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointF>

class CMoButton;
class QFont;

// Result codes the program's dialogs end with (the system's IDOK ... IDNO).
namespace dialogresult {
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
} // namespace dialogresult

// The base of the editor's own modal dialogs: a frameless window with a dark
// client area, a darker title strip that carries the title and drags the
// dialog, a one-pixel border and a picture close button in the strip.
// Escape, the close button and reject() all end it with IDCANCEL.
class CCustomBaseDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCloseButtonId = 315;

    explicit CCustomBaseDlg(QWidget* parent = nullptr);
    ~CCustomBaseDlg() override;

    // Paints background, title strip, border and title; derived dialogs call
    // it first from their paint handler.
    void DrawFrame(QPainter& painter);

    // True for a point (in the dialog's coordinates) that drags the dialog.
    bool IsCaptionPoint(QPoint local) const;

    CMoButton* closeButton() const { return closeButton_; }
    int DoModal() { return exec(); }

public slots:
    void reject() override;

protected:
    // Runs once, when the dialog is first shown; derived dialogs call it first.
    virtual bool OnInitDialog();
    virtual void OnSize(int width, int height);

    // A derived dialog that wants no close button clears this in its
    // constructor.
    bool closeButtonFlag_ = true;
    const QFont* titleFont_ = nullptr;

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Hands the move that a drag of the title strip began to the window
    // system, anchored at the press; false when the dialog must follow the
    // pointer itself.
    virtual bool StartWindowMove(QPointF pressGlobal);

private:
    void endWithCancel();

    CMoButton* closeButton_ = nullptr;
    bool initialised_ = false;
    bool pressed_ = false; // on the strip, not yet moved far enough to drag
    QPointF pressGlobal_;
    bool dragging_ = false;
    QPoint dragOffset_;
};

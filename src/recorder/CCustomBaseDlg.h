#pragma once

#include "uicontrols/SkinPicture.h"

#include <QDialog>
#include <QFont>
#include <QPoint>

class CMoButton;

namespace recorder {

// Result codes of the recorder's dialogs.
namespace dialogresult {
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
// Closed without a button: Escape, the close picture or the window
// manager's close (the message box's answer, where that differs from No).
constexpr int IDCLOSE = 8;
} // namespace dialogresult

// The recorder's fixed dialog colours (0x00BBGGRR).
namespace dialogcolour {
constexpr unsigned kClient = 0x2B251E;
constexpr unsigned kTitleStrip = 0x3A332A;
constexpr unsigned kBorder = 0x20160C;
} // namespace dialogcolour

// The base of the recorder's dialogs: a frameless dark window with a title
// strip that drags it, a thin border and a picture close button (command
// 1058) that ends it as Cancel.  No drop shadow.
class CCustomBaseDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCloseCommandId = 1058;

    explicit CCustomBaseDlg(QWidget* parent = nullptr, QString languageFile = {});
    ~CCustomBaseDlg() override;

    void SetCloseButtonImage(const SkinPicture& picture);
    void SetShowCloseButton(bool show) { showClose_ = show; }
    CMoButton* closeButton() const { return closeButton_; }
    int DoModal() { return exec(); }

    // Background, title strip, border and title; derived dialogs paint it first.
    void DrawFrame(QPainter& painter);
    // True where a press drags the dialog.
    bool IsCaptionPoint(QPoint local) const;

    // Runs once, before the dialog is first shown (also without showing it,
    // for tests that look at its state).
    void EnsureInitialised();

    // Centres the dialog over the window of its owner (a page of another
    // dialog stands for the dialog), or over the screen without one.
    void CentreOverOwner();

    // Laid out and placed before its window first maps: a window manager
    // places a window by what it was told when it mapped.
    void setVisible(bool visible) override;

public slots:
    // The close button, Escape and the window's close: Cancel.
    void reject() override;

protected:
    // The recorder's text of a key, or its English default.
    QString Text(const char* section, const char* key, const char* english) const;
    virtual void OnInitDialog();
    virtual void OnSize(int width, int height);

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    QFont titleFont_;
    QString languageFile_;

private:
    CMoButton* closeButton_ = nullptr;
    SkinPicture closePicture_;
    bool showClose_ = true;
    bool initialised_ = false;
    bool dragging_ = false;
    QPoint dragOffset_;
};

} // namespace recorder

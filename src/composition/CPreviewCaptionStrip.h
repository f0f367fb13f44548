#pragma once

#include "uicontrols/CMoDialog.h"

#include <QFont>
#include <QPoint>
#include <QWidget>

#include <vector>

// The sound preview's own caption strip along the top of its frameless
// window: the window's title and the close, restore and minimise buttons
// (it has no maximise).  A button acts when the press and the release are
// both on it; a press elsewhere moves the window; a double click does
// nothing.
class CPreviewCaptionStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    explicit CPreviewCaptionStrip(QWidget* window);

    const std::vector<DialogCaptionButton>& Buttons() const { return buttons_; }
    // The visible button under a point of the strip, else -1.
    int HitTestButton(QPoint local) const;
    // Where the title is drawn, for a title of that width.
    QRect TitleRect(int textWidth) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void placeButtons();
    void resetButtons();

    std::vector<DialogCaptionButton> buttons_;
    QFont font_;
    bool moving_ = false;
    QPoint moveOffset_;
};

#pragma once

#include "composition/CPreviewDialogBase.h"

#include <QImage>
#include <QRect>

// The preview of a picture of the media bin: the picture fitted into the
// window without enlarging it, above a preview toolbar whose only working
// control is full screen.
class CPreviewImageDialog : public CPreviewDialogBase {
    Q_OBJECT
public:
    // target: the area of the screen the media bin shows on; a remembered
    // position is used while the window there would be on a screen.
    CPreviewImageDialog(QString path, QImage picture, QRect target, bool remembered = false, QPoint position = {},
                        QWidget* parent = nullptr);

    CPreviewToolbar* Toolbar() const { return toolbar_; }
    QRect PictureRect() const { return pictureRect_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    void LayoutContent() override;

private:
    QString path_;
    QImage picture_;
    QRect pictureRect_;
};

#pragma once

#include "uicontrols/CGlobalMemoryDCManager.h"
#include "uicontrols/CXeScrollBarBase.h"

// The skinned scroll bar of the library panes, the caption and text windows
// and the property window: the base's parts drawn from the cached scroll
// pictures, slice by slice.
class CMoScrollControl : public CXeScrollBarBase {
    Q_OBJECT
public:
    explicit CMoScrollControl(Qt::Orientation orientation, QWidget* parent = nullptr);

    void SetSkin(const ScrollPictureDCs& table);
    bool IsButtonDown() const { return buttonDown_; }

    // The picture a drawing state selects: disabled 0, normal 3, pressed 1,
    // hot 2; -1 for any other state.
    static int PictureForState(int state);
    // The thumb's pieces along the bar for a thumb of `length`.
    struct ThumbPieces {
        int startCap, body1, grip, body2, endCap;
    };
    ThumbPieces SplitThumb(int length) const;

protected:
    void DrawScrollBar(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Draws `count` pixels of the slice at `offset` (along the bar) stretched
    // across the bar, starting at `at` along it.
    void drawSlice(QPainter& p, const QImage& picture, int offset, int count, int at, int length) const;

    const std::array<QImage, 4>* pictures_ = nullptr;
    const std::array<QSize, 4>* sizes_ = nullptr;
    bool buttonDown_ = false;
};

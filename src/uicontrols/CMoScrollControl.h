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

    // Takes copies of the pictures of the bar's orientation; a table
    // without them leaves the bar as it was.  Every bar takes the shared
    // table when it is made, and again when it is first painted without
    // one; until there is a skin it draws a plain visible bar.
    void SetSkin(const ScrollPictureDCs& table);
    bool HasSkin() const { return skinned_; }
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

    void takeSharedSkin();
    // The bar without pictures: a grey channel, arrow buttons and a
    // lighter thumb, never a black strip.
    void drawPlain(QPainter& p);

    std::array<QImage, 4> pictures_{};
    bool skinned_ = false;
    bool buttonDown_ = false;
};

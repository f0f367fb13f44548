#pragma once

#include "platform/Colorref.h"

#include <QAbstractSlider>
#include <QImage>
#include <QRect>
#include <QSize>

struct SkinPicture;

// A picture slider: a channel drawn from a filled picture up to the
// position and an empty picture after it, a thumb picture, a solid back.
// Dragging posts sliderPosChanged; the wheel never moves it.  The thumb and
// the fill are placed from the range's minimum, so ranges that do not start
// at 0 show the right place, and an empty range moves nothing.
class CMoSlider : public QAbstractSlider {
    Q_OBJECT
public:
    explicit CMoSlider(QWidget* parent = nullptr);

    // Pictures belong to the skin; they are copied by reference count.
    void SetSkin(platform::COLORREF backColour, const SkinPicture* filled, const SkinPicture* empty,
                 const SkinPicture* thumb, QSize thumbSize, QSize channelSize, bool horizontal);
    void SetSkin(platform::COLORREF backColour, const QImage& filled, const QImage& empty,
                 const QImage& thumb, QSize thumbSize, QSize channelSize, bool horizontal);

    // Clamps into the range and repaints at once.
    virtual void SetPos(int position);
    bool IsDragging() const { return dragging_; }
    QRect thumbRect() const { return thumbRect_; }
    QRect channelRect() const { return channelRect_; }

signals:
    // Delivered queued.
    void sliderPosChanged(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void sliderChange(SliderChange change) override;

    // Moves the position to the point along the channel; true when it changed.
    bool TrackPoint(QPoint point);
    void PlaceThumb();
    void PostPosChanged();
    bool dragging_ = false;

    // A subclass with its own painting reads the skin and may give the
    // channel another length before the thumb is placed.
    platform::COLORREF backColour() const { return back_; }
    const QImage& filledPicture() const { return filled_; }
    const QImage& emptyPicture() const { return empty_; }
    const QImage& thumbPicture() const { return thumb_; }
    QSize thumbSize() const { return thumbSize_; }
    void SetChannelLength(int length);

private:
    void layoutChannel();

    platform::COLORREF back_ = 0;
    QImage filled_;
    QImage empty_;
    QImage thumb_;
    QSize thumbSize_;
    QSize channelSize_;
    QRect thumbRect_;
    QRect channelRect_;
};

// The seek bar: like the slider, but reports drags synchronously and only
// when the position changed.
class CMoProgress : public CMoSlider {
    Q_OBJECT
public:
    using CMoSlider::CMoSlider;
    void SetPos(int position) override;

signals:
    // Delivered directly, while the drag goes on.
    void progressPosChanged(int position);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A level bar that follows SetPos only and ignores the mouse.
class CMoVolumeSlider : public CMoSlider {
    Q_OBJECT
public:
    using CMoSlider::CMoSlider;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

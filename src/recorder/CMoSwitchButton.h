#pragma once

#include "platform/Colorref.h"
#include "uicontrols/SkinPicture.h"

#include <QCheckBox>

namespace recorder {

// The recorder's on/off switch: a track with a thumb that a click toggles
// and a drag slides. Every change made with the mouse is one clicked()
// (after the state changed); SetState changes it without one.
class CMoSwitchButton : public QCheckBox {
    Q_OBJECT
public:
    enum State { On = 1, Off = 2 };

    explicit CMoSwitchButton(const QString& text = {}, QWidget* parent = nullptr);

    int GetState() const { return isChecked() ? On : Off; }
    void SetState(int state);
    // The skin: the track (frame 1 off, frame 2 off without input), the
    // lit track drawn under the thumb, the thumb (frame 1 normal, frame 2
    // without input) and the colour behind them. The pictures belong to the
    // skin. Without them the switch paints a plain track and thumb.
    void SetPictures(const SkinStrip& track, const SkinStrip& activeTrack, const SkinStrip& thumb,
                     platform::COLORREF backColour);
    // Without input the mouse changes nothing and the switch looks dimmed.
    void SetTakesInput(bool takes);
    bool TakesInput() const { return takesInput_; }
    // The thumb's rectangle for hit tests, in the switch's own pixels.
    QRect ThumbRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QRect trackRect() const;
    int thumbWidth() const;
    int onX() const;
    int inset() const;
    bool skinned() const { return !track_.isNull() && !active_.isNull() && !thumb_.isNull(); }
    void paintSkin(QPainter& p);
    void setByMouse(bool on);

    bool takesInput_ = true;
    bool hover_ = false, dragging_ = false, grabbed_ = false, pressed_ = false;
    int pressX_ = 0, thumbX_ = 0;
    SkinStrip track_, active_, thumb_;
    platform::COLORREF back_ = 0x322B21;
};

} // namespace recorder

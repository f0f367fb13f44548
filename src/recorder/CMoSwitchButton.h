#pragma once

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
    void setByMouse(bool on);

    bool takesInput_ = true;
    bool hover_ = false, dragging_ = false, grabbed_ = false, pressed_ = false;
    int pressX_ = 0, thumbX_ = 0;
};

} // namespace recorder

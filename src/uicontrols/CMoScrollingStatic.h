#pragma once

#include <QWidget>

class CMoScrollControl;
class CMoStatic;

// A wrapped label that never cuts its text: when the text is taller than
// the widget, it scrolls under the skinned bar at the right edge and with
// the wheel.
class CMoScrollingStatic : public QWidget {
    Q_OBJECT
public:
    explicit CMoScrollingStatic(QWidget* parent = nullptr);

    // The label itself: its text, colours and font are set there.
    CMoStatic* label() const { return label_; }
    CMoScrollControl* scrollBar() const { return bar_; }
    // The height the label's text takes when the label is `width` wide.
    int TextHeightFor(int width) const;
    // Lays the label out again after its text or font changed.
    void Relayout();
    int scrollOffset() const { return offset_; }
    bool Scrolls() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void onScroll(int code, int position);
    void place(int offset);
    int lineStep() const;

    CMoStatic* label_ = nullptr;
    CMoScrollControl* bar_ = nullptr;
    int offset_ = 0;
    int textHeight_ = 0;
};

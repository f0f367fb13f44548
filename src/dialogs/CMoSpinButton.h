#pragma once

#include <QWidget>

// The small up-down beside a number edit: a press on the upper half steps
// by +1, on the lower half by -1.  It only reports the step; the page owns
// the value and its limits.
class CMoSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit CMoSpinButton(QWidget* parent = nullptr);

    // What a press at that point steps by: +1, -1 or 0 outside.
    int StepAt(QPoint local) const;

signals:
    void deltaPos(int delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

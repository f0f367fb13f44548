#pragma once

#include "uicontrols/CCustomWnd.h"

class QPushButton;

// Fills the display area's place while the display area is detached: a
// centred hint and the button that brings it back.
class CReattachWnd : public CCustomWnd {
    Q_OBJECT
public:
    static constexpr int kReattachCommand = 34254;   // the main window's re-attach command

    explicit CReattachWnd(QWidget* parent = nullptr);

    QRect hintRect() const { return hint_; }
    QPushButton* reattachButton() const { return button_; }
    QString hintText() const;

signals:
    // The button was clicked: the main window runs its command.
    void reattachRequested(int commandId);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* button_ = nullptr;
    QRect hint_;
};

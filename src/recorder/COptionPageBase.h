#pragma once

#include "recorder/RecorderChoosers.h"

#include <QWidget>

class QAbstractButton;
class QGroupBox;
class QLabel;

namespace recorder {

class CMoTextPosWnd;

// A page of the recorder's options dialog: it reads its groups when made,
// holds its values in its controls and writes them at OK.  Enter stays in
// the page; Escape reaches the dialog.
class COptionPageBase : public QWidget {
    Q_OBJECT
public:
    COptionPageBase(RecorderPageContext context, QWidget* parent);

    // False keeps the options dialog open (only the general page refuses).
    virtual bool ApplyToOptions() = 0;

protected:
    QString Text(const char* section, const char* key, const char* english) const;
    QGroupBox* Group(const QString& title);
    QLabel* Label(const QString& text);
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    RecorderPageContext context_;
};

// The nine position buttons of an overlay page; a click reports its code.
class PositionGrid : public QWidget {
    Q_OBJECT
public:
    explicit PositionGrid(QWidget* parent = nullptr);
    // Codes outside 1 to 9 are shown as 5.
    void SelectPosition(int code);
    int selected() const { return selected_; }
    QAbstractButton* button(int code) const;

signals:
    void positionClicked(int code);

private:
    std::vector<QAbstractButton*> buttons_;
    int selected_ = 5;
};

} // namespace recorder

#pragma once

#include "recorder/RecorderChoosers.h"
#include "uicontrols/CMoGroupBox.h"

#include <QFont>
#include <QWidget>

class CMoComboBox;
class CMoNumberEdit;
class CMoStatic;
class CRoundButton;
struct SkinPicture;

namespace recorder {

class CMoTextPosWnd;
class CThemedButton;
class CThemedCheckBox;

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
    // A skin group frame with the recorder's group-title colours.
    CMoGroupBox* Group(const QString& title);
    // The skin controls of the pages, in the page's font and colours.
    CMoStatic* Label(const QString& text);
    CThemedButton* Button(const QString& text);
    CThemedCheckBox* Check(const QString& text);
    CMoNumberEdit* TextEdit();
    CMoComboBox* DropList();
    // The pages' geometry is worked out in 96-DPI pixels, the client's width
    // among them, and scaled when the controls are placed.
    int ClientWidth96() const;
    static void Place(QWidget* w, int x, int y, int width, int height);
    static void PlaceGrid(QWidget* grid, int x, int y);

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    RecorderPageContext context_;
    // The labels draw with this font; they do not own it.
    QFont labelFont_;
};

// The four-frame position skin of the application, or an empty picture
// when there is none (tests that make a page on its own).
const SkinPicture& PositionSkin(const CPixaltoCaptureApp* app);

// The nine position buttons of an overlay page, picture buttons of the
// four-frame position skin 24 pixels square at a pitch of 27; a click reports
// its code.  The selected code's button shows its checked frame.
class PositionGrid : public QWidget {
    Q_OBJECT
public:
    PositionGrid(const SkinPicture& skin, QWidget* parent);
    // Codes outside 1 to 9 are shown as 5.
    void SelectPosition(int code);
    int selected() const { return selected_; }
    CRoundButton* button(int code) const;

signals:
    void positionClicked(int code);

private:
    std::vector<CRoundButton*> buttons_;
    int selected_ = 5;
};

} // namespace recorder

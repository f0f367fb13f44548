#pragma once

#include "recorder/CCustomBaseDlg.h"
#include "recorder/RecorderChoosers.h"

#include <QStringList>
#include <memory>

class CMoGroupBox;
class QComboBox;

namespace recorder {

class CAnnotationOptions;
class CMoTextPosWnd;
class PositionGrid;
class CThemedButton;
class CThemedCheckBox;

// Asks for the caption of the recording about to start; OK puts the text
// first in the caption list, Cancel stops the start.
class CCaptionPromptDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    explicit CCaptionPromptDlg(RecorderPageContext context, QWidget* parent = nullptr);

    QComboBox* captionText() const { return text_; }
    CThemedButton* okButton() const { return ok_; }
    CThemedButton* cancelButton() const { return cancel_; }
    CThemedButton* optionsButton() const { return options_; }

protected:
    void OnInitDialog() override;
    void OnSize(int width, int height) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onOK();

    RecorderPageContext context_;
    QComboBox* text_;
    CThemedButton* options_;
    CThemedButton* ok_;
    CThemedButton* cancel_;
    QStringList list_;
};

// "Caption Options", opened from the prompt: position, font, colours and
// transparency with a preview of the text being entered.  A clicked position
// is stored at once and stays after Cancel; the rest is stored only by OK.
class CCaptionPromptOptionDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    explicit CCaptionPromptOptionDlg(RecorderPageContext context, QWidget* parent = nullptr);
    ~CCaptionPromptOptionDlg() override;

    void SetPreviewText(const QString& text);

    PositionGrid* positions() const { return positions_; }
    CMoGroupBox* positionGroup() const { return positionGroup_; }
    CMoGroupBox* textGroup() const { return textGroup_; }
    CThemedButton* fontButton() const { return font_; }
    CThemedButton* backButton() const { return back_; }
    CThemedCheckBox* transparent() const { return transparent_; }
    CMoTextPosWnd* preview() const { return preview_; }
    CThemedButton* okButton() const { return ok_; }
    CThemedButton* cancelButton() const { return cancel_; }

protected:
    void OnInitDialog() override;
    void OnSize(int width, int height) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onOK();

    RecorderPageContext context_;
    CMoGroupBox* positionGroup_;
    CMoGroupBox* textGroup_;
    PositionGrid* positions_;
    CThemedButton* font_;
    CThemedButton* back_;
    CThemedCheckBox* transparent_;
    CMoTextPosWnd* preview_;
    CThemedButton* ok_;
    CThemedButton* cancel_;
    FontRecord fontRecord_;
    unsigned textColour_ = 0xFFFFFF;
    unsigned backColour_ = 0;
};

} // namespace recorder

#pragma once

#include "recorder/CCustomBaseDlg.h"
#include "recorder/RecorderChoosers.h"

#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace recorder {

class CAnnotationOptions;
class CMoTextPosWnd;
class PositionGrid;

// Asks for the caption of the recording about to start; OK puts the text
// first in the caption list, Cancel stops the start.
class CCaptionPromptDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    explicit CCaptionPromptDlg(RecorderPageContext context, QWidget* parent = nullptr);

    QComboBox* captionText() const { return text_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* optionsButton() const { return options_; }

protected:
    void OnInitDialog() override;
    void OnSize(int width, int height) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onOK();

    RecorderPageContext context_;
    QComboBox* text_;
    QPushButton* options_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QStringList list_;
};

// "Caption Options", opened from the prompt: position, font, colours and
// transparency with a preview of the text being entered.  Cancel leaves the
// caption settings as they were, a clicked position included.
class CCaptionPromptOptionDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    explicit CCaptionPromptOptionDlg(RecorderPageContext context, QWidget* parent = nullptr);
    ~CCaptionPromptOptionDlg() override;

    void SetPreviewText(const QString& text);

    PositionGrid* positions() const { return positions_; }
    QPushButton* fontButton() const { return font_; }
    QPushButton* backButton() const { return back_; }
    QCheckBox* transparent() const { return transparent_; }
    CMoTextPosWnd* preview() const { return preview_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

public slots:
    void reject() override;

protected:
    void OnInitDialog() override;
    void OnSize(int width, int height) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onOK();

    RecorderPageContext context_;
    int positionBefore_ = 5;
    PositionGrid* positions_;
    QPushButton* font_;
    QPushButton* back_;
    QCheckBox* transparent_;
    CMoTextPosWnd* preview_;
    QPushButton* ok_;
    QPushButton* cancel_;
    FontRecord fontRecord_;
    unsigned textColour_ = 0xFFFFFF;
    unsigned backColour_ = 0;
};

} // namespace recorder

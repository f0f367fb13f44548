#pragma once

#include "uicontrols/CCustomBaseDlg.h"

#include <QByteArray>
#include <QImage>
#include <functional>
#include <memory>

class CMoNumberEdit;
class CMoStatic;
class CTText;
class CTextProperty;
class QPushButton;

// Saves the text element's look as a Custom preset of the name and tells
// the document's observers; false with *error when nothing was saved.
bool SaveTextAsCustom(const std::shared_ptr<CTText>& element, const QString& name, QString* error);

// The dialog that names a new Custom preset for the text element.
class CTextSaveWnd : public CCustomBaseDlg {
public:
    // Asks the user; text and a button set of CCustomMsgBox, answers IDOK,
    // IDYES, IDNO ...  Tests answer without a window.
    using Ask = std::function<int(const QString& text, int buttonSet)>;

    CTextSaveWnd(std::shared_ptr<CTText> element, QWidget* parent = nullptr);

    void SetAsk(Ask ask) { ask_ = std::move(ask); }
    CMoNumberEdit* NameEdit() const { return edit_; }
    QPushButton* OkButton() const { return ok_; }
    // Checks the name, asks before an overwrite, saves and closes; a
    // refused name or a failed save leaves the dialog open.
    void OnOK();

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int ask(const QString& text, int buttonSet);

    std::shared_ptr<CTText> element_;
    Ask ask_;
    CMoStatic* label_ = nullptr;
    CMoNumberEdit* edit_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

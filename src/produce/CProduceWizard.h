#pragma once

#include "produce/CProduceWelcomePage.h"
#include "produce/ProduceRecords.h"
#include "uicontrols/CCustomBaseDlg.h"

class CProduceSavePage;
class CProduceUploadPage;
class QPushButton;

// The modal assistant that collects a produce run's choices: the output
// type and format, then the file's name and folder, and for an upload the
// sign-in and the video's details.  It only collects; the caller runs the
// job it builds.
class CProduceWizard : public CCustomBaseDlg {
    Q_OBJECT
public:
    // The welcome page's setup also names the options and the dialogs the
    // pages use.
    explicit CProduceWizard(CProduceWelcomePage::Setup setup, QWidget* parent = nullptr);
    ~CProduceWizard() override;

    int Step() const { return step_; }
    void OnNext();
    void OnBack();
    // After the wizard ended with OK.
    ProduceJob BuildProduceJob() const;
    ProduceOutputSettings BuildOutputSettings() const;

    CProduceWelcomePage* WelcomePage() const { return welcome_; }
    CProduceSavePage* SavePage() const { return save_; }
    CProduceUploadPage* UploadPage() const { return upload_; }
    QPushButton* NextButton() const { return next_; }
    QPushButton* BackButton() const { return back_; }

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showStep();
    void onPageKey(int key);

    CProduceWelcomePage::Setup setup_;
    CProduceWelcomePage* welcome_ = nullptr;
    CProduceSavePage* save_ = nullptr;
    CProduceUploadPage* upload_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int step_ = 0;
    int pageWidth_ = 0;
};

#pragma once

#include "platform/ProgramVersion.h"
#include "recorder/CCustomBaseDlg.h"

#include <QDate>
#include <QFont>
#include <QImage>
#include <QUrl>

class CMoStatic;

namespace recorder {

class CThemedButton;

// The notice line: the language text with "%Y" as the year.
QString AboutNoticeText(const QString& pattern, const QDate& today);
// Whether an address from the language file may be opened: http and https
// only, so an edited file cannot start a program.
bool IsOpenableWebAddress(const QUrl& url);

// The recorder's about box: product, version, notice, credits with a web
// link, the licence link and OK.
class CAboutDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    static constexpr const char* kLicenceFile = "Pixalto Velmora EULA.html";
    static constexpr const char* kVersion = platform::kProgramVersion;

    CAboutDlg(QWidget* parent, QString languageFile, QString programFolder, QImage banner = {});

    CMoStatic* notice() const { return notice_; }
    CMoStatic* creditLink() const { return vendorLink_; }
    CMoStatic* licenceLink() const { return licenceLink_; }
    CThemedButton* okButton() const { return ok_; }
    QString LicencePath() const;
    // Opens the credit's address when it is a web address; false otherwise.
    bool OpenCreditLink();
    bool OpenLicence();

protected:
    void OnInitDialog() override;
    void OnSize(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString programFolder_;
    QImage banner_;
    QFont labelFont_, linkFont_, underlinedFont_;
    CMoStatic *product_, *versionLabel_, *version_, *notice_, *credit_, *credit2_, *vendorLink_, *licenceLink_;
    CThemedButton* ok_;
};

} // namespace recorder

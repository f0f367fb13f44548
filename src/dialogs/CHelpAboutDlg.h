#pragma once

#include "platform/ProgramVersion.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <QFont>
#include <QStringList>
#include <QUrl>

#include <functional>

class CMoStatic;
class QPushButton;

// The About box: banner, product name and version, and links to the
// licence agreement beside the program and to the imported content packs.
class CHelpAboutDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    static constexpr const char* kVersion = platform::kProgramVersion;
    static constexpr const char* kLicenceFile = "Pixalto Velmora EULA.html";

    struct Services {
        // The program's folder, where the licence lies.
        QString programFolder;
        // Opens a document with the desktop's viewer; QDesktopServices unless replaced.
        std::function<bool(const QUrl&)> openUrl;
        // The installed content packs as the list shows them, sorted.
        std::function<QStringList()> installedPackLines;
        // Shows the imported content packs; CInstalledPacksDlg with the
        // lines above unless replaced.
        std::function<void(QWidget* owner)> showInstalledPacks;
    };

    explicit CHelpAboutDlg(Services services, QWidget* owner = nullptr);

    // True when the licence was handed to the viewer.
    bool OpenLicenceAgreement();
    void ShowInstalledPacks();

    CMoStatic* licenceLink() const { return licence_; }
    CMoStatic* packsLink() const { return packs_; }
    CMoStatic* versionText() const { return version_; }
    QPushButton* okButton() const { return ok_; }

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Services services_;
    QFont linkFont_;
    QFont textFont_;
    CMoStatic* product_ = nullptr;
    CMoStatic* versionLabel_ = nullptr;
    CMoStatic* version_ = nullptr;
    CMoStatic* licence_ = nullptr;
    CMoStatic* packs_ = nullptr;
    QPushButton* ok_ = nullptr;
};

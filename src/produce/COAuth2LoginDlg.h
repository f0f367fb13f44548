#pragma once

#include "produce/OAuthSignIn.h"
#include "produce/ProduceRecords.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QLabel;
class QLineEdit;
class QPushButton;

// The small window of a sign-in: the user goes on in their own browser
// while it waits, with Cancel, a time-out and the address to copy when no
// browser opens.  A stored token that is still good ends it at once; an
// expired one is refreshed, and only a refused refresh opens the browser.
// It ends with OK once the service's tokens are in the store.
class COAuth2LoginDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    COAuth2LoginDlg(UploadKind kind, OAuthService service, platform::TokenStore store, int timeoutSeconds,
                    QWidget* parent = nullptr);
    ~COAuth2LoginDlg() override;

    // Stands in for the desktop's browser (tests).
    void SetUrlOpener(std::function<bool(const QUrl&)> opener) { opener_ = std::move(opener); }

    QString StatusText() const;
    QString Address() const;
    bool BrowserStarted() const { return signIn_ != nullptr; }
    QUrl RedirectUrl() const { return signIn_ ? signIn_->RedirectUrl() : QUrl(); }
    QPushButton* CancelButton() const { return cancel_; }

public slots:
    void reject() override;

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;

private:
    void begin();
    void startBrowser();
    void onRefreshed(bool ok, bool refused);
    void setStatus(const QString& text);

    UploadKind kind_;
    OAuthService service_;
    platform::TokenStore store_;
    std::function<bool(const QUrl&)> opener_;
    std::unique_ptr<COAuth2SignIn> signIn_;
    std::thread refresher_;
    std::atomic<bool> closing_{false};
    QTimer timeout_;
    QLabel* status_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

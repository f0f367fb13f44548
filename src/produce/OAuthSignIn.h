#pragma once

#include "platform/HttpClient.h"
#include "platform/TokenStore.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>
#include <thread>

class CWebApp;

// How the program signs in to one web service: a public client with PKCE,
// its endpoints and its loopback redirect.  A deployment may add a client
// secret; none is built in.
struct OAuthService {
    QString storeKey;    // its entry in the token store
    QUrl authorizeUrl;
    QUrl tokenUrl;
    QString clientId;
    platform::SecretString clientSecret;
    QString scopes;
    QString redirectPath = QStringLiteral("/callback");
    QList<quint16> ports; // registered redirect ports; none: any free one
    bool offlineAccess = false; // asks for a refresh token
    bool basicClientAuth = false;
    QString caFile;
};

// 32 random bytes from the system's generator, base64url without padding.
QByteArray MakeOAuthRandom();
// BASE64URL(SHA-256(verifier)).
QByteArray PkceChallenge(const QByteArray& verifier);
QUrl BuildAuthorizationUrl(const OAuthService& service, const QUrl& redirect, const QByteArray& state,
                           const QByteArray& challenge);

// What a redirect to the listener said.
enum class RedirectOutcome { Code, Refused, WrongState, NoCode };
RedirectOutcome ReadRedirect(const QUrl& redirect, const QByteArray& expectedState, QString* code);

struct TokenAnswer {
    bool ok = false;
    platform::ServiceTokens tokens;
    int status = 0;
    QString error;
};
// The token endpoint's answer to a code (with its verifier and the same
// redirect) or to a refresh token.  Blocks; any thread but the UI's.
TokenAnswer ExchangeCode(const OAuthService& service, const QString& code, const QByteArray& verifier,
                         const QUrl& redirect);
TokenAnswer RefreshTokens(const OAuthService& service, const platform::SecretString& refreshToken);

// One sign-in in the user's browser: a fresh state and verifier, the
// listener on 127.0.0.1, and the code exchanged for tokens at once on a
// worker thread, which is always joined.  The tokens go to the store.
class COAuth2SignIn : public QObject {
    Q_OBJECT
public:
    COAuth2SignIn(OAuthService service, platform::TokenStore store, QObject* parent = nullptr);
    ~COAuth2SignIn() override;

    // Opens the browser (the opener stands in for it in tests); false when
    // nothing could listen or open.  The address stays to be copied.
    bool Start(std::function<bool(const QUrl&)> opener = {});
    void Cancel();
    QUrl AuthorizationUrl() const { return authorizationUrl_; }
    QUrl RedirectUrl() const { return redirect_; }
    bool IsExchanging() const { return exchanging_.load(); }

signals:
    // Once per sign-in: tokens stored, or why not.
    void finished(bool ok, const QString& error);
    void exchangeStarted();

private:
    void onRedirect(const QUrl& url);
    void join();

    OAuthService service_;
    platform::TokenStore store_;
    std::unique_ptr<CWebApp> host_;
    QByteArray state_;
    platform::SecretString verifier_;
    QUrl redirect_;
    QUrl authorizationUrl_;
    std::thread worker_;
    std::atomic<bool> exchanging_{false};
    std::atomic<bool> cancelled_{false};
    bool reported_ = false;
};

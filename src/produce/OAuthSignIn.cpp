/*
 * Signs the user in through the browser with an authorization code and PKCE, and turns the code
 * into stored tokens. Start makes the state and verifier, opens the listener and sends the browser
 * off; the redirect arrives in onRedirect, which hands its code to a worker thread. The worker
 * posts the token request, stores the tokens and queues its result back to the object's own
 * thread. There reported_ keeps a sign-in from being reported twice, and because the worker never
 * touches it, it needs no lock. Code exchange and token refresh share one request helper.
 */
#include "produce/OAuthSignIn.h"

#include "core/CMultiLanguage.h"
#include "core/JsonReader.h"
#include "platform/Trace.h"
#include "uicontrols/CWebApp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <json/json.h>

#include <algorithm>

namespace {

// The result holds only letters, digits, "-" and "_", so it passes through a URL or a form
// unchanged.
QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString signInText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("OAuth2LoginDlg"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// The answer's ok stays false until an access token has been read, so each early return is a
// failure with its error text. A refresh token and a lifetime are optional: without them those
// fields keep their initial values.
TokenAnswer postTokenForm(const OAuthService& service, QList<QPair<QByteArray, QByteArray>> fields)
{
    TokenAnswer answer;
    platform::HttpRequest request;
    request.method = "POST";
    request.url = service.tokenUrl;
    request.caFile = service.caFile;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    fields.prepend({"client_id", service.clientId.toUtf8()});
    // A secret travels either as the basic password or as a form field, not both. The client id
    // stays in the form in either case.
    if (!service.clientSecret.isEmpty()) {
        if (service.basicClientAuth) {
            request.basicUser = service.clientId.toUtf8();
            request.basicPassword = service.clientSecret;
        } else {
            fields.append({"client_secret", service.clientSecret.reveal()});
        }
    }
    platform::SecretString body(platform::HttpClient::formEncode(fields));
    request.body = body.reveal();
    const platform::HttpResponse response = platform::HttpClient::send(request);
    request.body.fill('\0');
    answer.status = response.status;
    // Status 0 together with an error means that no HTTP answer came, so there is no body to
    // parse.
    if (!response.error.isEmpty() && response.status == 0) {
        answer.error = response.error;
        return answer;
    }
    Json::Value root;
    std::string errors;
    const bool parsed =
        ReadJsonText(std::string_view(response.body.constData(), std::size_t(response.body.size())), root, errors) &&
        root.isObject();
    if (!parsed && response.ok())
        platform::traceWarning(QStringLiteral("The sign-in service's answer is not usable: ") + QString::fromStdString(errors));
    if (!response.ok()) {
        // The parsed test has to come first: looking up a key in a JSON value that is not an
        // object, such as an array, is an error in the JSON library.
        const std::string why = parsed && root["error"].isString() ? root["error"].asString() : std::string();
        answer.error = why.empty() ? response.reason : QString::fromStdString(why);
        return answer;
    }
    if (!parsed || !root["access_token"].isString() || root["access_token"].asString().empty()) {
        answer.error = signInText("IDS_NO_TOKEN", "The service's answer holds no token.");
        return answer;
    }
    answer.tokens.accessToken = platform::SecretString(QByteArray::fromStdString(root["access_token"].asString()));
    if (root["refresh_token"].isString())
        answer.tokens.refreshToken = platform::SecretString(QByteArray::fromStdString(root["refresh_token"].asString()));
    if (root["expires_in"].isNumeric()) {
        // A server's number is clamped before it becomes an integer; a year is longer than any token lives.
        const double seconds = root["expires_in"].asDouble();
        constexpr double kYear = 365.0 * 24 * 3600;
        // A lifetime of 3600 gives a time one hour from now, zero or a negative number gives the
        // present moment, and anything above 31,536,000 seconds is cut to that.
        answer.tokens.expiresAt = QDateTime::currentSecsSinceEpoch() + qint64(seconds > 0 ? std::min(seconds, kYear) : 0);
    }
    answer.ok = true;
    return answer;
}

} // namespace

QByteArray MakeOAuthRandom()
{
    QByteArray bytes(32, '\0');
    // The count is in 32-bit words: 8 words of 4 bytes fill the 32 bytes exactly, so the two
    // numbers must change together. Encoded, they make 43 characters, the shortest verifier PKCE
    // allows.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 8);
    return base64Url(bytes);
}

// The hash is taken over the verifier's text as it is later sent, not over the random bytes behind
// it; otherwise the service could not match the two.
QByteArray PkceChallenge(const QByteArray& verifier)
{
    return base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
}

QUrl BuildAuthorizationUrl(const OAuthService& service, const QUrl& redirect, const QByteArray& state,
                           const QByteArray& challenge)
{
    QUrl url = service.authorizeUrl;
    // Starting from the configured address's own query keeps parameters it already has.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), service.clientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), redirect.toString(QUrl::FullyEncoded));
    query.addQueryItem(QStringLiteral("scope"), service.scopes);
    query.addQueryItem(QStringLiteral("state"), QString::fromLatin1(state));
    query.addQueryItem(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    if (service.offlineAccess) {
        query.addQueryItem(QStringLiteral("access_type"), QStringLiteral("offline"));
        query.addQueryItem(QStringLiteral("prompt"), QStringLiteral("consent"));
    }
    // Every value encoded, "+" and "&" included.
    QString encoded;
    // QUrlQuery leaves a "+" as it is, which many servers read as a space, so the query is put
    // together by hand. Here "a+b" becomes "a%2Bb" and "a b" becomes "a%20b".
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty())
            encoded += QLatin1Char('&');
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    }
    url.setQuery(encoded, QUrl::StrictMode);
    return url;
}

// The state is judged before anything else, so an answer from elsewhere cannot pass as a refusal
// or a missing code. An empty expected state matches nothing, and the code is written only when
// the outcome is Code.
RedirectOutcome ReadRedirect(const QUrl& redirect, const QByteArray& expectedState, QString* code)
{
    const QUrlQuery query(redirect);
    const QByteArray state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toUtf8();
    if (expectedState.isEmpty() || !platform::constantTimeEquals(state, expectedState))
        return RedirectOutcome::WrongState;
    if (query.hasQueryItem(QStringLiteral("error")))
        return RedirectOutcome::Refused;
    const QString c = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (c.isEmpty())
        return RedirectOutcome::NoCode;
    *code = c;
    return RedirectOutcome::Code;
}

TokenAnswer ExchangeCode(const OAuthService& service, const QString& code, const QByteArray& verifier,
                         const QUrl& redirect)
{
    // The redirect is encoded just as in the authorization address, because the service compares
    // the two texts.
    return postTokenForm(service, {{"grant_type", "authorization_code"},
                                   {"code", code.toUtf8()},
                                   {"code_verifier", verifier},
                                   {"redirect_uri", redirect.toString(QUrl::FullyEncoded).toUtf8()}});
}

// A service may answer without a new refresh token, and ok is still true then; the old token is
// not copied into the answer.
TokenAnswer RefreshTokens(const OAuthService& service, const platform::SecretString& refreshToken)
{
    return postTokenForm(service, {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken.reveal()}});
}

COAuth2SignIn::COAuth2SignIn(OAuthService service, platform::TokenStore store, QObject* parent)
    : QObject(parent), service_(std::move(service)), store_(std::move(store))
{
}

// Joining keeps the worker from outliving the object it posts to. The flag does not interrupt a
// running request, so this can block until the exchange has ended.
COAuth2SignIn::~COAuth2SignIn()
{
    cancelled_.store(true);
    join();
}

// Also needed before worker_ gets a new thread: assigning over a joinable std::thread ends the
// program.
void COAuth2SignIn::join()
{
    if (worker_.joinable())
        worker_.join();
}

bool COAuth2SignIn::Start(std::function<bool(const QUrl&)> opener)
{
    join();
    reported_ = false;
    cancelled_.store(false);
    state_ = MakeOAuthRandom();
    verifier_ = platform::SecretString(MakeOAuthRandom());
    host_ = std::make_unique<CWebApp>();
    if (opener)
        host_->SetUrlOpener(std::move(opener));
    connect(host_.get(), &CWebApp::navigateComplete, this, &COAuth2SignIn::onRedirect);
    // Anyone on this machine may connect to the listener: an answer of
    // another state is turned away and the wait goes on for the real one.
    host_->SetRedirectFilter([state = state_](const QUrl& url) {
        QString code;
        // Only a wrong state is turned away. A refusal or a missing code with the right state
        // passes, so onRedirect can end the sign-in with its reason.
        return ReadRedirect(url, state, &code) != RedirectOutcome::WrongState;
    });
    // The signal and the filter are in place before the listener starts, so an early answer meets
    // both. The authorization address can be built only afterwards, because it carries the
    // redirect address returned here.
    redirect_ = host_->StartRedirectListener(service_.redirectPath, service_.ports);
    if (redirect_.isEmpty())
        return false;
    authorizationUrl_ = BuildAuthorizationUrl(service_, redirect_, state_, PkceChallenge(verifier_.reveal()));
    return host_->Navigate(authorizationUrl_);
}

void COAuth2SignIn::Cancel()
{
    cancelled_.store(true);
    if (host_)
        host_->StopRedirectListener();
    // Before an exchange the cancel is reported at once. During one only the flag is set, and the
    // worker's queued result reports the cancel when it arrives.
    if (!reported_ && !exchanging_.load()) {
        reported_ = true;
        emit finished(false, signInText("IDS_SIGN_IN_CANCELLED", "The sign-in was cancelled."));
    }
}

void COAuth2SignIn::onRedirect(const QUrl& url)
{
    QString code;
    switch (ReadRedirect(url, state_, &code)) {
    case RedirectOutcome::WrongState:
        reported_ = true;
        emit finished(false, signInText("IDS_SIGN_IN_WRONG_STATE", "The sign-in answer does not belong to this sign-in."));
        return;
    case RedirectOutcome::Refused:
        reported_ = true;
        emit finished(false, signInText("IDS_SIGN_IN_REFUSED", "The service was not allowed to upload."));
        return;
    case RedirectOutcome::NoCode:
        reported_ = true;
        emit finished(false, signInText("IDS_SIGN_IN_NO_CODE", "The sign-in answer holds no code."));
        return;
    case RedirectOutcome::Code: break;
    }
    // Codes live minutes: exchanged now, not after the render.
    exchanging_.store(true);
    // The flag is already set when this signal goes out, so a slot that calls Cancel leaves the
    // report to the worker's result.
    emit exchangeStarted();
    join();
    QPointer<COAuth2SignIn> self(this);
    // The worker gets its own copies of the service, verifier, redirect and store, so it reads no
    // member while the object's thread may change it. It uses the object itself only as the target
    // of the queued call.
    worker_ = std::thread([this, self, code, service = service_, verifier = verifier_, redirect = redirect_,
                           store = store_]() mutable {
        TokenAnswer answer = ExchangeCode(service, code, verifier.reveal(), redirect);
        QString error = answer.error;
        bool ok = answer.ok;
        // A failed store turns a good exchange into a failed sign-in, so finished(true) means the
        // tokens were stored.
        if (ok && !store.store(service.storeKey, answer.tokens, &error))
            ok = false;
        QMetaObject::invokeMethod(
            this,
            [this, ok, error] {
                // Runs on the object's thread. The flag is cleared before finished is emitted, so
                // its slots no longer see an exchange running.
                exchanging_.store(false);
                if (reported_)
                    return;
                reported_ = true;
                if (cancelled_.load())
                    emit finished(false, signInText("IDS_SIGN_IN_CANCELLED", "The sign-in was cancelled."));
                else
                    emit finished(ok, error);
            },
            Qt::QueuedConnection);
    });
}

#include "common/LoopbackServer.h"
#include "common/TempDir.h"

#include "produce/OAuthSignIn.h"
#include "SignInHelpers.h"

#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

TEST(SignIn, TheBrowserFlowChecksStateAndPkceAndStoresTheTokens)
{
    TempHome home;
    LoopbackServer tokens;
    ASSERT_TRUE(tokens.server.isListening());
    QByteArray tokenReply;
    QString challenge, redirect;
    // The lambda holds references, so it compares with the challenge and redirect of the case now
    // running; both must be set before the redirect is visited. A form that fails a check gets a
    // 400, which makes a case expected to succeed fail.
    tokens.answer = [&](const QByteArray& request) {
        const QUrlQuery form = FormOf(request);
        // The fake checks what a real service checks.
        const bool good = form.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded) == QLatin1String("the-client")
            && PkceChallenge(form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded).toLatin1()) == challenge.toLatin1()
            && form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded) == QLatin1String("a code/with+signs")
            && form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded) == redirect
            && form.queryItemValue(QStringLiteral("grant_type")) == QLatin1String("authorization_code");
        return good ? tokenReply : JsonReply(400, "{\"error\":\"invalid_grant\"}");
    };

    OAuthService google;
    google.storeKey = QStringLiteral("google");
    google.authorizeUrl = QUrl(QStringLiteral("https://accounts.example.test/o/oauth2/auth"));
    google.tokenUrl = tokens.url("/token");
    google.clientId = QStringLiteral("the-client");
    google.scopes = QStringLiteral("upload readonly");
    google.offlineAccess = true;

    // What the pretended browser brings back. The token reply matters only where a code with the
    // right state arrives; the refused visits leave it empty.
    enum Answer { Good, Denied, WrongState, NoState, OtherPathFirst };
    struct Case {
        const char* what;
        int visit;
        QByteArray reply;
        bool ok;
    };
    const Case cases[] = {
        {"good", Good, JsonReply(200, R"({"access_token":"at-1","refresh_token":"rt-1","expires_in":3600})"), true},
        {"other path first", OtherPathFirst, JsonReply(200, R"({"access_token":"at-2"})"), true},
        {"refused consent", Denied, {}, false},
        {"wrong state", WrongState, {}, false},
        {"no state", NoState, {}, false},
        {"answer without token", Good, JsonReply(200, R"({"token_type":"Bearer"})"), false},
        {"token refused", Good, JsonReply(401, R"({"error":"invalid_client"})"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own token file, so tokens stored by an earlier one can't be found by
        // the load at the end.
        platform::TokenStore store(home.file(QStringLiteral("tokens-%1.json").arg(QLatin1String(c.what))));
        tokenReply = c.reply;
        COAuth2SignIn signIn(google, store);
        QList<QUrl> opened;
        int finished = 0;
        bool ok = false;
        QString why;
        QObject::connect(&signIn, &COAuth2SignIn::finished, [&](bool good, const QString& error) {
            ++finished;
            ok = good;
            why = error;
        });
        ASSERT_TRUE(signIn.Start([&](const QUrl& u) {
            opened << u;
            return true;
        }));
        // The URL must have been handed over by the time Start returns; the lines below index it.
        ASSERT_EQ(opened.size(), 1);
        const QUrlQuery query(opened[0]);
        EXPECT_EQ(opened[0].host(), QStringLiteral("accounts.example.test"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), signIn.RedirectUrl().toString());
        EXPECT_EQ(signIn.RedirectUrl().host(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("access_type")), QStringLiteral("offline"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded), QStringLiteral("upload readonly"));
        const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        EXPECT_EQ(state.size(), 43);
        // Kept for the fake token service, which hashes the verifier it is sent and expects this
        // same value.
        challenge = query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded);
        redirect = signIn.RedirectUrl().toString();

        QUrl back = signIn.RedirectUrl();
        QUrlQuery answer;
        // A request to another path gets a 404 and must not use up the listener: the real redirect
        // follows and succeeds.
        if (c.visit == OtherPathFirst) {
            QUrl other = back;
            other.setPath(QStringLiteral("/callback/other"));
            EXPECT_TRUE(VisitListener(other).startsWith("HTTP/1.1 404"));
            EXPECT_EQ(finished, 0) << "the flow keeps waiting";
        }
        // The code is percent-encoded by hand because QUrlQuery would leave its plus as it is; the
        // space, slash and plus must all reach the token request unchanged.
        if (c.visit == Denied)
            answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        else
            answer.addQueryItem(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("a code/with+signs"))));
        if (c.visit == WrongState)
            answer.addQueryItem(QStringLiteral("state"), QStringLiteral("planted"));
        else if (c.visit != NoState)
            answer.addQueryItem(QStringLiteral("state"), state);
        back.setQuery(answer);
        if (c.visit == WrongState || c.visit == NoState) {
            // Not this sign-in's answer: turned away, and the real one is still awaited.
            EXPECT_TRUE(VisitListener(back).startsWith("HTTP/1.1 400"));
            // A second visit answered: the listener is still open, and
            // whatever the first visit set off on this thread has run.
            EXPECT_TRUE(VisitListener(back).startsWith("HTTP/1.1 400"));
            EXPECT_EQ(finished, 0);
            // No valid answer will come, so cancelling is what makes finished fire, with ok false.
            signIn.Cancel();
        } else {
            // The browser gets its 200 even where the token request is then refused, as in "token
            // refused"; that failure shows only in finished.
            EXPECT_TRUE(VisitListener(back).startsWith("HTTP/1.1 200"));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished > 0; }, 30000));
        // Exactly one signal, whether the flow succeeded, failed or was cancelled.
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(ok, c.ok) << why.toStdString();
        EXPECT_EQ(VisitListener(back), QByteArray("closed")) << "the listener served one redirect";
        EXPECT_EQ(store.load(QStringLiteral("google")).has_value(), c.ok);
    }
    // A new store on the "good" case's file shows that the refresh token was written to disk, not
    // just held in memory.
    platform::TokenStore first(home.file(QStringLiteral("tokens-good.json")));
    EXPECT_EQ(first.load(QStringLiteral("google"))->refreshToken.reveal(), QByteArray("rt-1"));
}

TEST(SignIn, ARefreshUsesTheStoredTokenAndARefusalSaysWhy)
{
    LoopbackServer tokens;
    OAuthService vimeo;
    vimeo.tokenUrl = tokens.url("/oauth/access_token");
    vimeo.clientId = QStringLiteral("vimeo-client");
    vimeo.clientSecret = platform::SecretString("deployment-secret");
    vimeo.basicClientAuth = true;
    tokens.reply = JsonReply(200, R"({"access_token":"fresh","expires_in":60})");
    TokenAnswer answer;
    std::atomic<bool> done{false};
    // RefreshTokens runs on a second thread while this one keeps handling events, so that the
    // local server can answer it. The answer is read only after done is set and the thread joined.
    std::thread t([&] {
        answer = RefreshTokens(vimeo, platform::SecretString("old-refresh"));
        done.store(true);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000));
    t.join();
    EXPECT_TRUE(answer.ok) << answer.error.toStdString();
    EXPECT_EQ(answer.tokens.accessToken.reveal(), QByteArray("fresh"));
    EXPECT_GT(answer.tokens.expiresAt, 0);
    ASSERT_EQ(tokens.requests.size(), 1);
    // Basic authentication carries "id:secret" in base64 in the header, so the form must not
    // repeat the secret.
    EXPECT_TRUE(tokens.requests[0].contains("Authorization: Basic " + QByteArray("vimeo-client:deployment-secret").toBase64()));
    EXPECT_FALSE(tokens.requests[0].contains("client_secret")) << "the secret travels once";
    EXPECT_EQ(FormOf(tokens.requests[0]).queryItemValue(QStringLiteral("refresh_token")), QStringLiteral("old-refresh"));

    tokens.reply = JsonReply(400, R"({"error":"invalid_grant"})");
    // Without this reset the next wait would end at once on the first round's value.
    done.store(false);
    std::thread u([&] {
        answer = RefreshTokens(vimeo, platform::SecretString("old-refresh"));
        done.store(true);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000));
    u.join();
    EXPECT_FALSE(answer.ok);
    // The reason is the "error" field of the service's JSON, passed on as it stands beside the
    // HTTP status.
    EXPECT_EQ(answer.error, QStringLiteral("invalid_grant"));
    EXPECT_EQ(answer.status, 400);
}

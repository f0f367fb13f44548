/*
 * Drives the upload page, the reader of the deployment file and the sign-in window through their
 * public calls, with warnings, browser and token service all replaced by objects the tests hold.
 * The page tests set the widgets, commit, and compare the record and the collected warnings. The
 * sign-in test plays both outside parties: a loopback server answers token requests, and a visit
 * to the window's redirect address takes the browser's place. Table-driven tests share one fixture
 * across their cases, so state such as the warnings or the token file has to be cleared or renamed
 * for each case.
 */
#include "common/LoopbackServer.h"
#include "common/TempDir.h"
#include "FakeProduceDialogs.h"
#include "SignInHelpers.h"

#include "produce/COAuth2LoginDlg.h"
#include "produce/CProduceUploadPage.h"
#include "produce/CWebServiceSettings.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The home directory gives a test its own place for ini and token files. The dialogs object
// collects warnings in a list; pages get a pointer to it, which holds because each page is a local
// that ends before the fixture does.
struct UploadPageFixture : ::testing::Test {
    TempHome home;
    FakeProduceDialogs dialogs;
};

} // namespace

TEST_F(UploadPageFixture, TheCategoryTextGivesTheComboItsIds)
{
    // Semicolons part the entries and a comma parts id from name. The first entry has id -1 and a
    // blank name, so index 0 is the "nothing chosen" row that the commit test below expects to be
    // refused.
    const auto defaults = CProduceUploadPage::ParseCategories(
        QStringLiteral("-1, ;2,Autos;23,Comedy;27,Education;24,Entertainment;1,Film;20,Games;26,Howto;10,Music;"
                       "25,News;29,Nonprofit;22,People;15,Animals;28,Tech;17,Sports;19,Travel;"));
    // The text ends in a semicolon, yet 16 entries give 16 pairs: the empty rest after it adds
    // none.
    ASSERT_EQ(defaults.size(), 16);
    EXPECT_EQ(defaults[1], (QPair<QString, QString>{QStringLiteral("2"), QStringLiteral("Autos")}));
    EXPECT_EQ(defaults[15].first, QStringLiteral("19"));
    // A missing last name takes the one before.
    const auto odd = CProduceUploadPage::ParseCategories(QStringLiteral("1,A;;2,"));
    // The empty stretch between the two semicolons makes no pair, so "1,A;;2," gives two, not
    // three.
    ASSERT_EQ(odd.size(), 2);
    EXPECT_EQ(odd[1], (QPair<QString, QString>{QStringLiteral("2"), QStringLiteral("A")}));
    EXPECT_TRUE(CProduceUploadPage::ParseCategories(QString()).isEmpty());
}

TEST_F(UploadPageFixture, TheTitleAndDescriptionStopAtTheirLimits)
{
    CProduceUploadPage page(&dialogs);
    page.resize(638, 430);
    page.show();
    // Starts at 90 so that the two typed letters straddle the limit: "a" brings the title to 91
    // and "b" is dropped.
    page.TitleEdit()->setText(QString(90, QLatin1Char('t')));
    QTest::keyClicks(page.TitleEdit(), QStringLiteral("ab"));
    EXPECT_EQ(page.TitleEdit()->text().size(), 91) << "90 characters still take one more";
    QTest::keyClick(page.TitleEdit(), Qt::Key_Backspace);
    EXPECT_EQ(page.TitleEdit()->text().size(), 90);
    // Same idea one below the limit: "x" makes 5000 and "y" finds no room.
    page.DescriptionEdit()->setText(QString(4999, QLatin1Char('d')));
    QTest::keyClicks(page.DescriptionEdit(), QStringLiteral("xy"));
    EXPECT_EQ(page.DescriptionEdit()->text().size(), 5000);
    // Pasted text is held to the same limit.
    page.TitleEdit()->clear();
    // insert() adds at the cursor of the edit just cleared, so 300 characters come down to the
    // full 91 rather than being refused as a whole.
    page.TitleEdit()->insert(QString(300, QLatin1Char('p')));
    EXPECT_EQ(page.TitleEdit()->text().size(), 91);
}

TEST_F(UploadPageFixture, TheChecksRunInTheirOrderAndFillTheRecord)
{
    // The meaning of index depends on the kind. For YouTube it is a row of the category list, so 1
    // stores id "2", 15 stores "19" and 0 is refused. For Vimeo it is the privacy choice, where 1,
    // 2 and 3 store "nobody", "contacts" and "password". The rows that break two rules at once pin
    // the order: category or password is checked before the title.
    const struct {
        const char* what;
        UploadKind kind;
        int index;
        const char* password;
        const char* title;
        const char* warning; // empty: accepted
        const char* category;
        const char* storedPassword;
    } cases[] = {
        {"no category and no title: only the category", UploadKind::YouTube, 0, "", "", "Please select a category.", "", ""},
        {"a category without a title", UploadKind::YouTube, 1, "", "", "A title is required.", "", ""},
        {"a title of blanks", UploadKind::YouTube, 1, "", "   ", "", "2", ""},
        {"the last category", UploadKind::YouTube, 15, "", "t", "", "19", ""},
        {"password chosen, none typed, no title: only the password", UploadKind::Vimeo, 3, "", "",
         "A password is required.", "", ""},
        {"password chosen and typed", UploadKind::Vimeo, 3, "s3cret", "t", "", "password", "s3cret"},
        {"contacts with a password left in the edit", UploadKind::Vimeo, 2, "old", "t", "", "contacts", ""},
        {"nobody", UploadKind::Vimeo, 1, "", "t", "", "nobody", ""},
        {"anybody without a title", UploadKind::Vimeo, 0, "", "", "A title is required.", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The dialogs object outlives each page, so a warning from the previous case would
        // otherwise count against this one.
        dialogs.warnings.clear();
        CProduceUploadPage page(&dialogs);
        page.SetUploadKind(c.kind);
        page.resize(638, 430);
        // isVisible() is false for any child of a window that isn't shown, so the visibility
        // checks further down need this call.
        page.show();
        page.TitleEdit()->setText(QString::fromLatin1(c.title));
        page.DescriptionEdit()->setText(QStringLiteral("about"));
        page.KeywordsEdit()->setText(QStringLiteral("a,b"));
        // Passes through row 3 first, which is the row that shows the password edit for Vimeo, and
        // then moves to the case's own row. That is how the "contacts" case ends up with "old"
        // still in a hidden edit, which must not reach the record.
        page.Combo()->setCurrentIndex(3);
        page.PasswordEdit()->setText(QString::fromLatin1(c.password));
        page.Combo()->setCurrentIndex(c.index);
        // Ticked for both kinds on purpose: for Vimeo the box is hidden, and the record must hold
        // 0 in spite of the tick.
        page.PrivateCheck()->setChecked(true);
        page.TwitterCheck()->setChecked(true);
        EXPECT_EQ(page.PasswordEdit()->isVisible(), c.kind == UploadKind::Vimeo && c.index == 3);
        EXPECT_EQ(page.PrivateCheck()->isVisible(), c.kind == UploadKind::YouTube);
        const bool accepted = page.CommitUploadInfo();
        const bool shouldAccept = QByteArray(c.warning).isEmpty();
        EXPECT_EQ(accepted, shouldAccept);
        if (!shouldAccept) {
            // Comparing with a list of one shows that the checks stop at the first failure and
            // don't go on to warn about the title too.
            EXPECT_EQ(dialogs.warnings, QStringList{QString::fromLatin1(c.warning)});
            EXPECT_TRUE(page.UploadInfo().title.isEmpty()) << "nothing is written";
            continue;
        }
        EXPECT_TRUE(dialogs.warnings.isEmpty());
        const ProduceUploadInfo& info = page.UploadInfo();
        // The title is stored as typed. Three blanks pass as a title and come back as three
        // blanks, with no trimming.
        EXPECT_EQ(info.title, QString::fromLatin1(c.title));
        EXPECT_EQ(info.description, QStringLiteral("about"));
        EXPECT_EQ(info.keywords, QStringLiteral("a,b"));
        EXPECT_EQ(info.category, QString::fromLatin1(c.category));
        EXPECT_EQ(info.password, QString::fromLatin1(c.storedPassword));
        EXPECT_EQ(info.isPrivate, c.kind == UploadKind::YouTube ? 1 : 0);
        EXPECT_EQ(info.shareFacebook, 0);
        EXPECT_EQ(info.shareTwitter, 1);
    }
    for (UploadKind kind : {UploadKind::YouTube, UploadKind::Vimeo}) {
        CProduceUploadPage page(&dialogs);
        page.SetUploadKind(kind);
        page.resize(638, 430);
        page.Combo()->setCurrentIndex(kind == UploadKind::Vimeo ? 3 : 2);
        KeepScreenshot(page, kind == UploadKind::Vimeo ? QStringLiteral("upload_page_vimeo")
                                                       : QStringLiteral("upload_page_youtube"));
    }
}

TEST_F(UploadPageFixture, TheDeploymentFileNamesTheServicesAndOnlySafeHosts)
{
    // Mixes good and bad values so that each bad one can be seen to fall away alone. In the port
    // list "x" is no number and 70000 is above 65535, the highest port, which leaves 5001 and 5002
    // in their given order.
    const QString path = home.file(QStringLiteral("etc/Kerbo Systems/webservices.ini"));
    ASSERT_TRUE(writeTestFile(path, "[YouTube]\nClientId=yt-client\nApiUrl=http://example.org\n"
                                    "TokenUrl=http://127.0.0.1:5000/token\n"
                                    "[Vimeo]\nClientId=vm-client\nClientSecret=deployed\nRedirectPorts=5001, x, 70000,5002\n"
                                    "UploadUrl=https://files.tus.example.test\n"
                                    "[Network]\nSignInTimeoutSeconds=120\n"));
    const CWebServiceSettings s(path);
    EXPECT_TRUE(s.Has(UploadKind::YouTube));
    EXPECT_TRUE(s.Has(UploadKind::Vimeo));
    EXPECT_FALSE(s.Has(UploadKind::FileOnly));
    EXPECT_EQ(s.YouTube().api, QUrl(QStringLiteral("https://www.googleapis.com"))) << "plain http elsewhere is refused";
    EXPECT_EQ(s.SignIn(UploadKind::YouTube).tokenUrl, QUrl(QStringLiteral("http://127.0.0.1:5000/token")));
    EXPECT_TRUE(s.SignIn(UploadKind::YouTube).offlineAccess);
    EXPECT_TRUE(s.SignIn(UploadKind::YouTube).clientSecret.isEmpty()) << "no secret is built in";
    EXPECT_EQ(s.SignIn(UploadKind::Vimeo).clientSecret.reveal(), QByteArray("deployed"));
    EXPECT_EQ(s.SignIn(UploadKind::Vimeo).ports, (QList<quint16>{5001, 5002}));
    EXPECT_EQ(s.Vimeo().upload.host(), QStringLiteral("files.tus.example.test"));
    EXPECT_EQ(s.SignInTimeoutSeconds(), 120);

    // A file that doesn't exist is no error: neither service is offered and the time-out falls
    // back to 600 seconds.
    const CWebServiceSettings none(home.file(QStringLiteral("missing.ini")));
    EXPECT_FALSE(none.HasYouTube());
    EXPECT_FALSE(none.HasVimeo());
    EXPECT_EQ(none.SignInTimeoutSeconds(), 600);
}

TEST_F(UploadPageFixture, TheSignInWindowUsesAStoredTokenAndOpensTheBrowserOnlyWhenItMust)
{
    LoopbackServer tokens;
    QByteArray refreshReply, codeReply;
    // Captures the two replies by reference, so each case can set them before its window opens.
    // The grant type tells a refresh from the exchange of a code.
    tokens.answer = [&](const QByteArray& request) {
        const QUrlQuery form = FormOf(request);
        return form.queryItemValue(QStringLiteral("grant_type")) == QLatin1String("refresh_token") ? refreshReply
                                                                                                   : codeReply;
    };
    // Start says what the token store holds when the window opens; Then says what happens once the
    // browser has been asked for.
    enum Start { Fresh, ExpiredRefreshed, ExpiredRefused, NoTokens };
    enum Then { Nothing, Redirect, Denied, Cancel, Timeout, NoBrowser };
    const struct {
        const char* what;
        Start start;
        Then then;
        bool browser;
        int result;
    } cases[] = {
        {"a good token ends it at once", Fresh, Nothing, false, dialogresult::IDOK},
        {"an expired token is refreshed", ExpiredRefreshed, Nothing, false, dialogresult::IDOK},
        {"a refused refresh opens the browser", ExpiredRefused, Redirect, true, dialogresult::IDOK},
        {"no token, then Cancel", NoTokens, Cancel, true, dialogresult::IDCANCEL},
        {"no token, then consent refused", NoTokens, Denied, true, dialogresult::IDCANCEL},
        {"no token, then nothing until the time-out", NoTokens, Timeout, true, dialogresult::IDCANCEL},
        {"no browser: the address to copy", NoTokens, NoBrowser, true, dialogresult::IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A file per case, named after it, keeps tokens stored by one case from signing in the
        // next.
        platform::TokenStore store(home.file(QStringLiteral("tokens-%1.json").arg(QLatin1String(c.what))));
        if (c.start != NoTokens) {
            platform::ServiceTokens t;
            t.accessToken = platform::SecretString("at-old");
            t.refreshToken = platform::SecretString("rt-old");
            // An hour ahead for a good token, five seconds ago for an expired one.
            t.expiresAt = QDateTime::currentSecsSinceEpoch() + (c.start == Fresh ? 3600 : -5);
            store.store(QStringLiteral("youtube"), t);
        }
        refreshReply = c.start == ExpiredRefused ? JsonReply(400, R"({"error":"invalid_grant"})")
                                                 : JsonReply(200, R"({"access_token":"at-new","expires_in":3600})");
        codeReply = JsonReply(200, R"({"access_token":"at-code","refresh_token":"rt-code"})");
        OAuthService google;
        google.storeKey = QStringLiteral("youtube");
        google.authorizeUrl = QUrl(QStringLiteral("https://accounts.example.test/o/oauth2/auth"));
        google.tokenUrl = tokens.url("/token");
        google.clientId = QStringLiteral("client");
        // One second lets the time-out case finish quickly; 600 is far beyond the 30-second waits,
        // so no other case can end by time-out.
        COAuth2LoginDlg dlg(UploadKind::YouTube, google, store, c.then == Timeout ? 1 : 600);
        QList<QUrl> opened;
        // Returning false plays a system where no browser could be started. The address is
        // recorded either way.
        dlg.SetUrlOpener([&](const QUrl& u) {
            opened << u;
            return c.then != NoBrowser;
        });
        dlg.open();
        if (c.browser) {
            // Waited for in the NoBrowser case too, so BrowserStarted() tells that opening was
            // tried, not that it worked.
            ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.BrowserStarted() && !dlg.Address().isEmpty(); }, 30000));
            EXPECT_EQ(opened.size(), 1);
            EXPECT_EQ(QUrl(dlg.Address()), opened.value(0));
            EXPECT_EQ(store.load(QStringLiteral("youtube")).has_value(), false) << "a refused grant is dropped";
            if (c.then == NoBrowser) {
                EXPECT_TRUE(dlg.StatusText().contains(QStringLiteral("Copy this address")));
                KeepScreenshot(dlg, QStringLiteral("sign_in_no_browser"));
                dlg.reject();
            } else if (c.then == Cancel) {
                KeepScreenshot(dlg, QStringLiteral("sign_in_waiting"));
                dlg.CancelButton()->click();
            } else if (c.then == Redirect || c.then == Denied) {
                // Builds what the service would send back. The state must be the one from the
                // opened address, decoded, since setQuery() encodes it again.
                QUrl back = dlg.RedirectUrl();
                QUrlQuery q;
                if (c.then == Denied)
                    q.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
                else
                    q.addQueryItem(QStringLiteral("code"), QStringLiteral("the-code"));
                q.addQueryItem(QStringLiteral("state"),
                               QUrlQuery(opened[0]).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
                back.setQuery(q);
                // Counted before the visit, so that an equal count afterwards proves a refusal led
                // to no token request.
                const qsizetype asked = tokens.requests.size();
                EXPECT_TRUE(VisitListener(back).startsWith("HTTP/1.1 200"));
                if (c.then == Denied) {
                    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.result() != 0; }, 30000));
                    EXPECT_EQ(tokens.requests.size(), asked) << "a refusal exchanges nothing";
                }
            }
        }
        // result() stays 0 while the window is open; both expected results differ from 0, so this
        // wait covers acceptance and cancelling alike.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.result() != 0; }, 30000));
        EXPECT_EQ(dlg.result(), c.result);
        if (!c.browser) {
            EXPECT_TRUE(opened.isEmpty());
        }
        const auto kept = store.load(QStringLiteral("youtube"));
        EXPECT_EQ(kept.has_value(), c.result == dialogresult::IDOK);
        if (kept) {
            // The token shows which path was taken: the stored one untouched, the refreshed one,
            // or the one given for the code.
            const QByteArray want = c.start == Fresh ? "at-old" : c.start == ExpiredRefreshed ? "at-new" : "at-code";
            EXPECT_EQ(kept->accessToken.reveal(), want);
        }
        // Covers the windows that ended without an answer from the browser: cancelled, timed out
        // or rejected.
        if (c.browser && c.then != Redirect && c.then != Denied) {
            EXPECT_EQ(VisitListener(dlg.RedirectUrl()), QByteArray("closed")) << "the listener stops with the window";
        }
    }
}

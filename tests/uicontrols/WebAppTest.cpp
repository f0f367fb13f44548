/*
 * Exercises the sign-in flow of CWebApp over real loopback sockets: a web address is handed out to
 * be opened, a listener waits for the redirect, and navigateComplete delivers the redirect's URL
 * as the listening ends. UrlCatcher stands in for the desktop's https handler and playBrowser for
 * the browser's request. Host and client share one thread, so the tests must run the event loop
 * while they wait. Refused, incomplete or silent connections have to leave the listener open for
 * the real redirect.
 */
#include "uicontrols/CWebApp.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Records the addresses Qt would hand to the user's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // The handler is registered for the whole process and for https only. Qt invokes open by its
    // name, so it has to stay a slot, and the destructor must unregister it before the object is
    // gone.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Plays the browser: one request to the listener, then the reply.
QByteArray playBrowser(quint16 port, const QByteArray& request, CWebApp& host, bool* completed)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(5000))
        return {};
    s.write(request);
    s.flush();
    QByteArray reply;
    // Events both ways in one thread: let the host run while we wait.
    for (int i = 0; i < 200 && !(*completed && s.state() == QAbstractSocket::UnconnectedState); ++i) {
        // processEvents lets the host accept, read and answer, while waitForReadyRead moves this
        // socket. Leaving early needs both the completion flag and a closed connection, so a
        // refused request, which leaves the flag false, uses all 200 turns: nominally at most 200
        // * (20 + 10) ms = 6 s.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        s.waitForReadyRead(10);
        reply += s.readAll();
    }
    (void)host;
    return reply;
}

} // namespace

TEST(WebApp, SignInRoundTripOnTheLoopbackListener)
{
    UrlCatcher catcher;
    CWebApp host;
    QList<QUrl> completed;
    QObject::connect(&host, &CWebApp::navigateComplete, [&](const QUrl& u) { completed << u; });
    const QUrl redirect = host.StartRedirectListener(QStringLiteral("/callback"));
    ASSERT_TRUE(redirect.isValid());
    EXPECT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(host.isListening());

    QUrl signIn(QStringLiteral("https://accounts.example.test/authorize"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("redirect_uri"), redirect.toString());
    signIn.setQuery(q);
    ASSERT_TRUE(host.Navigate(signIn));
    QCoreApplication::processEvents();
    ASSERT_EQ(catcher.opened.size(), 1) << "the sign-in page opens in the user's browser";
    EXPECT_EQ(catcher.opened[0].host(), QStringLiteral("accounts.example.test"));

    bool done = false;
    QObject::connect(&host, &CWebApp::navigateComplete, [&] { done = true; });
    const QByteArray reply =
        playBrowser(quint16(redirect.port()), "GET /callback?code=abc123&state=xyz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", host, &done);
    // The list was connected before Navigate, so a size of 1 also shows that opening the sign-in
    // page emitted no navigateComplete.
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(completed[0].path(), QStringLiteral("/callback"));
    EXPECT_EQ(QUrlQuery(completed[0]).queryItemValue(QStringLiteral("code")), QStringLiteral("abc123"));
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.constData();
    EXPECT_FALSE(host.isListening()) << "closed after one request";
    QTcpSocket again;
    again.connectToHost(QStringLiteral("127.0.0.1"), quint16(redirect.port()));
    EXPECT_FALSE(again.waitForConnected(1000));
}

TEST(WebApp, OnlyWebAddressesAreOpened)
{
    UrlCatcher catcher;
    CWebApp host;
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ms-settings:privacy", "/usr/bin/xterm",
                            "ftp://example.test/x", "https://"})
        EXPECT_FALSE(host.Navigate(QUrl(QString::fromLatin1(bad)))) << bad;
    QCoreApplication::processEvents();
    EXPECT_TRUE(catcher.opened.isEmpty());
    EXPECT_TRUE(CWebApp::IsWebAddress(QUrl(QStringLiteral("http://127.0.0.1:8080/x"))));
}

TEST(WebApp, NavigationStatesAndAMalformedRequest)
{
    CWebApp host;
    QList<QUrl> opened;
    host.SetUrlOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    EXPECT_TRUE(host.Navigate(QUrl(QStringLiteral("https://a.example.test/"))));
    EXPECT_EQ(host.navState(), 1);
    host.SetOpenLinksInside(false);
    // The 1 left by Navigate is lost here: switching off gives -1, and switching back on gives 0
    // rather than 1.
    EXPECT_EQ(host.navState(), -1);
    host.SetOpenLinksInside(true);
    EXPECT_EQ(host.navState(), 0);

    // Anything but a GET of the exact redirect path is answered 404 and the
    // listener waits on; garbage gets 400.
    bool done = false;
    const QUrl redirect = host.StartRedirectListener(QStringLiteral("/callback"));
    QObject::connect(&host, &CWebApp::navigateComplete, [&] { done = true; });
    for (const char* other : {"POST /callback HTTP/1.1\r\n\r\n", "GET /callback/x?code=1 HTTP/1.1\r\n\r\n",
                              "GET /favicon.ico HTTP/1.1\r\n\r\n", "BREW\r\n\r\n"}) {
        // All four requests go to the same port in turn; /callback/x shows that the path is
        // matched whole and not by its prefix.
        const QByteArray reply = playBrowser(quint16(redirect.port()), other, host, &done);
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 404") || reply.startsWith("HTTP/1.1 400")) << other;
        EXPECT_FALSE(done) << other;
        EXPECT_TRUE(host.isListening()) << other;
    }
    const QByteArray reply = playBrowser(quint16(redirect.port()), "GET /callback?code=2 HTTP/1.1\r\n\r\n", host, &done);
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(done);
    EXPECT_FALSE(host.isListening());

    // Registered ports are tried in turn: a taken one is passed over.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Listening on port 0 lets the system choose. Closing probe gives its number back for the host
    // to bind, while taken goes on listening and so keeps its own port occupied.
    const quint16 freePort = probe.serverPort();
    probe.close();
    const QUrl second = host.StartRedirectListener(QStringLiteral("/cb"), {taken.serverPort(), freePort});
    EXPECT_EQ(second.port(), int(freePort));
    // No redirect is sent to this listener, so it has to be stopped by hand.
    host.StopRedirectListener();
}

// Any local process may connect to the listener: one that connects and says
// nothing, one that stops halfway, and a redirect of another sign-in must
// not keep the browser's real redirect from ending the sign-in.
TEST(WebApp, IdleAndForeignConnectionsDoNotHoldUpTheRedirect)
{
    CWebApp host;
    host.SetRedirectFilter([](const QUrl& u) { return QUrlQuery(u).queryItemValue(QStringLiteral("state")) == "good"; });
    QList<QUrl> completed;
    QObject::connect(&host, &CWebApp::navigateComplete, [&](const QUrl& u) { completed << u; });
    const QUrl redirect = host.StartRedirectListener(QStringLiteral("/callback"));
    ASSERT_TRUE(redirect.isValid());
    const quint16 port = quint16(redirect.port());

    QTcpSocket silent, halfway;
    silent.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(silent.waitForConnected(5000));
    halfway.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(halfway.waitForConnected(5000));
    // The state would pass the filter, but the text breaks off inside the Host header with no
    // blank line after it, so code=1 must not complete the sign-in.
    halfway.write("GET /callback?code=1&state=good HTTP/1.1\r\nHost: 127");
    halfway.flush();
    // Gives the host turns to accept both connections and read the half request before the next
    // client arrives.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    bool done = false;
    QObject::connect(&host, &CWebApp::navigateComplete, [&] { done = true; });
    // Method and path are right here; the filter alone turns state=bad into a 400.
    const QByteArray foreign = playBrowser(port, "GET /callback?code=2&state=bad HTTP/1.1\r\n\r\n", host, &done);
    EXPECT_TRUE(foreign.startsWith("HTTP/1.1 400")) << foreign.constData();
    EXPECT_FALSE(done);
    EXPECT_TRUE(host.isListening());

    const QByteArray real = playBrowser(port, "GET /callback?code=3&state=good HTTP/1.1\r\n\r\n", host, &done);
    EXPECT_TRUE(real.startsWith("HTTP/1.1 200")) << real.constData();
    // One completion carrying code 3 proves that neither the unfinished code=1 nor the foreign
    // code=2 was delivered.
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(QUrlQuery(completed[0]).queryItemValue(QStringLiteral("code")), QStringLiteral("3"));
    EXPECT_FALSE(host.isListening());
}

TEST(WebApp, AConnectionThatSendsNoRequestIsClosedAfterTheReadTimeout)
{
    CWebApp host;
    host.SetReadTimeout(100);
    const QUrl redirect = host.StartRedirectListener(QStringLiteral("/callback"));
    QTcpSocket silent;
    silent.connectToHost(QStringLiteral("127.0.0.1"), quint16(redirect.port()));
    ASSERT_TRUE(silent.waitForConnected(5000));
    // The host's timeout needs the event loop, and the client notices the close while waiting on
    // its socket. The bound of 1000 turns far exceeds the timeout, so a slow machine does not fail
    // the test.
    for (int i = 0; i < 1000 && silent.state() != QAbstractSocket::UnconnectedState; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        silent.waitForReadyRead(5);
    }
    EXPECT_EQ(silent.state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(host.isListening()) << "the sign-in goes on waiting";
}

#include "WebAppTest.moc"

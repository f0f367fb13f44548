/*
 * Sends web pages to the user's browser and receives the sign-in redirect on a small HTTP server
 * bound to the loopback address. StartRedirectListener returns the address to redirect to; each
 * connection then collects its own request until the blank line that ends the headers. A request
 * that fits the path and passes the accept_ check is answered, ends the listener and is reported
 * through navigateComplete; others get an error status and the listener stays. Navigation is
 * separate and steered by m_nNavState: -1 lets everything pass, 0 awaits the first page, 1 sends
 * later ones outside.
 */
#include "uicontrols/CWebApp.h"

#include "platform/ConnectionLimits.h"
#include "platform/Trace.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

// A redirect request line and headers never need more.
constexpr int kMaxRequestBytes = 16 * 1024;
// Connections open at once; more are refused until one is served or times out.
constexpr int kMaxClients = 32;

void answer(QTcpSocket* s, const QByteArray& reply)
{
    s->write(reply);
    s->flush();
    // Closes only after the pending bytes are written, so the reply is not cut off.
    s->disconnectFromHost();
}

// Without a Content-Length the body ends where the connection closes, which answer() sees to.
const char kReply[] =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n"
    "<!DOCTYPE html><html><body><p>Signed in. You can close this window and return to the program.</p></body></html>";

} // namespace

CWebApp::CWebApp(int flags, QObject* parent) : QObject(parent), m_dwFlags(flags) {}

CWebApp::~CWebApp()
{
    StopRedirectListener();
}

bool CWebApp::IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool CWebApp::openExternally(const QUrl& url)
{
    if (!IsWebAddress(url))
        return false;
    return opener_ ? opener_(url) : QDesktopServices::openUrl(url);
}

void CWebApp::SetOpenLinksInside(bool inside)
{
    // Switching on starts at 0 only when coming from -1; a repeated call leaves a navigation
    // already counted as it is.
    if (!inside)
        m_nNavState = -1;
    else if (m_nNavState == -1)
        m_nNavState = 0;
}

bool CWebApp::Navigate(const QUrl& url)
{
    if (!IsWebAddress(url)) {
        platform::traceWarning(QStringLiteral("sign-in host: refused to open %1").arg(url.scheme()));
        return false;
    }
    // An explicit call counts as a first page again. Left at 1, OnBeforeNavigate2 would open the
    // address itself and cancel, and Navigate would report false for a page that was opened.
    if (m_nNavState == 1)
        m_nNavState = 0;
    bool cancel = false;
    OnBeforeNavigate2(url, &cancel);
    if (cancel)
        return false;
    return openExternally(url);
}

void CWebApp::OnBeforeNavigate2(const QUrl& url, bool* cancel)
{
    if (m_nNavState == -1)
        return;
    if (m_nNavState == 0) {
        m_nNavState = 1;
        return;
    }
    // Later navigations leave the host: to the user's browser, web
    // addresses only (never a file, a program or a custom protocol).
    openExternally(url);
    *cancel = true;
}

void CWebApp::OnNavigateComplete2(const QUrl& url)
{
    emit navigateComplete(url);
}

QUrl CWebApp::StartRedirectListener(const QString& path, const QList<quint16>& ports)
{
    StopRedirectListener();
    server_ = new QTcpServer(this);
    bool listening = false;
    // Ports are tried in order and the first free one is kept. An empty list becomes port 0, which
    // lets the system choose; serverPort() below then gives the real number.
    for (quint16 port : ports.isEmpty() ? QList<quint16>{0} : ports)
        if ((listening = server_->listen(QHostAddress::LocalHost, port)))
            break;
    if (!listening) {
        platform::traceFailure(
            QStringLiteral("sign-in host: cannot listen on 127.0.0.1: %1").arg(server_->errorString()));
        delete server_;
        server_ = nullptr;
        return {};
    }
    // The path of a request target starts with a slash, so "callback" is kept as "/callback" or
    // the comparison in onReadable would never match.
    redirectPath_ = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    connect(server_, &QTcpServer::newConnection, this, &CWebApp::onConnection);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server_->serverPort());
    url.setPath(redirectPath_);
    return url;
}

bool CWebApp::isListening() const
{
    return server_ != nullptr && server_->isListening();
}

void CWebApp::StopRedirectListener()
{
    if (server_ != nullptr) {
        server_->close();
        // Deletion waits for the event loop, as this can run inside a handler of one of the
        // server's sockets. Clearing server_ also ends the loop in onConnection.
        server_->deleteLater();
        server_ = nullptr;
    }
}

void CWebApp::onConnection()
{
    while (server_ != nullptr && server_->hasPendingConnections()) {
        QTcpSocket* s = server_->nextPendingConnection();
        if (!s->peerAddress().isLoopback()) {
            s->abort();
            s->deleteLater();
            continue;
        }
        if (QIODevice* dropped = platform::connectionToDrop(server_, s, kMaxClients)) {
            dropped->close();
            dropped->deleteLater();
            if (dropped == s)
                continue;
        }
        // Each connection on its own: one that sends nothing is dropped
        // after a while and never holds up the browser's redirect.
        auto request = std::make_shared<QByteArray>();
        platform::startReadTimer(s, readTimeoutMs_, [s] {
            platform::traceWarning(QStringLiteral("sign-in host: a connection sent no request in time"));
            s->abort();
            s->deleteLater();
        });
        // The lambda shares the buffer, so data arriving in several pieces adds up and the buffer
        // goes with the connection.
        connect(s, &QTcpSocket::readyRead, this, [this, s, request] { onReadable(s, *request); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

void CWebApp::onReadable(QTcpSocket* s, QByteArray& request)
{
    // Reads at most one byte past the limit, enough to notice an oversized request without storing
    // it all: with 16000 bytes held, at most 385 more are taken. Exactly 16384 bytes still pass.
    request += s->read(kMaxRequestBytes + 1 - request.size());
    if (request.size() > kMaxRequestBytes) {
        disconnect(s, &QTcpSocket::readyRead, this, nullptr);
        answer(s, "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    const int end = int(request.indexOf("\r\n\r\n"));
    if (end < 0)
        return;
    // One request a connection: what follows it is not read.
    disconnect(s, &QTcpSocket::readyRead, this, nullptr);
    platform::stopReadTimer(s);
    // "GET /callback?code=1 HTTP/1.1" splits into method, target and version; any other number of
    // parts is malformed.
    const QList<QByteArray> line = request.left(int(request.indexOf("\r\n"))).split(' ');
    const bool wellFormed = line.size() == 3 && line[1].startsWith('/') && line[2].startsWith("HTTP/1.");
    const QUrl target = wellFormed ? QUrl::fromEncoded(line[1]) : QUrl();
    const bool ours = wellFormed && line[0] == "GET" && target.path() == redirectPath_;
    QUrl url;
    if (ours) {
        url.setScheme(QStringLiteral("http"));
        url.setHost(QStringLiteral("127.0.0.1"));
        url.setPort(s->localPort());
        url.setPath(target.path());
        // Encoded on both sides, so escapes in the query survive: "%2B" does not turn into a plus
        // sign.
        url.setQuery(target.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    if (!ours || (accept_ && !accept_(url))) {
        // Not the redirect (or not this sign-in's): told so, and the
        // sign-in goes on waiting.
        const int status = !wellFormed ? 400 : ours ? 400 : 404;
        // 404 is for a well-formed request with another path or method; malformed ones and
        // redirects that accept_ turns down get 400.
        answer(s, status == 404 ? QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                                : QByteArray("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        OnNavigateError(QUrl(), status);
        return;
    }
    // The answer outlives the listener, which goes now.
    s->setParent(this);
    // Sockets are children of the server and would be deleted with it, hence the new parent before
    // the listener stops.
    answer(s, QByteArray(kReply));
    StopRedirectListener();
    // Comes last, so a receiver may start a new listener without it being stopped here.
    OnNavigateComplete2(url);
}

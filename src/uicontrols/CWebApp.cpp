#include "uicontrols/CWebApp.h"

#include "platform/Trace.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// A redirect request line and headers never need more.
constexpr int kMaxRequestBytes = 16 * 1024;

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
    if (!inside)
        m_nNavState = -1;
    else if (m_nNavState == -1)
        m_nNavState = 0;
}

bool CWebApp::Navigate(const QUrl& url)
{
    if (!IsWebAddress(url)) {
        platform::trace(QStringLiteral("sign-in host: refused to open %1").arg(url.scheme()));
        return false;
    }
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
        server_->deleteLater();
        server_ = nullptr;
    }
}

void CWebApp::onConnection()
{
    while (server_ != nullptr && server_->hasPendingConnections()) {
        QTcpSocket* s = server_->nextPendingConnection();
        // One request is all a sign-in needs; later ones and other hosts go.
        if (client_ != nullptr || !s->peerAddress().isLoopback()) {
            s->abort();
            s->deleteLater();
            continue;
        }
        client_ = s;
        request_.clear();
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadable(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

void CWebApp::onReadable(QTcpSocket* s)
{
    if (s != client_)
        return;
    request_ += s->read(kMaxRequestBytes + 1 - request_.size());
    if (request_.size() > kMaxRequestBytes) {
        s->abort();
        StopRedirectListener();
        return;
    }
    const int end = int(request_.indexOf("\r\n\r\n"));
    if (end < 0)
        return;
    const QList<QByteArray> line = request_.left(int(request_.indexOf("\r\n"))).split(' ');
    const bool wellFormed = line.size() == 3 && line[1].startsWith('/') && line[2].startsWith("HTTP/1.");
    const QUrl target = wellFormed ? QUrl::fromEncoded(line[1]) : QUrl();
    const bool ours = wellFormed && line[0] == "GET" && target.path() == redirectPath_;
    if (!ours) {
        // Not the redirect: told so, and the sign-in goes on waiting.
        s->write(wellFormed ? QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                            : QByteArray("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        s->flush();
        s->disconnectFromHost();
        client_ = nullptr;
        request_.clear();
        OnNavigateError(QUrl(), wellFormed ? 404 : 400);
        return;
    }
    s->write(QByteArray(kReply));
    s->flush();
    s->disconnectFromHost();
    StopRedirectListener();
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(s->localPort());
    url.setPath(target.path());
    url.setQuery(target.query(QUrl::FullyEncoded), QUrl::StrictMode);
    OnNavigateComplete2(url);
}

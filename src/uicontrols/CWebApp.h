#pragma once

#include <QObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QTcpServer;
class QTcpSocket;

// The sign-in host.  There is no embedded browser: a page is opened in the
// user's own browser, and a one-shot listener on 127.0.0.1 receives the
// redirect that ends a sign-in, reported as the navigation the owner
// inspects.  Only http and https addresses are ever opened, and nothing is
// handed to a shell.
class CWebApp : public QObject {
    Q_OBJECT
public:
    explicit CWebApp(int flags = 6, QObject* parent = nullptr);
    ~CWebApp() override;

    // False for anything but an http or https address.
    bool Navigate(const QUrl& url);
    void SetOpenLinksInside(bool inside);
    int navState() const { return m_nNavState; }

    // Starts the loopback listener for one redirect; the address to give
    // the provider as redirect, empty when it cannot listen.  The ports are
    // tried in turn (a provider that registers exact addresses); none: any
    // free port.  Connections are served as they come, each given a short
    // time to send its request.  Only a GET of exactly that path that the
    // filter accepts ends the listening; any other request is answered
    // (404, 400) and the listener waits on.
    QUrl StartRedirectListener(const QString& path = QStringLiteral("/"), const QList<quint16>& ports = {});
    bool isListening() const;
    void StopRedirectListener();
    // Which redirects end the sign-in (the owner checks its state); unset,
    // the first GET of the path does.
    void SetRedirectFilter(std::function<bool(const QUrl&)> accept) { accept_ = std::move(accept); }
    // How long a connection may take to send its request.
    void SetReadTimeout(int ms) { readTimeoutMs_ = ms; }

    // Stands in for opening the user's browser (tests, and owners that
    // show the address themselves).  Empty: QDesktopServices::openUrl.
    void SetUrlOpener(std::function<bool(const QUrl&)> opener) { opener_ = std::move(opener); }

    static bool IsWebAddress(const QUrl& url);

signals:
    void navigateComplete(const QUrl& url);

protected:
    virtual bool IsSilent() const { return false; }
    virtual void OnTitleChange(const QString&) {}
    // A navigation about to happen; set `cancel` to keep it from going on.
    virtual void OnBeforeNavigate2(const QUrl& url, bool* cancel);
    virtual void OnNavigateComplete2(const QUrl& url);
    virtual void OnNavigateError(const QUrl&, int) {}

private:
    void onConnection();
    void onReadable(QTcpSocket* socket, QByteArray& request);
    bool openExternally(const QUrl& url);

    int m_dwFlags;
    int m_nNavState = 0;
    QTcpServer* server_ = nullptr;
    QString redirectPath_;
    std::function<bool(const QUrl&)> opener_;
    std::function<bool(const QUrl&)> accept_;
    int readTimeoutMs_ = 5000;
};

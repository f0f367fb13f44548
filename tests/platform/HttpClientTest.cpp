/*
 * Checks the HTTP client against servers on the loopback address that run in the test's own
 * thread. Because send blocks, requests that need an answer go through a helper that sends from a
 * second thread while this one runs the event loop; requests that must be refused beforehand call
 * send directly. The tests cover which addresses are allowed, what goes over the wire, how answers
 * are taken apart, stopping by callback and trust in certificates. Status 0 stands throughout for
 * a request that brought no HTTP answer.
 */
#include "common/TempDir.h"

#include "common/LoopbackServer.h"
#include "platform/HttpClient.h"

#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Sends on a thread of its own while this one serves.
platform::HttpResponse SendWhileServing(const platform::HttpRequest& request)
{
    platform::HttpResponse response;
    std::atomic<bool> done{false};
    // The lambda writes to locals by reference, so the thread has to be joined before this
    // function returns; done is set after response is complete.
    std::thread sender([&] {
        response = platform::HttpClient::send(request);
        done.store(true);
    });
    // qWaitFor keeps handling events, which is what lets the servers of this thread accept and
    // reply. A plain join here would leave the request without an answer.
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 60000);
    sender.join();
    EXPECT_TRUE(finished);
    return response;
}

} // namespace

TEST(HttpClient, OnlyHttpsOrLoopbackAddressesGoOut)
{
    // A host counts as loopback only as a literal address: any in 127.x.x.x or [::1] passes, while
    // the name localhost does not, nor does a host name that merely begins with 127.0.0.1.
    const std::pair<const char*, bool> urls[] = {
        {"https://api.example.org/me", true}, {"http://127.0.0.1:8080/cb", true}, {"http://127.1.2.3/", true},
        {"http://[::1]:99/", true},          {"http://example.org/", false},    {"http://localhost/", false},
        {"http://127.0.0.1.example.org/", false}, {"ftp://127.0.0.1/", false},  {"file:///etc/passwd", false},
        {"http://10.0.0.1/", false},
    };
    for (const auto& [url, allowed] : urls)
        EXPECT_EQ(platform::HttpClient::isAllowedUrl(QUrl(QString::fromLatin1(url))), allowed) << url;
    platform::HttpRequest request;
    request.url = QUrl(QStringLiteral("http://example.org/"));
    // send applies the same rule itself, so a caller that never asks isAllowedUrl is still
    // refused, with an error text.
    const platform::HttpResponse refused = platform::HttpClient::send(request);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.isEmpty());
    // A blank becomes %20 rather than a plus sign, and & and = inside a value are escaped so that
    // they cannot be taken for separators.
    EXPECT_EQ(platform::HttpClient::formEncode({{"code", "a b&c=d"}, {"redirect_uri", "http://127.0.0.1:5/cb"}}),
              QByteArray("code=a%20b%26c%3Dd&redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcb"));
}

TEST(HttpClient, RequestsCarryTheirBodiesAndAnswersTheirParts)
{
    TempHome home;
    LoopbackServer fake;
    ASSERT_TRUE(fake.server.isListening());

    // A POST from memory with a bearer token; the kept headers and a reason.
    fake.reply = "HTTP/1.1 201 Created\r\nLocation: https://up.example.org/s/1\r\nX-Other: 1\r\nContent-Length: 7\r\n"
                 "Connection: close\r\n\r\n{\"a\":1}";
    platform::HttpRequest post;
    post.method = "POST";
    post.url = fake.url("/create");
    post.body = "{\"title\":\"x\"}";
    post.headers = {{"Content-Type", "application/json"}};
    post.bearer = platform::SecretString("the-token");
    // Names are given in lower case and match the server's "Location" regardless of case; X-Other
    // is not named and so must be missing from the answer.
    post.keepHeaders = {"location"};
    platform::HttpResponse r = SendWhileServing(post);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.reason, QStringLiteral("Created"));
    EXPECT_EQ(r.headers.value("location"), QByteArray("https://up.example.org/s/1"));
    EXPECT_FALSE(r.headers.contains("x-other"));
    EXPECT_EQ(r.body, QByteArray("{\"a\":1}"));
    // The fake server collects requests over the whole test, so the indexes and counts below
    // depend on the order of the sends.
    ASSERT_EQ(fake.requests.size(), 1);
    EXPECT_TRUE(fake.requests[0].startsWith("POST /create HTTP/1.1\r\n"));
    EXPECT_TRUE(fake.requests[0].contains("Authorization: Bearer the-token\r\n"));
    // The blank line directly before the body and the end directly after it show that nothing was
    // added on either side.
    EXPECT_TRUE(fake.requests[0].endsWith("\r\n\r\n{\"title\":\"x\"}"));

    // A PATCH streams exactly its region of a file; an answer without a
    // reason names its code; a long body is cut.
    const QString file = home.file(QStringLiteral("video.bin"));
    ASSERT_TRUE(writeTestFile(file, "0123456789abcdefghij"));
    fake.reply = "HTTP/1.1 204 \r\nUpload-Offset: 15\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    platform::HttpRequest patch;
    patch.method = "PATCH";
    patch.url = fake.url("/upload/7");
    patch.bodyFile = file;
    // Offset 5 and length 10 of the 20 bytes select "56789abcde", and the server's Upload-Offset
    // of 15 is the sum of the two.
    patch.bodyOffset = 5;
    patch.bodyLength = 10;
    patch.keepHeaders = {"upload-offset"};
    patch.basicUser = "client";
    patch.basicPassword = platform::SecretString("secret");
    r = SendWhileServing(patch);
    EXPECT_EQ(r.status, 204);
    // The status line ends after "204 ", so the reason is made up from the code instead of staying
    // empty.
    EXPECT_EQ(r.reason, QStringLiteral("HTTP 204"));
    EXPECT_EQ(r.headers.value("upload-offset"), QByteArray("15"));
    ASSERT_EQ(fake.requests.size(), 2);
    EXPECT_TRUE(fake.requests[1].startsWith("PATCH /upload/7 HTTP/1.1\r\n"));
    EXPECT_TRUE(fake.requests[1].contains("Content-Length: 10\r\n"));
    EXPECT_TRUE(fake.requests[1].contains("Authorization: Basic " + QByteArray("client:secret").toBase64()));
    EXPECT_TRUE(fake.requests[1].endsWith("\r\n\r\n56789abcde"));

    fake.reply = "HTTP/1.1 200 OK\r\nContent-Length: 20\r\nConnection: close\r\n\r\n" + QByteArray(20, 'z');
    platform::HttpRequest get;
    get.url = fake.url("/big");
    // The answer has 20 bytes and the limit is 8: the first 8 are kept and bodyCut tells the
    // caller that the rest is missing.
    get.maxResponseBytes = 8;
    r = SendWhileServing(get);
    EXPECT_EQ(r.body, QByteArray(8, 'z'));
    EXPECT_TRUE(r.bodyCut);

    // A region beyond the file is refused before anything is sent.
    patch.bodyLength = 100;
    // The region would end at 5 + 100 = 105 in a file of 20 bytes. No serving is needed, as the
    // request must fail before it connects.
    r = platform::HttpClient::send(patch);
    EXPECT_EQ(r.status, 0);
    // Still the POST, the PATCH and the GET from above, so the refused request never reached the
    // server.
    EXPECT_EQ(fake.requests.size(), 3);
}

TEST(HttpClient, TheProgressCallbackStopsATransfer)
{
    TempHome home;
    LoopbackServer fake;
    // No answer is ever written: only the stop ends the request.
    fake.reply = QByteArray();
    // Nobody takes connections from this server, but the system completes them for a listening
    // socket, so the client connects and then waits for an answer.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    platform::HttpRequest get;
    get.url = QUrl(QStringLiteral("http://127.0.0.1:%1/wait").arg(silent.serverPort()));
    std::atomic<int> calls{0};
    // Returning false stops the transfer: the first two calls return true and the third false. The
    // counter is atomic because send runs on another thread.
    get.progress = [&](qint64, qint64, qint64) { return ++calls < 3; };
    const platform::HttpResponse r = SendWhileServing(get);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.ok());
}

TEST(HttpClient, ATestCertificateIsTakenWithItsCaAndRefusedWithout)
{
    TempHome home;
    const QString key = home.file(QStringLiteral("key.pem")), cert = home.file(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // Also fails when the openssl program cannot be started, so this test needs it on the PATH.
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    QFile certFile(cert), keyFile(key);
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
    // The algorithm has to agree with the rsa:2048 asked for above, or the key would not load.
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(tls);
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    int served = 0;
    // QSslServer hands out a connection once its TLS handshake is done. The loop empties the
    // queue, as several connections may be waiting.
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&served, socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                // Counts requests whose header end has arrived, not connections, so a client that
                // breaks off during the handshake leaves it at 0.
                ++served;
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                socket->disconnectFromHost();
            });
            // deleteLater, since the socket is still emitting its own signal when this runs.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });

    platform::HttpRequest get;
    get.url = QUrl(QStringLiteral("https://127.0.0.1:%1/secure").arg(server.serverPort()));
    // Both limits stay well below the 60 s that SendWhileServing allows.
    get.connectTimeoutSeconds = 10;
    get.lowSpeedSeconds = 10;
    const platform::HttpResponse refused = SendWhileServing(get);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_EQ(served, 0) << "nothing is sent to a host that is not trusted";

    // The same request is sent again with only the CA file added, so the different outcome can
    // come from nothing else in it.
    get.caFile = cert;
    const platform::HttpResponse taken = SendWhileServing(get);
    EXPECT_TRUE(taken.ok()) << taken.error.toStdString();
    EXPECT_EQ(taken.body, QByteArray("ok"));
    // One request in total: the second got through and the first left no trace.
    EXPECT_EQ(served, 1);
}

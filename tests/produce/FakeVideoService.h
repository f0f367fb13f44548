#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

// A small video service on 127.0.0.1 that a test starts, with both
// services' token, account, metadata and upload endpoints.  It keeps the
// video's bytes as they arrive, so a connection it drops in the middle of
// a piece leaves it holding exactly what came before the drop, and it
// answers resume questions from that.
struct FakeVideoService {
    struct Request {
        QByteArray method;
        QByteArray target; // path and query
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;   // the whole body; empty for video data
        QByteArray raw;    // the request line and headers
    };

    QTcpServer server;
    // The account.
    QByteArray accessToken = "at-good";
    QByteArray refreshToken = "rt-good";
    QByteArray refreshedToken = "at-fresh";
    bool refuseRefresh = false;
    qint64 freeSpace = qint64(1) << 40;
    // What the metadata answers look like; empty: the usual ones.
    int createStatus = 201;
    QByteArray createAnswer;
    QByteArray finalAnswer;     // YouTube's answer to the last piece
    QByteArray uploadLinkHost;  // where Vimeo's upload link points; empty: here
    // The video as the service holds it.
    QByteArray received;
    qint64 declaredSize = -1;
    // Drops the connection once when `received` reaches each of these.
    QList<qint64> dropAt;
    // Answers the next PATCH or PUT piece with this status, once each.
    QList<int> failPieces;
    QList<Request> requests;
    QByteArray createBody, tagsBody, sessionBody;

    FakeVideoService()
    {
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())); }

    // Waits until every connection made to the service before the call has
    // been taken in and has ended, what it asked logged.  A connection of
    // the call's own, made last, is taken in after all of them.
    bool settle()
    {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), server.serverPort());
        if (!probe.waitForConnected(10000))
            return false;
        const quint16 port = probe.localPort();
        probe.abort();
        return QTest::qWaitFor([&] { return takenPorts.contains(port) && ended == taken; }, 30000);
    }
    QList<QByteArray> log() const
    {
        QList<QByteArray> out;
        for (const Request& r : requests)
            out << r.method + ' ' + r.target.left(r.target.indexOf('?') < 0 ? r.target.size() : r.target.indexOf('?'));
        return out;
    }

private:
    struct Connection {
        QByteArray buffer;
        bool haveHead = false;
        Request request;
        qint64 length = 0;
        qint64 bodyStart = 0;  // for video data: where its first byte goes
        bool video = false;
        bool refused = false;  // the piece's offset did not match
        bool logged = false;
        qint64 taken = 0;
    };

    static QByteArray reply(int status, const QByteArray& body = {}, const QList<QByteArray>& headers = {})
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " Fake\r\n";
        for (const QByteArray& h : headers)
            out += h + "\r\n";
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        return out;
    }

    QByteArray rangeHeader() const
    {
        return received.isEmpty() ? QByteArray() : "Range: bytes=0-" + QByteArray::number(received.size() - 1);
    }

    // The connections taken in and ended so far, and the client ports of those taken in.
    int taken = 0, ended = 0;
    QList<quint16> takenPorts;

    void serve(QTcpSocket* socket)
    {
        auto* c = new Connection;
        ++taken;
        takenPorts << socket->peerPort();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, c] { onData(socket, c); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, c] {
            // A request the client gave up on half-way counts too.
            if (c->haveHead && !c->logged)
                requests << c->request;
            delete c;
            ++ended;
            socket->deleteLater();
        });
    }

    void onData(QTcpSocket* socket, Connection* c)
    {
        c->buffer += socket->readAll();
        if (!c->haveHead) {
            const qsizetype end = c->buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            c->haveHead = true;
            c->request.raw = c->buffer.left(end);
            const QList<QByteArray> lines = c->request.raw.split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            c->request.method = first.value(0);
            c->request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    c->request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            c->length = c->request.headers.value("content-length").toLongLong();
            c->buffer.remove(0, end + 4);
            startVideo(c);
        }
        if (c->video) {
            // Video bytes are kept as they come, up to a planned drop.
            const QByteArray piece = c->buffer.left(c->length - c->taken);
            c->buffer.remove(0, piece.size());
            qint64 take = piece.size();
            bool drop = false;
            if (!c->refused && !dropAt.isEmpty() && received.size() + take >= dropAt.front()) {
                take = dropAt.front() - received.size();
                dropAt.removeFirst();
                drop = true;
            }
            if (!c->refused)
                received += piece.left(take);
            c->taken += piece.size();
            if (drop) {
                c->logged = true;
                requests << c->request;
                socket->abort();
                return;
            }
            if (c->taken < c->length)
                return;
        } else if (c->buffer.size() < c->length) {
            return;
        } else {
            c->request.body = c->buffer.left(c->length);
        }
        c->logged = true;
        requests << c->request;
        socket->write(answer(*c));
        socket->disconnectFromHost();
    }

    bool isUpload(const Request& r) const
    {
        return (r.method == "PATCH" && r.target.startsWith("/files/"))
            || (r.method == "PUT" && r.target.contains("upload_id="));
    }

    void startVideo(Connection* c)
    {
        const Request& r = c->request;
        if (!isUpload(r) || c->length == 0)
            return;
        c->video = true;
        qint64 at = -1;
        if (r.method == "PATCH") {
            at = r.headers.value("upload-offset").toLongLong();
        } else {
            const QByteArray range = r.headers.value("content-range"); // bytes a-b/n
            at = range.mid(6, range.indexOf('-') - 6).toLongLong();
        }
        c->refused = at != received.size() || !failPieces.isEmpty();
    }

    bool authorised(const Request& r) const
    {
        return r.headers.value("authorization") == "Bearer " + accessToken;
    }

    QByteArray answer(const Connection& c)
    {
        const Request& r = c.request;
        const QByteArray path = r.target.left(r.target.indexOf('?') < 0 ? r.target.size() : r.target.indexOf('?'));
        if (path == "/token" || path == "/oauth/access_token") {
            const QUrlQuery form(QString::fromUtf8(r.body));
            if (form.queryItemValue(QStringLiteral("grant_type")) != QLatin1String("refresh_token")
                || form.queryItemValue(QStringLiteral("refresh_token")).toUtf8() != refreshToken || refuseRefresh)
                return reply(400, R"({"error":"invalid_grant"})");
            accessToken = refreshedToken;
            return reply(200, R"({"access_token":")" + refreshedToken + R"(","expires_in":3600})");
        }
        if (isUpload(r))
            return uploadAnswer(c);
        if (r.method == "HEAD" && path.startsWith("/files/"))
            return reply(200, {}, {"Tus-Resumable: 1.0.0", "Upload-Offset: " + QByteArray::number(received.size()),
                                   "Upload-Length: " + QByteArray::number(declaredSize)});
        if (!authorised(r))
            return reply(401, R"({"error":"Unauthorized"})");
        if (r.method == "GET" && path == "/me")
            return reply(200, R"({"name":"x","upload_quota":{"space":{"free":)" + QByteArray::number(freeSpace) + "}}}");
        if (r.method == "POST" && path == "/me/videos") {
            createBody = r.body;
            const qsizetype at = r.body.indexOf("\"size\":");
            declaredSize = r.body.mid(at + 7).toLongLong();
            if (!createAnswer.isEmpty())
                return reply(createStatus, createAnswer);
            const QByteArray host = uploadLinkHost.isEmpty() ? base().toEncoded() : uploadLinkHost;
            return reply(createStatus, R"({"uri":"/videos/123","link":"https://vimeo.example.test/123",)"
                                       R"("upload":{"approach":"tus","upload_link":")" + host + R"(/files/abc"}})");
        }
        if (r.method == "PUT" && path == "/videos/123/tags") {
            tagsBody = r.body;
            return reply(200, "[]");
        }
        if (r.method == "POST" && path == "/upload/youtube/v3/videos") {
            sessionBody = r.body;
            declaredSize = r.headers.value("x-upload-content-length").toLongLong();
            return reply(200, {}, {"Location: " + base().toEncoded()
                                   + "/upload/youtube/v3/videos?uploadType=resumable&upload_id=xyz"});
        }
        return reply(404);
    }

    QByteArray uploadAnswer(const Connection& c)
    {
        const Request& r = c.request;
        if (!failPieces.isEmpty() && c.length > 0) {
            const int status = failPieces.takeFirst();
            return reply(status);
        }
        if (r.method == "PATCH") {
            if (r.headers.value("tus-resumable") != "1.0.0")
                return reply(412);
            if (c.refused)
                return reply(409);
            return reply(204, {}, {"Tus-Resumable: 1.0.0", "Upload-Offset: " + QByteArray::number(received.size())});
        }
        if (received.size() == declaredSize) {
            const QByteArray done = finalAnswer.isEmpty() ? QByteArray(R"({"kind":"youtube#video","id":"abc-_1"})")
                                                          : finalAnswer;
            return reply(201, done);
        }
        const QByteArray range = rangeHeader();
        return reply(308, {}, range.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{range});
    }
};

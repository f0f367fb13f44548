/*
 * Small HTTP pieces for the sign-in tests: reading a posted form, building a JSON answer, and
 * playing the browser that returns to the local listener.
 */
#pragma once

#include <QTcpSocket>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

namespace signin_helpers {

// The form of a request's body, decoded.
inline QUrlQuery FormOf(const QByteArray& request)
{
    // The body starts four bytes on, past the blank line. Forms write a space as "+", which
    // QUrlQuery leaves alone, so it is replaced first; a real plus arrives as "%2B" and is kept.
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    return QUrlQuery(QString::fromUtf8(QByteArray(body).replace('+', ' ')));
}

inline QByteArray JsonReply(int status, const QByteArray& json)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(json.size()) + "\r\nConnection: close\r\n\r\n" + json;
}

// Plays the browser's last step: one GET to the listener; the status line.
inline QByteArray VisitListener(const QUrl& url)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), quint16(url.port()));
    if (!s.waitForConnected(3000))
        return "closed";
    s.write("GET " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray reply;
    // Waiting this way keeps events running, so a listener on this same thread can answer.
    const bool answered = QTest::qWaitFor([&] {
        reply += s.readAll();
        return reply.contains("\r\n") || s.state() == QAbstractSocket::UnconnectedState;
    }, 5000);
    if (!answered)
        return "silent";
    return reply.left(reply.indexOf("\r\n"));
}

} // namespace signin_helpers
using namespace signin_helpers;

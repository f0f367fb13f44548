#pragma once

#include "platform/SecretString.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

namespace platform {

// One HTTP request.  Only https goes out, verified against the system's
// certificates (or the given CA file); plain http only to a loopback
// address.  Nothing secret of it is ever traced.
struct HttpRequest {
    QByteArray method = "GET"; // GET, HEAD, POST, PUT or PATCH
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // A body streamed from a file region instead, one piece at a time.
    QString bodyFile;
    qint64 bodyOffset = 0;
    qint64 bodyLength = 0;
    SecretString bearer;
    QByteArray basicUser;
    SecretString basicPassword;
    QString caFile;
    long connectTimeoutSeconds = 30;
    long lowSpeedBytesPerSecond = 1; // slower than this for lowSpeedSeconds fails
    long lowSpeedSeconds = 60;
    qint64 maxResponseBytes = 1 << 20;
    // Response headers to keep, names in lower case.
    QList<QByteArray> keepHeaders;
    // Told the bytes sent and received; false stops the transfer.
    std::function<bool(qint64 sent, qint64 sendTotal, qint64 received)> progress;
};

struct HttpResponse {
    int status = 0;          // 0 when no answer came
    QString reason;          // "HTTP <status>" when the answer gives none
    QMap<QByteArray, QByteArray> headers; // the kept ones, names in lower case
    QByteArray body;         // at most maxResponseBytes
    bool bodyCut = false;
    bool cancelled = false;
    bool readFailed = false; // the body's file could not be read
    QString error;           // why no answer came; never holds a secret
    bool ok() const { return error.isEmpty() && status >= 200 && status < 300; }
};

class HttpClient {
public:
    // Blocks on the calling thread until the answer, an error or a stop.
    static HttpResponse send(const HttpRequest& request);
    // https anywhere; http only to 127.0.0.0/8 or ::1.
    static bool isAllowedUrl(const QUrl& url);
    // "a=1&b=2" with every name and value percent-encoded.
    static QByteArray formEncode(const QList<QPair<QByteArray, QByteArray>>& fields);
};

} // namespace platform

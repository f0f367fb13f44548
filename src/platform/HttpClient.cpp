/*
 * Sends one HTTP request through libcurl and gathers the answer in an HttpResponse. send() checks
 * the address, sets up a curl handle and blocks in curl_easy_perform, during which curl calls the
 * on... functions below with the Transfer that ties request and response together. Those callbacks
 * record in its flags why they ended a transfer, and send() turns the flags or curl's own code
 * into the error text. An HTTP status such as 404 is an answer, so it leaves the error empty.
 */
#include "platform/HttpClient.h"

#include <QFile>
#include <QStringList>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

constexpr qint64 kPiece = 256 * 1024;

// Global set-up must happen once before the first handle; call_once makes other threads wait until
// it is done.
void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The state of one send(), living on its stack and handed to curl as a raw pointer; it must
// outlast curl_easy_perform.
struct Transfer {
    const HttpRequest* request = nullptr;
    HttpResponse* response = nullptr;
    QFile file;
    // Bytes of the file region still to be sent.
    qint64 left = 0;
    bool stopped = false;
    bool readFailed = false;
};

// Keeps what fits under the limit. With a limit of 1000 and 900 bytes held, a piece of 300 adds
// 100 and sets bodyCut. The full count is returned even then, because curl treats a smaller one as
// a write error and would fail the transfer.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const qint64 n = qint64(size * count);
    const qint64 room = t->request->maxResponseBytes - t->response->body.size();
    if (room < n)
        t->response->bodyCut = true;
    if (room > 0)
        t->response->body.append(data, qsizetype(std::min(room, n)));
    return size * count;
}

// Called for each header line; the data has no terminating zero, so the length is passed on.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new status line (after a 100 Continue, say) starts over.
        const QList<QByteArray> parts = line.split(' ');
        // The reason is all that follows the second space: "HTTP/1.1 404 Not Found" gives "Not
        // Found". "HTTP/2 200" has none, and send() fills in "HTTP 200".
        t->response->reason = parts.size() > 2 ? QString::fromLatin1(line.mid(line.indexOf(' ', line.indexOf(' ') + 1) + 1))
                                               : QString();
        t->response->headers.clear();
        return size * count;
    }
    const int colon = line.indexOf(':');
    if (colon > 0) {
        const QByteArray name = line.left(colon).trimmed().toLower();
        // A repeated header keeps its last value, since insert replaces the earlier one.
        if (t->request->keepHeaders.contains(name))
            t->response->headers.insert(name, line.mid(colon + 1).trimmed());
    }
    return size * count;
}

// Returning 0 tells curl the body is complete, so it is kept for the end of the region. A file
// that ends early or fails to read aborts instead, and readFailed tells that apart from a network
// error.
size_t onRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const qint64 want = std::min<qint64>({qint64(size * count), t->left, kPiece});
    if (want <= 0)
        return 0;
    const qint64 got = t->file.read(buffer, want);
    if (got <= 0) {
        t->readFailed = true;
        return CURL_READFUNC_ABORT;
    }
    t->left -= got;
    return size_t(got);
}

// A nonzero return makes curl abort; stopped records that the caller asked for it.
int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t sendTotal, curl_off_t sent)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->request->progress && !t->request->progress(qint64(sent), qint64(sendTotal), qint64(received))) {
        t->stopped = true;
        return 1;
    }
    return 0;
}

// Only address literals count: a name could resolve anywhere.
bool isLoopback(const QString& host)
{
    if (host == QLatin1String("::1"))
        return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        // toInt also takes a sign, so the first character must be a digit.
        if (!ok || p.isEmpty() || p.size() > 3 || v < 0 || v > 255 || !p.front().isDigit())
            return false;
    }
    return parts.front() == QLatin1String("127");
}

} // namespace

bool HttpClient::isAllowedUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopback(url.host());
}

// A space becomes %20, and "&" or "=" inside a value is encoded too, so neither can be taken for a
// separator.
QByteArray HttpClient::formEncode(const QList<QPair<QByteArray, QByteArray>>& fields)
{
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += name.toPercentEncoding() + '=' + value.toPercentEncoding();
    }
    return out;
}

HttpResponse HttpClient::send(const HttpRequest& request)
{
    HttpResponse response;
    if (!isAllowedUrl(request.url)) {
        response.error = QStringLiteral("Only https addresses are used.");
        return response;
    }
    initialiseOnce();
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = QStringLiteral("The network library could not start a request.");
        return response;
    }
    Transfer t;
    t.request = &request;
    t.response = &response;
    const QByteArray url = request.url.toEncoded();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, request.url.scheme() == QLatin1String("http") ? "http" : "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Redirects are not followed; a 3xx answer is returned to the caller as it is.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which matters when requests run on several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = QFile::encodeName(request.caFile);
    if (!ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
    // No limit is set on the total time: a long upload may go on as long as it stays above this
    // speed.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.lowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

    struct curl_slist* headers = nullptr;
    // The secrets go into the header list only; nothing here is traced.
    SecretString authorization;
    // A bearer token takes precedence; the basic user and password are used only without one.
    if (!request.bearer.isEmpty())
        authorization = SecretString("Authorization: Bearer " + request.bearer.reveal());
    else if (!request.basicUser.isEmpty())
        authorization = SecretString("Authorization: Basic "
                                     + (request.basicUser + ':' + request.basicPassword.reveal()).toBase64());
    if (!authorization.isEmpty())
        headers = curl_slist_append(headers, authorization.reveal().constData());
    // curl copies each string into the list, so the temporaries may go. The list itself must live
    // until the transfer ends.
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).constData());
    // No "Expect: 100-continue" round trip before a body.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const QByteArray method = request.method.toUpper();
    const bool fromFile = !request.bodyFile.isEmpty();
    if (fromFile) {
        t.file.setFileName(request.bodyFile);
        // The region must lie wholly inside the file before anything is sent, as its length is
        // announced up front.
        if (!t.file.open(QIODevice::ReadOnly) || !t.file.seek(request.bodyOffset) || request.bodyLength < 0
            || request.bodyOffset + request.bodyLength > t.file.size()) {
            curl_slist_free_all(headers);
            curl_easy_cleanup(curl);
            response.readFailed = true;
            response.error = QStringLiteral("The file to send cannot be read.");
            return response;
        }
        t.left = request.bodyLength;
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(request.bodyLength));
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &onRead);
        curl_easy_setopt(curl, CURLOPT_READDATA, &t);
        // Upload mode sends PUT by itself; another method only replaces the verb.
        if (method != "PUT")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (method == "HEAD") {
        // Tells curl not to wait for a body, which a HEAD answer does not carry.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (method != "GET" || !request.body.isEmpty()) {
        // curl does not copy these bytes; they stay valid because request outlives the blocking
        // call. The explicit size allows zero bytes in the body.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        if (method != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    response.status = int(status);
    // The flags are tested before the code, because a callback's abort also gives a curl error,
    // with a less useful text.
    if (t.stopped) {
        response.cancelled = true;
        response.error = QStringLiteral("Stopped.");
    } else if (t.readFailed) {
        response.readFailed = true;
        response.error = QStringLiteral("The file to send cannot be read.");
    } else if (code != CURLE_OK) {
        response.error = QString::fromLatin1(curl_easy_strerror(code));
    }
    if (response.status > 0 && response.reason.trimmed().isEmpty())
        response.reason = QStringLiteral("HTTP %1").arg(response.status);
    return response;
}

} // namespace platform

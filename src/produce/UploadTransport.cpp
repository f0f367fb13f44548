/*
 * Carries the work common to video uploads: access tokens, resumable sending in pieces, progress
 * and status reports, and opening share pages. Begin resets the state of a run, OpenFileAndAccount
 * then fills in the file, its size and the token, and SendTus or SendRanges moves the bytes,
 * relying on those members. A step that fails records its reason in status_ and returns false;
 * Finish passes that status to the callback once and drops the token. Cancelling is polled through
 * the callback between steps, while sending and during pauses.
 */
#include "produce/UploadTransport.h"

#include "core/CMultiLanguage.h"
#include "core/JsonReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A token that runs out within this many seconds is refreshed first.
constexpr qint64 kUploadTransportExpiryMarginSeconds = 60;

// Queued to the application object, so the timer and the browser call run on its thread whichever
// thread asks, and the caller does not wait. The url is copied into the lambdas. Without an
// application nothing is opened.
void openOnUiThread(const QUrl& url, int delayMs)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app, [url, delayMs] { QTimer::singleShot(delayMs, [url] { QDesktopServices::openUrl(url); }); },
        Qt::QueuedConnection);
}

// An absent or empty header yields nullopt rather than 0, so callers can tell "no offset" from
// "offset zero".
std::optional<quint64> parseOffset(const QByteArray& text)
{
    bool ok = false;
    const quint64 v = text.trimmed().toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// "bytes=0-N" of a 308 answer: the next byte wanted; no header: none yet.
std::optional<quint64> nextFromRange(const platform::HttpResponse& r)
{
    if (!r.headers.contains("range"))
        return 0;
    const QByteArray range = r.headers.value("range").trimmed();
    if (!range.startsWith("bytes=0-"))
        return std::nullopt;
    // Skips the 8 characters of "bytes=0-". The header names the last byte held, so
    // "bytes=0-524287" gives 524288.
    const std::optional<quint64> last = parseOffset(range.mid(8));
    if (!last)
        return std::nullopt;
    return *last + 1;
}

// Answers worth another try: no answer, a time-out, a conflict over the
// offset, a busy or failing server.
bool isTransient(const platform::HttpResponse& r)
{
    return r.status == 0 || r.status == 408 || r.status == 409 || r.status == 423 || r.status == 429
        || r.status >= 500;
}

} // namespace

CUploadTransport::CUploadTransport(UploadAccount account) : account_(std::move(account)), opener_(&openOnUiThread)
{
    // Read from the member, because the parameter has already been moved from.
    caFile_ = account_.service.caFile;
}

// Clears what an earlier run left behind. The callback is kept as a plain pointer, so it has to
// outlive the run; it may be null, which means no reports and no cancelling.
void CUploadTransport::Begin(const ProduceUploadInfo& info, IUploadFileCallback* callback)
{
    CopyUploadInfo(info_, info);
    callback_ = callback;
    shareLink_.clear();
    shareNotice_.clear();
    fileName_.clear();
    size_ = 0;
    position_ = 0;
    token_.clear();
    refreshed_ = false;
    reported_ = false;
    status_ = UploadFileStatus{};
    // A default UploadFileStatus is an Error, so success is set explicitly.
    status_.kind = UploadFileStatus::Success;
}

// Parses into a local value, so *root is unchanged on failure. Valid JSON that is not an object,
// such as an array, is refused too.
bool CUploadTransport::ParseJsonObject(const QByteArray& body, Json::Value* root)
{
    Json::Value parsed;
    std::string errors;
    if (!root || !ReadJsonText(std::string_view(body.constData(), std::size_t(body.size())), parsed, errors) ||
        !parsed.isObject())
        return false;
    *root = std::move(parsed);
    return true;
}

QByteArray CUploadTransport::WriteJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return QByteArray::fromStdString(Json::writeString(builder, value));
}

// Tells whether a link belongs to the given host or, with domainWide, to a sibling under the same
// domain. Scheme and port must match in either case.
bool CUploadTransport::IsOnHost(const QUrl& link, const QUrl& host, bool domainWide)
{
    if (!platform::HttpClient::isAllowedUrl(link) || link.scheme() != host.scheme())
        return false;
    const QString want = host.host().toLower();
    const QString got = link.host().toLower();
    // Only a port written in the URL counts, so a link that spells out the default port does not
    // match a host that leaves it out.
    if (link.port(-1) != host.port(-1))
        return false;
    if (got == want)
        return true;
    // An address literal names one host only.
    const bool literal = !QHostAddress(want).isNull();
    if (!domainWide || literal)
        return false;
    // Host "a.b.c" gives the domain "b.c", so "x.b.c" passes. Host "b.c" gives just "c", which has
    // no dot and is refused; otherwise every name under a top-level domain would match. The dot
    // put before the domain keeps "xb.c" from passing.
    const int dot = want.indexOf(QLatin1Char('.'));
    const QString domain = dot > 0 ? want.mid(dot + 1) : want;
    return domain.contains(QLatin1Char('.')) && got.endsWith(QLatin1Char('.') + domain);
}

QString CUploadTransport::Text(const char* section, const char* key, const char* english)
{
    return LoadLangString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(english));
}

QString CUploadTransport::InternetError() const
{
    return Text("UploadGeneralMsg", "IDS_UPLOAD_MSG_INTERNET_ERROR", "Internet Connection Error.");
}

void CUploadTransport::SetStatus(int kind, int code, const QString& message)
{
    status_.kind = kind;
    status_.code = code;
    status_.message = message;
    // The link is taken from shareLink_ at this moment, so it must be known before the status is
    // set.
    status_.link = shareLink_;
}

bool CUploadTransport::IsCancelled()
{
    return callback_ && !callback_->ShouldContinueUpload();
}

int CUploadTransport::ProgressPercent(quint64 position, quint64 size)
{
    if (size == 0)
        return 0;
    // Rounds halves up: 1 of 8 bytes is 12.5 and shows as 13. Working in double avoids overflow in
    // position * 100.
    return int(std::floor(double(position) * 100.0 / double(size) + 0.5));
}

void CUploadTransport::ReportProgress(quint64 position)
{
    position_ = position;
    if (callback_)
        callback_->OnUploadProgress(ProgressPercent(position, size_));
}

// Ends a run. With ok false the status must already have been set through Fail, since Begin leaves
// it at Success. Failed sharing does not spoil a successful upload; its notice travels as the
// message.
bool CUploadTransport::Finish(bool ok)
{
    if (ok)
        SetStatus(UploadFileStatus::Success, UploadCode::Ok, shareNotice_);
    // A second call reports nothing. The callback receives a pointer to the member, which the next
    // Begin overwrites.
    if (!reported_ && callback_)
        callback_->OnUploadStatus(&status_);
    reported_ = true;
    token_.clear();
    return ok;
}

// Returns false in every case, so a step can record its error and leave in one statement.
bool CUploadTransport::Fail(int code, const QString& message)
{
    SetStatus(UploadFileStatus::Error, code, message);
    return false;
}

bool CUploadTransport::FailCancelled()
{
    return Fail(UploadCode::Cancelled, Text("UploadGeneralMsg", "IDS_UPLOAD_MSG_CANCELLED", "User Canceled."));
}

// Opens the file only to test and measure it; the senders read it again by name. They trust the
// size taken here, so the file must keep its length until the upload ends.
bool CUploadTransport::OpenVideoFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || QFileInfo(path).isDir())
        return Fail(UploadCode::OpenFile, file.errorString().left(255));
    fileName_ = path;
    size_ = quint64(file.size());
    position_ = 0;
    return true;
}

// The file comes first, so an unreadable one fails before any token request is made. Cancelling is
// checked again after the token step, which may have waited on the network.
bool CUploadTransport::OpenFileAndAccount()
{
    if (!OpenVideoFile(info_.uploadFile))
        return false;
    if (IsCancelled())
        return FailCancelled();
    if (!TakeToken())
        return false;
    if (IsCancelled())
        return FailCancelled();
    return true;
}

// True means the run is over and status_ is set. Other statuses, including 4xx and 5xx answers,
// return false and are left for the caller to judge.
bool CUploadTransport::Ended(const platform::HttpResponse& response)
{
    // Tested before status 0, so that a cancelled request without an answer is not reported as a
    // connection error.
    if (response.cancelled || IsCancelled()) {
        FailCancelled();
        return true;
    }
    if (response.status == 0) {
        Fail(UploadCode::Request, InternetError());
        return true;
    }
    // Still refused once the token was refreshed (or could not be): the
    // grant is gone.
    if (response.status == 401) {
        Fail(UploadCode::NoToken, Text("UploadGeneralMsg", "IDS_UPLOAD_MSG_AUTH_FAILED", "Authentication failed."));
        return true;
    }
    return false;
}

// Sets no bearer: Api and SendRanges add token_ themselves, while SendTus sends just the headers
// it is given.
platform::HttpRequest CUploadTransport::BaseRequest(const QByteArray& method, const QUrl& url) const
{
    platform::HttpRequest request;
    request.method = method;
    request.url = url;
    request.caFile = caFile_;
    return request;
}

// Trades the stored refresh token for a new access token, saves the answer and sets token_. It
// leaves status_ and refreshed_ alone; both callers mark refreshed_ before calling.
bool CUploadTransport::Refresh()
{
    const std::optional<platform::ServiceTokens> stored = account_.store.load(account_.service.storeKey);
    if (!stored || stored->refreshToken.isEmpty()) {
        account_.store.forget(account_.service.storeKey);
        return false;
    }
    OAuthService service = account_.service;
    service.caFile = caFile_;
    TokenAnswer answer = RefreshTokens(service, stored->refreshToken);
    if (!answer.ok) {
        // A refusal means the grant is gone: the next run signs in again.
        // A network failure keeps it for later.
        if (answer.status >= 400 && answer.status < 500)
            account_.store.forget(account_.service.storeKey);
        return false;
    }
    // An answer may omit the refresh token, meaning the old one still holds. Storing it empty
    // would make the next refresh forget the account.
    if (answer.tokens.refreshToken.isEmpty())
        answer.tokens.refreshToken = stored->refreshToken;
    account_.store.store(account_.service.storeKey, answer.tokens);
    token_ = answer.tokens.accessToken;
    return true;
}

bool CUploadTransport::TakeToken()
{
    const QString failed = Text("UploadGeneralMsg", "IDS_UPLOAD_MSG_AUTH_FAILED", "Authentication failed.");
    const std::optional<platform::ServiceTokens> stored = account_.store.load(account_.service.storeKey);
    if (!stored)
        return Fail(UploadCode::NoToken, failed);
    // An expiresAt of 0 counts as no known end. With the 60-second margin and a clock at 1000, a
    // token ending at 1060 is refreshed and one ending at 1061 is used.
    const bool expired = stored->accessToken.isEmpty()
        || (stored->expiresAt != 0
            && stored->expiresAt <= QDateTime::currentSecsSinceEpoch() + kUploadTransportExpiryMarginSeconds);
    if (!expired) {
        token_ = stored->accessToken;
        return true;
    }
    // Marked before the attempt, so a later 401 in Api does not start a second refresh in the same
    // run.
    refreshed_ = true;
    if (!Refresh())
        return Fail(UploadCode::NoToken, failed);
    return true;
}

// Sends a request with the current token and, on the run's first 401, refreshes and sends once
// more. If the refresh fails the 401 itself is returned, which Ended turns into an authentication
// error.
platform::HttpResponse CUploadTransport::Api(platform::HttpRequest request)
{
    request.caFile = caFile_;
    // Replaces a progress handler set by the caller; this one serves cancelling only.
    request.progress = [this](qint64, qint64, qint64) { return !IsCancelled(); };
    request.bearer = token_;
    platform::HttpResponse response = platform::HttpClient::send(request);
    if (response.status == 401 && !refreshed_ && !IsCancelled()) {
        refreshed_ = true;
        if (Refresh()) {
            request.bearer = token_;
            response = platform::HttpClient::send(request);
        }
    }
    return response;
}

// Waits before another try, doubling each time: a first delay of 500 ms gives 500, 1000, 2000 and
// so on up to maxDelayMs. tries starts at 1, as 0 would make the shift negative. False means
// cancelled.
bool CUploadTransport::Pause(int tries)
{
    // The shift stops at 16 so that a high count cannot overflow the delay before min() limits it.
    const qint64 delay = std::min<qint64>(qint64(policy_.firstDelayMs) << std::min(tries - 1, 16), policy_.maxDelayMs);
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + delay;
    while (QDateTime::currentMSecsSinceEpoch() < until) {
        if (IsCancelled())
            return false;
        // Sleeps in short slices, so a cancel is noticed within about 50 ms instead of after the
        // whole delay.
        QThread::msleep(50);
    }
    return !IsCancelled();
}

// Sends the file with the tus protocol: PATCH requests carry the pieces, and after a fault a HEAD
// request asks the server where to go on. An empty file skips the loop and succeeds without a
// request.
bool CUploadTransport::SendTus(const QUrl& uploadUrl, quint64 pieceSize,
                               const QList<QPair<QByteArray, QByteArray>>& headers)
{
    // A piece size of 0 would send nothing and never advance.
    pieceSize = std::max<quint64>(pieceSize, 1);
    quint64 offset = 0;
    quint64 best = 0;
    int fruitless = 0;
    ReportProgress(0);
    while (offset < size_) {
        if (IsCancelled())
            return FailCancelled();
        const quint64 n = std::min(pieceSize, size_ - offset);
        platform::HttpRequest patch = BaseRequest("PATCH", uploadUrl);
        patch.headers = headers;
        patch.headers += {{"Tus-Resumable", "1.0.0"},
                          {"Content-Type", "application/offset+octet-stream"},
                          {"Upload-Offset", QByteArray::number(offset)}};
        patch.keepHeaders = {"upload-offset"};
        patch.bodyFile = fileName_;
        patch.bodyOffset = qint64(offset);
        patch.bodyLength = qint64(n);
        // sent counts within this piece, so the piece's start is added to get the position in the
        // file.
        patch.progress = [this, offset](qint64 sent, qint64, qint64) {
            if (sent > 0)
                ReportProgress(offset + quint64(sent));
            return !IsCancelled();
        };
        const platform::HttpResponse r = platform::HttpClient::send(patch);
        if (r.cancelled || IsCancelled())
            return FailCancelled();
        if (r.readFailed)
            return Fail(UploadCode::SendFailed,
                        Text("UploadGeneralMsg", "IDS_UPLOAD_ERROR_READ_FILE_ERROR", "Read file failed!"));
        if (r.status == 204) {
            // The server's offset is the truth; one outside what this piece
            // could have made is a fault to ask about.
            const std::optional<quint64> now = parseOffset(r.headers.value("upload-offset"));
            // With offset 100 and a piece of 50, answers from 101 to 150 are accepted; 100 or 151
            // goes on to the HEAD query.
            if (now && *now > offset && *now <= offset + n) {
                offset = *now;
                // Only a new furthest offset clears the count. A server that keeps falling back
                // and taking the same bytes again therefore still runs out of tries.
                if (offset > best) {
                    best = offset;
                    fruitless = 0;
                }
                ReportProgress(offset);
                continue;
            }
        } else if (!isTransient(r)) {
            return Fail(UploadCode::SendFailed, r.status > 0 ? r.reason : InternetError());
        }
        // With attempts at 3, the fourth fault without new progress ends the upload. A 204 with an
        // unusable offset also arrives here; its reason would describe a success, so the
        // connection text is used.
        if (++fruitless > policy_.attempts)
            return Fail(UploadCode::SendFailed, r.status > 0 && r.status != 204 ? r.reason : InternetError());
        if (!Pause(fruitless))
            return FailCancelled();
        platform::HttpRequest head = BaseRequest("HEAD", uploadUrl);
        head.headers = headers;
        head.headers += {{"Tus-Resumable", "1.0.0"}};
        head.keepHeaders = {"upload-offset"};
        head.progress = [this](qint64, qint64, qint64) { return !IsCancelled(); };
        const platform::HttpResponse h = platform::HttpClient::send(head);
        if (h.cancelled || IsCancelled())
            return FailCancelled();
        const std::optional<quint64> there = parseOffset(h.headers.value("upload-offset"));
        // An offset below the current one is accepted, and the bytes from there are sent again.
        // When the query fails in some other way, the loop repeats the piece from the old offset.
        if (h.ok() && there && *there <= size_) {
            offset = *there;
            if (offset > best) {
                best = offset;
                fruitless = 0;
            }
            ReportProgress(offset);
        } else if (h.status == 404 || h.status == 410) {
            // The upload is gone on the server's side; no resume is possible.
            return Fail(UploadCode::SendFailed, h.reason);
        }
    }
    ReportProgress(size_);
    return true;
}

// Sends the file to a session address as PUT requests with Content-Range, where 308 means "go on"
// and 200 or 201 means complete. The completing answer is moved into *final, if given. The outer
// loop ends only through a return.
bool CUploadTransport::SendRanges(const QUrl& sessionUrl, quint64 pieceSize, platform::HttpResponse* final)
{
    pieceSize = std::max<quint64>(pieceSize, 1);
    const QByteArray total = QByteArray::number(size_);
    const QString noResponse = QStringLiteral("No response.");
    quint64 offset = 0;
    quint64 best = 0;
    int fruitless = 0;
    ReportProgress(0);
    for (;;) {
        if (IsCancelled())
            return FailCancelled();
        // Cannot wrap below zero, because offset is only ever set to a value no greater than
        // size_.
        const quint64 n = std::min(pieceSize, size_ - offset);
        platform::HttpRequest put = BaseRequest("PUT", sessionUrl);
        put.keepHeaders = {"range"};
        put.maxResponseBytes = 1 << 20;
        put.headers = {{"Content-Type", "video/*"}};
        put.bearer = token_;
        // Nothing left to send: the file is empty, or the server holds every byte but has not
        // confirmed completion. The request then only asks for the state.
        if (n == 0) {
            put.headers += {{"Content-Range", "bytes */" + total}};
            put.body.clear();
        } else {
            // The end of the range is inclusive: offset 0, a piece of 524288 and a total of
            // 1000000 give "bytes 0-524287/1000000".
            put.headers += {{"Content-Range", "bytes " + QByteArray::number(offset) + '-'
                                                  + QByteArray::number(offset + n - 1) + '/' + total}};
            put.bodyFile = fileName_;
            put.bodyOffset = qint64(offset);
            put.bodyLength = qint64(n);
        }
        put.progress = [this, offset](qint64 sent, qint64, qint64) {
            if (sent > 0)
                ReportProgress(offset + quint64(sent));
            return !IsCancelled();
        };
        platform::HttpResponse r = platform::HttpClient::send(put);
        // Judge the answer; after a fault ask which bytes arrived until an
        // answer says where to go on.
        for (bool asking = false;; asking = true) {
            if (r.cancelled || IsCancelled())
                return FailCancelled();
            if (r.readFailed)
                return Fail(UploadCode::SendFailed,
                            Text("UploadGeneralMsg", "IDS_UPLOAD_ERROR_READ_FILE_ERROR", "Read file failed!"));
            if (r.status == 200 || r.status == 201) {
                ReportProgress(size_);
                if (final)
                    *final = std::move(r);
                return true;
            }
            // A 308 whose range cannot be read gives nullopt and is counted below as a fault, not
            // as a refusal.
            const std::optional<quint64> next = r.status == 308 ? nextFromRange(r) : std::nullopt;
            if (next && *next <= size_) {
                offset = *next;
                ReportProgress(offset);
                if (offset > best) {
                    best = offset;
                    fruitless = 0;
                    // Leaves the inner loop only, so the outer one sends the next piece.
                    break;
                }
                // The query answered: go on from there.  A piece that moved
                // nothing is a fault like a drop.
                if (asking)
                    break;
            } else if (r.status != 308 && !isTransient(r)) {
                return Fail(UploadCode::NoResponse, noResponse);
            }
            // The count survives a query that shows no new progress, so a piece that keeps failing
            // at the same place ends after policy_.attempts faults.
            if (++fruitless > policy_.attempts)
                return Fail(UploadCode::SendFailed, InternetError());
            if (!Pause(fruitless))
                return FailCancelled();
            // Has no body, just the total, so the answer tells how much has arrived without moving
            // data. It is judged at the top of this loop like the answer to a piece.
            platform::HttpRequest ask = BaseRequest("PUT", sessionUrl);
            ask.headers = {{"Content-Range", "bytes */" + total}};
            ask.keepHeaders = {"range"};
            ask.bearer = token_;
            ask.maxResponseBytes = 1 << 20;
            ask.progress = [this](qint64, qint64, qint64) { return !IsCancelled(); };
            r = platform::HttpClient::send(ask);
        }
    }
}

QUrl CUploadTransport::FacebookShareUrl(const QUrl& site, const QString& link, const QString& title)
{
    if (link.isEmpty())
        return {};
    QUrl url = site;
    url.setPath(QStringLiteral("/sharer/sharer.php"));
    QUrlQuery query;
    // Encoded beforehand because QUrlQuery leaves a plus sign as it is, and form decoding would
    // read that as a space; here it becomes %2B.
    query.addQueryItem(QStringLiteral("u"), QString::fromLatin1(QUrl::toPercentEncoding(link)));
    query.addQueryItem(QStringLiteral("t"), QString::fromLatin1(QUrl::toPercentEncoding(title)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QUrl CUploadTransport::TwitterShareUrl(const QUrl& site, const QString& link, const QString& title)
{
    if (link.isEmpty())
        return {};
    QUrl url = site;
    url.setPath(QStringLiteral("/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("status"),
                       QString::fromLatin1(QUrl::toPercentEncoding(title + QLatin1Char('\r') + link)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

// Needs shareLink_ to be set, and has to run before Finish, which delivers the notice. A failure
// here only adds a note and leaves status_ alone.
void CUploadTransport::ShareLink(const QUrl& facebookSite, const QUrl& twitterSite)
{
    QStringList notes;
    int delay = 0;
    if (info_.shareFacebook) {
        const QUrl url = FacebookShareUrl(facebookSite, shareLink_, info_.title);
        // An empty link gives an empty URL, which ends here as a note; only https pages are
        // opened.
        if (url.isEmpty() || url.scheme() != QLatin1String("https")) {
            notes << Text("UploadGeneralMsg", "IDS_SHARE_FACEBOOK_FAILED", "Failed to share video to Facebook!");
        } else {
            opener_(url, 0);
            // The browser takes the second page better once the first is up.
            delay = 2000;
        }
    }
    // The delay is still 0 when no Facebook page was opened, so this page then opens at once.
    if (info_.shareTwitter) {
        const QUrl url = TwitterShareUrl(twitterSite, shareLink_, info_.title);
        if (url.isEmpty() || url.scheme() != QLatin1String("https"))
            notes << Text("UploadGeneralMsg", "IDS_SHARE_TWITTER_FAILED", "Failed to share video to Twitter!");
        else
            opener_(url, delay);
    }
    shareNotice_ = notes.join(QLatin1Char('\n'));
}

#pragma once

#include "platform/HttpClient.h"
#include "platform/TokenStore.h"
#include "produce/OAuthSignIn.h"
#include "produce/ProduceRecords.h"

#include <QString>
#include <QUrl>
#include <functional>

namespace Json {
class Value;
}

// The failure codes an uploader reports; the produce dialog treats the
// cancel code as a cancel and every other one as a failed upload.
namespace UploadCode {
enum : int {
    Ok = 0,
    Request = 2,        // an API request failed or was refused
    NoResponse = 5,     // the video data was not accepted
    NoChannel = 6,      // the account cannot take videos
    DailyLimit = 7,     // too many uploads today
    SendFailed = 9,     // the video data could not be sent
    NoToken = 10,       // not signed in, or the sign-in expired
    OpenFile = 11,      // the produced file cannot be opened
    Cancelled = UploadFileStatus::kCancelledCode,
    NoSpace = 14,       // the account's quota is too small
};
}

// How often a dropped piece is tried again before the upload gives up, and
// how long to wait between tries (a wait is cut short by a cancel).
struct ResumePolicy {
    int attempts = 6;        // consecutive tries that move nothing forward
    int firstDelayMs = 1000; // doubled after each fruitless try
    int maxDelayMs = 30000;
};

// Where the uploader's account lives: the sign-in service (for a refresh)
// and the store of its tokens.
struct UploadAccount {
    OAuthService service;
    platform::TokenStore store;
};

// The state and steps both uploaders share: the file, progress and cancel
// through the task's callback, the status, the account's token with its
// refresh, one API request, the two resumable protocols, and the share
// pages.  Lives on the produce task's thread for one upload.
class CUploadTransport {
public:
    explicit CUploadTransport(UploadAccount account);
    virtual ~CUploadTransport() = default;
    CUploadTransport(const CUploadTransport&) = delete;
    CUploadTransport& operator=(const CUploadTransport&) = delete;

    void SetResumePolicy(const ResumePolicy& policy) { policy_ = policy; }
    void SetCaFile(const QString& file) { caFile_ = file; }

    // Opens a share page of a finished upload after `delayMs`; by default
    // on the UI thread through the desktop's URL handler.
    using UrlOpener = std::function<void(const QUrl& url, int delayMs)>;
    void SetUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }

    const UploadFileStatus& Status() const { return status_; }
    quint64 VideoSize() const { return size_; }
    quint64 Position() const { return position_; }

    // The three common steps, public for the tests of the shared parts.
    void SetStatus(int kind, int code, const QString& message);
    bool IsCancelled();
    void ReportProgress(quint64 position);
    // floor(position * 100 / size + 0.5); 0 for an empty file.
    static int ProgressPercent(quint64 position, quint64 size);

    // The share pages of a link, every value encoded; empty when no link.
    static QUrl FacebookShareUrl(const QUrl& site, const QString& link, const QString& title);
    static QUrl TwitterShareUrl(const QUrl& site, const QString& link, const QString& title);

protected:
    // Starts one upload: the job's values, the task's callback (may be
    // null: then nothing cancels and no progress is told).
    void Begin(const ProduceUploadInfo& info, IUploadFileCallback* callback);
    // Ends the upload: the success or the failure set before, reported once.
    bool Finish(bool ok);
    bool Fail(int code, const QString& message);
    bool FailCancelled();

    bool OpenVideoFile(const QString& path);
    // The first steps of every upload: the file, then the account's token,
    // with a look at the cancel flag after each.
    bool OpenFileAndAccount();
    // A cancel or a failed transfer of an API request ends the upload (true).
    bool Ended(const platform::HttpResponse& response);
    // Loads the account's token, refreshing an expired one; false (and
    // code 10) when there is none or the refresh was refused.
    bool TakeToken();
    // One API request with the bearer token; a 401 refreshes the token once
    // and sends the request again.  Cancel stops it.
    platform::HttpResponse Api(platform::HttpRequest request);

    // The tus upload of the whole file to `uploadUrl`: each PATCH must be
    // answered 204 with the new offset; after a drop a HEAD says where to go
    // on.  True when the server holds the whole file.
    bool SendTus(const QUrl& uploadUrl, quint64 pieceSize, const QList<QPair<QByteArray, QByteArray>>& headers);
    // The content-range upload to a session address: 308 between pieces,
    // 200 or 201 with the answer at the end; after a drop a "bytes */size"
    // query says which bytes arrived.  The last answer goes to `final`.
    bool SendRanges(const QUrl& sessionUrl, quint64 pieceSize, platform::HttpResponse* final);

    // Opens the share pages the user asked for; a missing link is noted in
    // the status, which the dialog shows.
    void ShareLink(const QUrl& facebookSite, const QUrl& twitterSite);

    static QString Text(const char* section, const char* key, const char* english);
    QString InternetError() const;
    // The answer of an API request as a JSON object; false when it is none.
    static bool ParseJsonObject(const QByteArray& body, Json::Value* root);
    // What the services read: compact UTF-8.
    static QByteArray WriteJson(const Json::Value& value);
    // A link the service handed back may be followed only to the host the
    // deployment names (or, for a name, a host in its domain).
    static bool IsOnHost(const QUrl& link, const QUrl& host, bool domainWide);

    ProduceUploadInfo info_;
    QString shareLink_;
    QString fileName_;
    quint64 size_ = 0;
    quint64 position_ = 0;
    platform::SecretString token_;

private:
    // Waits before the next try; false when cancelled meanwhile.
    bool Pause(int tries);
    bool Refresh();
    platform::HttpRequest BaseRequest(const QByteArray& method, const QUrl& url) const;

    UploadAccount account_;
    IUploadFileCallback* callback_ = nullptr;
    UploadFileStatus status_;
    ResumePolicy policy_;
    QString caFile_;
    UrlOpener opener_;
    QString shareNotice_;
    bool refreshed_ = false;
    bool reported_ = false;
};

/*
 * Uploads one video to Vimeo in a fixed order of requests: account quota, creation of the video
 * entry, optional tags, then the bytes over tus and finally the share pages. Run wraps Upload
 * between Begin and Finish, so each early return in Upload still passes its result through Finish.
 * Cancellation is checked between the stages, and a failed stage stops those after it.
 */
#include "produce/CVimeoUploader.h"

#include <json/json.h>

namespace {

const QByteArray kAccept = "application/vnd.vimeo.*+json;version=3.4";
constexpr int kDailyLimitError = 4102;

QString invalidRequest()
{
    return QStringLiteral("Invalid Request Param.");
}

} // namespace

CVimeoUploader::CVimeoUploader(UploadAccount account, VimeoEndpoints endpoints)
    : CUploadTransport(std::move(account)), endpoints_(std::move(endpoints))
{
}

quint64 CVimeoUploader::PieceSizeFor(quint64 pieceSize, quint64 videoSize)
{
    // A size of zero is raised to 1, so a piece is never empty. With 1000000 bytes per piece, a
    // video of 50000000 gets pieces of 10000000, while one of exactly 10000000 keeps the small
    // ones.
    pieceSize = std::max<quint64>(pieceSize, 1);
    return pieceSize * 10 < videoSize ? pieceSize * 10 : pieceSize;
}

QByteArray CVimeoUploader::CreateBody(const ProduceUploadInfo& info, quint64 size)
{
    Json::Value body(Json::objectValue);
    body["description"] = info.description.toStdString();
    body["name"] = info.title.toStdString();
    // The category carries the privacy view here, and the password is sent along just when that
    // view is "password".
    if (info.category == QLatin1String("password"))
        body["password"] = info.password.toStdString();
    body["privacy"]["view"] = info.category.toStdString();
    body["upload"]["approach"] = "tus";
    body["upload"]["size"] = Json::UInt64(size);
    return WriteJson(body);
}

platform::HttpRequest CVimeoUploader::ApiRequest(const QByteArray& method, const QString& path) const
{
    platform::HttpRequest request;
    request.method = method;
    request.url = endpoints_.api;
    // setPath replaces the whole path, so a path in the configured api address is not kept.
    request.url.setPath(path);
    request.headers = {{"Content-Type", "application/json"}, {"Accept", kAccept}};
    return request;
}

bool CVimeoUploader::Run(ProduceUploadInfo info, IUploadFileCallback* callback)
{
    Begin(info, callback);
    return Finish(Upload());
}

bool CVimeoUploader::Upload()
{
    if (!OpenFileAndAccount())
        return false;

    // Room for the video?
    platform::HttpResponse r = Api(ApiRequest("GET", QStringLiteral("/me")));
    if (Ended(r))
        return false;
    if (!r.ok())
        return Fail(UploadCode::Request, invalidRequest());
    Json::Value me;
    // Stays zero when the reply does not parse or holds no unsigned number there, and a video with
    // any bytes is then refused for lack of space. Free space equal to the video's size is enough.
    quint64 free = 0;
    if (ParseJsonObject(r.body, &me)) {
        const Json::Value& space = me["upload_quota"]["space"]["free"];
        if (space.isUInt64())
            free = space.asUInt64();
    }
    if (free < size_)
        return Fail(UploadCode::NoSpace,
                    Text("UploadGeneralMsg", "IDS_UPLOAD_ERROR_FREE_SPACE", "Insufficient upload space!"));
    if (IsCancelled())
        return FailCancelled();

    // The video, made for a tus upload.
    platform::HttpRequest create = ApiRequest("POST", QStringLiteral("/me/videos"));
    create.body = CreateBody(info_, size_);
    r = Api(create);
    if (Ended(r))
        return false;
    Json::Value made;
    const bool parsed = ParseJsonObject(r.body, &made);
    // Tested before the general status check, which would otherwise report the daily limit as a
    // plain request error.
    if (r.status == 403 && parsed && made["error_code"].isInt() && made["error_code"].asInt() == kDailyLimitError)
        return Fail(UploadCode::DailyLimit, Text("UploadVimeo", "IDS_PRODUCE_ERROR_UPLOAD_NUMBER_LIMIT",
                                                 "You've hit your maximum number of uploads for today."));
    if (!r.ok())
        return Fail(UploadCode::Request, r.reason);
    auto text = [](const Json::Value& v) { return v.isString() ? QString::fromStdString(v.asString()) : QString(); };
    if (parsed) {
        shareLink_ = text(made["link"]);
        // The share link is optional: one that is not https is dropped and the upload goes on.
        if (!QUrl(shareLink_).isValid() || QUrl(shareLink_).scheme() != QLatin1String("https"))
            shareLink_.clear();
    }
    // Missing fields become empty strings and are judged where they are used: the upload link at
    // once, the uri only when there are keywords to send.
    const QString uri = parsed ? text(made["uri"]) : QString();
    const QUrl uploadLink(parsed && made["upload"].isObject() ? text(made["upload"]["upload_link"]) : QString());
    // The video's bytes go only to the upload host the deployment names.
    if (!IsOnHost(uploadLink, endpoints_.upload, true))
        return Fail(UploadCode::Request, Text("UploadGeneralMsg", "IDS_UPLOAD_NO_ADDRESS",
                                              "The service gave no usable upload address."));
    if (IsCancelled())
        return FailCancelled();

    // The tags go to the video the service named.
    if (!info_.keywords.isEmpty()) {
        // The uri becomes part of a request path, so it has to stay below /videos/: "/videos/123"
        // leads to "/videos/123/tags".
        if (!uri.startsWith(QLatin1String("/videos/")) || uri.contains(QLatin1Char('?'))
            || uri.contains(QLatin1String("..")))
            return Fail(UploadCode::Request, invalidRequest());
        platform::HttpRequest tags = ApiRequest("PUT", uri + QStringLiteral("/tags"));
        Json::Value body(Json::objectValue);
        body["name"] = info_.keywords.toStdString();
        tags.body = WriteJson(body);
        r = Api(tags);
        if (Ended(r))
            return false;
        // Refused tags fail the whole upload, before any of the video's bytes are sent.
        if (!r.ok())
            return Fail(UploadCode::Request, invalidRequest());
    }
    if (IsCancelled())
        return FailCancelled();

    if (!SendTus(uploadLink, PieceSizeFor(pieceSize_, size_), {{"Accept", kAccept}}))
        return false;
    if (IsCancelled())
        return FailCancelled();
    // Reached only after the pieces went through and no cancel came in.
    ShareLink(endpoints_.facebook, endpoints_.twitter);
    return true;
}

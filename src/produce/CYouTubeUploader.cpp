/*
 * Uploads one produced file in two stages: a JSON request opens a session, and the address the
 * service gives back then takes the file's bytes in ranges. Run hands the details to Begin and
 * passes Upload's result through Finish, so Upload can leave at any step with a plain bool. The
 * last answer holds the video's id, from which the watch link is built.
 */
#include "produce/CYouTubeUploader.h"

#include <QUrlQuery>

#include <json/json.h>

CYouTubeUploader::CYouTubeUploader(UploadAccount account, YouTubeEndpoints endpoints)
    : CUploadTransport(std::move(account)), endpoints_(std::move(endpoints))
{
}

// For example, "one, two,,three" gives "one", " two" with its leading space, and "three".
QStringList CYouTubeUploader::SplitTags(const QString& keywords)
{
    return keywords.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QByteArray CYouTubeUploader::SessionBody(const ProduceUploadInfo& info)
{
    Json::Value body(Json::objectValue);
    Json::Value& snippet = body["snippet"];
    snippet["title"] = info.title.toStdString();
    snippet["description"] = info.description.toStdString();
    Json::Value tags(Json::arrayValue);
    // Empty keywords send a list with one empty tag. Keywords made of commas alone, such as ",,",
    // are not empty but split into nothing, so they send an empty list.
    if (info.keywords.isEmpty())
        tags.append("");
    for (const QString& tag : SplitTags(info.keywords))
        tags.append(tag.toStdString());
    snippet["tags"] = tags;
    snippet["categoryId"] = info.category.toStdString();
    body["status"]["privacyStatus"] = info.isPrivate ? "private" : "public";
    return WriteJson(body);
}

bool CYouTubeUploader::Run(ProduceUploadInfo info, IUploadFileCallback* callback)
{
    Begin(info, callback);
    return Finish(Upload());
}

bool CYouTubeUploader::Upload()
{
    if (!OpenFileAndAccount())
        return false;

    // A resumable session carrying the video's details.
    platform::HttpRequest session;
    session.method = "POST";
    session.url = endpoints_.api;
    session.url.setPath(QStringLiteral("/upload/youtube/v3/videos"));
    session.url.setQuery(QStringLiteral("uploadType=resumable&part=snippet,status,contentDetails"));
    session.headers = {{"Content-Type", "application/json; charset=utf-8"},
                       {"X-Upload-Content-Length", QByteArray::number(size_)},
                       {"X-Upload-Content-Type", "video/*"}};
    // The session's address comes back in this header and is read below under the same lower-case
    // name.
    session.keepHeaders = {"location"};
    session.body = SessionBody(info_);
    const platform::HttpResponse r = Api(session);
    if (Ended(r))
        return false;
    if (!r.ok())
        return Fail(UploadCode::NoChannel, r.reason);
    const QUrl sessionUrl(QString::fromUtf8(r.headers.value("location")));
    // The video's bytes go only back to the API host.
    if (!IsOnHost(sessionUrl, endpoints_.api, false))
        return Fail(UploadCode::NoChannel, Text("UploadGeneralMsg", "IDS_UPLOAD_NO_ADDRESS",
                                                "The service gave no usable upload address."));
    // A cancel during the session request stops the run here, before the ranges are sent.
    if (IsCancelled())
        return FailCancelled();

    platform::HttpResponse answer;
    if (!SendRanges(sessionUrl, pieceSize_, &answer))
        return false;
    if (IsCancelled())
        return FailCancelled();
    // The file has been sent by now, so an answer without a usable id does not fail the upload: no
    // watch link is set here and the result stays true.
    Json::Value video;
    if (ParseJsonObject(answer.body, &video) && video["id"].isString() && !video["id"].asString().empty()) {
        QUrl watch = endpoints_.site;
        watch.setPath(QStringLiteral("/watch"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("v"), QString::fromStdString(video["id"].asString()));
        watch.setQuery(query);
        shareLink_ = watch.toString(QUrl::FullyEncoded);
    }
    ShareLink(endpoints_.facebook, endpoints_.twitter);
    return true;
}

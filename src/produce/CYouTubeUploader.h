#pragma once

#include "produce/UploadTransport.h"

// The hosts a YouTube upload talks to; the deployment may point them
// elsewhere (the tests at their own server).
struct YouTubeEndpoints {
    QUrl api{QStringLiteral("https://www.googleapis.com")};
    QUrl site{QStringLiteral("https://www.youtube.com")};
    QUrl facebook{QStringLiteral("https://www.facebook.com")};
    QUrl twitter{QStringLiteral("https://twitter.com")};
};

// Puts a produced video on YouTube: a resumable session made with the
// video's details, the file in ranges, the watch page of its id, the share
// pages.
class CYouTubeUploader : public CUploadTransport {
public:
    CYouTubeUploader(UploadAccount account, YouTubeEndpoints endpoints);

    // Bytes per request; the service wants multiples of 256 KiB but the last.
    void SetPieceSize(quint64 bytes) { pieceSize_ = bytes; }
    // True when the whole video arrived; reports its status exactly once.
    bool Run(ProduceUploadInfo info, IUploadFileCallback* callback);

    // The keywords split at commas, empty parts skipped, none trimmed.
    static QStringList SplitTags(const QString& keywords);
    // The session request's body: the details and the privacy.
    static QByteArray SessionBody(const ProduceUploadInfo& info);

private:
    bool Upload();

    YouTubeEndpoints endpoints_;
    quint64 pieceSize_ = 32 * 256 * 1024;
};

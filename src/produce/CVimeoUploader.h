#pragma once

#include "produce/UploadTransport.h"

// The hosts a Vimeo upload talks to; the deployment may point them
// elsewhere (the tests at their own server).
struct VimeoEndpoints {
    QUrl api{QStringLiteral("https://api.vimeo.com")};
    // The tus host; an upload link outside its domain is refused.
    QUrl upload{QStringLiteral("https://files.tus.vimeo.com")};
    QUrl facebook{QStringLiteral("https://www.facebook.com")};
    QUrl twitter{QStringLiteral("https://twitter.com")};
};

// Puts a produced video on Vimeo: the quota, the video made with the tus
// approach, its tags, the file in resumable pieces, the share pages.
class CVimeoUploader : public CUploadTransport {
public:
    CVimeoUploader(UploadAccount account, VimeoEndpoints endpoints);

    // Bytes per PATCH; grown tenfold once for a video of more than ten.
    void SetPieceSize(quint64 bytes) { pieceSize_ = bytes; }
    // True when the whole video arrived; reports its status exactly once.
    bool Run(ProduceUploadInfo info, IUploadFileCallback* callback);

    // The create request's body for a video of `size` bytes.
    static QByteArray CreateBody(const ProduceUploadInfo& info, quint64 size);
    // The piece size used for a video: tenfold when ten pieces fall short.
    static quint64 PieceSizeFor(quint64 pieceSize, quint64 videoSize);

private:
    bool Upload();
    platform::HttpRequest ApiRequest(const QByteArray& method, const QString& path) const;

    VimeoEndpoints endpoints_;
    quint64 pieceSize_ = 1000000;
};

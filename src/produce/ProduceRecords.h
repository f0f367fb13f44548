#pragma once

#include "model/CTDocument.h"

#include <QString>

// Where a produce run's file goes after it is written.
enum class UploadKind : int { FileOnly = 0, YouTube = 1, Vimeo = 2 };

// The upload page's choices, read by the uploaders.  The sign-in exchanges
// its code for tokens at once, so no code travels here.
struct ProduceUploadInfo {
    QString title;
    QString description;
    QString category; // the YouTube category id, or Vimeo's privacy in lower case
    QString keywords;
    QString uploadFile;
    QString password; // Vimeo's password privacy only
    int isPrivate = 0;
    int shareFacebook = 0;
    int shareTwitter = 0;
};

ProduceUploadInfo& CopyUploadInfo(ProduceUploadInfo& target, const ProduceUploadInfo& source);

// What the wizard returns and the produce dialog runs.
struct ProduceJob {
    UploadKind uploadKind = UploadKind::FileOnly;
    ProduceOutputSettings output;
    ProduceUploadInfo upload; // empty for a file-only run
};

// An uploader's one final report.
struct UploadFileStatus {
    enum Kind { Success = 0, Error = 1 };
    static constexpr int kCancelledCode = 12;
    int kind = Error;
    int code = 0;
    QString message; // shown after a failure
    QString link;    // the uploaded video's page after a success
};

// How an uploader reports progress, asks whether to go on and delivers its
// final result; called on the produce task's thread.
class IUploadFileCallback {
public:
    virtual void OnUploadProgress(int percent) = 0;
    virtual bool ShouldContinueUpload() = 0;
    virtual void OnUploadStatus(const UploadFileStatus* status) = 0;

protected:
    ~IUploadFileCallback() = default;
};

#pragma once

#include "engine/KerboVETypes.h"
#include "produce/ProduceRecords.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The states of a produce run as the dialog shows them.
namespace ProduceStatus {
enum Code {
    Closed = 0,
    Started = 1,
    Rendering = 2,
    ProduceFailed = 3,
    Uploading = 4,
    UploadFailed = 5,
    Cancelled = 6,
    Complete = 7,
};
inline bool IsFinal(int code)
{
    return code == ProduceFailed || code == UploadFailed || code == Cancelled || code == Complete;
}
} // namespace ProduceStatus

// One produce run on its own thread: the render, then the upload when the
// job asks for one.  The engine and the uploader report through the
// callbacks on that thread; every report leaves as a queued signal of
// values, and exactly one final status ends each run; a failed render's
// status carries the engine's reason as its message.  The cancel flag is
// the only thing the UI thread writes while a run goes on.
class CProduceTask : public QObject, public KerboVE::KerboVETranscoderCallback, public IUploadFileCallback {
    Q_OBJECT
public:
    // Runs the prepared merge job with the given callback; true on success,
    // else *why holds the engine's reason (it may stay empty).
    using ProduceStep = std::function<bool(KerboVE::KerboVETranscoderCallback* callback, QString* why)>;
    // Uploads the produced file; reports through the callback.
    using UploadStep = std::function<void(const ProduceUploadInfo& info, IUploadFileCallback* callback)>;

    struct Run {
        UploadKind uploadKind = UploadKind::FileOnly;
        ProduceStep produce;
        UploadStep upload;
        ProduceUploadInfo info;
    };

    explicit CProduceTask(QObject* parent = nullptr);
    // Cancels a run that still goes on and joins its thread.
    ~CProduceTask() override;

    // False while a run goes on.  UI thread.
    bool Start(Run run);
    void Cancel() { cancel_.store(true); }
    bool IsCancelled() const { return cancel_.load(); }
    bool IsRunning() const { return running_.load(); }
    // Joins a finished run's thread; waits at most `boundMs` for one that
    // still runs and tells whether it was joined.
    bool Join(int boundMs);

    // KerboVETranscoderCallback, on the engine's thread.
    void OnProgress(double done, double total) override;
    void OnStatus(int32_t code) override;
    bool ShouldContinue() override { return !cancel_.load(); }
    // IUploadFileCallback, on the task's thread.
    void OnUploadProgress(int percent) override;
    bool ShouldContinueUpload() override { return !cancel_.load(); }
    void OnUploadStatus(const UploadFileStatus* status) override;

    // The percent of a progress report: -1 for a report to ignore.
    static int ProgressPercent(double done, double total);

signals:
    void statusReport(int code, const QString& message, const QString& link);
    void progressReport(int percent);

private:
    void body(Run run);

    std::thread thread_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> running_{false};
    std::atomic<int> engineStatus_{-1};
    std::atomic<int> lastPercent_{-1};
    bool uploadReported_ = false; // task thread only
    UploadFileStatus uploadStatus_;
    std::mutex doneMutex_;
    std::condition_variable doneCondition_;
};

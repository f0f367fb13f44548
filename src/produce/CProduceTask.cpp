/*
 * Runs one job on a worker thread: the render, then the upload unless only a file is wanted. The
 * steps call back with progress and status; progress goes out as signals, while the status is kept
 * until body judges the outcome and sends the closing statusReport. The signals come from the
 * worker, so receivers living in another thread get them queued under Qt's default connection.
 * running_, doneMutex_ and doneCondition_ let Join wait with a bound.
 */
#include "produce/CProduceTask.h"

#include "core/CMultiLanguage.h"
#include "platform/Trace.h"

#include <QMetaType>
#include <algorithm>
#include <chrono>
#include <cmath>

CProduceTask::CProduceTask(QObject* parent) : QObject(parent) {}

CProduceTask::~CProduceTask()
{
    // The thread uses this object, so the destructor may not return before it ends. The bounded
    // wait only serves to leave a trace of a slow stop; the join after it has no limit.
    cancel_.store(true);
    // The engine stops at its next poll; a frame or a piece is the longest
    // wait.
    if (!Join(60000))
        platform::trace(QStringLiteral("The produce run is slow to stop; waiting for it."));
    if (thread_.joinable())
        thread_.join();
}

bool CProduceTask::Start(Run run)
{
    if (running_.load())
        return false;
    // A run that has ended leaves its thread joinable, and assigning over such a thread would end
    // the program.
    if (thread_.joinable())
        thread_.join();
    cancel_.store(false);
    // -1 stands for nothing reported yet, in lastPercent_ too, where it lets a first report of 0
    // through.
    engineStatus_.store(-1);
    lastPercent_.store(-1);
    uploadReported_ = false;
    uploadStatus_ = UploadFileStatus{};
    // Set before the thread exists, so that a Join right after Start waits for the run.
    running_.store(true);
    thread_ = std::thread([this, run = std::move(run)]() mutable { body(std::move(run)); });
    return true;
}

bool CProduceTask::Join(int boundMs)
{
    {
        // A bound of 0 or less only asks whether the run is over. On false the thread goes on and
        // can be joined later.
        std::unique_lock<std::mutex> lock(doneMutex_);
        if (!doneCondition_.wait_for(lock, std::chrono::milliseconds(std::max(boundMs, 0)),
                                     [this] { return !running_.load(); }))
            return false;
    }
    if (thread_.joinable())
        thread_.join();
    return true;
}

int CProduceTask::ProgressPercent(double done, double total)
{
    // Written as a negation so that a total that is not a number is caught as well. -1 means
    // unknown, and OnProgress drops it.
    if (!(total > 0) || std::isnan(done))
        return -1;
    const double percent = done * 100.0 / total;
    if (percent <= 0)
        return 0;
    if (percent >= 100)
        return 100;
    // Cuts off the fraction: 299 of 1000 gives 29.
    return int(percent);
}

void CProduceTask::OnProgress(double done, double total)
{
    const int percent = ProgressPercent(done, total);
    // The exchange stores and compares in one step, so a percentage is sent only when it differs
    // from the last one.
    if (percent < 0 || lastPercent_.exchange(percent) == percent)
        return;
    emit progressReport(percent);
}

void CProduceTask::OnStatus(int32_t code)
{
    engineStatus_.store(code);
}

void CProduceTask::OnUploadProgress(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (lastPercent_.exchange(percent) != percent)
        emit progressReport(percent);
}

void CProduceTask::OnUploadStatus(const UploadFileStatus* status)
{
    // The first report counts and later ones are ignored. It is copied, since body reads it after
    // the upload step has returned.
    if (!status || uploadReported_)
        return;
    uploadReported_ = true;
    uploadStatus_ = *status;
}

void CProduceTask::body(Run run)
{
    auto finish = [this](int code, const QString& message = QString(), const QString& link = QString()) {
        {
            // Changed under the mutex, or Join could miss the wake-up between its test and its
            // wait. It comes before the report, so a queued receiver that answers with Start finds
            // the task free.
            std::lock_guard<std::mutex> lock(doneMutex_);
            running_.store(false);
        }
        doneCondition_.notify_all();
        emit statusReport(code, message, link);
    };
    emit statusReport(ProduceStatus::Rendering, QString(), QString());
    bool produced = false;
    QString why;
    try {
        produced = run.produce && run.produce(this, &why);
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
        produced = false;
    }
    // The cancel flag wins: an engine that answers a cancel with a failure
    // still shows as cancelled.  A run the engine never reported on failed.
    if (cancel_.load() || engineStatus_.load() == KerboVE::JobStatus::Cancelled)
        return finish(ProduceStatus::Cancelled);
    // Both are needed: the step's own success and the engine's report that it finished.
    if (!produced || engineStatus_.load() != KerboVE::JobStatus::Finished) {
        platform::traceFailure(QStringLiteral("The produce run failed: %1")
                                   .arg(!why.isEmpty() ? why
                                        : produced     ? QStringLiteral("the engine did not report the end of the render")
                                                       : QStringLiteral("the engine gave no reason")));
        return finish(ProduceStatus::ProduceFailed, why);
    }
    if (run.uploadKind == UploadKind::FileOnly)
        return finish(ProduceStatus::Complete);

    // The render left the percentage near its end. Storing 0 beside the report below starts the
    // upload afresh and keeps its own first 0 from being sent twice.
    lastPercent_.store(0);
    emit statusReport(ProduceStatus::Uploading, QString(), QString());
    emit progressReport(0);
    if (run.upload) {
        try {
            run.upload(run.info, this);
        } catch (const std::exception& e) {
            // Only traced here. The outcome rests on what the upload reported, so a throw without
            // a report ends below as an upload without a result.
            platform::traceFailure(QStringLiteral("The upload failed: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    if (cancel_.load() || (uploadReported_ && uploadStatus_.kind == UploadFileStatus::Error
                           && uploadStatus_.code == UploadFileStatus::kCancelledCode))
        return finish(ProduceStatus::Cancelled);
    if (!uploadReported_)
        return finish(ProduceStatus::UploadFailed,
                      LoadLangString(QStringLiteral("ProduceProcessDlg"), QStringLiteral("IDS_UPLOAD_NO_RESULT"),
                                     QStringLiteral("The upload ended without a result.")));
    if (uploadStatus_.kind == UploadFileStatus::Success)
        return finish(ProduceStatus::Complete, uploadStatus_.message, uploadStatus_.link);
    platform::traceFailure(QStringLiteral("The upload failed: %1").arg(uploadStatus_.message));
    return finish(ProduceStatus::UploadFailed, uploadStatus_.message);
}

#include "composition/CLayerDecodeThread.h"

#include "composition/TransitionRenderInfo.h"
#include "document/CProject.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/elements/CTMedia.h"
#include "platform/Trace.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

std::function<void()> MakeQueuedRepaint(QObject* window, std::function<void()> repaint)
{
    const QPointer<QObject> guard(window);
    return [guard, repaint] {
        // The window is only looked at on the UI thread, where it may have
        // gone meanwhile; the application object outlives every window.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || !repaint)
            return;
        QMetaObject::invokeMethod(
            app,
            [guard, repaint] {
                if (guard)
                    repaint();
            },
            Qt::QueuedConnection);
    };
}

CLayerDecodeThread::CLayerDecodeThread(LayerDecodeThreadServices services) : services_(std::move(services)) {}

CLayerDecodeThread::~CLayerDecodeThread()
{
    Stop();
}

std::vector<CLayerDecodeThread::BoundaryFrame> CLayerDecodeThread::boundaryFramesOf(const ElementList& elements) const
{
    std::vector<BoundaryFrame> frames;
    if (elements.empty() || !services_.frames)
        return frames;
    const float factor = services_.proxyFactor ? services_.proxyFactor()
                                               : (CProject::Current() ? CProject::Current()->GetProxyChoice().factor : 1.0f);
    const double fps = services_.frameRate ? services_.frameRate() : GetProjectFrameRate();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        const ElementPtr& element = *it;
        CTransitionPropertyController* transitions = element ? CTransitionPropertyController::Of(element.get()) : nullptr;
        if (!transitions)
            continue;
        // The first transition shows the element before's last frame, the
        // second the element after's first frame.  A neighbour that is
        // neither video nor picture needs no frame, and the other end is
        // still looked at.
        for (int which = 0; which < 2; ++which) {
            const TransitionPtr transition = transitions->GetTransition(which);
            const TransitionPtr partner = transition ? transition->GetConnectedPartner() : nullptr;
            const CTElement* neighbour = partner ? partner->GetOwnerElement() : nullptr;
            if (!neighbour)
                continue;
            const MediaFrameKey key = TransitionBoundaryFrameKey(*neighbour, which, fps);
            if (!key.IsValid())
                continue;
            const auto* media = dynamic_cast<const CTMedia*>(neighbour);
            frames.push_back({key, media ? media->GetPreviewSize(factor) : QSize()});
        }
    }
    return frames;
}

void CLayerDecodeThread::StartTransitionFrameCaching(const ElementList& elements)
{
    // The document is read here, on its own thread; the worker only decodes
    // what is named by value, so later edits cannot race with it.
    std::vector<BoundaryFrame> frames = boundaryFramesOf(elements);
    std::lock_guard<std::mutex> lock(mutex_);
    // Frames of the earlier list are of no use any more.
    stopLocked();
    if (frames.empty())
        return;
    auto run = std::make_shared<Run>();
    try {
        thread_ = std::thread(&CLayerDecodeThread::DecodeMediaThread, std::move(frames), services_, run);
        run_ = std::move(run);
    } catch (...) {
        platform::traceException(QStringLiteral("The layer decode thread could not start"));
    }
}

void CLayerDecodeThread::Stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    stopLocked();
}

void CLayerDecodeThread::stopLocked()
{
    if (!thread_.joinable())
        return;
    const std::shared_ptr<Run> run = run_;
    run->stop.store(true);
    bool ended = false;
    {
        std::unique_lock<std::mutex> wait(run->mutex);
        ended = run->finished.wait_for(wait, services_.joinBound, [&] { return run->done; });
    }
    if (ended) {
        thread_.join();
    } else {
        // A decode that does not come back must not hang the editor; the
        // thread holds its own references to everything it uses.
        platform::traceWarning(QStringLiteral("The layer decode thread did not end in time and was left running"));
        thread_.detach();
    }
    run_.reset();
}

bool CLayerDecodeThread::WaitUntilDone(std::chrono::milliseconds bound)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable())
        return true;
    const std::shared_ptr<Run> run = run_;
    {
        std::unique_lock<std::mutex> wait(run->mutex);
        if (!run->finished.wait_for(wait, bound, [&] { return run->done; }))
            return false;
    }
    thread_.join();
    run_.reset();
    return true;
}

bool CLayerDecodeThread::IsRunning() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!run_)
        return false;
    std::lock_guard<std::mutex> state(run_->mutex);
    return !run_->done;
}

void CLayerDecodeThread::DecodeMediaThread(std::vector<BoundaryFrame> frames, LayerDecodeThreadServices services,
                                           std::shared_ptr<Run> run)
{
    try {
        for (BoundaryFrame& frame : frames) {
            if (run->stop.load())
                break;
            if (services.frames->CacheFrame(frame.key, &frame.size) != 0) {
                if (services.repaint)
                    services.repaint();
            } else {
                platform::traceWarning(QStringLiteral("A transition frame of media %1 at %2 s could not be cached")
                                    .arg(frame.key.mediaId)
                                    .arg(frame.key.Seconds()));
            }
        }
    } catch (...) {
        platform::traceException(QStringLiteral("The layer decode thread"));
    }
    platform::trace(QStringLiteral("The layer decode thread ends"));
    {
        std::lock_guard<std::mutex> lock(run->mutex);
        run->done = true;
    }
    run->finished.notify_all();
}

#include "composition/PreviewControllerCore.h"

using namespace preview_core;

PreviewControllerCore::PreviewControllerCore(PreviewControllerServices services)
    : services_(std::move(services))
{
    // The sound callback reads the volume from the output's atomic; the
    // volume manager's signal keeps it current.
    audio_.setVolume(CVolumeManager::GetInstance().GetStoredVolume() * 128 / 100);
    audio_.setMostLag(kMostSoundLag);
    volumeConnection_ = CVolumeManager::GetInstance().volumeChanged.connect(
        [this](int volume) { audio_.setVolume(volume * 128 / 100); });
    manager_ = std::make_shared<CMoMultiLayerManager>();
    renderer_ = std::make_shared<CMoLayerRenderer>(services_.compositor);
    renderer_->SetLayerManager(manager_);
    requestRenderer_ = std::make_shared<CMoLayerRenderer>(services_.compositor);
    requestRenderer_->SetLayerManager(manager_);
    requestWrapper_ = pimage::CreateDirect2DDeviceContext();
    canvasRenderer_ = std::make_shared<CMoLayerRenderer>(services_.compositor);
    canvasRenderer_->SetLayerManager(manager_);
    canvasWrapper_ = pimage::CreateDirect2DDeviceContext();
    if (services_.holder)
        services_.holder->SetLayerManager(manager_);
}

PreviewControllerCore::~PreviewControllerCore()
{
    // Only a thread that was given up on can drop the last reference, and
    // its handle was detached then; a handle still joinable here belongs to
    // a thread that has finished with the core.
    for (std::thread* t : {&clockThread_, &requestThread_, &commandThread_, &videoThread_, &audioThread_})
        if (t->joinable())
            t->detach();
}

double PreviewControllerCore::frameRate() const
{
    const double fps = services_.frameRate ? services_.frameRate() : GetProjectFrameRate();
    return fps > 0 ? fps : 30.0;
}

void PreviewControllerCore::Init()
{
    std::lock_guard<std::mutex> life(lifeMutex_);
    if (commandThread_.joinable())
        return;
    quit_.store(0);
    if (services_.clockThread)
        startThread(clockThread_, clockDone_, &PreviewControllerCore::clockLoop);
    startThread(requestThread_, requestDone_, &PreviewControllerCore::requestLoop);
    startThread(commandThread_, commandDone_, &PreviewControllerCore::commandLoop);
}

void PreviewControllerCore::startThread(std::thread& thread, std::shared_future<void>& done,
                                        void (PreviewControllerCore::*loop)(const std::atomic<bool>&))
{
    auto finished = std::make_shared<std::promise<void>>();
    const std::shared_future<void> before = done;
    done = finished->get_future().share();
    // The thread holds the core, never the controller: one left running
    // past Close keeps what it reads alive until it ends.
    thread = std::thread([self = shared_from_this(), finished, loop, before, life = life_] {
        tLife = life.get();
        // Never beside the thread it takes the place of: one given up on
        // at a Close leaves an engine call only to find its life ended.
        bool waited = false;
        while (before.valid() && before.wait_for(kPredecessorBound) != std::future_status::ready && !life->load())
            if (!std::exchange(waited, true))
                platform::traceWarning(QStringLiteral("A preview thread waits for the one it replaces to end"));
        try {
            if (!life->load())
                ((*self).*loop)(*life);
        } catch (...) {
            platform::traceException(QStringLiteral("preview thread"));
        }
        finished->set_value();
    });
}

void PreviewControllerCore::joinThread(std::thread& thread, const std::shared_future<void>& done,
                                       std::chrono::steady_clock::time_point deadline)
{
    if (!thread.joinable())
        return;
    if (!done.valid() || done.wait_until(deadline) == std::future_status::ready) {
        thread.join();
        return;
    }
    // An engine call that does not come back must not hang the editor's
    // exit; the thread was told to stop (its life ended) and ends on its
    // own, and the one started in its place waits for that.
    platform::traceWarning(QStringLiteral("A preview thread did not end in time and was left running"));
    thread.detach();
}

void PreviewControllerCore::Close()
{
    // A play going on ends as at a stop (its line in the log), which waits
    // for nothing.
    Stop(1, 1);
    std::lock_guard<std::mutex> life(lifeMutex_);
    quit_.store(1);
    life_->store(true);
    {
        std::lock_guard<std::mutex> lock(stoppedMutex_);
        cancelStart();
    }
    // Every wait a thread may sit in is woken: its own, and the player's
    // for the frame a fetch waits on.
    ++prefetchCalls_;
    ++requestCalls_;
    ++startCalls_;
    if (services_.holder)
        services_.holder->WakeFetches();
    commandWake_.notify();
    requestWake_.notify();
    prefetchWake_.notify();
    clockWake_.notify();
    const auto deadline = std::chrono::steady_clock::now() + services_.joinBound;
    joinThread(commandThread_, commandDone_, deadline);
    joinThread(requestThread_, requestDone_, deadline);
    joinThread(clockThread_, clockDone_, deadline);
    joinThread(videoThread_, videoDone_, deadline);
    joinThread(audioThread_, audioDone_, deadline);
    audio_.close();
    audioOpen_.store(0);
    clearQueues();
    requests_.Clear();
    commands_.Clear();
    if (manager_)
        manager_->Clear();
    canvasFrame_.store(nullptr);
    // The threads of the next Init live a life of their own.
    life_ = std::make_shared<std::atomic<bool>>(false);
}

CMoEditablePreviewController::CMoEditablePreviewController(PreviewControllerServices services)
    : core_(std::make_shared<PreviewControllerCore>(std::move(services)))
{
}

CMoEditablePreviewController::~CMoEditablePreviewController()
{
    Close();
}

void CMoEditablePreviewController::Init() { core_->Init(); }

void CMoEditablePreviewController::Close() { core_->Close(); }

void CMoEditablePreviewController::Play(double start, bool rewound) { core_->Play(start, rewound); }

void CMoEditablePreviewController::Stop(int haltPrefetch, int clearQueues) { core_->Stop(haltPrefetch, clearQueues); }

int CMoEditablePreviewController::IsStopped() const { return core_->IsIdle(); }

void CMoEditablePreviewController::SeekTo(double time) { core_->SeekTo(time); }

void CMoEditablePreviewController::PushRequest(std::unique_ptr<PreviewRequest> request)
{
    core_->PushRequest(std::move(request));
}

void CMoEditablePreviewController::PushCommand(std::unique_ptr<PreviewCommand> command)
{
    core_->PushCommand(std::move(command));
}

void CMoEditablePreviewController::MarkNeedsReseek() { core_->needsReseek_.store(1); }

void CMoEditablePreviewController::SetColorPickMode(int mode) { core_->SetColorPickMode(mode); }

void CMoEditablePreviewController::SetPlayRange(PreviewPlayRange range) { core_->SetPlayRange(range); }

LayerManagerPtr CMoEditablePreviewController::GetLayerManager() const { return core_->manager_; }

std::shared_ptr<CPreviewEngineHolder> CMoEditablePreviewController::GetHolder() const { return core_->services_.holder; }

std::shared_ptr<CMoLayerRenderer> CMoEditablePreviewController::GetRenderer() const { return core_->renderer_; }

PreviewDropCounts CMoEditablePreviewController::DropCounts() const { return core_->DropCounts(); }

PreviewPlayCounts CMoEditablePreviewController::LastPlayCounts() const { return core_->LastPlayCounts(); }

std::size_t CMoEditablePreviewController::QueuedFrames() const { return core_->QueuedFrames(); }

std::int64_t CMoEditablePreviewController::QueuedBytes() const { return core_->QueuedBytes(); }

std::uint64_t CMoEditablePreviewController::PrefetchRoomWaits() const { return core_->roomWaits_.load(); }

int CMoEditablePreviewController::PrefetchLoopsAtOnce() const { return core_->mostVideoLoops_.load(); }

std::size_t CMoEditablePreviewController::QueuedRequests() const { return core_->requests_.Size(); }

std::size_t CMoEditablePreviewController::QueuedCommands() const { return core_->commands_.Size(); }

void CMoEditablePreviewController::SetCanvasLayout(std::shared_ptr<const CanvasFrameLayout> layout)
{
    core_->canvasLayout_.store(std::move(layout));
}

std::shared_ptr<const ComposedCanvasFrame> CMoEditablePreviewController::CanvasFrame() const
{
    return core_->CanvasFrame();
}

void CMoEditablePreviewController::Tick() { core_->Tick(); }

double CMoEditablePreviewController::GetClockTime() const { return core_->GetClockTime(); }

KerboVE::AudioOutput& CMoEditablePreviewController::Audio() { return core_->audio_; }

void PlayFromDocument(CTDocument& document, CMoEditablePreviewController& controller)
{
    PreviewPlayRange range;
    document.GetPlayRange(&range.start, &range.end);
    double start = 0;
    const bool rewound = document.MovePlayheadToPlayStart(&start);
    range.playhead = start;
    controller.SetPlayRange(range);
    controller.Play(start, rewound);
}

PreviewControllerHooks MakeQueuedPreviewHooks(QObject* receiver, PreviewControllerHooks h)
{
    QPointer<QObject> to(receiver);
    PreviewControllerHooks out;
    auto post = [to](std::function<void()> call) {
        if (to)
            QMetaObject::invokeMethod(to.data(), std::move(call), Qt::QueuedConnection);
    };
    if (h.started)
        out.started = [post, f = h.started] { post(f); };
    if (h.stopped)
        out.stopped = [post, f = h.stopped] { post(f); };
    if (h.position)
        out.position = [post, f = h.position](double t, int s, int e) { post([f, t, s, e] { f(t, s, e); }); };
    if (h.renderedFrame)
        out.renderedFrame = [post, f = h.renderedFrame](QImage image, double t) {
            post([f, image = std::move(image), t] { f(image, t); });
        };
    if (h.invalidate)
        out.invalidate = [post, f = h.invalidate] { post(f); };
    if (h.previewRebuilt)
        out.previewRebuilt = [post, f = h.previewRebuilt] { post(f); };
    if (h.clearFrameCache)
        out.clearFrameCache = [post, f = h.clearFrameCache] { post(f); };
    return out;
}

int CMoEditablePreviewController::SaveElementPicture(const std::shared_ptr<CTElement>& element, const QString& path,
                                                     QSize size) const
{
    ElementPictureSources sources;
    sources.project = core_->services_.projectSize;
    return ::SaveElementPicture(element, path, size, sources);
}

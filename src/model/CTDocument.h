#pragma once

#include "model/DocumentServices.h"
#include "model/controllers/CAlignmentManager.h"
#include "model/elements/CTContainer.h"
#include "model/elements/CTimelineMarkerItem.h"
#include "model/elements/CTTrack.h"

#include "core/CObservable.h"
#include "engine/KerboVEObject.h"
#include "engine/KerboVEOptions.h"
#include "engine/StillPicturesAhead.h"

#include <QSize>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class COptions;
class CDocumentWaveService;
class CMediaInfo;
class CMediaInfoManager;
class IViewer;

// What the preview needs to play the timeline.  The preview controller
// (above the model) implements it and reaches the document through its
// services; the request crosses to its own thread as a shared option.
class IPreviewPlayback {
public:
    struct PlayRequest {
        KerboVE::KerboVERef<KerboVE::KerboVELayerPlayOption> option;
        std::int32_t selectedElementId = -1; // -1: none
        int clearCache = 0;
    };
    virtual void QueuePlayRequest(PlayRequest request) = 0;
    virtual void SetPlayLength(double seconds) = 0;
    virtual void Play() = 0;
    virtual void Stop(bool seek, double time) = 0;

protected:
    ~IPreviewPlayback() = default;
};

// The project values the timeline's engine composition reads; the project
// settings (above the model) keep them current.
struct ProjectCanvasValues {
    int width = 1920;
    int height = 1080;
    float previewScale = 1.0f; // the proxy choice: 1, 0.5, 0.25, 0.125 or 0.0625
};

// What a produce run asks for; the produce wizard fills it.
struct ProduceOutputSettings {
    QString formatName;     // "MP4", "WEBM", "MP3", ...
    QString audioCodecName;
    QString videoCodecName;
    QString frameRateText;
    int integerSetting = 0;
    int audioChannels = 2;
    int audioBitRateKbps = 128;
    int audioSampleRate = 44100;
    int videoBitRateKbps = 8000;
    int width = 1920;
    int height = 1080;
    QString outputPath;
    bool useGpu = true; // the advanced options' "UseGPU"
    int gpuType = 0;    // and "GPUType"
};

// Assigns every field of the source to the target and returns the target;
// a record copied onto itself stays as it is.
ProduceOutputSettings& CopyOutputSettings(ProduceOutputSettings& target, const ProduceOutputSettings& source);

class CTDocument;

// A produce run made ready on the UI thread: the frozen copy of the
// timeline that the run composes, and the merge option built over it with
// its frame callback.  Nothing in it refers to the live tree.
struct PreparedProduce {
    std::shared_ptr<const CTDocument> frozen;
    KerboVE::KerboVERef<KerboVE::KerboVELayerMergeOption> option;
};

// The root of the timeline: a container of tracks (index 0 the topmost),
// the markers of the ruler, and the one observable subject of the editor.
class CTDocument : public CTContainer, public CObservable {
    struct Private {};

public:
    // The full document of a project, and the light one that only holds
    // copied elements (it has no services).  Always made through these.
    static std::shared_ptr<CTDocument> Create(COptions* options, DocumentServices services = {});
    static std::shared_ptr<CTDocument> CreateLight();
    CTDocument(Private, COptions* options, bool full, DocumentServices services);

    // What the modules above reach the document through; fixed for its life.
    const DocumentServices& Services() const { return services_; }
    ~CTDocument() override;

    // The application's document, reached by the elements and windows.
    static std::shared_ptr<CTDocument> GetAppDocument();
    static void SetAppDocument(const std::shared_ptr<CTDocument>& document);
    static ProjectCanvasValues GetProjectCanvasValues();
    static void SetProjectCanvasValues(const ProjectCanvasValues& values);

    void InitNew();
    // A new track of the document with its default height (not added).
    static TrackPtr CreateTrack(const std::shared_ptr<CTDocument>& document, bool isVirtual);
    void RenumberTrackNames();

    // CTElement
    IViewer* GetViewer() const override { return viewer_; }
    void SetWidth(int w) override;
    void Layout(const TRect& client) override;
    void ApplyDefaultDuration() override { MoveTo(0); }
    double MoveTo(double t) override;
    void SnapTimesToFrames(double fps, bool fromBackup) override;
    void BackupTimes() override;
    CTElement* HitTest(QPoint point) override;
    void WriteJson(Json::Value& root, bool flag) const override;
    void ReadJson(const Json::Value& root) override;
    void ReadJsonV4(const Json::Value& root) override;
    void ReadJsonV3(const Json::Value& root) override;
    void Draw(QPainter& dc, QPoint origin) override;
    bool OnLButtonDown(int keys, QPoint point) override;
    bool OnLButtonUp(int keys, QPoint point) override;
    bool OnRButtonUp(int keys, QPoint point) override;
    void GetCursorHit(QPoint point, CursorHitInfo& hit) override;
    void ClearDropPreview(int dragKind, double t, const CTElement* element) override;

    // CTContainer
    ElementPtr FindById(std::int32_t id) const override;
    bool AddChild(const ElementPtr& child) override;
    bool InsertChild(const ElementPtr& child, int index) override;
    bool RemoveChildAt(int index) override;
    bool RemoveChild(const ElementPtr& child) override;
    double GetContentEnd(bool enabledOnly) const override;

    virtual ElementPtr GetElementWithPropertyRows() const;

    void SetViewer(IViewer* viewer) { viewer_ = viewer; }
    // The rate the older generations' readers turn whole frames into
    // seconds with: the one of the file being read, set by the loader around
    // the read (0 resets it). Never the current project's rate, which during
    // a load is still the previous project's.
    void SetFileFrameRate(double fps) { fileFrameRate_ = fps; }
    double FileFrameRate() const { return fileFrameRate_ > 0 ? fileFrameRate_ : kOlderFileFrameRate; }
    static constexpr double kOlderFileFrameRate = 30.0; // what generations 3 and 4 count in
    int GetScrollX() const { return scrollX_; }
    int GetScrollY() const { return scrollY_; }
    void SetScroll(int x, int y)
    {
        scrollX_ = x;
        scrollY_ = y;
    }
    int GetRequiredWidth(const TRect& client) const;
    int GetRequiredHeight(const TRect& client) const;
    TrackPtr TrackAtPoint(QPoint point) const;
    void SetAllTrackHeights(int height);
    int CountDragMarkedTracks() const;
    bool IsOverTrackResizeEdge(QPoint point) const;
    TrackPtr TrackResizeTargetAt(QPoint point) const;
    bool HitTrackEnableButton(TrackPtr* track, QPoint point) const;
    bool HitTrackLockButton(TrackPtr* track, QPoint point) const;
    void ClearTrackEnableHover();
    int GetTracksHeight() const;
    TrackPtr GetVirtualTrack() const;
    TrackPtr GetTrack(int index) const;

    // Notifications
    void NotifyTrackAdded();
    void NotifyTrackRemoved(int removedHeight);
    void NotifyTimelineChanged();
    void NotifyRedraw();
    // Code 10, naming the selected element when exactly one is selected.
    void NotifySelectedPropertiesChanged(int flag);
    void NotifyElementsChanged();
    void NotifyFilterLayersChanged(int refresh, int value1, int value2);
    void NotifyBehaviorsChanged();

    // Markers and the play range
    CTimelinePlayheadItem* GetPlayheadItem() const { return playhead_.get(); }
    CTimelineSelectionLeftItem* GetLeftMarker() const { return left_.get(); }
    CTimelineSelectionRightItem* GetRightMarker() const { return right_.get(); }
    int GetMarkerMode() const { return markerMode_; }
    bool HasSelectionRange() const;
    void UpdateMarkerMode();
    void UpdateMarkerPositions();
    bool SetPlayheadTime(double t);
    void CollapseSelectionToPlayhead(TRect* out, bool setTime, double t);
    bool OnMarkerMouse(QPoint point, TRect* out);
    void MovePlayheadToViewX(bool unionRects, int viewX, TRect* out);
    void GetPlayRange(double* start, double* end) const;
    bool MovePlayheadToPlayStart(double* time);
    void StartPlayback();
    void StopPlayback();
    void RebuildAlignments();
    CAlignmentManager& GetAlignmentManager() { return alignment_; }

    // Engine composition.  The options are snapshots: they hold copied
    // values only, so the preview's and produce's threads never read the
    // live tree.
    KerboVE::KerboVERef<KerboVE::KerboVELayerPlayOption> BuildPlayOption(int* cellElementId = nullptr) const;
    void BuildEngineComposition(int clearCache);
    // The still pictures the preview's composition shows at time t, on a
    // canvas of these values, as its player asks for them: top track
    // first.  Reads the tree: the document's owner thread (the loader's
    // while it loads).
    std::vector<KerboVE::StillPicturesAhead::Picture> StillPicturesAt(double t, const ProjectCanvasValues& canvas) const;
    // After an edit of placements, animations, behaviours or filters: builds the
    // composition again when a still of the last preview composition was
    // decoded smaller than it is drawn now (true then).
    bool RebuildIfPicturesGrew();
    // The merge option of a produce, built on the UI thread.
    KerboVE::KerboVERef<KerboVE::KerboVELayerMergeOption> BuildMergeOption(const ProduceOutputSettings& settings) const;
    // Runs a merge option built by BuildMergeOption; any thread.
    // *error (when given) gets the engine's reason for a failure.
    static bool RunMergeOption(KerboVE::KerboVELayerMergeOption* option, KerboVE::KerboVETranscoderCallback* callback,
                               std::string* error = nullptr);
    // Both in one, for a caller on the UI thread.
    bool ProduceToFile(const ProduceOutputSettings& settings, KerboVE::KerboVETranscoderCallback* callback,
                       const KerboVE::KerboVEFrameCallback& frameCallback);
    void GetEngineOutputParams(const ElementList& elements, QSize* size, int* frameRateFlag) const;
    // A light document holding copies of the tracks and their elements and
    // the produce range: what a produce reads while the live tree goes on
    // being edited.  UI thread.
    std::shared_ptr<CTDocument> CreateFrozenCopy() const;
    // Freezes the timeline and builds the merge option over the copy, with
    // the frame callback of the services' produce hook.  UI thread.
    PreparedProduce PrepareProduce(const ProduceOutputSettings& settings) const;
    // Both steps and the run, for a caller on the UI thread: non-zero when
    // the engine's job succeeded.
    bool Produce(const ProduceOutputSettings& settings, KerboVE::KerboVETranscoderCallback* callback) const;

    // Media bin
    std::shared_ptr<CMediaInfoManager> GetMediaManager() const { return mediaManager_; }
    // A new manager from the services' factory, or a plain list of items.
    std::shared_ptr<CMediaInfoManager> CreateMediaManager() const;
    void SetMediaManager(std::shared_ptr<CMediaInfoManager> manager) { mediaManager_ = std::move(manager); }
    void SetZippedProject(bool zipped, const QString& folder)
    {
        zippedProject_ = zipped ? 1 : 0;
        projectFolder_ = folder;
    }
    bool IsZippedProject() const { return zippedProject_ != 0; }
    const QString& GetProjectFolder() const { return projectFolder_; }

    // The waveform worker of a full document (null for a light one, and
    // after StopWaveformService).
    CDocumentWaveService* GetWaveformService() const { return waveService_.get(); }
    // Stops and joins the worker; also run by the destructor.
    void StopWaveformService();

    // Never the same for two documents of one run.
    std::uint32_t GetCreationStamp() const { return creationStamp_; }
    int GetTrackHeightFactor() const { return trackHeightFactor_; }
    void SetTrackHeightFactor(int f) { trackHeightFactor_ = f; }
    void SetMinimumWidth(int w) { minimumWidth_ = w; }
    void SetProduceRange(double start, double end)
    {
        produceStart_ = start;
        produceEnd_ = end;
    }
    ElementList& DragPreviewElements() { return dragPreviews_; }
    int dragPreviewFlag = 0;

private:
    void placeMarker(CTimelineMarkerItem* marker) const;
    double extentEnd(bool* nothingBeyond) const;
    void readTimeline(const Json::Value& root, int version);
    template <class Option>
    void fillLayers(Option* option, bool forPreview, double layerDuration, int* singleSelectedId,
                    bool* anyAudioVisual) const;

    IViewer* viewer_ = nullptr;
    double fileFrameRate_ = 0;
    COptions* options_ = nullptr;
    const DocumentServices services_;
    std::shared_ptr<CMediaInfoManager> mediaManager_;
    std::uint32_t creationStamp_ = 0;
    int trackHeightFactor_ = 0;
    int scrollX_ = 0, scrollY_ = 0;
    int markerMode_ = 0;
    std::unique_ptr<CTimelineSelectionLeftItem> left_;
    std::unique_ptr<CTimelineSelectionRightItem> right_;
    std::unique_ptr<CTimelinePlayheadItem> playhead_;
    ElementList dragPreviews_;
    CAlignmentManager alignment_;
    int zippedProject_ = 0;
    QString projectFolder_;
    ElementList pendingPaste_;
    double produceStart_ = 0, produceEnd_ = 0;
    int minimumWidth_ = 0;
    std::map<std::int32_t, int> savedSelection_;
    // The bounded still sizes of the last preview composition, by element.
    mutable std::map<std::int32_t, QSize> previewPictureBoxes_;
    std::unique_ptr<CDocumentWaveService> waveService_;
};
using DocumentPtr = std::shared_ptr<CTDocument>;

// How the document describes its timeline to the video engine: one layer
// per track, last track first, one cell per element.  The options hold
// copies of the values only, so the preview's and produce's threads never
// touch the live tree.
#include "model/CTDocument.h"

#include "core/CFrameRateTable.h"
#include "core/CodecNames.h"
#include "engine/IKerboVideoEngine.h"
#include "engine/KerboVECell.h"
#include "engine/KerboVEOptions.h"
#include "engine/KerboVEStreamInfo.h"
#include "model/CMediaInfo.h"
#include "model/elements/CTMedia.h"
#include "model/engine/PreviewPictureBox.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"

#include <algorithm>

using namespace KerboVE;

namespace {
int roundUpToEven(int v)
{
    // Adding 1 and clearing the lowest bit turns 1079 into 1080 and leaves 1080 alone. Video with
    // 4:2:0 colour stores one colour sample for two pixels each way, so odd sizes do not fit it.
    return (v + 1) & ~1;
}

std::int32_t codecOr(const QString& name, std::int32_t fallback)
{
    // An id of 0 means the name is not known, and the caller's fallback takes its place.
    const std::int32_t id = std::int32_t(LookupCodecId(name));
    return id ? id : fallback;
}

// Whether an element of an enabled track becomes a cell of the composition
// (a text only in a preview's).
bool makesCell(const CTElement& e, bool forPreview)
{
    const int type = e.GetTypeCode();
    const bool other = type == ElementTypeCode::Overlay || type == ElementTypeCode::Annotation
        || (forPreview && type == ElementTypeCode::Text);
    if (!e.IsMediaElement() && !other)
        return false;
    // Elements that are not CTMedia give null here and pass; only a media element whose file is
    // missing is left out.
    const auto* media = dynamic_cast<const CTMedia*>(&e);
    return !(media && media->IsMediaMissing());
}
} // namespace

// Serves both the preview and the produce option, which need only offer SetLayers. Virtual tracks
// get no layer, and a disabled track gets one without cells. The flag behind anyAudioVisual is
// only ever raised, so the caller must start it at false; singleSelectedId may be null.
template <class Option>
void CTDocument::fillLayers(Option* option, bool forPreview, double layerDuration, int* singleSelectedId,
                            bool* anyAudioVisual) const
{
    int selectedWithCell = 0;
    std::int32_t selectedId = -1;
    std::vector<KerboVERef<KerboVELayer>> layers;
    const ProjectCanvasValues canvas = GetProjectCanvasValues();
    // Boxes of elements that have since gone must not linger. Producing leaves the map alone, as
    // it describes what the preview was last given.
    if (forPreview)
        previewPictureBoxes_.clear();
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        auto track = std::dynamic_pointer_cast<CTTrack>(*it);
        if (!track || track->isVirtual)
            continue;
        auto layer = KerboVERef<KerboVELayer>::adopt(CreateLayer());
        layer->SetId(track->GetId());
        layer->SetDuration(layerDuration);
        // Added before the enabled test, so a disabled track keeps its place and id among the
        // layers.
        layers.push_back(layer);
        if (!track->IsEnabled())
            continue;
        // The preview plays the elements by begin; a sorted copy leaves the
        // track's own list alone.
        ElementList elements = track->Children();
        // A stable sort leaves elements that compare as equal in the track's own order.
        if (forPreview)
            std::stable_sort(elements.begin(), elements.end(), [](const ElementPtr& a, const ElementPtr& b) {
                return IsStrictlyBefore(a->GetBeginTime(), b->GetBeginTime());
            });
        std::vector<KerboVERef<KerboVECell>> cells;
        for (const ElementPtr& e : elements) {
            if (!makesCell(*e, forPreview))
                continue;
            const int type = e->GetTypeCode();
            auto cell = KerboVERef<KerboVECell>::adopt(CreateCell());
            e->FillEngineCell(cell.get());
            if (forPreview) {
                const QSize box = PreviewPictureBox(*e, canvas);
                cell->SetPictureBox(box.width(), box.height());
                // An empty box sets no bound, so it is not remembered and RebuildIfPicturesGrew
                // passes the element over.
                if (!box.isEmpty())
                    previewPictureBoxes_[e->GetId()] = box;
            }
            cells.push_back(cell);
            // Counted after makesCell, so a selected element without a cell, such as one with
            // missing media, does not affect the single selection.
            if (forPreview && e->IsSelected()) {
                ++selectedWithCell;
                selectedId = e->GetId();
            }
            if (type == ElementTypeCode::Video || type == ElementTypeCode::Audio)
                *anyAudioVisual = true;
        }
        // The setter takes plain pointers; the references in cells keep the objects alive until it
        // has returned.
        std::vector<KerboVECell*> raw;
        for (const auto& c : cells)
            raw.push_back(c.get());
        layer->SetCells(raw);
    }
    std::vector<KerboVELayer*> raw;
    for (const auto& l : layers)
        raw.push_back(l.get());
    option->SetLayers(raw);
    // Only a lone selection is reported: two selected elements with cells give -1, the same as
    // none.
    if (singleSelectedId)
        *singleSelectedId = selectedWithCell == 1 ? selectedId : -1;
}

KerboVERef<KerboVELayerPlayOption> CTDocument::BuildPlayOption(int* cellElementId) const
{
    auto option = KerboVERef<KerboVELayerPlayOption>::adopt(CreateLayerPlayOption());
    option->SetWidth(4096);
    option->SetHeight(4096);
    // The viewer's rate comes first, and the frame rate table's current entry is used when there
    // is no viewer.
    option->SetFrameRate(UsableFrameRate(viewer_ ? viewer_->GetFrameRate() : CFrameRateTable::Instance().GetCurrent().fps));
    option->SetPreviewScale(GetProjectCanvasValues().previewScale);
    option->SetFormat(PixelFormat::BGRA32);
    option->SetRatioNumerator(16);
    option->SetRatioDenominator(9);
    option->SetBitsPerSample(16);
    option->SetChannels(2);
    option->SetSampleRate(44100);
    // The same length is passed to fillLayers, so each layer lasts as long as the whole
    // composition.
    option->SetDuration(end_ - begin_);
    bool anyAudioVisual = false;
    fillLayers(option.get(), true, end_ - begin_, cellElementId, &anyAudioVisual);
    return option;
}

std::vector<StillPicturesAhead::Picture> CTDocument::StillPicturesAt(double t, const ProjectCanvasValues& canvas) const
{
    // The tracks and elements fillLayers makes cells of, with the box it
    // gives a preview's cell.
    std::vector<StillPicturesAhead::Picture> pictures;
    for (const ElementPtr& child : children_) {
        auto track = std::dynamic_pointer_cast<CTTrack>(child);
        if (!track || track->isVirtual || !track->IsEnabled())
            continue;
        for (const ElementPtr& e : track->Children()) {
            // The begin counts and the end does not: when one clip ends at 5 s and the next begins
            // there, t = 5 finds only the next.
            if (!makesCell(*e, true) || !(e->GetBeginTime() <= t && t < e->GetEndTime()))
                continue;
            // A temporary cell, filled only to learn the media type and path the engine would be
            // given, so this list cannot disagree with the composition.
            auto cell = KerboVERef<KerboVECell>::adopt(CreateCell());
            e->FillEngineCell(cell.get());
            const KerboVECellMedia* source = cell->GetCellMedia();
            if (!source || source->GetMediaType() != CellMediaType::StillPicture)
                continue;
            const QSize box = PreviewPictureBox(*e, canvas);
            pictures.push_back(StillPicturesAhead::ForCell(source->GetPath(), box.width(), box.height(),
                                                           canvas.previewScale));
        }
    }
    return pictures;
}

// Compares each element's present box with the one the last preview composition gave its cell.
// Shrinking needs no rebuild, as the larger box still covers the picture. Returns whether a new
// composition was built.
bool CTDocument::RebuildIfPicturesGrew()
{
    if (previewPictureBoxes_.empty())
        return false;
    const ProjectCanvasValues canvas = GetProjectCanvasValues();
    // One walk of the timeline: finding each bounded clip by its id would
    // walk it once a clip, on every edit of a placement.
    ElementList elements;
    CollectElements(elements);
    for (const ElementPtr& e : elements) {
        const auto kept = previewPictureBoxes_.find(e->GetId());
        if (kept == previewPictureBoxes_.end())
            continue;
        const QSize& box = kept->second;
        const QSize now = PreviewPictureBox(*e, canvas);
        // For a kept box of 640 x 360, a picture now needing 800 x 450 forces a rebuild and one of
        // 320 x 180 does not. An empty box now means no bound at all, which the kept one cannot
        // cover.
        if (now.isEmpty() || now.width() > box.width() || now.height() > box.height()) {
            // This clears and refills the map that kept and box point into, so neither may be used
            // afterwards. One rebuild renews all the boxes, which is why the search stops here.
            BuildEngineComposition(0);
            return true;
        }
    }
    return false;
}

void CTDocument::BuildEngineComposition(int clearCache)
{
    int selectedId = -1;
    // Built before the playback is looked up, so the remembered picture boxes are renewed even
    // when no request can be queued.
    auto option = BuildPlayOption(&selectedId);
    // The document does not keep the preview alive. The lock holds it for this call, and if it has
    // gone the composition is dropped.
    auto playback = services_.preview.lock();
    if (!playback)
        return;
    IPreviewPlayback::PlayRequest request;
    request.option = option;
    request.selectedElementId = selectedId;
    request.clearCache = clearCache;
    playback->QueuePlayRequest(std::move(request));
}

KerboVERef<KerboVELayerMergeOption> CTDocument::BuildMergeOption(const ProduceOutputSettings& s) const
{
    // The kind of the output path decides whether a video stream is described at all; for a sound
    // file the option gets none.
    const bool soundOnly = CMediaInfoManager::GetMediaKind(s.outputPath) == MediaKind::Audio;
    auto audio = KerboVERef<KerboVEAudioStreamInfo>::adopt(CreateAudioStreamInfo());
    auto video = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
    auto option = KerboVERef<KerboVELayerMergeOption>::adopt(CreateLayerMergeOption());
    option->SetJobKind(JobKind::Merge);
    option->SetOutputPath(s.outputPath.toStdU16String());
    if (!soundOnly) {
        // Widened before multiplying, so the product is worked out in 64 bits: 8000 kbit/s becomes
        // 8000000.
        video->SetBitRate(std::int64_t(s.videoBitRateKbps) * 1000);
        bool ok = false;
        double fps = s.frameRateText.trimmed().toDouble(&ok);
        // Text that is not a number, or a rate outside 5 to 60, becomes 30: "29.97" is kept, "120"
        // is not.
        if (!ok || fps < 5 || fps > 60)
            fps = 30;
        video->SetFrameRate(fps);
        video->SetFactor(1.0f);
        video->SetCodecParameter(s.integerSetting);
        video->SetCodec(codecOr(s.videoCodecName, codecs::H264));
        const int w = roundUpToEven(s.width), h = roundUpToEven(s.height);
        video->SetWidth(w);
        video->SetHeight(h);
        video->SetDisplayWidth(w);
        video->SetDisplayHeight(h);
        video->SetSampleFormat(PixelFormat::BGRA32);
        option->SetVideoInfo(video.get());
    }
    audio->SetCodec(codecOr(s.audioCodecName, codecs::AAC));
    audio->SetSampleRate(s.audioSampleRate);
    audio->SetBitRate(std::int64_t(s.audioBitRateKbps) * 1000);
    audio->SetChannels(s.audioChannels);
    if (s.formatName.compare(QLatin1String("MP3"), Qt::CaseInsensitive) == 0)
        audio->SetSampleFormat(kSampleFormatMp3);
    option->SetAudioInfo(audio.get());
    option->SetUseGpu(s.useGpu);
    option->SetGpuType(s.gpuType);
    option->SetContainer(codecOr(s.formatName, codecs::MP4));
    option->SetStart(produceStart_);
    // The engine takes a start and a length, not an end: producing from 10 to 25 s gives start 10
    // and length 15.
    option->SetLength(produceEnd_ - produceStart_);
    const ProjectCanvasValues canvas = GetProjectCanvasValues();
    // The composition has the canvas size and the project's rate, while the video stream above
    // carries the output size and rate from the settings; the two may differ.
    option->SetWidth(roundUpToEven(canvas.width));
    option->SetHeight(roundUpToEven(canvas.height));
    option->SetFrameRate(UsableFrameRate(viewer_ ? viewer_->GetFrameRate() : CFrameRateTable::Instance().GetCurrent().fps));
    bool anyAudioVisual = false;
    // The layers last until produceEnd_, counted from time zero: for 10 to 25 s that is 25, not
    // the produced 15.
    fillLayers(option.get(), false, produceEnd_, nullptr, &anyAudioVisual);
    // Pictures alone bring no sound, so the audio stream set above is taken out again. The test
    // goes by element type: a silent video still keeps the stream.
    if (!anyAudioVisual)
        option->SetAudioInfo(nullptr);
    return option;
}

bool CTDocument::RunMergeOption(KerboVELayerMergeOption* option, KerboVETranscoderCallback* callback,
                                std::string* error)
{
    // A null option skips the engine, so both a missing option and a missing engine end in the
    // null runner below, and the message tells them apart.
    IKerboVideoEngine* engine = option ? GetKerboVedioEngine(EngineModel::Application) : nullptr;
    auto runner = KerboVERef<KerboVEJobRunner>::adopt(engine ? engine->GetJobRunner() : nullptr);
    if (!runner) {
        if (error)
            *error = option ? "the video engine is not available" : "there is nothing to produce";
        return false;
    }
    runner->SetCallback(callback);
    const bool done = runner->Run(option);
    // Read while the runner still exists. The text is written only on failure, so a caller's
    // string keeps its old content after success.
    if (!done && error)
        *error = runner->GetLastError();
    return done;
}

bool CTDocument::ProduceToFile(const ProduceOutputSettings& settings, KerboVETranscoderCallback* callback,
                               const KerboVEFrameCallback& frameCallback)
{
    auto option = BuildMergeOption(settings);
    // Has to be set before the run, as the option is handed over there. No error text is asked
    // for, so the caller learns only whether it worked.
    option->SetFrameCallback(frameCallback);
    return RunMergeOption(option.get(), callback);
}

void CTDocument::GetEngineOutputParams(const ElementList& elements, QSize* size, int* frameRateFlag) const
{
    // Both results start as the project's present values, so each early return leaves them valid.
    const ProjectCanvasValues canvas = GetProjectCanvasValues();
    *frameRateFlag = CFrameRateTable::Instance().GetCurrent().flag;
    *size = QSize(canvas.width, canvas.height);
    const CTMedia* video = nullptr;
    for (const ElementPtr& e : elements)
        if (e && e->IsOfType(ElementTypeCode::Video)) {
            video = dynamic_cast<const CTMedia*>(e.get());
            // The first video in the list decides; later ones have no say.
            break;
        }
    ElementList present;
    CollectByType(present, ElementTypeCode::Video, false);
    // Only the first video of a project sets its format, so this must be called before the
    // elements join the document, or they would count as present themselves.
    if (!present.empty() || !video)
        return;
    *size = video->GetDisplaySize();
    // The rate becomes the nearest entry of the table, not the file's exact value. Without media
    // info the project's present rate stays.
    if (video->GetMediaInfo())
        *frameRateFlag = CFrameRateTable::Instance().FindNearest(video->GetMediaInfo()->Facts()->frameRate).flag;
}

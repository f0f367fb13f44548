/*
 * Lays out, draws, saves, edits and hands to the engine one video clip of a track. Optional parts
 * such as sound, freeze frames and animation belong to the property controller, and a part that is
 * absent is skipped. The thumbnail shows the frame at the source begin: setting that time looks in
 * the frame cache and sends a request on a miss, while drawing converts the picture only after it
 * has changed. Loading takes the base keys first, then source times and properties, and tells the
 * controller of the times last. Range edits and mouse input go to helper functions.
 */
#include "model/elements/CTVideo.h"
#include "model/ProjectFileKeys.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/CTimingOptions.h"
#include "engine/KerboVECell.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CFilterProperty.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/CTDocument.h"
#include "model/controllers/ElementRangeEdits.h"
#include "model/IVideoFrameSource.h"
#include "model/IViewer.h"
#include "model/controllers/MediaElementMouse.h"
#include "model/controllers/MediaTrim.h"
#include "model/TimeCompare.h"
#include "pimage/DIBInterchange.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <json/value.h>

namespace K = ProjectFileKeys;

// make_shared needs a public constructor, so the constructor takes a Private tag that code outside
// the class cannot name. New clips come through here and start out owned by a shared_ptr.
std::shared_ptr<CTVideo> CTVideo::Create(const std::shared_ptr<CTContainer>& parent,
                                         const std::shared_ptr<CTDocument>& document, MediaInfoPtr media)
{
    return std::make_shared<CTVideo>(Private{}, parent, document, std::move(media));
}

CTVideo::CTVideo(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document,
                 MediaInfoPtr media)
    : CImageElementBase<CTAudioStream>(parent, document, std::move(media))
{
    SetTypeCode(ElementTypeCode::Video);
    SetController(std::make_unique<CPropertyController>(this));
}

AudioInfoPtr CTVideo::GetAudioMediaInfo() const
{
    // The cast gives null both for a clip without media and for media that is not a video, so one
    // test covers the two.
    auto video = std::dynamic_pointer_cast<CVideoInfo>(media_);
    return video ? video->GetAudio() : nullptr;
}

bool CTVideo::HasAudio() const
{
    // Either source of knowledge is enough: the audio stream's own info, or the flag among the
    // media facts when there is no such info.
    return GetAudioMediaInfo() != nullptr || (media_ && media_->Facts()->hasAudio);
}

void CTVideo::Select(int flag)
{
    // The base goes first so that IsSelected below already tells the new state. A clip that loses
    // the selection also hides its envelope, which Draw shows for selected clips only.
    CImageElementBase<CTAudioStream>::Select(flag);
    if (IsSelected())
        return;
    if (CAudioProperty* a = GetAudioProperty())
        a->envelopeShown = 0;
}

QString CTVideo::GetTypeDisplayName() const
{
    return LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_ELEMENT_TYPE_VIDEO"), QStringLiteral("VIDEO"))
        .left(511);
}

void CTVideo::Layout(const TRect& row)
{
    // The base layout has to run first: the thumbnail, the label and the property rows are all
    // placed from the x, width and body it leaves behind.
    CTAudioStream::Layout(row);
    LayoutThumbnail();
    const TRect body = GetBodyRect();
    // The label starts right of the thumbnail, or at the clip's own left edge when there is no
    // thumbnail to clear.
    const int left = (thumbnailRect_.IsEmpty() ? x_ : thumbnailRect_.right) + CDpiHelper::ScaleXStep(10);
    labelRect_ = TRect(left, body.top + CDpiHelper::ScaleYStep(3), x_ + width_, body.bottom - CDpiHelper::ScaleYStep(3));
    if (!controller_)
        return;
    if (CFreezeFramePropertyController* frames = controller_->GetFreezeFrameController())
        frames->Layout(body);
    if (CAudioProperty* a = controller_->GetEnabledAudioProperty()) {
        a->RebuildEnvelope();
        // A one-shot flag, cleared as it is used: the waveform is rescaled once after the rows
        // change, not on each layout.
        if (controller_->rowsChanged) {
            controller_->rowsChanged = 0;
            a->ApplyEnvelopeToWaveform(a->GetEnvelopeScale());
        }
    }
    if (CAnimationPropertyController* anim = controller_->GetAnimationController())
        anim->Layout(body);
    controller_->LayoutBehaviors();
}

void CTVideo::ApplyDefaultDuration()
{
    const double fps = GetFrameRate();
    const double d = media_ ? media_->Facts()->duration : 0.0;
    // Picks the frame boundary nearest the media's duration, the later one on a tie. At 30 fps,
    // 10.02 s is 300.6 frames, so lo is 10.0, hi is 10.033 and hi wins. The 0.01 lets a product
    // like 299.999 count as frame 300 instead of being cut to 299.
    const double c = std::trunc(d * fps + 0.01);
    const double lo = c / fps, hi = (c + 1) / fps;
    // At least one frame, as every other kind gets.
    const double end = std::max(hi - d <= d - lo ? hi : lo, 1 / fps);
    // Timeline and source get the same range, so the whole file is used from its start. Without
    // media the duration is 0 and the clip is one frame long.
    SetBeginTime(0);
    SetEndTime(end);
    SetSourceBegin(0);
    SetSourceEnd(end);
}

void CTVideo::BackupTimes()
{
    CTAudioStream::BackupTimes();
    // The freeze frames are anchored in the same call as the clip's times, so both backups
    // describe one moment.
    if (CFreezeFramePropertyController* frames = controller_ ? controller_->GetFreezeFrameController() : nullptr)
        for (const FreezeFramePtr& f : frames->GetFreezeFrames())
            f->SetDragAnchor(true);
}

void CTVideo::SetSourceBegin(double t)
{
    CImageElementBase<CTAudioStream>::SetSourceBegin(t);
    // The thumbnail belongs to the frame at the source begin, so it must be looked up again after
    // the base has stored the new time.
    refreshThumbnail();
}

bool CTVideo::IsInAppDocument() const
{
    if (!CImageElementBase<CTAudioStream>::IsInAppDocument())
        return false;
    // This query has a side effect: each true answer refreshes the thumbnail and may send a frame
    // request.
    refreshThumbnail();
    return true;
}

void CTVideo::FillEngineCell(KerboVE::KerboVECell* cell)
{
    if (!cell)
        return;
    auto media = KerboVE::KerboVERef<KerboVE::KerboVECellMedia>::adopt(KerboVE::CreateCellMedia());
    cell->SetCellMedia(media.get());
    CAudioProperty* a = controller_ ? controller_->GetEnabledAudioProperty() : nullptr;
    // Sound needs both a source that has it and an enabled audio property. A clip whose property
    // was removed becomes a picture-only cell even though its file has sound.
    if (HasAudio() && a) {
        media->SetMediaType(KerboVE::CellMediaType::PictureAndSound);
        FillGainCallback(cell);
    } else {
        media->SetMediaType(KerboVE::CellMediaType::Picture);
    }
    cell->SetRotation(GetRotation());
    cell->SetSpeed(controller_ ? controller_->GetClipSpeed() : 1.0);
    if (CFreezeFramePropertyController* frames = controller_ ? controller_->GetFreezeFrameController() : nullptr)
        frames->FillEngineCell(cell);
    CTMedia::FillEngineCell(cell);
}

void CTVideo::WriteJson(Json::Value& object, bool flag) const
{
    CTMedia::WriteJson(object, flag);
    WriteSourceTimes(object);
    writePictureKeys(object);
    if (!controller_)
        return;
    if (CFreezeFramePropertyController* frames = controller_->GetFreezeFrameController())
        frames->WriteJson(object);
    if (HasAudio()) {
        CAudioProperty* audio = controller_->GetEnabledAudioProperty();
        // Written even when 0, because readCommon takes a missing key as no instruction to remove
        // the sound.
        object[K::kAudioEnable] = audio ? 1 : 0;
        if (audio)
            audio->WriteJson(object);
    }
}

// Reads what the three file generations share, with version 3, 4 or 5 choosing the reader. The
// caller must have read the base element keys already.
void CTVideo::readCommon(const Json::Value& object, int version)
{
    ReadSourceTimes(object, version);
    readPictureKeys(object, version);
    if (!controller_)
        return;
    // Freeze frames are read from version 4 on; a version 3 entry leaves them untouched.
    if (version >= 4)
        if (CFreezeFramePropertyController* frames = controller_->GetFreezeFrameController())
            version == 5 ? frames->ReadJson(object) : frames->ReadJsonV4(object);
    if (const std::shared_ptr<CAudioProperty>& audio = controller_->GetAudioProperty()) {
        const Json::Value& enable = object[K::kAudioEnable];
        // A missing key reads as null and leaves the property's enabled state alone; only a stored
        // value changes it.
        if (!enable.isNull()) {
            audio->enabled = enable.asBool() ? 1 : 0;
            if (!audio->enabled) {
                // No audio values are left to read once the property is gone, so the controller is
                // told of the times here and the method ends early.
                controller_->RemoveAudioProperty();
                controller_->OnOwnerTimesChanged();
                return;
            }
        }
        if (version == 5)
            audio->ReadJson(object);
        else
            audio->ReadJsonV3(object);
    }
    // Comes last so that the controller works from the loaded times and properties.
    controller_->OnOwnerTimesChanged();
}

void CTVideo::ReadJson(const Json::Value& object)
{
    CTElement::ReadJson(object);
    readCommon(object, 5);
}

void CTVideo::ReadJsonV4(const Json::Value& object)
{
    CTElement::ReadJsonV4(object);
    readCommon(object, 4);
}

void CTVideo::ReadJsonV3(const Json::Value& object)
{
    CTElement::ReadJsonV4(object);
    readCommon(object, 3);
}

namespace {
// Copying, cutting and splitting use the same options, so a clip is treated alike by each of these
// edits.
const ElementRangeEdits::Options kVideoEdits{true, true, true};
}

ElementPtr CTVideo::CopyRange(const TimeRange& range)
{
    return ElementRangeEdits::CopyRange(*this, range, kVideoEdits);
}

void CTVideo::CutRange(const TimeRange& range, ElementList& pieces)
{
    ElementRangeEdits::CutRange(*this, range, pieces, false, kVideoEdits);
}

void CTVideo::CutRangeKeepSelection(const TimeRange& range, ElementList& pieces)
{
    ElementRangeEdits::CutRange(*this, range, pieces, true, kVideoEdits);
}

void CTVideo::SplitAt(ElementList& pieces, double t)
{
    ElementRangeEdits::SplitAt(*this, pieces, t, kVideoEdits);
}

void CTVideo::SplitAtAndMove(ElementList& pieces, double t, double newBegin)
{
    // Only a split that appended two pieces moves anything. When nothing was appended, the back of
    // the list would be an element the caller had put there earlier, or the list would be empty.
    const size_t before = pieces.size();
    SplitAt(pieces, t);
    if (pieces.size() == before + 2)
        pieces.back()->MoveTo(newBegin);
}

ElementPtr CTVideo::Clone() const
{
    // The copy shares the media item. Its thumbnail is not copied but looked up afresh when
    // SetSourceBegin runs below.
    auto copy = Create(GetParent(), GetDocument(), media_);
    copy->name_ = name_;
    copy->SetBeginTime(begin_);
    copy->SetEndTime(end_);
    copy->SetSourceBegin(sourceBegin_);
    copy->SetSourceEnd(sourceEnd_);
    // The new controller may hold an audio property of its own, so it is removed before the
    // copying; otherwise a clip without sound could get it back in its clone.
    if (!controller_->GetEnabledAudioProperty())
        copy->GetController()->RemoveAudioProperty();
    copy->GetController()->CopyFrom(*controller_);
    // Needs the times set above and the copied properties, so it has to stay the last step.
    copy->GetController()->OnOwnerTimesChanged();
    return copy;
}

bool CTVideo::DragTrimHandle(QPoint point)
{
    double frozen = 0;
    if (CFreezeFramePropertyController* frames = controller_ ? controller_->GetFreezeFrameController() : nullptr)
        frozen = frames->GetTotalDuration();
    // Frozen time uses up no source, so it extends how far the handle may go: a 10 s file with 2 s
    // frozen, counted as 2 s after the speed conversion, allows 12 s. Without media the present
    // source end serves as the duration.
    const double duration = media_ ? media_->Facts()->duration : sourceEnd_;
    return MediaTrim::DragTrimHandle(*this, point, duration + ConvertTimeBySpeed(frozen, 1), false);
}

void CTVideo::Draw(QPainter& dc, QPoint origin)
{
    // The calls run from back to front, so reordering them changes what covers what; the selection
    // frame lies on top. Missing media replaces only the body, and the layers after it are still
    // drawn.
    if (IsMediaMissing())
        DrawMissingMedia(dc, origin);
    else
        DrawBody(dc, origin);
    if (CAudioProperty* a = controller_ ? controller_->GetEnabledAudioProperty() : nullptr)
        a->DrawWaveform(dc, origin);
    if (CFreezeFramePropertyController* frames = controller_ ? controller_->GetFreezeFrameController() : nullptr)
        frames->Draw(dc, origin);
    DrawThumbnail(dc, origin);
    if (CBehaviorPropertyController* b = controller_ ? controller_->GetBehaviorController() : nullptr)
        b->Draw(dc, origin);
    DrawLabel(dc, origin);
    DrawDragFrame(dc, origin);
    DrawPropertyRows(dc, origin);
    DrawPropertyStrip(dc, origin);
    DrawTransitionDropZone(dc, origin);
    DrawTransitions(dc, origin);
    DrawPropertyToggle(dc, origin);
    if (controller_ && IsSelected())
        controller_->DrawAudioEnvelope(dc, origin);
    if (controller_ && controller_->GetAnimationController())
        controller_->GetAnimationController()->Draw(dc, origin);
    DrawSelectionFrame(dc, origin);
}

void CTVideo::DrawThumbnail(QPainter& dc, QPoint origin)
{
    const QImage& picture = thumbnailImage();
    if (picture.isNull() || thumbnailRect_.IsEmpty())
        return;
    const TRect r = ToViewRect(thumbnailRect_).Offset(-origin.x(), -origin.y());
    // Space left up to one scaled pixel before the clip's visible right edge. With that edge at
    // 100, the thumbnail at 40 and an origin of 0, an unscaled display leaves 59 pixels.
    const int available = GetViewRect().right - origin.x() - r.left - CDpiHelper::ScaleXStep(1);
    if (available <= 0)
        return;
    int w = std::min(r.Width(), available);
    QRect source = picture.rect();
    // A recorded thumbnail size limits both the drawn width and the part of the picture used: with
    // 80 x 45 recorded, a 96 x 45 picture gives up its right 16 columns.
    if (const MediaFactsPtr facts = media_->Facts(); facts->thumbnailWidth > 0 && facts->thumbnailHeight > 0) {
        w = std::min(w, facts->thumbnailWidth);
        source &= QRect(0, 0, facts->thumbnailWidth, facts->thumbnailHeight);
    }
    dc.save();
    // Narrow clips cut the picture off instead of squeezing it, since the image below is still
    // drawn into the full rectangle. Intersecting keeps the clip region the caller has set.
    dc.setClipRect(QRect(r.left, r.top, w, r.Height()), Qt::IntersectClip);
    dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
    dc.setOpacity(ShowsDragGhost() && IsDragging() ? 0.34 : 1.0);
    dc.drawImage(QRectF(r.ToQRect()), picture, QRectF(source));
    dc.restore();
}

bool CTVideo::rotatedSideways() const
{
    const int r = GetRotation();
    // True for 90, 270 and -90; false for 0, 180 and angles that are not quarter turns, which
    // leave width and height unswapped.
    return r % 90 == 0 && r % 180 != 0;
}

QSize CTVideo::GetMediaSize() const
{
    if (!media_)
        return QSize(0, 0);
    const MediaFactsPtr facts = media_->Facts();
    return QSize(facts->width, facts->height);
}

QSize CTVideo::GetDisplaySize() const
{
    const QSize s = GetMediaSize();
    // A 1920 x 1080 file with a rotation of 90 is shown as 1080 x 1920.
    return rotatedSideways() ? s.transposed() : s;
}

QSize CTVideo::GetContentSize() const
{
    const QSize s = GetPreviewSize(1.0);
    return rotatedSideways() ? s.transposed() : s;
}

QSize CTVideo::GetCanvasBounds() const
{
    return CopyPasteHelpers::CanvasBoundsOf(*this, GetContentSize(), GetDisplaySize());
}

std::int64_t CTVideo::GetFrameKey() const
{
    if (!media_ || media_->id < 0)
        return -1;
    // The time is counted in ticks of 100 ns and moved up 16 bits before the id is merged in: id 5
    // at 1.5 s gives 15000000 * 65536 + 5 = 983040000005.
    const std::uint64_t ticks = std::uint64_t(sourceBegin_ * 10000000.0);
    return std::int64_t(std::uint64_t(std::uint32_t(media_->id)) | (ticks << 16));
}

bool CTVideo::UpdateThumbnail() const
{
    std::shared_ptr<IVideoFrameSource> source = GetVideoFrameSource();
    if (!source || !media_ || media_->id < 0)
        return false;
    pimage::CDIBRef frame = source->FindCachedFrame(GetDocument().get(), media_->id, IsLibraryMedia(), sourceBegin_);
    // On a miss the earlier thumbnail stays, so the clip keeps showing a picture until the wanted
    // frame is cached.
    if (frame.IsEmpty())
        return false;
    ownThumbnail_ = std::move(frame);
    return true;
}

void CTVideo::RequestThumbnail() const
{
    // Nothing is queued for later when the media is not decoded yet; a later refresh has to ask
    // again.
    if (!media_ || media_->id < 0 || media_->state != MediaState::Decoded)
        return;
    if (std::shared_ptr<IVideoFrameSource> source = GetVideoFrameSource())
        source->RequestFrame(GetDocument().get(), media_->id, IsLibraryMedia(), GetId(), sourceBegin_);
}

void CTVideo::refreshThumbnail() const
{
    // A request does not set the thumbnail by itself: another UpdateThumbnail must pick the frame
    // up once it is in the cache.
    if (!UpdateThumbnail())
        RequestThumbnail();
}

pimage::CDIBRef CTVideo::GetThumbnailPicture() const
{
    if (!ownThumbnail_.IsEmpty())
        return ownThumbnail_;
    return MediaItemThumbnail();
}

const QImage& CTVideo::thumbnailImage() const
{
    pimage::CDIBRef picture = GetThumbnailPicture();
    // Flipping and converting copy the pixels, so this is done only when the picture differs from
    // the one converted last. The returned reference shows the new image after such a change.
    if (picture != drawnPicture_) {
        // Rows lie bottom-up; alpha is dropped as the frame is drawn opaque.
        thumbnailImage_ = picture.IsEmpty() ? QImage()
                                            : pimage::QImageFromDIB(picture).mirrored().convertToFormat(
                                                  QImage::Format_RGB32);
        drawnPicture_ = std::move(picture);
    }
    return thumbnailImage_;
}

bool CTVideo::OnLButtonDown(int keys, QPoint point)
{
    // The mouse handlers and the cursor test pass the same kVideo to the helper, so what the
    // cursor announces and what a click does follow one description.
    return MediaElementMouse::OnLButtonDown(*this, MediaElementMouse::kVideo, keys, point);
}

bool CTVideo::OnLButtonUp(int keys, QPoint point)
{
    return MediaElementMouse::OnLButtonUp(*this, MediaElementMouse::kVideo, keys, point);
}

bool CTVideo::OnRButtonDown(int keys, QPoint point)
{
    return MediaElementMouse::OnRButtonDown(*this, MediaElementMouse::kVideo, keys, point);
}

bool CTVideo::OnRButtonUp(int keys, QPoint point)
{
    return MediaElementMouse::OnRButtonUp(*this, MediaElementMouse::kVideo, keys, point);
}

void CTVideo::GetCursorHit(QPoint point, CursorHitInfo& hit)
{
    MediaElementMouse::GetCursorHit(*this, MediaElementMouse::kVideo, point, hit);
}

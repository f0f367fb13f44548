/*
 * Puts a stretch of sound on a track by joining shared parts: range edits go to ElementRangeEdits,
 * trimming to MediaTrim, the mouse to MediaElementMouse, and volume and waveform to the audio
 * property that the controller holds. A load reads the base element first, then readCommon takes
 * the source times, the controller and the audio property in that order and refits the properties
 * once at the end. The project generation (3, 4 or 5) is passed down as a number that picks the
 * reader.
 */
#include "model/elements/CTAudio.h"
#include "model/ProjectFileKeys.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "engine/KerboVECell.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/ElementRangeEdits.h"
#include "model/controllers/MediaElementMouse.h"
#include "model/controllers/MediaTrim.h"
#include "model/TimeCompare.h"

#include <QPainter>
#include <cmath>
#include <json/value.h>

namespace K = ProjectFileKeys;

std::shared_ptr<CTAudio> CTAudio::Create(const std::shared_ptr<CTContainer>& parent,
                                         const std::shared_ptr<CTDocument>& document, MediaInfoPtr media)
{
    return std::make_shared<CTAudio>(Private{}, parent, document, std::move(media));
}

CTAudio::CTAudio(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document,
                 MediaInfoPtr media)
    : CTAudioStream(parent, document, std::move(media))
{
    SetTypeCode(ElementTypeCode::Audio);
    SetController(std::make_unique<CPropertyController>(this));
}

// The envelope is shown just while the clip is selected. The drag methods of CTAudioStream test
// envelopeShown, so an unselected clip cannot have its envelope dragged.
void CTAudio::Select(int flag)
{
    CTAudioStream::Select(flag);
    if (CAudioProperty* a = GetAudioProperty(); a && a->enabled)
        a->envelopeShown = IsSelected();
}

QString CTAudio::GetTypeDisplayName() const
{
    return LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_ELEMENT_TYPE_AUDIO"), QStringLiteral("AUDIO"))
        .left(511);
}

void CTAudio::Layout(const TRect& row)
{
    CTAudioStream::Layout(row);
    thumbnailRect_ = TRect();
    const TRect body = GetBodyRect();
    labelRect_ = TRect(x_ + CDpiHelper::ScaleXStep(10), body.top + CDpiHelper::ScaleYStep(3), x_ + width_,
                       body.bottom - CDpiHelper::ScaleYStep(3));
    if (CAudioProperty* a = GetAudioProperty()) {
        // The envelope is rebuilt on each layout, but the waveform is fitted to it again only when
        // rowsChanged is set, and the flag is cleared so that this happens once per change. An
        // audio property comes from the controller, so controller_ is not null here.
        a->RebuildEnvelope();
        if (controller_->rowsChanged) {
            controller_->rowsChanged = 0;
            a->ApplyEnvelopeToWaveform(a->GetEnvelopeScale());
        }
    }
}

// A sound of 2.55 s at 30 frames per second gives 76.51, cut to 76 frames or about 2.533 s. The
// added 0.01 keeps a product such as 59.9999 from losing a frame. Without media the duration is 0
// and the clip gets one frame.
void CTAudio::ApplyDefaultDuration()
{
    const double fps = GetFrameRate();
    const double d = media_ ? media_->Facts()->duration : 0.0;
    // Truncated to whole frames, but never shorter than one.
    const double end = std::max(std::trunc(d * fps + 0.01) / fps, 1 / fps);
    SetBeginTime(0);
    SetEndTime(end);
    SetSourceBegin(0);
    SetSourceEnd(end);
}

void CTAudio::FillEngineCell(KerboVE::KerboVECell* cell)
{
    if (!cell)
        return;
    auto media = KerboVE::KerboVERef<KerboVE::KerboVECellMedia>::adopt(KerboVE::CreateCellMedia());
    cell->SetCellMedia(media.get());
    media->SetMediaType(KerboVE::CellMediaType::Sound);
    FillGainCallback(cell);
    cell->SetSpeed(controller_ ? controller_->GetClipSpeed() : 1.0);
    CTMedia::FillEngineCell(cell);
}

void CTAudio::WriteJson(Json::Value& object, bool flag) const
{
    CTMedia::WriteJson(object, flag);
    WriteSourceTimes(object);
    object[K::kSeparatedFlag] = separatedFlag;
    if (!controller_)
        return;
    controller_->WriteJson(object);
    if (CAudioProperty* a = GetAudioProperty())
        a->WriteJson(object);
}

// Shared end of the three readers, called after the base element is read. Generation 3 matches
// neither controller branch, so of the properties it loads just the audio one, through the same
// reader as generation 4.
void CTAudio::readCommon(const Json::Value& object, int version)
{
    ReadSourceTimes(object, version);
    if (!controller_)
        return;
    if (version == 5)
        controller_->ReadJson(object);
    else if (version == 4)
        controller_->ReadJsonLegacy(object);
    if (CAudioProperty* a = GetAudioProperty())
        version == 5 ? a->ReadJson(object) : a->ReadJsonV3(object);
    // ReadSourceTimes writes the fields directly, so the controller has to be told here, after the
    // properties it must refit have been read.
    controller_->OnOwnerTimesChanged();
}

void CTAudio::ReadJson(const Json::Value& object)
{
    CTElement::ReadJson(object);
    readCommon(object, 5);
}

void CTAudio::ReadJsonV4(const Json::Value& object)
{
    CTElement::ReadJsonV4(object);
    readCommon(object, 4);
}

// The base element is read as in generation 4; the 3 passed on makes the difference.
void CTAudio::ReadJsonV3(const Json::Value& object)
{
    CTElement::ReadJsonV4(object);
    readCommon(object, 3);
}

namespace {
const ElementRangeEdits::Options kAudioEdits{true, false, false};
}

ElementPtr CTAudio::CopyRange(const TimeRange& range)
{
    return ElementRangeEdits::CopyRange(*this, range, kAudioEdits);
}

void CTAudio::CutRange(const TimeRange& range, ElementList& pieces)
{
    ElementRangeEdits::CutRange(*this, range, pieces, false, kAudioEdits);
}

void CTAudio::CutRangeKeepSelection(const TimeRange& range, ElementList& pieces)
{
    ElementRangeEdits::CutRange(*this, range, pieces, true, kAudioEdits);
}

void CTAudio::SplitAt(ElementList& pieces, double t)
{
    ElementRangeEdits::SplitAt(*this, pieces, t, kAudioEdits);
}

// The media item is shared with the copy, and this clip must have a controller. The setters
// already notify the copy's controller, but CopyFrom replaces its properties afterwards, so the
// times are announced again. The separatedFrom link is not carried over.
ElementPtr CTAudio::Clone() const
{
    auto copy = Create(GetParent(), GetDocument(), media_);
    copy->name_ = name_;
    copy->SetBeginTime(begin_);
    copy->SetEndTime(end_);
    copy->SetSourceBegin(sourceBegin_);
    copy->SetSourceEnd(sourceEnd_);
    copy->GetController()->CopyFrom(*controller_);
    copy->GetController()->OnOwnerTimesChanged();
    copy->separatedFlag = separatedFlag;
    return copy;
}

// The length handed on is that of the whole sound; without media the present source end stands in
// for it.
bool CTAudio::DragTrimHandle(QPoint point)
{
    return MediaTrim::DragTrimHandle(*this, point, media_ ? media_->Facts()->duration : sourceEnd_, true);
}

// Later calls paint over earlier ones, so the waveform lies on the body and the selection frame on
// top of everything. The waveform is also drawn for a clip whose media is missing.
void CTAudio::Draw(QPainter& dc, QPoint origin)
{
    if (IsMediaMissing())
        DrawMissingMedia(dc, origin);
    else
        DrawBody(dc, origin);
    if (CAudioProperty* a = GetAudioProperty(); a && a->enabled)
        a->DrawWaveform(dc, origin);
    DrawLabel(dc, origin);
    DrawDragFrame(dc, origin);
    DrawPropertyRows(dc, origin);
    DrawPropertyStrip(dc, origin);
    if (controller_ && IsSelected())
        controller_->DrawAudioEnvelope(dc, origin);
    DrawPropertyToggle(dc, origin);
    DrawSelectionFrame(dc, origin);
}

bool CTAudio::OnLButtonDown(int keys, QPoint point)
{
    return MediaElementMouse::OnLButtonDown(*this, MediaElementMouse::kAudio, keys, point);
}

bool CTAudio::OnLButtonUp(int keys, QPoint point)
{
    return MediaElementMouse::OnLButtonUp(*this, MediaElementMouse::kAudio, keys, point);
}

bool CTAudio::OnRButtonDown(int keys, QPoint point)
{
    return MediaElementMouse::OnRButtonDown(*this, MediaElementMouse::kAudio, keys, point);
}

bool CTAudio::OnRButtonUp(int keys, QPoint point)
{
    return MediaElementMouse::OnRButtonUp(*this, MediaElementMouse::kAudio, keys, point);
}

void CTAudio::GetCursorHit(QPoint point, CursorHitInfo& hit)
{
    MediaElementMouse::GetCursorHit(*this, MediaElementMouse::kAudio, point, hit);
}

/*
 * Turns an item of the overlay library into a timeline element and into engine cells for its video
 * and optional mask. Create refuses a null item, and the other methods rely on that by using item_
 * without a check. The item is shared between clones, so the file state that the thumbnail check
 * writes is seen by all of them. File checks for the thumbnail are cached, while the mask file is
 * looked up at each cell fill.
 */
#include "model/elements/CTOverlay.h"
#include "model/ProjectFileKeys.h"

#include "core/CMultiLanguage.h"
#include "engine/KerboVECell.h"
#include "model/controllers/CPropertyController.h"
#include "model/TimelineSkin.h"

#include <QFileInfo>
#include <json/value.h>

namespace K = ProjectFileKeys;

std::shared_ptr<CTOverlay> CTOverlay::Create(const std::shared_ptr<CTContainer>& parent,
                                             const std::shared_ptr<CTDocument>& document, OverlayItemPtr item)
{
    if (!item)
        return nullptr;
    return std::make_shared<CTOverlay>(Private{}, parent, document, std::move(item));
}

CTOverlay::CTOverlay(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document,
                     OverlayItemPtr item)
    : CTLibraryItemElement(parent, document), item_(std::move(item))
{
    SetTypeCode(ElementTypeCode::Overlay);
    SetController(std::make_unique<CPropertyController>(this));
    // The picture comes from the skin, so overlays under the same skin look alike whatever their
    // video shows.
    thumbnail_ = TimelineSkin::Of(this).overlayThumbnail;
    displayName_ = item_->caption;
}

QString CTOverlay::GetTypeDisplayName() const
{
    return LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_ELEMENT_TYPE_OVERLAY"), QStringLiteral("OVERLAY"))
        .left(511);
}

void CTOverlay::ApplyDefaultDuration()
{
    const double fps = GetFrameRate();
    SetBeginTime(0);
    // Cuts the length down to whole frames: 3.99 s at 25 fps gives 99 frames, or 3.96 s. The 0.01
    // saves a frame that rounding left just short.
    SetEndTime(int(item_->elementDuration * fps + 0.01) / fps);
    sourceBegin_ = sourceEnd_ = 0;
}

bool CTOverlay::ShowsThumbnail()
{
    constexpr qint64 kRecheckMs = 2000;
    // A timer that was never started or was invalidated is not valid, which forces the first check
    // and the one after ForgetFileCheck.
    if (!fileChecked_.isValid() || checkedPath_ != item_->elementVideo || fileChecked_.hasExpired(kRecheckMs)) {
        checkedPath_ = item_->elementVideo;
        fileExists_ = QFileInfo::exists(checkedPath_);
        fileChecked_.start();
    }
    // Written on each call, even from a cached answer, because another element sharing the item
    // may have set it.
    item_->fileState = COverlayItem::FileReady;
    if (!fileExists_) {
        item_->fileState = COverlayItem::FileMissing;
        return false;
    }
    return CTLibraryItemElement::ShowsThumbnail();
}

// With a video of 5 s, an element of 3 s plays 3 and one of 8 s plays 5. Differences below 1e-6
// count as equal.
double CTOverlay::cellSourceLength() const
{
    const double length = end_ - begin_;
    return length - item_->elementDuration >= 1e-6 ? item_->elementDuration : length;
}

void CTOverlay::FillEngineCell(KerboVE::KerboVECell* cell)
{
    if (!cell)
        return;
    // Must run before the mask is built, since the mask copies the id, begin and duration that the
    // cell holds by then.
    CTElement::FillEngineCell(cell);
    using namespace KerboVE;
    const double length = cellSourceLength();
    auto media = KerboVERef<KerboVECellMedia>::adopt(CreateCellMedia());
    media->SetMediaType(CellMediaType::Overlay);
    media->SetPath(item_->elementVideo.toStdU16String());
    media->SetSourceBegin(0);
    media->SetSourceLength(length);
    cell->SetCellMedia(media.get());
    // An overlay without a mask, or whose mask file is gone, still plays, just without a mask
    // cell.
    if (item_->maskVideo.isEmpty() || !QFileInfo::exists(item_->maskVideo))
        return;
    auto mask = KerboVERef<KerboVECell>::adopt(CreateCell());
    auto maskMedia = KerboVERef<KerboVECellMedia>::adopt(CreateCellMedia());
    maskMedia->SetMediaType(CellMediaType::Overlay);
    maskMedia->SetPath(item_->maskVideo.toStdU16String());
    maskMedia->SetSourceBegin(0);
    // The same source begin and length as the main video keep the two in step.
    maskMedia->SetSourceLength(length);
    mask->SetCellMedia(maskMedia.get());
    mask->SetElementId(cell->GetElementId());
    mask->SetBegin(cell->GetBegin());
    mask->SetDuration(cell->GetDuration());
    mask->SetMaskFlag(true);
    cell->SetMaskCell(mask.get());
}

void CTOverlay::WriteJson(Json::Value& object, bool flag) const
{
    // Overlays of content packs (categories above 14) are recorded with
    // the project's used packs by the document writer, which sees the
    // item through GetOverlayItem.
    CTElement::WriteJson(object, flag);
    object[K::kElementId] = item_->id;
}

// The copy shares the library item but gets its own controller, whose properties are copied last,
// after the setters have notified it of the new times.
ElementPtr CTOverlay::Clone() const
{
    auto copy = Create(GetParent(), GetDocument(), item_);
    if (!copy)
        return nullptr;
    copy->SetName(GetName());
    copy->SetBeginTime(begin_);
    copy->SetEndTime(end_);
    copy->GetController()->CopyFrom(*GetController());
    return copy;
}

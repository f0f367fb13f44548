#pragma once

#include "model/COverlayItem.h"
#include "model/elements/CTLibraryItemElement.h"

#include <QElapsedTimer>

// An overlay of the overlay library played for a stretch of a track: its
// video (and mask video) composed over the picture.
class CTOverlay final : public CTLibraryItemElement {
    struct Private {};

public:
    // Null without an item.
    static std::shared_ptr<CTOverlay> Create(const std::shared_ptr<CTContainer>& parent,
                                             const std::shared_ptr<CTDocument>& document, OverlayItemPtr item);
    CTOverlay(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document,
              OverlayItemPtr item);

    QString GetTypeDisplayName() const override;
    // Begin 0, end the overlay video's length in whole frames.
    void ApplyDefaultDuration() override;
    void FillEngineCell(KerboVE::KerboVECell* cell) override;
    void WriteJson(Json::Value& object, bool flag) const override;
    ElementPtr Clone() const override;

    const OverlayItemPtr& GetOverlayItem() const { return item_; }
    // The next layout looks at the item's file again.
    void ForgetFileCheck() { fileChecked_.invalidate(); }

protected:
    // Layout asks on every repaint, so the item's file is looked at again
    // only when the path changed, after ForgetFileCheck or once its answer
    // is two seconds old: a missing video shows no thumbnail and marks the
    // item missing.
    bool ShowsThumbnail() override;

private:
    // The length of the video a cell plays: the element's, or the video's
    // when the element is stretched beyond it.
    double cellSourceLength() const;

    OverlayItemPtr item_;
    QString checkedPath_;
    bool fileExists_ = false;
    QElapsedTimer fileChecked_;
};

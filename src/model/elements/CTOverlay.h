#pragma once

#include "model/COverlayItem.h"
#include "model/elements/CTLibraryItemElement.h"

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

protected:
    // The item's file is looked at on every layout: a missing video shows
    // no thumbnail and marks the item missing.
    bool ShowsThumbnail() override;

private:
    // The length of the video a cell plays: the element's, or the video's
    // when the element is stretched beyond it.
    double cellSourceLength() const;

    OverlayItemPtr item_;
};

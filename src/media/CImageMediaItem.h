#pragma once

#include "media/CMediaItem.h"
#include "plugins/IImage.h"

// A still picture, read through the image plug-ins.  It keeps its own
// thumbnail (not in the frame cache) and lasts 4 seconds on the timeline.
class CImageMediaItem : public CMediaItem {
public:
    static constexpr double kDefaultDuration = 4.0;

    explicit CImageMediaItem(const QString& path);

    bool CheckFile() override;
    bool Decode(bool probeFirst) override;
    // The probe and the thumbnail's decode: a picture whose header reads
    // and whose pixels do not is refused with the decoder's reason.
    bool CheckFileForImport() override { return CheckFile() && RunDecode(false); }
    // The probe reads the picture's size; only the thumbnail needs the
    // pixels, and a large photo's take most of a load's time.
    bool DecodesAfterLoad() const override { return true; }
    int GetThumbnailWidth() const override;
    int GetThumbnailHeight() const override;
    void PaintThumbnail(QPainter& painter, int offset, bool dragLayout) const override;

    // The file's type name: the extension in upper case (the desktop's type
    // names are localized prose, so the extension is what stays reliable).
    QString GetTypeName() const;
    QString GetTypeText() const;
    int GetBitDepth() const;

protected:
    unsigned TooltipLines() const override { return TooltipSize | TooltipDimensions; }
    const SkinPicture* KindIcon() const override;

private:
    bool readPageFacts(IImage& image);
    // The failure of a picture that does not read: quarantined, or the one given.
    int pictureFailure(int otherwise) const;
    // The failure of a decode that the decoder refused with its error code.
    int decodeFailure() const;
    // Marks the item failed (missing when the file is gone) and logs why;
    // false.
    bool thumbnailFailed(int failure);

    IImageRef image_;
    QString typeText_;
    int bitDepth_ = 0;
};

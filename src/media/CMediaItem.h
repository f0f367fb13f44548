#pragma once

#include "model/CMediaInfo.h"
#include "pimage/CDIB.h"

#include <QRect>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace Json {
class Value;
}
class CMediaFrameCacheManager;
class QPainter;
struct SkinPicture;

// One item of a media bin: the model's media facts plus the file check, the
// probe and decode of its kind, its thumbnail and its project-file entry.
// Library items keep their group in groupMark (−1 for the user's own media,
// mirrored into contentPackId for the elements) and their id within the
// group in contentId.
//
// The UI thread and one decode at a time touch an item.  The state and the
// processed flag are atomics; the media facts (duration, sizes, rate,
// rotation) are published as snapshots (CMediaInfo::Facts); the other
// stream details and the thumbnail are written under detailsMutex_, and
// readers on other threads take it too.
//
// The media facts are a virtual base: the audio and video items are also
// the model's CAudioInfo and CVideoInfo, which the timeline's elements look
// for.
class CMediaItem : public virtual CMediaInfo {
public:
    explicit CMediaItem(const QString& path);
    ~CMediaItem() override;
    CMediaItem(const CMediaItem&) = delete;
    CMediaItem& operator=(const CMediaItem&) = delete;

    // The file check; the kinds extend it into their probe.
    virtual bool CheckFile();
    // probeFirst: the kind's probe, then true when it left the item ready;
    // otherwise false for a processed item, else the state becomes 3.
    virtual bool Decode(bool probeFirst);
    // Decode with one decode of the item at a time (workers and readers).
    bool RunDecode(bool probeFirst)
    {
        std::lock_guard<std::mutex> lock(decodeMutex_);
        return Decode(probeFirst);
    }
    // The check an import makes before it takes the file: the probe, and
    // for the kinds whose probe reads a header only, the decode the bin
    // would make next, so that a file that cannot be shown is refused with
    // its reason, not taken and shown as an invalid tile.  On the import's
    // workers.
    virtual bool CheckFileForImport() { return CheckFile(); }
    // Whether a project's load only probes the file and leaves the decode
    // (the thumbnail) to the bin's decode queue: the project is shown while
    // the thumbnails are made.  The kinds whose probe is most of the work
    // decode at once.
    virtual bool DecodesAfterLoad() const { return false; }
    virtual pimage::CDIBRef GetThumbnail() const;
    // The media bin's tooltip: the name and, unless the file is missing or
    // unsupported, the kind's detail lines in a tab-aligned column.
    virtual QString GetTooltipText() const;
    virtual double GetDuration() const;
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual int GetThumbnailWidth() const { return 0; }
    virtual int GetThumbnailHeight() const { return 0; }

    // The project file's entry ("type", "src", "width", ...).
    void WriteJson(Json::Value& entry, bool fileNameOnly) const;
    // Checks the entry's informative values, keeps them, and probes the
    // file again (which replaces them with what the file says), decoding it
    // too unless DecodesAfterLoad.  False with a message when a value has
    // the wrong type; nothing is read then.
    bool ReadJson(const Json::Value& entry, QString* error);
    bool ReadJsonWithProgress(const Json::Value& entry, const MediaProgress& progress, int percent, QString* error);

    const QString& GetExtension() const { return extension_; }
    bool IsProcessed() const { return processed_.load(); }
    void SetProcessed(bool on) { processed_.store(on); }
    int GetState() const { return state.load(); }
    // Why the last check or decode failed (MediaFailure), for the import's
    // message; None while nothing failed.
    int GetFailure() const { return failure_.load(); }
    void SetState(int value) { state.store(value); }
    int GetLibraryGroup() const { return groupMark; }
    void SetLibrary(int group, int contentIdInGroup);
    bool IsLargeGif() const { return largeGif_.load(); }

    // Where a decoded first frame is stored (the owner manager's cache).
    void SetFrameCache(std::weak_ptr<CMediaFrameCacheManager> cache) { frameCache_ = std::move(cache); }
    std::shared_ptr<CMediaFrameCacheManager> GetFrameCache() const { return frameCache_.lock(); }

    // Media bin view state (UI thread).
    int decodePriority = 0;
    bool selected = false;
    bool hovered = false;
    // Thumbnail view: layout cell, painting cell, picture, icon, name, drag.
    QRect cellRect, paintCellRect, pictureRect, cellIconRect, cellNameRect, cellDragRect;
    // List view: hit-test row, painting row, icon, name, drag.
    QRect rowRect, paintRowRect, rowIconRect, rowNameRect, rowDragRect;
    void ClearThumbnailRects();
    void ClearListRects();

    // Media bin painting (UI thread), with the skin loaded: the cell of the
    // thumbnail view and the row of the list view, every rectangle moved up
    // by the view's scroll position.
    virtual void DrawThumbnailView(QPainter& painter, int scroll) const;
    virtual void DrawListView(QPainter& painter, int scroll) const;
    // The kind's thumbnail in the picture area moved up by offset; with
    // dragLayout in a rectangle of the picture area's size at the origin,
    // shrunk by offset on every side.  Nothing in the base.
    virtual void PaintThumbnail(QPainter& painter, int offset, bool dragLayout) const;
    // The picture under the pointer while items are dragged, painted at the
    // origin: the cell (tileLayout) or the row, with a count badge for more
    // than one item.
    virtual void DrawDragImage(QPainter& painter, bool tileLayout, int count) const;
    // The size DrawDragImage paints for the layout.
    QSize DragImageSize(bool tileLayout) const;
    // The count at the bottom-right corner of a rectangle of the drag
    // rectangle's size at the origin.
    void DrawCountBadge(QPainter& painter, const QRect& dragRect, int count) const;

protected:
    // The detail lines of the tooltip after the name, in this order.
    enum TooltipLine : unsigned { TooltipSize = 1, TooltipDuration = 2, TooltipDimensions = 4 };
    virtual unsigned TooltipLines() const { return 0; }
    // The kind's icon picture of the skin; none in the base.
    virtual const SkinPicture* KindIcon() const { return nullptr; }
    // How far the drag image moves the icon and the name, and its border.
    virtual QPoint DragShift() const { return {1, 1}; }
    virtual int DragBorderWidth() const { return 1; }
    // Where PaintThumbnail paints (see there).
    QRect ThumbnailTarget(int offset, bool dragLayout) const;

    // The pieces the views are painted from.
    void DrawCellBackground(QPainter& painter, int scroll) const;
    void DrawCellIcon(QPainter& painter, int scroll, const SkinPicture* picture) const;
    void DrawCellName(QPainter& painter, int scroll) const;
    void DrawCellFrame(QPainter& painter, int scroll) const;
    void DrawInvalidPicture(QPainter& painter, int offset, bool atOrigin) const;
    void DrawMissingPicture(QPainter& painter, int scroll) const;
    void DrawRowBackground(QPainter& painter, int scroll) const;
    void DrawRowIcon(QPainter& painter, int scroll, const SkinPicture* picture) const;
    void DrawRowName(QPainter& painter, int scroll) const;
    void DrawRowHighlight(QPainter& painter, int scroll) const;

    // CheckFile's look at the file. opensNext: the caller opens the file
    // itself straight after, and that open says whether it reads; the look
    // then does not open it (see CheckReadable).
    bool CheckFileFacts(bool opensNext);
    // The whole check, with its open, where a look was not enough (the
    // caller's own open failed, or none follows): false when the file is
    // missing or does not read, the item then refused as CheckFile refuses
    // it, and processed.
    bool CheckReadable();

    // Ends a failed probe or decode: the state, the reason, and processed
    // set.  Without a reason, the state's own (missing, unreadable).
    bool Fail(int newState, int failure = -1);
    // 1 when the file is gone, else 4.
    int VanishedOrUnsupported() const;
    void SetThumbnail(const pimage::CDIBRef& thumbnail);

    mutable std::mutex detailsMutex_; // guards the kinds' stream details and the thumbnail
    pimage::CDIBRef thumbnail_;
    std::atomic<bool> largeGif_{false};
    std::atomic<int> failure_{0};

private:
    void takeStoredFacts(const Json::Value& entry);

    QString extension_;
    std::mutex decodeMutex_; // held for one whole decode, so two threads never decode the item at once
    std::atomic<bool> processed_{false};
    std::weak_ptr<CMediaFrameCacheManager> frameCache_;
};
using MediaItemPtr = std::shared_ptr<CMediaItem>;

// The language text with its first "%s" replaced by the value.  Other "%"
// sequences stay as they are, so a damaged translation cannot make the text
// read arguments that are not there.
QString FormatMediaText(const QString& format, const QString& value);

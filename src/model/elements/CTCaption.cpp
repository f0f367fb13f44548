/*
 * Keeps a caption's text with its bold, italic and underlined parts, and edits, saves and draws it
 * on the timeline and in the caption list. The text lives in content_, an object that points back
 * to its caption, so whoever replaces it must set the owner again. Range edits leave this caption
 * alone and work on clones, whose times they change. A newly made caption is selected, which
 * loading has to undo.
 */
#include "model/elements/CTCaption.h"
#include "model/ProjectFileKeys.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/CTimingOptions.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"
#include "model/TimelineSkin.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/MediaElementMouse.h"
#include "model/elements/CTText.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <json/value.h>

namespace K = ProjectFileKeys;

namespace {

// Serves both as the name of a new caption and as the placeholder drawn for an empty one.
QString blankCaptionText()
{
    return LoadLangString(QStringLiteral("LibraryCaption"), QStringLiteral("IDS_LIBRARY_CAPTION_BLANK"),
                          QStringLiteral("Blank Caption"));
}

// Captions take the image element's mouse protocol without its property
// rows, animations and transitions.
constexpr MediaElementMouse::Kind kCaptionMouse{};

// Turns a project file's number into an int without the exceptions JsonCpp throws for a wrong type
// or range. 3000000000 is held at 2147483647, 2.9 becomes 2, and text or a huge double becomes 0;
// the 2e9 bound keeps the cast within the range of int.
int captionIntOf(const Json::Value& v)
{
    if (v.isInt())
        return v.asInt();
    if (v.isUInt())
        return int(std::min<Json::UInt>(v.asUInt(), Json::UInt(INT32_MAX)));
    if (v.isDouble() && std::isfinite(v.asDouble()) && std::fabs(v.asDouble()) < 2e9)
        return int(v.asDouble());
    return 0;
}

} // namespace

// Times less than a microsecond apart count as equal, so neither caption is then earlier. Both
// pointers must be set.
bool CaptionShownEarlier(const std::shared_ptr<CTCaption>& a, const std::shared_ptr<CTCaption>& b)
{
    const double ta = a->GetFirstVisibleTime();
    const double tb = b->GetFirstVisibleTime();
    return ta < tb && tb - ta >= 1e-6;
}

// 3661.5 s at 30 frames per second gives 01:01:01;15. The small additions keep a time stored
// slightly too low, such as 2.99999999, from showing the second or frame before.
QString CaptionListTimeCode(double seconds, double fps)
{
    const double t = seconds + 1e-7;
    const long long whole = (long long)t;
    const int frames = int((t - double(whole)) * fps + 0.01);
    return QString::asprintf("%02lld:%02lld:%02lld;%02d", whole / 3600, (whole % 3600) / 60, whole % 60, frames);
}

std::shared_ptr<CTCaption> CTCaption::Create(const std::shared_ptr<CTContainer>& parent,
                                             const std::shared_ptr<CTDocument>& document)
{
    return std::make_shared<CTCaption>(Private{}, parent, document);
}

CTCaption::CTCaption(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document)
    : CTElement(parent, document)
{
    SetTypeCode(ElementTypeCode::Caption);
    SetName(blankCaptionText());
    SetController(std::make_unique<CPropertyController>(this));
    content_->owner = this;
    // A new caption is ready for typing in the caption editor.
    CTElement::Select(1);
}

QString CTCaption::GetTypeDisplayName() const
{
    return LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_ELEMENT_TYPE_CAPTION"),
                          QStringLiteral("CAPTION"))
        .left(511);
}

// Disabling also leaves edit mode, and SetEditMode ignores a disabled caption, so between them a
// disabled caption is kept out of editing.
void CTCaption::SetEnabled(int flag)
{
    CTElement::SetEnabled(flag);
    if (!flag)
        editMode_ = 0;
}

void CTCaption::SetEditMode(int flag)
{
    if (IsEnabled())
        editMode_ = flag ? 1 : 0;
}

void CTCaption::SetCaptionVisibility(int visible, double firstVisibleTime)
{
    captionVisible_ = visible ? 1 : 0;
    firstVisibleTime_ = firstVisibleTime;
}

// A caption plays no source media, so its source range stays empty.
void CTCaption::ApplyDefaultDuration()
{
    begin_ = 0;
    end_ = DefaultElementLength(&CTimingOptions::captionDuration, 4.0, GetFrameRate());
    sourceBegin_ = sourceEnd_ = 0;
}

void CTCaption::WriteJson(Json::Value& object, bool flag) const
{
    CTElement::WriteJson(object, flag);
    Json::Value attributes(Json::objectValue);
    attributes[K::kText] = content_->GetText().toStdString();
    Json::Value runs(Json::arrayValue);
    std::vector<int> positions[3];
    content_->GetBoldPositions(positions[0]);
    content_->GetItalicPositions(positions[1]);
    content_->GetUnderlinePositions(positions[2]);
    // The index is the stored kind: 0 bold, 1 italic, 2 underline. It has to match the order of
    // the positions array and what readContent hands to ApplyAttributeRun, or saved styles change
    // on loading.
    for (int kind = 0; kind < 3; ++kind)
        for (const auto& [first, last] : BuildStyleRuns(positions[kind])) {
            Json::Value run(Json::objectValue);
            run[K::kName] = Json::UInt(kind);
            run[K::kRangeStart] = first;
            run[K::kRangeEnd] = last;
            runs.append(run);
        }
    attributes[K::kTextAttribute] = runs;
    object[K::kAttributes] = attributes;
}

// Shared end of the three readers. Missing or wrongly typed attributes give an empty text without
// styles instead of an error.
void CTCaption::readContent(const Json::Value& object, int version)
{
    // JsonCpp refuses a key lookup on a value that is neither object nor null, so anything else is
    // replaced by the null value first.
    const Json::Value& attributes = object.isObject() ? object[K::kAttributes] : Json::Value::nullSingleton();
    QString text;
    if (attributes.isObject() && attributes[K::kText].isString())
        text = QString::fromStdString(attributes[K::kText].asString());
    // Generation 3 texts get a closing line break before the text is set and the styles are
    // applied.
    if (version == 3)
        text += QStringLiteral("\r\n");
    struct Run {
        int kind, first, last;
    };
    std::vector<Run> runs;
    const Json::Value& list = attributes.isObject() ? attributes[K::kTextAttribute] : Json::Value::nullSingleton();
    if (list.isArray())
        for (const Json::Value& r : list) {
            if (!r.isObject())
                continue;
            int kind = captionIntOf(r[K::kName]);
            // Older generations count the kinds from 1; a kind of no
            // generation is skipped.
            if (version < 5)
                kind -= 1;
            if (kind < 0 || kind > 2)
                continue;
            runs.push_back({kind, captionIntOf(r[K::kRangeStart]), captionIntOf(r[K::kRangeEnd])});
        }
    // The constructor selects each new caption; without this every caption of a loaded project
    // would come up selected.
    CTElement::Select(0);
    editMode_ = 0;
    content_ = std::make_shared<CCaptionInfo>();
    content_->owner = this;
    // The text goes in before the runs, since their start and end are positions within it.
    content_->SetText(text);
    for (const Run& r : runs)
        content_->ApplyAttributeRun(r.kind, r.first, r.last);
}

void CTCaption::ReadJson(const Json::Value& object)
{
    CTElement::ReadJson(object);
    readContent(object, 5);
}

void CTCaption::ReadJsonV4(const Json::Value& object)
{
    CTElement::ReadJsonV4(object);
    readContent(object, 4);
}

void CTCaption::ReadJsonV3(const Json::Value& object)
{
    CTElement::ReadJsonV4(object);
    readContent(object, 3);
}

// The copy stays where it is on the timeline and is only clipped. For a caption from 10 to 20, the
// range 12 to 15 gives 12 to 15, 5 to 12 gives 10 to 12, and 12 to 25 gives 12 to 20. The range
// must overlap the caption, or the times come out reversed.
ElementPtr CTCaption::CopyRange(const TimeRange& range)
{
    auto copy = std::static_pointer_cast<CTCaption>(Clone());
    if (range.whole || (!IsStrictlyAfter(range.begin, begin_) && !IsStrictlyBefore(range.end, end_)))
        return copy;
    if (!IsStrictlyAfter(range.begin, begin_)) {
        copy->end_ = range.end;
    } else {
        copy->begin_ = range.begin;
        if (IsStrictlyBefore(range.end, end_))
            copy->end_ = range.end;
    }
    return copy;
}

// Adds what remains outside the range to pieces, with the gap closed. For a caption from 10 to 20,
// cutting 5 to 12 leaves the part from 12 on, moved to 5; cutting 12 to 15 leaves 10 to 12 and the
// part from 15 on, moved to 12; cutting 15 to 25 leaves 10 to 15. A range that covers the caption
// adds nothing.
void CTCaption::CutRange(const TimeRange& range, ElementList& pieces)
{
    const bool fromBefore = !IsStrictlyAfter(range.begin, begin_);
    const bool toBefore = IsStrictlyBefore(range.end, end_);
    if (fromBefore && !toBefore)
        return; // covers the caption
    if (fromBefore) {
        auto piece = std::static_pointer_cast<CTCaption>(Clone());
        piece->begin_ = range.end;
        piece->CTElement::MoveTo(range.begin);
        piece->CTElement::Select(IsSelected());
        pieces.push_back(piece);
    } else if (toBefore) {
        auto first = std::static_pointer_cast<CTCaption>(Clone());
        first->end_ = range.begin;
        auto second = std::static_pointer_cast<CTCaption>(Clone());
        second->begin_ = range.end;
        second->CTElement::MoveTo(range.begin);
        pieces.push_back(first);
        pieces.push_back(second);
    } else {
        auto piece = std::static_pointer_cast<CTCaption>(Clone());
        piece->end_ = range.begin;
        piece->CTElement::Select(IsSelected());
        pieces.push_back(piece);
    }
}

void CTCaption::CutRangeKeepSelection(const TimeRange& range, ElementList& pieces)
{
    const size_t first = pieces.size();
    CutRange(range, pieces);
    // Starts at the old size, so pieces that other elements put in the list are not touched.
    for (size_t i = first; i < pieces.size(); ++i)
        pieces[i]->CTElement::Select(IsSelected());
    // Of two pieces only the first keeps the selection. CutRange has moved the second to the start
    // of the range, so when the gap is to stay open it goes back to the end of the range.
    if (pieces.size() - first == 2) {
        pieces.back()->CTElement::Select(0);
        if (!range.closeGap)
            pieces.back()->CTElement::MoveTo(range.end);
    } else if (pieces.size() - first == 1 && !range.closeGap && !IsStrictlyAfter(range.begin, begin_)) {
        // The single piece is the tail here, since the range starts at or before the caption. A
        // single head piece was not moved and needs no correction.
        pieces.back()->CTElement::MoveTo(range.end);
    }
}

ElementPtr CTCaption::Clone() const
{
    auto copy = Create(GetParent(), GetDocument());
    copy->SetBeginTime(begin_);
    copy->SetEndTime(end_);
    copy->GetController()->CopyFrom(*controller_);
    // The copy fills its own content object instead of sharing the pointer, so typing in one
    // caption does not change the other.
    copy->content_->CopyFrom(*content_);
    return copy;
}

bool CTCaption::DragTrimHandle(QPoint point)
{
    IViewer* viewer = GetViewer();
    if (!viewer || (!leftGrabbed_ && !rightGrabbed_))
        return false;
    const double fps = GetFrameRate();
    // The spot where the edge was grabbed, not the edge itself. It follows from x_ and width_, so
    // the caption must be laid out again between two moves, or the same distance is added twice.
    const int handle = leftGrabbed_ ? x_ + grabOffset_ : x_ + width_ - grabOffset_;
    const double delta = viewer->PixelsToTime(std::abs(point.x() - handle), true);
    // Moves shorter than a frame are ignored: at 30 frames per second 0.02 s gives 0.61, which is
    // cut to 0.
    if (int(delta * fps + 0.01) == 0)
        return false;
    if (leftGrabbed_) {
        if (point.x() >= handle) {
            begin_ += delta;
            // Dragged past the other edge, the caption stops at a length of one frame.
            if (!IsStrictlyBefore(begin_, end_))
                begin_ = end_ - 1 / fps;
        } else {
            ElementPtr previous = GetPreviousSibling();
            // Growing to the left stops at the end of the previous element, or at 0 when there is
            // none.
            begin_ = std::max(begin_ - delta, previous ? previous->GetEndTime() : 0.0);
        }
    } else if (point.x() >= handle) {
        ElementPtr next = GetNextSibling();
        // Growing to the right stops at the next element; without one the limit is 360000 s, which
        // is 100 hours.
        end_ = std::min(end_ + delta, next ? next->GetBeginTime() : 360000.0);
    } else {
        end_ -= delta;
        if (!IsStrictlyAfter(end_, begin_))
            end_ = begin_ + 1 / fps;
    }
    return true;
}

QString CTCaption::GetTooltipText() const
{
    return ElementTimesTooltip(*this, QStringLiteral("LibraryCaption"), "IDS_LIBRARY_CAPTION_START_TIME",
                               "IDS_LIBRARY_CAPTION_DURATION", "IDS_LIBRARY_CAPTION_MEDIA_TYPE");
}

void CTCaption::Draw(QPainter& dc, QPoint origin)
{
    DrawBody(dc, origin);
    DrawLabel(dc, origin);
    DrawDragFrame(dc, origin);
    DrawSelectionFrame(dc, origin);
}

void CTCaption::DrawBody(QPainter& dc, QPoint origin)
{
    const TimelineSkin& skin = TimelineSkin::Of(this);
    const TRect r = GetViewRect().Offset(-origin.x(), -origin.y());
    const QColor colour = editMode_ ? skin.captionEditBack : skin.elementBorder;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, r.Width() > 6);
    dc.setPen(Qt::NoPen);
    dc.setBrush(colour);
    // Corners of radius 4 need 8 pixels of width, so a very narrow caption is drawn as a plain
    // rectangle, without antialiasing.
    if (r.Width() <= 6)
        dc.drawRect(r.ToQRect());
    else
        dc.drawRoundedRect(r.ToQRect(), 4, 4);
    dc.restore();
}

// A caption of line breaks alone has two or more paragraphs and so does not count as blank, though
// it has no letters to show.
bool CTCaption::ShowsBlankPlaceholder() const
{
    return content_->GetConcatenatedText().isEmpty() && content_->GetParagraphCount() < 2;
}

void CTCaption::DrawLabel(QPainter& dc, QPoint origin)
{
    const TimelineSkin& skin = TimelineSkin::Of(this);
    TRect r = GetViewRect().Offset(-origin.x(), -origin.y());
    r.left += CDpiHelper::ScaleXStep(6);
    r.right -= CDpiHelper::ScaleXStep(6);
    const bool blank = ShowsBlankPlaceholder();
    const QFont font = blank ? skin.placeholderFont : skin.labelFont;
    const QString text = blank ? blankCaptionText() : content_->GetConcatenatedText();
    dc.save();
    dc.setFont(font);
    dc.setPen(skin.labelText);
    // The insets can take more than a narrow caption has: 8 pixels less 6 on each side is -4, so
    // the width is held at 0.
    dc.drawText(r.ToQRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(r.Width(), 0)));
    dc.restore();
}

void CTCaption::DrawListRow(QPainter& dc)
{
    const TimelineSkin& skin = TimelineSkin::Of(this);
    const bool highlighted = IsSelected() && editMode_;
    const bool locked = IsLocked() != 0;
    // Locked goes before highlighted, so a locked row keeps its locked colour even while it is
    // being edited.
    const QColor cell = locked ? skin.captionListLockedTimeBack
                        : highlighted ? skin.captionListCurrentBack
                                      : skin.captionListTimeBack;
    // Both cells are kept in the coordinates of the whole list; taking off the scroll offset gives
    // the place on screen.
    const QRect time = timeCellRect.Offset(0, -listScrollOffset).ToQRect();
    const QRect text = textCellRect.Offset(0, -listScrollOffset).ToQRect();
    dc.save();
    dc.fillRect(time, cell);
    dc.setFont(skin.labelFont);
    dc.setPen(locked ? skin.captionListLockedTimeText : skin.captionListTimeText);
    dc.drawText(time, Qt::AlignCenter | Qt::TextSingleLine, CaptionListTimeCode(listTime, GetFrameRate()));
    dc.fillRect(text, locked ? skin.captionListLockedItemBack : skin.captionListItemBack);
    dc.setPen(locked ? skin.captionListDimText : skin.captionListText);
    const QRect inset = text.adjusted(CDpiHelper::ScaleXStep(13), CDpiHelper::ScaleYStep(6),
                                      -CDpiHelper::ScaleXStep(13), 0);
    if (ShowsBlankPlaceholder()) {
        dc.setFont(skin.placeholderFont);
        dc.drawText(inset, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, blankCaptionText());
    } else {
        // Trimming drops the line break that generation 3 texts get at their end, along with other
        // outer white space.
        dc.drawText(inset, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, content_->GetText().trimmed());
    }
    dc.setPen(cell);
    // Without this a brush left in the painter could fill the rectangle and cover the text just
    // drawn.
    dc.setBrush(Qt::NoBrush);
    // Qt draws an outline one pixel beyond the rectangle's width and height, so it is shrunk to
    // keep the border inside the cell.
    dc.drawRect(text.adjusted(0, 0, -1, -1));
    dc.restore();
}

// Copies into the present object, so the owner link and pointers held elsewhere to the content
// stay valid.
void CTCaption::SetCaptionContent(const CCaptionInfo& content)
{
    content_->CopyFrom(content);
}

bool CTCaption::OnLButtonDown(int keys, QPoint point)
{
    return MediaElementMouse::OnLButtonDown(*this, kCaptionMouse, keys, point);
}

bool CTCaption::OnLButtonUp(int keys, QPoint point)
{
    return MediaElementMouse::OnLButtonUp(*this, kCaptionMouse, keys, point);
}

// A caption is always selected by the right button; with Shift or Control
// it becomes the only selection, without them it joins the others.
bool CTCaption::OnRButtonDown(int keys, QPoint)
{
    if (!IsEditable())
        return false;
    // 0xC covers Shift (4) and Control (8).
    if (keys & 0xC)
        MediaElementMouse::DeselectDocument(*this);
    else
        MediaElementMouse::DeselectProperties(*this, true);
    // Comes after the deselection, which would otherwise clear this caption as well.
    Select(1);
    return true;
}

bool CTCaption::OnRButtonUp(int keys, QPoint point)
{
    return MediaElementMouse::OnRButtonUp(*this, kCaptionMouse, keys, point);
}

/*
 * Handles a transition at the start or end of an element: its times, its link to the facing
 * transition of the adjacent element, and its bar with a grip on the inner edge. Times in memory
 * lie on the timeline, while JSON holds them relative to the element's begin. Linked transitions
 * share kind and length, so a drag is limited by both elements and then passed to the partner. For
 * a drag, Layout places the grip, HitTestBar records where it was caught, and DragEdge moves the
 * edge from there.
 */
#include "model/properties/CTransitionProperty.h"
#include "model/ProjectFileKeys.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/StringHelpers.h"
#include "core/Timecode.h"
#include "model/elements/CTElement.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"

#include <QPainter>
#include <cmath>
#include <json/value.h>
#include <map>
#include <mutex>

namespace K = ProjectFileKeys;

namespace {

// A length limited from above: within 1e-6 below the maximum counts as it.
double limitAbove(double v, double maximum)
{
    return (v > maximum || maximum - v < kModelTimeEpsilon) ? maximum : v;
}

double limitBelow(double v, double minimum)
{
    // A value short of the minimum by less than the tolerance is returned as it is, whereas
    // limitAbove snaps to its bound.
    return (minimum - v >= kModelTimeEpsilon) ? minimum : v;
}

// Named on the UI thread by the library; the lock keeps a late reader safe.
struct KindNames {
    // Guards byKind; both functions that reach the map hold it.
    std::mutex lock;
    std::map<int, QString> byKind;
};

KindNames& kindNames()
{
    static KindNames names;
    return names;
}

} // namespace

void SetTransitionKindName(int kind, const QString& name)
{
    KindNames& names = kindNames();
    std::lock_guard<std::mutex> guard(names.lock);
    names.byKind.try_emplace(kind, name); // the first item of a kind names it
}

QString TransitionKindName(int kind)
{
    KindNames& names = kindNames();
    std::lock_guard<std::mutex> guard(names.lock);
    // Uses find rather than operator[], which would insert an empty name that try_emplace could
    // not replace later. The returned string is copied while the lock is still held.
    const auto it = names.byKind.find(kind);
    return it == names.byKind.end() ? QString() : it->second;
}

QString CTransitionProperty::GetDisplayName() const
{
    return LoadLangString(QStringLiteral("LibraryTransition"), QStringLiteral("IDS_LIBRARY_TRANSITION"),
                          QStringLiteral("Transition"));
}

void CTransitionProperty::WriteJson(Json::Value& object) const
{
    const CTElement* element = GetOwnerElement();
    const double base = element ? element->GetBeginTime() : 0.0;
    // A negative kind would wrap to a huge unsigned number, so it is written as 0.
    object[K::kType] = Json::UInt(kind_ < 0 ? 0 : kind_);
    object[K::kDirection] = Json::UInt(direction_);
    // For an element beginning at 12 s, a transition from 12 to 13 s is stored as 0 to 1, which
    // stays right wherever the element is placed on reading.
    object[K::kBeginTimestamp] = begin_ - base;
    object[K::kEndTimestamp] = end_ - base;
    object[K::kConnected] = connected_;
}

// The owner's begin time must be set before this runs, since it is added to both times. Kind and
// direction are left as they are.
void CTransitionProperty::ReadJson(const Json::Value& object)
{
    const CTElement* element = GetOwnerElement();
    const double base = element ? element->GetBeginTime() : 0.0;
    // A missing key yields a JSON null, which is not numeric and so counts as 0; testing the type
    // first also keeps a string from throwing.
    const Json::Value& b = object[K::kBeginTimestamp];
    const Json::Value& e = object[K::kEndTimestamp];
    begin_ = base + (b.isNumeric() ? b.asDouble() : 0.0);
    end_ = base + (e.isNumeric() ? e.asDouble() : 0.0);
    const Json::Value& c = object[K::kConnected];
    connected_ = (c.isNumeric() || c.isBool()) && c.asBool() ? 1 : 0;
    preview_ = 0;
}

// Times in this form are divided by 30: a stored 45 means 1.5 s after the element's begin. The
// value of the connection key is not used, only that it is not null.
void CTransitionProperty::ReadJsonV3(const Json::Value& object)
{
    const CTElement* element = GetOwnerElement();
    const double base = element ? element->GetBeginTime() : 0.0;
    const Json::Value& b = object[K::kBeginTimestamp];
    const Json::Value& e = object[K::kEndTimestamp];
    begin_ = base + (b.isNumeric() ? b.asDouble() : 0.0) / 30.0;
    end_ = base + (e.isNumeric() ? e.asDouble() : 0.0) / 30.0;
    const Json::Value& key = object[K::kConnectionKey];
    if (!key.isNull())
        connected_ = 1;
    preview_ = 0;
}

// Keeps the outer edge on the element's edge and moves the inner one. For an element from 10 to 20
// s, a length of 2 gives 10 to 12 at the start or 18 to 20 at the end. The length is not limited
// here, and without an owner nothing changes.
void CTransitionProperty::SetDuration(double length)
{
    const CTElement* element = GetOwnerElement();
    if (!element)
        return;
    if (direction_ == TransitionDirection::Start) {
        begin_ = element->GetBeginTime();
        end_ = begin_ + length;
    } else {
        end_ = element->GetEndTime();
        begin_ = end_ - length;
    }
}

void CTransitionProperty::ApplyDurationToPartner(const TransitionPtr& partner) const
{
    if (partner)
        partner->SetDuration(GetLength());
}

std::shared_ptr<CTElement> CTransitionProperty::neighbour() const
{
    const CTElement* element = GetOwnerElement();
    return element ? element->GetAdjacentElement(direction_ == TransitionDirection::Start) : nullptr;
}

// The facing transition is the one at the other end: a start transition asks for index 1, the
// neighbour's end transition, and an end transition asks for index 0.
TransitionPtr CTransitionProperty::oppositeOf(const CTElement& n) const
{
    CTransitionPropertyController* controller = CTransitionPropertyController::Of(&n);
    return controller ? controller->GetTransition(direction_ == TransitionDirection::Start ? 1 : 0) : nullptr;
}

// More than a getter: when the facing transition differs in length or kind, or is not connected
// itself, both flags are cleared. Making the lengths equal again does not restore the link;
// UpdateConnection does that.
TransitionPtr CTransitionProperty::GetConnectedPartner()
{
    if (!connected_)
        return nullptr;
    ElementPtr n = neighbour();
    if (!n)
        return nullptr;
    TransitionPtr other = oppositeOf(*n);
    if (!other)
        return nullptr;
    if (TimesEqual(other->GetLength(), GetLength()) && other->kind_ == kind_ && other->connected_)
        return other;
    connected_ = 0;
    other->connected_ = 0;
    return nullptr;
}

// Goes through GetConnectedPartner, so this call can also dissolve a link that no longer matches.
CTElement* CTransitionProperty::GetConnectedElement()
{
    TransitionPtr partner = GetConnectedPartner();
    return partner ? partner->GetOwnerElement() : nullptr;
}

// Sets the link anew from the current neighbour, and can connect as well as disconnect.
void CTransitionProperty::UpdateConnection(const std::vector<std::shared_ptr<CTElement>>& elements)
{
    ElementPtr n = neighbour();
    if (!n) {
        connected_ = 0;
        return;
    }
    // A neighbour that is itself in the list leaves the link on both sides as it was.
    for (const ElementPtr& e : elements)
        if (e && e->GetId() == n->GetId())
            return;
    TransitionPtr other = oppositeOf(*n);
    if (!other) {
        connected_ = 0;
        return;
    }
    const double f = FrameRate();
    // Lengths are compared in whole frames. The 0.01 absorbs rounding: a product of 29.9999 still
    // counts as 30 frames, not 29.
    const bool same = std::trunc(f * other->GetLength() + 0.01) == std::trunc(f * GetLength() + 0.01)
        && other->kind_ == kind_;
    // Both sides get the same value, because GetConnectedPartner needs both flags set.
    connected_ = other->connected_ = same ? 1 : 0;
}

// The bar grows from the outer edge, and the grip covers its inner end. With the scaled steps at 3
// and 10, a row from 100 to 300 and a width of 40, a start transition gets the bar 100 to 140 and
// the grip 130 to 140; an end transition gets 260 to 300 and 260 to 270.
void CTransitionProperty::Layout(const TRect& row)
{
    bar_ = row;
    bar_.top += CDpiHelper::ScaleYStep(1);
    grip_ = bar_;
    IViewer* viewer = Viewer();
    int w = viewer ? viewer->TimeToPixels(GetLength(), true, 1) : 0;
    const int minimum = CDpiHelper::ScaleXStep(3);
    const int gripWidth = CDpiHelper::ScaleXStep(10);
    // A very short transition, or one without a viewer, still gets a bar that can be seen and
    // caught.
    if (w < minimum)
        w = minimum;
    if (direction_ == TransitionDirection::Start) {
        bar_.right = bar_.left + w;
        grip_.right = bar_.right;
        // On a bar narrower than the grip, the grip shrinks to the bar instead of reaching past
        // it.
        grip_.left = w < gripWidth ? bar_.left : grip_.right - gripWidth;
    } else {
        bar_.left = bar_.right - w;
        grip_.left = bar_.left;
        grip_.right = grip_.left + (w < gripWidth ? w : gripWidth);
    }
}

// Returns whether the grip lines were drawn, which needs a grip of full width, not whether the bar
// was. Selection is tested last, so its colour wins over the preview colours.
bool CTransitionProperty::Draw(QPainter& dc, QPoint origin)
{
    const CTElement* element = GetOwnerElement();
    const TRect view = element ? element->ToViewRect(bar_) : bar_;
    QColor color(10, 157, 142);
    int alpha = 190;
    if (preview_) {
        CTransitionPropertyController* c = CTransitionPropertyController::Of(element);
        // A preview changes colour and becomes opaque when the element already has a transition in
        // that place.
        const bool replaces = c && c->GetTransition(direction_);
        color = replaces ? QColor(205, 112, 129) : QColor(98, 226, 233);
        if (replaces)
            alpha = 255;
    }
    if (IsSelected()) {
        color = QColor(255, 200, 46);
        alpha = 255;
    }
    color.setAlpha(alpha);
    const TRect r = view.Offset(-origin.x(), -origin.y());
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, r.Width() > CDpiHelper::ScaleXStep(6));
    dc.setPen(Qt::NoPen);
    dc.setBrush(color);
    const int radius = CDpiHelper::ScaleXStep(3);
    // Two corners of radius 3 take up a width of 6, so bars up to that width are drawn as plain
    // rectangles without antialiasing.
    if (r.Width() <= CDpiHelper::ScaleXStep(6))
        dc.drawRect(r.ToQRect());
    else
        dc.drawRoundedRect(r.ToQRect(), radius, radius);
    bool lines = false;
    if (grip_.Width() >= CDpiHelper::ScaleXStep(10)) {
        const TRect g = (element ? element->ToViewRect(grip_) : grip_).Offset(-origin.x(), -origin.y());
        dc.setPen(QPen(Qt::white, CDpiHelper::ScaleXStep(1)));
        const int mid = (g.top + g.bottom) / 2;
        const int h = CDpiHelper::ScaleYStep(5);
        for (int dx : {3, 5, 7}) {
            const int x = g.left + CDpiHelper::ScaleYStep(dx);
            dc.drawLine(x, mid - h, x, mid + h);
        }
        lines = true;
    }
    dc.restore();
    return lines;
}

// Only the grip reacts, not the rest of the bar. The state is reset first, so a miss leaves no
// offset from an earlier drag.
bool CTransitionProperty::HitTestBar(QPoint point)
{
    dragMode_ = 0;
    grabOffset_ = 0;
    gripHit_ = 0;
    if (!grip_.Contains(point))
        return false;
    // The distance from the moving edge to the pointer, which keeps the edge from jumping on the
    // first move. With the edge at 140 and a press at 136 it is 4, and DragEdge then finds 140 - 4
    // - 136 = 0.
    grabOffset_ = direction_ == TransitionDirection::Start ? grip_.right - point.x() : point.x() - grip_.left;
    gripHit_ = 1;
    return true;
}

// Distances are measured from grip_, while the change is added to the time. Layout has to run
// between moves, or the same distance would be applied again.
void CTransitionProperty::DragEdge(int x)
{
    const CTElement* element = GetOwnerElement();
    IViewer* viewer = Viewer();
    if (!element || !viewer)
        return;
    // Fetched before the length changes; afterwards the two lengths would differ and the lookup
    // would dissolve the link.
    TransitionPtr partner = GetConnectedPartner();
    const double frame = 1.0 / FrameRate();
    CTransitionPropertyController* own = CTransitionPropertyController::Of(element);
    auto pixelsToTime = [&](int pixels) { return viewer->PixelsToTime(pixels, true); };
    if (direction_ == TransitionDirection::Start) {
        const int d = grip_.right - grabOffset_ - x;
        if (d > 0) {
            // Shrinking stops at one frame, which is 0.04 s at 25 fps.
            end_ = limitBelow(end_ - pixelsToTime(d), begin_ + frame);
        } else {
            TransitionPtr other = own ? own->GetTransition(1) : nullptr;
            // Growing stops at the element's own end transition, or at the element's end without
            // one.
            double maximum = other ? other->GetBeginTime() : element->GetEndTime();
            if (partner) {
                if (ElementPtr n = neighbour()) {
                    // The partner must fit into its own element too. With begin_ at 10, a limit of
                    // 20 and a neighbour from 6 to 10 s, the limit drops to 14; if the neighbour's
                    // start transition ends at 7, only 3 s are free and it becomes 13.
                    if (maximum - begin_ >= n->GetDuration() + kModelTimeEpsilon)
                        maximum = begin_ + n->GetDuration();
                    CTransitionPropertyController* nc = CTransitionPropertyController::Of(n.get());
                    if (TransitionPtr s = nc ? nc->GetTransition(0) : nullptr)
                        if (maximum - begin_ >= n->GetEndTime() - s->GetEndTime() + kModelTimeEpsilon)
                            maximum = begin_ + (n->GetEndTime() - s->GetEndTime());
                }
            }
            end_ = limitAbove(end_ + pixelsToTime(-d), maximum);
        }
    } else {
        const int d = grip_.left + grabOffset_ - x;
        // The mirror case: moving left now lengthens the transition. With end_ at 20 and a
        // neighbour from 20 to 24 s whose end transition begins at 23, the earliest begin is 17.
        if (d > 0) {
            TransitionPtr other = own ? own->GetTransition(0) : nullptr;
            double minimum = other ? other->GetEndTime() : element->GetBeginTime();
            if (partner) {
                if (ElementPtr n = neighbour()) {
                    if (end_ - minimum >= n->GetDuration() + kModelTimeEpsilon)
                        minimum = end_ - n->GetDuration();
                    CTransitionPropertyController* nc = CTransitionPropertyController::Of(n.get());
                    if (TransitionPtr e = nc ? nc->GetTransition(1) : nullptr)
                        if (end_ - minimum >= e->GetBeginTime() - n->GetBeginTime() + kModelTimeEpsilon)
                            minimum = end_ - (e->GetBeginTime() - n->GetBeginTime());
                }
            }
            begin_ = limitBelow(begin_ - pixelsToTime(d), minimum);
        } else {
            begin_ = limitAbove(begin_ + pixelsToTime(-d), end_ - frame);
        }
    }
    // The partner's outer edge stays put, since SetDuration works from the partner's own element.
    ApplyDurationToPartner(partner);
}

QString CTransitionProperty::GetTooltipText() const
{
    const QString section = QStringLiteral("MediaElement");
    const QString labels[4] = {
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_NAME"), QStringLiteral("Name:")),
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_START_TIME"), QStringLiteral("Start time:")),
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_DURATION"), QStringLiteral("Duration:")),
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_MEDIA_TYPE"), QStringLiteral("Media type:")),
    };
    const int column = MaxLabelColumnWidth({int(labels[0].size()), int(labels[1].size()), int(labels[2].size()),
                                            int(labels[3].size())});
    auto pad = [column](const QString& label) {
        const int length = int(label.size());
        // Counts the tabs to the common column with tab stops every 8 characters. For column 16
        // and a label of 5 characters this is 1 + 11 / 8 = 2 tabs, reaching 8 and then 16; a label
        // of 8 needs only 1.
        const int tabs = ((column % 8) != (length % 8) ? 1 : 0) + (column - length) / 8;
        return label + QString(tabs > 0 ? tabs : 0, QLatin1Char('\t'));
    };
    const double fps = FrameRate();
    return pad(labels[0]) + TransitionKindName(kind_) + QLatin1Char('\n') + pad(labels[1]) + FormatTimecode(begin_, fps) + QLatin1Char('\n')
        + pad(labels[2]) + FormatTimecode(GetLength(), fps) + QLatin1Char('\n') + pad(labels[3]) + GetDisplayName();
}

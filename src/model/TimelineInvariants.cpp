/*
 * Walks a document from its tracks down to its elements and their properties and collects one line
 * of text per broken timeline rule. CheckTimelineInvariants runs a Checker: checkDocument calls
 * checkTrack for the tracks, which calls checkProperties for elements that have a controller. The
 * walk goes on after a failure, so one call can report several problems. The two id maps live as
 * long as the Checker, so ids are compared across the whole document. Order and range comparisons
 * use the tolerance of TimeCompare.
 */
#include "model/TimelineInvariants.h"

#include "model/CTDocument.h"
#include "model/TimeCompare.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CAudioProperty.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "model/properties/CLayerProperty.h"
#include "model/properties/CTransitionProperty.h"

#include <cmath>
#include <map>

namespace {

class Checker {
public:
    QStringList problems;

    void checkDocument(const CTDocument& doc)
    {
        claimElementId(doc, QStringLiteral("the document"));
        if (!finite(doc.GetBeginTime()) || !finite(doc.GetEndTime()))
            fail(QStringLiteral("the document's length is not finite"));
        // A marker that does not exist counts as 0.0, which is finite, so its absence is not
        // reported.
        const double markers[] = {doc.GetPlayheadItem() ? doc.GetPlayheadItem()->time : 0.0,
                                  doc.GetLeftMarker() ? doc.GetLeftMarker()->time : 0.0,
                                  doc.GetRightMarker() ? doc.GetRightMarker()->time : 0.0};
        for (double t : markers)
            if (!finite(t))
                fail(QStringLiteral("a marker's time is not finite"));
        for (int i = 0; i < doc.GetChildCount(); ++i) {
            // The cast also gives null for an empty child, so that is reported as not being a
            // track.
            auto track = std::dynamic_pointer_cast<CTTrack>(doc.GetChild(i));
            if (!track) {
                fail(QStringLiteral("child %1 of the document is not a track").arg(i));
                continue;
            }
            checkTrack(*track, i);
        }
    }

private:
    // The document, its tracks and their elements share one id space; properties have their own,
    // so an element and a property may carry the same number.
    std::map<std::int32_t, QString> elementIds_;
    std::map<std::int32_t, QString> propertyIds_;

    void fail(const QString& text) { problems << text; }

    static bool finite(double t) { return std::isfinite(t); }

    static QString nameOf(const CTElement& e)
    {
        return QStringLiteral("%1 %2 (%3..%4)")
            .arg(e.GetTypeName())
            .arg(e.GetId())
            .arg(e.GetBeginTime())
            .arg(e.GetEndTime());
    }

    void claimElementId(const CTElement& e, const QString& what)
    {
        // emplace leaves an existing entry alone, so the first holder of an id stays recorded and
        // later ones are reported against it.
        auto [it, fresh] = elementIds_.emplace(e.GetId(), what);
        if (!fresh)
            fail(QStringLiteral("%1 has the id of %2").arg(what, it->second));
    }

    void claimPropertyId(const CPropertyBase& p, const QString& what)
    {
        // Reached only through checkRange, so this covers the time-ranged properties.
        auto [it, fresh] = propertyIds_.emplace(p.GetId(), what);
        if (!fresh)
            fail(QStringLiteral("%1 has the id of %2").arg(what, it->second));
    }

    void checkTrack(const CTTrack& track, int index)
    {
        const QString trackName = QStringLiteral("track %1").arg(index);
        claimElementId(track, trackName);
        const CTElement* previous = nullptr;
        for (int i = 0; i < track.GetChildCount(); ++i) {
            const ElementPtr e = track.GetChild(i);
            if (!e) {
                fail(QStringLiteral("%1 holds an empty child at %2").arg(trackName).arg(i));
                continue;
            }
            const QString name = nameOf(*e) + QStringLiteral(" on ") + trackName;
            claimElementId(*e, name);
            // Times that are not finite would make the order tests below meaningless, so the
            // element is left out here: its properties are not checked and it does not become
            // previous.
            if (!finite(e->GetBeginTime()) || !finite(e->GetEndTime()) || !finite(e->GetSourceBegin())
                || !finite(e->GetSourceEnd())) {
                fail(name + QStringLiteral(" has a time that is not finite"));
                continue;
            }
            if (IsStrictlyBefore(e->GetEndTime(), e->GetBeginTime()))
                fail(name + QStringLiteral(" ends before it begins"));
            if (e->GetParent().get() != &track)
                fail(name + QStringLiteral(" does not name its track as its parent"));
            // With previous at 2..5, a begin of 1 is reported as wrong order and a begin of 4 as
            // an overlap, never both for one pair; a begin of 4.9999995 passes as touching.
            if (previous) {
                if (IsStrictlyBefore(e->GetBeginTime(), previous->GetBeginTime()))
                    fail(name + QStringLiteral(" stands after ") + nameOf(*previous) + QStringLiteral(", which begins later"));
                else if (IsStrictlyBefore(e->GetBeginTime(), previous->GetEndTime()))
                    fail(name + QStringLiteral(" overlaps ") + nameOf(*previous));
            }
            previous = e.get();
            if (const CPropertyController* c = e->GetController())
                checkProperties(*e, *c, name);
        }
    }

    // A time-ranged property has a finite range that does not end before it
    // begins.  Layer properties, animations and freeze frames may lie
    // partly or wholly outside their element: a trim or a split leaves them
    // where they were and they show nothing there.
    bool checkRange(const CTimeStampProperty& p, const QString& what)
    {
        // The id is claimed before the range is tested, so a duplicate is found even on a property
        // with bad times.
        claimPropertyId(p, what);
        if (!finite(p.GetBeginTime()) || !finite(p.GetEndTime())) {
            fail(what + QStringLiteral(" has a time that is not finite"));
            return false;
        }
        if (IsStrictlyBefore(p.GetEndTime(), p.GetBeginTime())) {
            fail(what + QStringLiteral(" ends before it begins"));
            return false;
        }
        return true;
    }

    // Transitions stay inside their element.
    void checkInside(const CTElement& e, const CTimeStampProperty& p, const QString& what)
    {
        // A broken range has already been reported, and comparing it with the element would tell
        // nothing more.
        if (!checkRange(p, what))
            return;
        if (IsStrictlyBefore(p.GetBeginTime(), e.GetBeginTime()) || IsStrictlyAfter(p.GetEndTime(), e.GetEndTime()))
            fail(QStringLiteral("%1 (%2..%3) lies outside its element")
                     .arg(what)
                     .arg(p.GetBeginTime())
                     .arg(p.GetEndTime()));
    }

    void checkProperties(const CTElement& e, const CPropertyController& c, const QString& name)
    {
        // Drop previews are passed over, so neither their ids nor their ranges count.
        for (const LayerPtr& layer : c.GetLayers())
            for (const LayerPropertyPtr& p : layer->GetProperties())
                if (p && !p->isDropPreview)
                    checkRange(*p, QStringLiteral("a property of type %1 of %2").arg(p->GetPropertyType()).arg(name));
        if (const CAnimationPropertyController* a = c.GetAnimationController()) {
            const CAnimationProperty* previous = nullptr;
            for (const AnimationPtr& animation : a->GetAnimations()) {
                const QString what = QStringLiteral("an animation of ") + name;
                checkRange(*animation, what);
                // This one test covers order too: after 3..4, an animation at 1..2 begins before 4
                // and is reported, while one at 4..5 passes.
                if (previous && IsStrictlyBefore(animation->GetBeginTime(), previous->GetEndTime()))
                    fail(what + QStringLiteral(" overlaps the one before it"));
                previous = animation.get();
            }
        }
        if (const CFreezeFramePropertyController* f = c.GetFreezeFrameController())
            for (const FreezeFramePtr& frame : f->GetFreezeFrames())
                if (frame)
                    checkRange(*frame, QStringLiteral("a freeze frame of ") + name);
        if (const CTransitionPropertyController* t = c.GetTransitionController()) {
            const TransitionPtr start = t->GetTransition(TransitionDirection::Start);
            const TransitionPtr end = t->GetTransition(TransitionDirection::End);
            if (start) {
                checkInside(e, *start, QStringLiteral("the start transition of ") + name);
                // Lying inside is not enough: on an element at 2..8, a start transition at 3..4 is
                // inside but does not touch 2, so it is reported.
                if (!TimesEqual(start->GetBeginTime(), e.GetBeginTime()))
                    fail(QStringLiteral("the start transition of ") + name + QStringLiteral(" leaves its begin"));
            }
            if (end) {
                checkInside(e, *end, QStringLiteral("the end transition of ") + name);
                if (!TimesEqual(end->GetEndTime(), e.GetEndTime()))
                    fail(QStringLiteral("the end transition of ") + name + QStringLiteral(" leaves its end"));
            }
            // Each can be valid alone and still collide: on an element at 2..8, 2..6 and 5..8
            // overlap, while 2..5 and 5..8 only meet.
            if (start && end && IsStrictlyAfter(start->GetEndTime(), end->GetBeginTime()))
                fail(QStringLiteral("the transitions of ") + name + QStringLiteral(" overlap"));
        }
        // Envelope points are tested for finite times alone; their order and their place relative
        // to the element are not looked at.
        if (const std::shared_ptr<CAudioProperty>& audio = c.GetAudioProperty())
            for (const ControlPointPtr& p : audio->GetControlPoints())
                if (p && !finite(p->timestamp))
                    fail(QStringLiteral("an envelope point of ") + name + QStringLiteral(" has a time that is not finite"));
    }
};

} // namespace

QStringList CheckTimelineInvariants(const CTDocument& document)
{
    // A new Checker for each call starts with empty id maps, so ids from an earlier call cannot
    // count as duplicates.
    Checker checker;
    checker.checkDocument(document);
    return checker.problems;
}

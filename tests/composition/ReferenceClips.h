#pragma once
// The two clips of the reference timelines, meeting in a dissolve, built
// with the tests' document fixtures.
#include "composition/CD2DTransition.h"
#include "composition/CompositionFixtures.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/properties/CTransitionProperty.h"

namespace bench {

// A clip that takes transitions, as the video kind does.
class DissolvingClip : public TestVideo {
public:
    using TestVideo::TestVideo;
    bool CanAcceptTransition() const override { return true; }
    // The produce road renders a frozen copy: it must be of this kind too,
    // or the copies find no neighbour and the dissolve dips to black.
    ElementPtr Clone() const override
    {
        auto copy = std::make_shared<DissolvingClip>(GetParent(), GetDocument(), media_, typeCode_);
        copy->begin_ = begin_;
        copy->end_ = end_;
        copy->sourceBegin_ = sourceBegin_;
        copy->sourceEnd_ = sourceEnd_;
        copy->rotation = rotation;
        copy->GetController()->CopyFrom(*GetController());
        return copy;
    }
};

inline std::shared_ptr<DissolvingClip> addClip(StackDocument& d, int id, const QString& path, double begin, double end)
{
    auto media = MakeMedia(path, 100);
    media->id = id;
    auto clip = std::make_shared<DissolvingClip>(d.Track(2), d.doc, media);
    clip->SetBeginTime(begin);
    clip->SetEndTime(end);
    clip->SetSourceEnd(end - begin);
    d.Track(2)->AddChild(clip);
    return clip;
}

// A connected fade of half a second at each side of the cut.
inline void dissolve(const CTElement& out, const CTElement& in)
{
    for (const auto& [element, which] : {std::pair{&out, 1}, std::pair{&in, 0}}) {
        auto t = std::static_pointer_cast<CTransitionProperty>(CPropertyController::CreateProperty(
            element->GetController(), PropertyTypeId::Transition, TransitionKind::Fade));
        element->GetController()->GetTransitionController()->SetTransition(which, t);
        t->SetDuration(0.5);
        t->SetConnected(1);
    }
}

} // namespace bench

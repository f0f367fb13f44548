#pragma once

#include "CommandFixture.h"

#include "document/CElementFactory.h"
#include "model/elements/CTImage.h"
#include "model/elements/CTVideo.h"

#include <functional>

// Elements as the editor makes them, through the element factory, placed
// on a track at the given times.
inline ElementPtr PlaceImage(const DocumentPtr& doc, const TrackPtr& track, double begin, double end)
{
    auto picture = MakeMedia(QStringLiteral("/media/p%1.png").arg(int(begin * 1000)), 0, MediaKind::Image);
    ElementPtr e = CElementFactory::CreateMediaElement(doc, track, picture);
    e->SetBeginTime(begin);
    e->SetEndTime(end);
    track->AddChild(e);
    return e;
}

inline std::shared_ptr<CTVideo> PlaceVideo(const DocumentPtr& doc, const TrackPtr& track, double begin, double end,
                                           bool withSound = true)
{
    auto v = std::dynamic_pointer_cast<CTVideo>(
        CElementFactory::CreateMediaElement(doc, track, MakeVideoInfo(60, withSound)));
    v->SetBeginTime(begin);
    v->SetEndTime(end);
    v->SetSourceBegin(0);
    v->SetSourceEnd(end - begin);
    track->AddChild(v);
    return v;
}

// Runs a recorded edit and then Undo, Redo, Undo, Redo through the
// history, checking after each step the document (done: the state after
// the edit or after the undo), one modified mark and the codes sent.
struct CycleCheck {
    CommandFixture& fixture;
    std::function<void(bool done)> expectState;
    Codes doneCodes;
    Codes undoneCodes;

    void Run(const std::function<bool()>& edit, const QString& name)
    {
        fixture.Reset();
        ASSERT_TRUE(edit());
        ASSERT_TRUE(fixture.history.LastUndo());
        EXPECT_EQ(fixture.history.LastUndo()->GetName(), name);
        step("the edit", true);
        for (int i = 0; i < 2; ++i) {
            fixture.history.Undo();
            step("an undo", false);
            fixture.history.Redo();
            step("a redo", true);
        }
    }

private:
    void step(const char* what, bool done)
    {
        SCOPED_TRACE(what);
        expectState(done);
        const Codes& expected = done ? doneCodes : undoneCodes;
        if (!expected.empty()) {
            EXPECT_EQ(fixture.recorder.codes, expected);
        }
        fixture.ExpectMarkedOnce();
        fixture.Reset();
    }
};

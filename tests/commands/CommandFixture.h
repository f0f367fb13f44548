#pragma once

#include "model/ModelFixtures.h"

#include "commands/CCommandHistory.h"
#include "core/AppWindows.h"
#include "document/CProject.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/controllers/ElementRangeEdits.h"
#include "model/TimeCompare.h"
#include "model/TimelineInvariants.h"
#include "platform/MessageEvent.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <vector>

// Every record the document sends, in order.
struct NotificationRecorder : CObserver {
    std::vector<int> codes;
    std::vector<CObserverNotificationData> records;
    void Notify(CObservable*, CObserverNotificationData* d) override
    {
        codes.push_back(d->code);
        records.push_back(*d);
    }
    void Clear()
    {
        codes.clear();
        records.clear();
    }
    const CObserverNotificationData* Find(int code) const
    {
        for (const auto& r : records)
            if (r.code == code)
                return &r;
        return nullptr;
    }
};

// Counts what reaches the main window.
struct MainWindowStub : QObject {
    int modifiedPosts = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == platform::MessageEvent::eventType()
            && static_cast<platform::MessageEvent*>(e)->id() == platform::msg::WM_PROJECT_MODIFIED) {
            ++modifiedPosts;
            return true;
        }
        return QObject::event(e);
    }
    int TakePosts()
    {
        QCoreApplication::sendPostedEvents(this);
        const int n = modifiedPosts;
        modifiedPosts = 0;
        return n;
    }
};

// A clip that takes transitions, as the image and video kinds do.
class TransitionClip : public TestVideo {
public:
    TransitionClip(const ContainerPtr& parent, const DocumentPtr& document, MediaInfoPtr media)
        : TestVideo(parent, document, std::move(media)), transitions(GetController()->GetTransitionController())
    {
    }
    bool CanAcceptTransition() const override { return true; }
    // As the video kind does: a new begin or end refits what the clip holds,
    // its transitions too.
    void SetBeginTime(double t) override
    {
        const bool changed = !TimesEqual(t, begin_);
        begin_ = t;
        if (changed)
            GetController()->OnOwnerTimesChanged();
    }
    void SetEndTime(double t) override
    {
        const bool changed = !TimesEqual(t, end_);
        end_ = t;
        if (changed)
            GetController()->OnOwnerTimesChanged();
    }
    void SplitAt(ElementList& pieces, double t) override
    {
        ElementRangeEdits::SplitAt(*this, pieces, t, ElementRangeEdits::Options{true, true, true});
    }
    ElementPtr Clone() const override
    {
        auto copy = std::make_shared<TransitionClip>(GetParent(), GetDocument(), media_);
        copy->SetBeginTime(begin_);
        copy->SetEndTime(end_);
        copy->SetSourceBegin(sourceBegin_);
        copy->SetSourceEnd(sourceEnd_);
        copy->SetName(name_);
        copy->GetController()->CopyFrom(*GetController());
        return copy;
    }
    // A copy of the part inside the range.
    ElementPtr CopyRange(const TimeRange& range) override
    {
        auto copy = std::static_pointer_cast<CTElement>(Clone());
        const double b = std::max(begin_, range.begin), e = std::min(end_, range.end);
        copy->SetSourceBegin(sourceBegin_ + (b - begin_));
        copy->SetBeginTime(b);
        copy->SetEndTime(e);
        return copy;
    }
    // The parts outside the range.
    void CutRange(const TimeRange& range, ElementList& pieces) override
    {
        if (IsStrictlyBefore(begin_, range.begin)) {
            ElementPtr left = Clone();
            left->SetEndTime(range.begin);
            pieces.push_back(left);
        }
        if (IsStrictlyAfter(end_, range.end)) {
            ElementPtr right = Clone();
            right->SetSourceBegin(sourceBegin_ + (range.end - begin_));
            right->SetBeginTime(range.end);
            pieces.push_back(right);
        }
    }
    // The controller's own.
    CTransitionPropertyController* transitions;
};

inline std::shared_ptr<TransitionClip> AddTransitionClip(const DocumentPtr& doc, const TrackPtr& track, double begin,
                                                         double end)
{
    auto clip = std::make_shared<TransitionClip>(track, doc, MakeMedia(QStringLiteral("/media/t.mp4"), 100));
    clip->SetBeginTime(begin);
    clip->SetEndTime(end);
    clip->SetSourceEnd(end - begin);
    track->AddChild(clip);
    return clip;
}

// A new document as the application's, its project current, a recording
// observer attached and the history empty.
struct CommandFixture : ::testing::Test {
    DocumentFixture f;
    DocumentPtr& doc = f.doc;
    NotificationRecorder recorder;
    MainWindowStub window;
    std::shared_ptr<CProject> project = std::make_shared<CProject>();
    CCommandHistory& history = CCommandHistory::GetInstance();

    void SetUp() override
    {
        CProject::SetCurrent(project);
        AppWindows::SetMainWindow(&window);
        doc->Attach(&recorder);
        history.SetStepCheck([this](const char* step, const CCommand& command) {
            ExpectConsistent((QStringLiteral("after the %1 %2").arg(QLatin1String(step), command.GetName())));
        });
    }
    void TearDown() override
    {
        ExpectConsistent(QStringLiteral("at the end of the test"));
        doc->Detach(&recorder);
        CCommandHistory::Release();
        AppWindows::SetMainWindow(nullptr);
        CProject::SetCurrent(nullptr);
    }
    TrackPtr AddTrack()
    {
        TrackPtr t = CTDocument::CreateTrack(doc, false);
        doc->AddChild(t);
        return t;
    }
    // The timeline is consistent (every run, undo and redo checks it).
    void ExpectConsistent(const QString& when)
    {
        const QStringList problems = CheckTimelineInvariants(*doc);
        EXPECT_TRUE(problems.isEmpty()) << when.toStdString() << ": " << problems.join(QStringLiteral("; ")).toStdString();
    }
    // Clears what a step left: notifications, modified flag and posts.
    void Reset()
    {
        recorder.Clear();
        window.TakePosts();
        project->modified = 0;
    }
    // The step marked the project modified exactly once.
    void ExpectMarkedOnce()
    {
        EXPECT_EQ(project->modified, 1);
        EXPECT_FALSE(project->untouched);
        EXPECT_EQ(window.TakePosts(), 1);
    }
    // Undo, Redo, Undo, Redo through the history, each checked by check
    // (false: after an undo) and marked modified exactly once.
    template <class Check>
    void Cycle(Check check)
    {
        for (int i = 0; i < 2; ++i) {
            Reset();
            history.Undo();
            ExpectMarkedOnce();
            check(false);
            Reset();
            history.Redo();
            ExpectMarkedOnce();
            check(true);
        }
    }
};

using Codes = std::vector<int>;

/*
 * Checks what a frame does for its document's observers and times: observers added through the
 * frame are carried over when a new project replaces the document, and element times snap to whole
 * frames when the project rate changes. A Recorder collects notification codes in arrival order.
 * Both tests take it off again before returning, because it is a local while the frame lives on
 * until TearDown.
 */
#include "FrameFixture.h"

#include "core/CFrameRateTable.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "model/CMediaInfo.h"
#include "model/NotificationCodes.h"

#include <cmath>

namespace {

struct Recorder : CObserver {
    std::vector<int> codes;
    void Notify(CObservable*, CObserverNotificationData* d) override { codes.push_back(d->code); }
};

class FrameDocument : public FrameTest {};

TEST_F(FrameDocument, WindowsThatFollowTheDocumentMoveToEachNewOne)
{
    makeFrame();
    Recorder recorder;
    frame().AddDocumentObserver(&recorder);
    // Held weakly so that the test does not keep the old document alive itself; the expired check
    // below passes only once every owner has let go.
    std::weak_ptr<CTDocument> first = frame().Document();
    // The frame's own observer, and the window.
    ASSERT_EQ(first.lock()->ObserverCount(), 2);

    frame().OnNewProject();
    EXPECT_TRUE(first.expired());
    ASSERT_TRUE(frame().Document());
    EXPECT_EQ(frame().Document()->ObserverCount(), 2);
    // The new document is announced to them whole.
    ASSERT_FALSE(recorder.codes.empty());
    EXPECT_EQ(recorder.codes.front(), int(Notification::DocumentReset));
    EXPECT_NE(std::find(recorder.codes.begin(), recorder.codes.end(), int(Notification::ElementsChanged)),
              recorder.codes.end());
    EXPECT_EQ(current()->untitled, 1);
    EXPECT_TRUE(current()->untouched);
    EXPECT_EQ(current()->modified, 0);
    frame().RemoveDocumentObserver(&recorder);
    EXPECT_EQ(frame().Document()->ObserverCount(), 1);
}

TEST_F(FrameDocument, AFrameRateChangeSnapsFromTheBackedUpTimes)
{
    makeFrame();
    CTDocument& doc = *frame().Document();
    auto media = std::make_shared<CMediaInfo>();
    media->kind = MediaKind::Image;
    media->fullPath = QStringLiteral("/nowhere/p.png");
    doc.GetMediaManager()->Add(media);
    auto track = doc.GetTrack(1);
    auto element = CElementFactory::CreateMediaElement(frame().Document(), track, media);
    element->SetBeginTime(1.01);
    element->SetEndTime(3.0);
    track->AddChild(element);
    doc.BackupTimes();
    // Moved away from the backup so that the result tells which time was used: 1.01 s is 25.25
    // frames at 25 fps and snaps to 1.0, while 1.517 s is 37.925 frames and would snap to 1.52.
    element->SetBeginTime(1.517);
    Recorder recorder;
    frame().AddDocumentObserver(&recorder);

    CFrameRateTable::Instance().SetCurrentByFlag(16); // 25 fps
    frame().ApplyProjectFrameRate(true);
    EXPECT_NEAR(element->GetBeginTime(), 1.0, 1e-9);
    EXPECT_NEAR(element->GetEndTime(), 3.0, 1e-9);
    // Asserted first, since size() - 2 is unsigned and would wrap with fewer than two codes.
    ASSERT_GE(recorder.codes.size(), 2u);
    EXPECT_EQ(recorder.codes[recorder.codes.size() - 2], int(Notification::TimelineChanged));
    EXPECT_EQ(recorder.codes.back(), int(Notification::ProjectSettingsApplied));

    element->SetBeginTime(1.517);
    // With false the current time is the start, so 1.517 may move by less than one frame, 0.04 s.
    frame().ApplyProjectFrameRate(false);
    const double frames = element->GetBeginTime() * 25.0;
    EXPECT_NEAR(frames, std::round(frames), 1e-6);
    EXPECT_NEAR(element->GetBeginTime(), 1.517, 0.04);
    frame().RemoveDocumentObserver(&recorder);
}

} // namespace

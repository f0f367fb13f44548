/*
 * Runs the caption pane of the library against a live document and checks that each follows
 * changes made through the other. The fixture puts captions straight into the document, so tests
 * call Reload before they read rows or click on them. Clicks go to points computed from the row
 * rectangles held by the captions themselves, and their effect is read back from the captions, the
 * playhead, the notification log and the undo history. The last test uses a whole library window
 * instead, where document notifications take the place of Reload.
 */
#include "LibraryTestSupport.h"

#include "commands/CCommandHistory.h"
#include "commands/DocumentOperations.h"
#include "core/CDpiHelper.h"
#include "library/CCaptionLibraryWnd.h"
#include "library/CLibraryWnd.h"
#include "model/CTDocument.h"
#include "model/NotificationCodes.h"
#include "model/elements/CCaptionInfo.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTTrack.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoScrollControl.h"
#include "uicontrols/CTipWindow.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The order is that of the document's collection, not of time or age, so callers find a caption by
// its start time or by exclusion. The cast gives null for an element that is not a CTCaption, and
// callers use the results unchecked: the Caption type code has to belong to CTCaption objects
// alone.
std::vector<std::shared_ptr<CTCaption>> AllCaptions(const CTDocument& doc)
{
    ElementList all;
    doc.CollectByType(all, ElementTypeCode::Caption, false);
    std::vector<std::shared_ptr<CTCaption>> captions;
    for (const ElementPtr& e : all)
        captions.push_back(std::dynamic_pointer_cast<CTCaption>(e));
    return captions;
}

// Members are destroyed in reverse order of declaration, so the pane, declared last, goes before
// the services, tip and document it works with. Keep that order when adding members.
class CaptionLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = CTDocument::Create(nullptr);
        doc->InitNew();
        // The log is attached after InitNew, so nothing sent while the new document is set up
        // enters the counts.
        doc->Attach(&log);
        // The command history is one object for the whole process; dropping it here and in
        // TearDown keeps one test's undo steps out of the next.
        CCommandHistory::Release();
        services.tip = &tip;
        // Hands out a raw pointer looked up at each call; the fixture keeps the ownership.
        services.document = [this] { return doc.get(); };
        pane = std::make_unique<CCaptionLibraryWnd>(services, QStringLiteral("Captions"));
        pane->resize(296, 500);
        pane->show();
        // Lets the pending show and resize events run, so that the pane has its real geometry
        // before a test clicks or measures.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The pane goes while the document is still there, because its services can still ask for
        // it.
        pane.reset();
        doc->Detach(&log);
        CCommandHistory::Release();
    }
    // A caption with that text at t on the first track, nothing being edited.
    std::shared_ptr<CTCaption> add(double t, const QString& text)
    {
        EXPECT_TRUE(DocumentOperations::AddCaption(*doc, doc->GetTrack(1), t, false));
        std::shared_ptr<CTCaption> made;
        // Clears editing and selection on all captions, not just the new one, since a caption
        // still being edited would change where the pane's add button puts the next. The new one
        // is known by its start time, to within 1e-6; if two share that time, the later in
        // collection order is returned, and if none matches the result is null.
        for (const auto& c : AllCaptions(*doc)) {
            c->SetEditMode(0);
            c->Select(0);
            if (std::abs(c->GetBeginTime() - t) < 1e-6)
                made = c;
        }
        // With an empty text the content stays as AddCaption made it, which is how the first test
        // gets its blank row.
        if (made && !text.isEmpty())
            made->GetContent()->SetText(text);
        return made;
    }
    QStringList listedTexts() const
    {
        // Reads the rows in the pane's order, so comparing the list checks sorting as well as
        // content. Trimming removes white space at the ends; line breaks inside a text stay.
        QStringList texts;
        for (const auto& c : pane->List()->Captions())
            texts << c->GetContent()->GetText().trimmed();
        return texts;
    }
    QPoint rowPoint(const std::shared_ptr<CTCaption>& c) const
    {
        // The rectangles are in the coordinates of the unscrolled list: a row centred at y = 700
        // in a list scrolled by 500 is clicked at y = 200. They are good for this only once the
        // pane has laid out its rows.
        return c->textCellRect.ToQRect().center() - QPoint(0, pane->List()->ScrollPos());
    }

    LibraryFixture fixture;
    DocumentPtr doc;
    NotificationLog log;
    CTipWindow tip;
    LibraryServices services;
    std::unique_ptr<CCaptionLibraryWnd> pane;
};

} // namespace

TEST_F(CaptionLibraryTest, ListsTheShownEnabledCaptionsByTimeAndBlankOnesAtTheLeastHeight)
{
    // The captions are added at 9, 0, 4.5 and 14 so that insertion order differs from time order
    // and the sorting shows.
    add(9.0, QStringLiteral("Third"));
    add(0.0, QStringLiteral("First line\nsecond line of the first caption, long enough to wrap in the pane"));
    const auto blank = add(4.5, QString());
    const auto off = add(14.0, QStringLiteral("Disabled"));
    off->SetEnabled(0);
    pane->Reload();

    // A text set with a bare line feed reads back with a carriage return before it.
    EXPECT_EQ(listedTexts(), (QStringList{
                                 "First line\r\nsecond line of the first caption, long enough to wrap in the pane",
                                 "", "Third"}));
    const auto& rows = pane->List()->Captions();
    const TRect& b = blank->textCellRect;
    // The minimum height and the padding are scaled apart, as 36 and 6, because scaling 42 at once
    // could round differently.
    EXPECT_EQ(b.bottom - b.top, CDpiHelper::ScaleYStep(36) + CDpiHelper::ScaleYStep(6));
    EXPECT_GT(rows[0]->textCellRect.bottom - rows[0]->textCellRect.top, b.bottom - b.top);
    EXPECT_EQ(rows[1]->textCellRect.top, rows[0]->textCellRect.bottom + CDpiHelper::ScaleYStep(10));
    EXPECT_EQ(rows[0]->timeCellRect.left, CDpiHelper::ScaleXStep(11));
    EXPECT_DOUBLE_EQ(rows[2]->listTime, 9.0);
    EXPECT_TRUE(blank->ShowsBlankPlaceholder());
    EXPECT_FALSE(pane->List()->ScrollBar()->isVisible());

    const QImage picture = SavePicture(*pane, QStringLiteral("CaptionLibrary"));
    // The cells start 11 scaled units from the left, so a point 2 pixels in shows bare background.
    const QPoint at = pane->List()->mapTo(pane.get(), QPoint(2, 2));
    EXPECT_EQ(picture.pixelColor(at), themeColor(CColorScheme::LibraryGridBack()));

    // A caption wholly covered by one on another track is not shown, so
    // not listed either.
    EXPECT_TRUE(DocumentOperations::AddCaption(*doc, nullptr, 9.0, false));
    pane->Reload();
    // Four captions from add and this one make five. The disabled one and the covered one drop
    // out, which leaves three rows.
    EXPECT_EQ(AllCaptions(*doc).size(), 5u);
    EXPECT_EQ(pane->List()->Captions().size(), 3u);
}

TEST_F(CaptionLibraryTest, AClickPicksACaptionMovesThePlayheadAndStartsItsEditing)
{
    add(0.0, QStringLiteral("One"));
    const auto two = add(6.0, QStringLiteral("Two"));
    const auto locked = add(12.0, QStringLiteral("Locked"));
    locked->SetLocked(1);
    pane->Reload();

    QTest::mouseClick(pane->List(), Qt::LeftButton, {}, rowPoint(two));
    EXPECT_TRUE(two->IsSelected());
    EXPECT_DOUBLE_EQ(doc->GetPlayheadItem()->time, 6.0);
    // The log has been counting since SetUp, so a count of one also shows that the three add calls
    // started no editing.
    EXPECT_EQ(log.Count(Notification::CaptionEditStarted), 1);
    EXPECT_EQ(log.Count(Notification::CaptionEditStartedSecond), 1);

    // A locked caption is as a click beside the rows: the editing stops.
    two->SetEditMode(1);
    QTest::mouseClick(pane->List(), Qt::LeftButton, {}, rowPoint(locked));
    EXPECT_FALSE(locked->IsSelected());
    EXPECT_FALSE(two->IsSelected());
    EXPECT_DOUBLE_EQ(doc->GetPlayheadItem()->time, 6.0);
    EXPECT_EQ(log.Count(Notification::CaptionEditStarted), 1);
}

TEST_F(CaptionLibraryTest, AddCaptionFollowsTheEditedCaptionOrThePlayheadAndRemoveTakesTheSelected)
{
    const auto first = add(2.0, QStringLiteral("First"));
    pane->Reload();
    ASSERT_EQ(pane->List()->Captions().size(), 1u);

    // Nothing edited: at the playhead on the first track; the playhead stays.
    doc->SetPlayheadTime(10.0);
    QTest::mouseClick(pane->AddButton(), Qt::LeftButton);
    QApplication::processEvents();
    auto captions = AllCaptions(*doc);
    ASSERT_EQ(captions.size(), 2u);
    std::shared_ptr<CTCaption> made;
    // Found by exclusion, as the collection order does not tell which caption is newest.
    for (const auto& c : captions)
        if (c != first)
            made = c;
    EXPECT_DOUBLE_EQ(made->GetBeginTime(), 10.0);
    EXPECT_EQ(made->GetParent(), doc->GetTrack(1));
    EXPECT_DOUBLE_EQ(doc->GetPlayheadItem()->time, 10.0);
    EXPECT_EQ(pane->List()->Captions().size(), 2u) << "the list follows at once";

    // While a caption is edited the new one goes right after it.
    for (const auto& c : AllCaptions(*doc))
        c->SetEditMode(0);
    // Now this is the single edited caption, so its end decides the position and not the playhead,
    // which is still at 10.0.
    first->Select(1);
    first->SetEditMode(1);
    ASSERT_TRUE(pane->OnAddCaption());
    std::shared_ptr<CTCaption> after;
    for (const auto& c : AllCaptions(*doc))
        if (c != first && c != made)
            after = c;
    ASSERT_TRUE(after);
    EXPECT_DOUBLE_EQ(after->GetBeginTime(), first->GetEndTime());
    // Here the playhead moves along to the new caption, unlike in the case above.
    EXPECT_DOUBLE_EQ(doc->GetPlayheadItem()->time, first->GetEndTime());

    // A locked first track: a new track.
    for (const auto& c : AllCaptions(*doc)) {
        c->SetEditMode(0);
        c->Select(0);
    }
    const int tracks = doc->GetChildCount();
    const TrackPtr firstTrack = doc->GetTrack(1);
    firstTrack->SetLocked(1);
    doc->SetPlayheadTime(40.0);
    ASSERT_TRUE(pane->OnAddCaption());
    EXPECT_EQ(doc->GetChildCount(), tracks + 1);
    firstTrack->SetLocked(0);
    ASSERT_EQ(AllCaptions(*doc).size(), 4u);

    // Remove: nothing selected, nothing happens; then the selected go as one step.
    for (const auto& c : AllCaptions(*doc))
        c->Select(0);
    QTest::mouseClick(pane->RemoveButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(AllCaptions(*doc).size(), 4u);
    first->Select(1);
    made->Select(1);
    QTest::mouseClick(pane->RemoveButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(AllCaptions(*doc).size(), 2u);
    EXPECT_EQ(pane->List()->Captions().size(), 2u);
    // One Undo brings back both captions, so the removal was a single command.
    CCommandHistory::GetInstance().Undo();
    EXPECT_EQ(AllCaptions(*doc).size(), 4u);
}

TEST_F(CaptionLibraryTest, ALongListScrollsAndKeepsTheClickedCaptionInView)
{
    pane->resize(296, 300);
    QApplication::processEvents();
    std::vector<std::shared_ptr<CTCaption>> made;
    for (int i = 0; i < 10; ++i)
        made.push_back(add(i * 5.0, QStringLiteral("Caption %1").arg(i)));
    pane->Reload();
    CCaptionLibrarySubWnd* list = pane->List();
    ASSERT_TRUE(list->ScrollBar()->isVisible());
    EXPECT_EQ(list->ScrollPos(), 0);

    // The last row that starts inside the window, cut by its lower edge.
    std::shared_ptr<CTCaption> cut;
    // The 10 scaled units of gap below a row count as part of it, so a row whose text fits but
    // whose gap does not is also cut. The list is still at position 0, so rectangles and window
    // coordinates agree here.
    for (const auto& c : list->Captions())
        if (c->textCellRect.top < list->height() && c->textCellRect.bottom + CDpiHelper::ScaleYStep(10) > list->height())
            cut = c;
    ASSERT_TRUE(cut);
    // Clicks 3 pixels above the lower edge, since the centre of a cut row may lie below the
    // window.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(cut->textCellRect.ToQRect().center().x(), list->height() - 3));
    ASSERT_TRUE(cut->IsSelected());
    // The list scrolls just far enough for the row and its gap to end at the lower edge: a bottom
    // of 320 plus 10 in a window 290 high gives 40.
    EXPECT_EQ(list->ScrollPos(), cut->textCellRect.bottom + CDpiHelper::ScaleYStep(10) - list->height());

    // The wheel moves by lines and stops at the ends.
    QWheelEvent up(QPointF(10, 10), list->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120 * 50), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    // One wheel notch is 120 units, so this is 50 notches upwards, far beyond the distance
    // scrolled, and the position must stop at 0.
    QApplication::sendEvent(list, &up);
    EXPECT_EQ(list->ScrollPos(), 0);
}

TEST_F(CaptionLibraryTest, TheLibraryWindowKeepsTheListCurrentFromTheDocument)
{
    CLibraryWnd library(services, {}, 0);
    // The window is a local and dies before the document, so it has to be detached again at the
    // end of the test.
    doc->Attach(&library);
    auto* captions = dynamic_cast<CCaptionLibraryWnd*>(library.TabPage()->ItemById(LibraryPane::Caption)->pane);
    ASSERT_TRUE(captions);
    add(1.0, QStringLiteral("Hello"));
    doc->NotifyTimelineChanged();
    EXPECT_EQ(captions->List()->Captions().size(), 1u);
    // The document still holds its caption at this point; the notification by itself must empty
    // the list.
    CObserverNotificationData reset(Notification::DocumentReset);
    doc->Notify(&reset);
    EXPECT_TRUE(captions->List()->Captions().empty());
    doc->Detach(&library);
}

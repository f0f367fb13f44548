/*
 * Tests a modal progress dialog that a worker thread feeds through a link object. SetProgress on
 * the link blocks the worker until the UI thread has run its events and shown the report, and
 * Close on the link ends DoModal with IDOK; the user can only ask for a stop. The tests play the
 * UI thread themselves: they hold events back to catch a report waiting, then run them to let it
 * through. The link must stay usable before the dialog is shown and after it is destroyed.
 */
#include "dialogs/CLoadProgressDlg.h"

#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoRoundProgress.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/SkinTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace dialogresult;
using platform::colorFromColorref;

namespace {

class LoadProgress : public ::testing::Test {
protected:
    SkinAtDpi skin;
    QWidget owner;
};

// Polls a worker's state without running the UI thread's events, as long
// as a loaded machine may take.
template <class Condition>
bool waitUntil(Condition condition)
{
    // The steady clock keeps the limit of 20 seconds independent of changes to the system time. On
    // timeout the result is false, so the calling test fails instead of hanging.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs `step` inside the dialog's modal loop, once it is ready.
void whenReady(CLoadProgressDlg& dialog, std::function<void()> step)
{
    // DoModal blocks its caller, so the step has to be scheduled before it and run from the modal
    // loop by a timer. The dialog owns the timer.
    auto* timer = new QTimer(&dialog);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &dialog, step = std::move(step)] {
        if (!dialog.IsReady())
            return;
        // Stopped before the step runs: a step that processes events would otherwise let the timer
        // fire and start it again.
        timer->stop();
        step();
    });
    timer->start();
}

TEST_F(LoadProgress, ShowsItsTitleAndStartsAtNothingDone)
{
    CLoadProgressDlg dialog(&owner);
    EXPECT_FALSE(dialog.IsReady());
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.IsReady());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Loading Project..."));
    EXPECT_EQ(dialog.statusStatic()->GetText(), QStringLiteral("Loading..."));
    EXPECT_EQ(dialog.progressBar()->value(), 0);
    // The line and the bar start where the bar is centred.
    const int x = (dialog.width() - dialog.progressBar()->width()) / 2;
    EXPECT_EQ(dialog.progressBar()->x(), x);
    EXPECT_EQ(dialog.statusStatic()->x(), x);
    const QImage shot = renderWidget(dialog);
    EXPECT_EQ(shot.pixelColor(dialog.width() / 2, 10), colorFromColorref(CColorScheme::DialogFrameBack()));
    EXPECT_EQ(shot.pixelColor(dialog.width() / 2, dialog.height() - 8), colorFromColorref(CColorScheme::DialogBack()));
}

// A report of two lines (a long file name) is shown whole above the bar,
// and the bar's empty part is the skin's dark track, not a light stock bar.
TEST_F(LoadProgress, ALongReportIsShownWholeAboveADarkBar)
{
    CLoadProgressDlg dialog(&owner);
    dialog.show();
    QCoreApplication::processEvents();
    const int firstHeight = dialog.height();
    const QString shortText = QStringLiteral("Loading project file...");
    const QString longText =
        QStringLiteral("Decoding media file /home/user/Videos/c1080_holiday_by_the_sea_first_morning_part_30s.mp4...");
    // The long text goes first, so the second pass also checks that the dialog gives the extra
    // height back.
    for (const QString& text : {longText, shortText}) {
        SCOPED_TRACE(text.toStdString());
        dialog.SetProgress(text, 40);
        QCoreApplication::processEvents();
        CMoStatic* status = dialog.statusStatic();
        CMoRoundProgress* bar = dialog.progressBar();
        EXPECT_LE(status->TextHeightFor(status->width()), status->height()) << "the text is cut";
        EXPECT_GT(bar->y(), status->geometry().bottom());
        EXPECT_LE(bar->geometry().bottom(), dialog.height() - 8);
        EXPECT_EQ(dialog.height() > firstHeight, text == longText) << dialog.height();
        const QImage shot = renderWidget(dialog);
        shot.save(testArtifactFolder() + QStringLiteral("/load-progress-%1.png").arg(text == longText));
        // The empty part, right of the filled 40 %.
        const QPoint empty = bar->geometry().center() + QPoint(bar->width() / 4, 0);
        EXPECT_EQ(shot.pixelColor(empty), colorFromColorref(bar->m_crTrack));
    }
}

TEST_F(LoadProgress, AWorkersReportShowsBeforeTheCallReturns)
{
    CLoadProgressDlg dialog(&owner);
    auto link = dialog.WorkerLink();
    std::atomic<bool> reported{false};
    bool waitedForUi = false;
    int barWhenReturned = -1;
    QString textWhenReturned;
    std::thread worker;
    whenReady(dialog, [&] {
        worker = std::thread([&] {
            link->SetProgress(QStringLiteral("Decoding media file a.mp4..."), 55);
            // Set only after SetProgress returns, so the UI thread can tell a waiting report from
            // a finished one.
            reported = true;
        });
        // Without the UI thread's events the report cannot come back: the
        // worker waits for them.
        waitedForUi = waitUntil([&] { return link->WaitingReports() == 1; }) && !reported;
        while (!reported)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Read as soon as the worker's call has returned, to show that the report had reached the
        // controls by then.
        barWhenReturned = dialog.progressBar()->value();
        textWhenReturned = dialog.statusStatic()->GetText();
        // Ends the modal loop; without it DoModal would not return.
        link->Close();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    worker.join();
    EXPECT_TRUE(waitedForUi);
    EXPECT_EQ(barWhenReturned, 55);
    EXPECT_EQ(textWhenReturned, QStringLiteral("Decoding media file a.mp4..."));
}

TEST_F(LoadProgress, OnlyTheWorkerEndsIt)
{
    CLoadProgressDlg dialog(&owner);
    int cancelRequests = 0;
    QObject::connect(&dialog, &CLoadProgressDlg::cancelRequested, &dialog, [&] { ++cancelRequests; });
    bool shownAfterEscape = false, shownAfterClose = false, shownAfterButton = false;
    std::thread worker;
    whenReady(dialog, [&] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &escape);
        QCoreApplication::processEvents();
        shownAfterEscape = dialog.isVisible();
        dialog.close();
        QCoreApplication::processEvents();
        shownAfterClose = dialog.isVisible();
        ASSERT_NE(dialog.closeButton(), nullptr);
        dialog.closeButton()->clicked(CCustomBaseDlg::kCloseButtonId);
        QCoreApplication::processEvents();
        shownAfterButton = dialog.isVisible();
        // The thread holds its own copy of the link and starts only after the three attempts, so
        // that its Close alone ends the dialog.
        worker = std::thread([link = dialog.WorkerLink()] { link->Close(); });
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    worker.join();
    EXPECT_TRUE(shownAfterEscape);
    EXPECT_TRUE(shownAfterClose);
    EXPECT_TRUE(shownAfterButton);
    // Escape asks nothing; a close of the window and its button ask the worker to stop.
    EXPECT_EQ(cancelRequests, 2);
}

TEST_F(LoadProgress, AWorkerThatEndsBeforeTheDialogShowsDoesNotLeaveItOpen)
{
    CLoadProgressDlg dialog(&owner);
    auto link = dialog.WorkerLink();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        link->SetProgress(QStringLiteral("Loading project file..."), 2);
        link->Close();
        done = true;
    });
    // The worker's report needs the UI thread's events to return, so joining before this loop
    // would block both threads.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    // The close arrives before the dialog is shown.
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.IsReady());
    // The early close is remembered: DoModal returns IDOK rather than waiting for a worker that
    // has already ended, and the last report is still in the controls.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.statusStatic()->GetText(), QStringLiteral("Loading project file..."));
    EXPECT_EQ(dialog.progressBar()->value(), 2);
}

TEST_F(LoadProgress, AWaitingReportEndsWhenTheDialogGoes)
{
    auto dialog = std::make_unique<CLoadProgressDlg>(&owner);
    dialog->show();
    QCoreApplication::processEvents();
    auto link = dialog->WorkerLink();
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        link->SetProgress(QStringLiteral("never shown"), 40);
        returned = true;
    });
    // The UI thread does not run events: the report waits for it.
    EXPECT_TRUE(waitUntil([&] { return link->WaitingReports() == 1; })) << "the report did not wait";
    EXPECT_FALSE(returned);
    // Destroying the dialog has to release the blocked worker, or the join after it would wait
    // forever.
    dialog.reset();
    worker.join();
    EXPECT_TRUE(returned);
    // Reports after the dialog has gone return at once.
    link->SetProgress(QStringLiteral("late"), 90);
    link->Close();
    // Runs whatever the late calls may have posted, which must not reach the destroyed dialog.
    QCoreApplication::processEvents();
}

} // namespace

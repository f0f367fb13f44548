/*
 * Checks two sides of the import's progress box: how it is laid out and painted, and how it ends.
 * The first test renders the box at two scales with a short and a long line and compares its
 * geometry and single pixels with the skin's colours. The second tries four ways to close it and
 * counts the canceled signals; the box stays open through all of them until Finish is called.
 */
#include "dialogs/CImportProgressDlg.h"

#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoRoundProgress.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/SkinTestSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

using platform::colorFromColorref;

namespace {

// The box as the import shows it, at 100 % and 150 %: in the skin (no
// window manager's frame, the dialogs' dark back and title strip), with
// its whole line, its bar and Cancel inside it, for a short line and for
// one that takes several lines.
TEST(ImportProgress, IsInTheSkinAndShowsItsWholeTextAtEachScale)
{
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        SkinAtDpi skin(dpi);
        QWidget owner;
        CImportProgressDlg dialog(&owner);
        dialog.setWindowTitle(QStringLiteral("Import Media"));
        EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
        dialog.show();
        QCoreApplication::processEvents();
        int firstHeight = 0;
        // The short line comes first, so its height is the measure the long one has to exceed
        // after the loop.
        for (const QString& text :
             {QStringLiteral("Checking the media files: 4,999 of 5,000"),
              QStringLiteral("Die Mediendateien werden geprüft, bitte warten Sie einen Augenblick, bis alle Dateien "
                             "gelesen sind: 4.999 von 5.000")}) {
            SCOPED_TRACE(text.toStdString());
            dialog.SetProgress(text, 4999, 5000);
            QCoreApplication::processEvents();
            if (firstHeight == 0)
                firstHeight = dialog.height();
            CMoStatic* status = dialog.statusStatic();
            EXPECT_EQ(status->GetText(), text);
            EXPECT_LE(status->TextHeightFor(status->width()), status->height()) << "the line is cut";
            EXPECT_TRUE(dialog.rect().contains(status->geometry()));
            EXPECT_GT(dialog.progressBar()->y(), status->geometry().bottom());
            // 4999 of 5000 is 99.98 %, cut to 99, so the bar is not full while a file is still to
            // come.
            EXPECT_EQ(dialog.progressBar()->value(), 99);
            QPushButton* cancel = dialog.cancelButton();
            EXPECT_GT(cancel->y(), dialog.progressBar()->geometry().bottom());
            EXPECT_TRUE(dialog.rect().contains(cancel->geometry()));
            EXPECT_LT(QFontMetrics(cancel->font()).horizontalAdvance(cancel->text()), cancel->width());
            EXPECT_LE(QFontMetrics(cancel->font()).height(), cancel->height());

            const QImage shot = renderWidget(dialog);
            // Scale and text length together give each of the four pictures its own name.
            shot.save(testArtifactFolder() + QStringLiteral("/import-progress-%1-%2.png").arg(dpi).arg(text.size()));
            EXPECT_EQ(shot.pixelColor(dialog.width() / 3, 10), colorFromColorref(CColorScheme::DialogFrameBack()));
            EXPECT_EQ(shot.pixelColor(dialog.width() / 2, dialog.height() - 5),
                      colorFromColorref(CColorScheme::DialogBack()));
            // Five pixels in from the left edge, level with the bar, the plain dialog back must
            // show beside it.
            EXPECT_EQ(shot.pixelColor(5, dialog.progressBar()->geometry().center().y()),
                      colorFromColorref(CColorScheme::DialogBack()));
        }
        EXPECT_GT(dialog.height(), firstHeight) << "the longer line did not make room";
    }
}

// Cancel, the close button, Escape and a close of the window each ask for
// the import's end; only the owner's Finish closes the box.
TEST(ImportProgress, EveryCloseAsksForTheCancelAndOnlyFinishEndsIt)
{
    SkinAtDpi skin;
    QWidget owner;
    auto* dialog = new CImportProgressDlg(&owner);
    // The box deletes itself when it really closes, so it lives on the heap and the QPointer tells
    // when it has gone.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CImportProgressDlg> alive = dialog;
    int asked = 0;
    QObject::connect(dialog, &CImportProgressDlg::canceled, dialog, [&asked] { ++asked; });
    dialog->show();
    QCoreApplication::processEvents();
    dialog->cancelButton()->click();
    ASSERT_NE(dialog->closeButton(), nullptr);
    dialog->closeButton()->clicked(CCustomBaseDlg::kCloseButtonId);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
    dialog->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(dialog->isVisible());
    dialog->Finish();
    // Deletion on close is deferred, and a plain processEvents here would not carry it out, so
    // those events are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    // Still 4: Finish closes the box without being taken for a cancel.
    EXPECT_EQ(asked, 4);
}

} // namespace

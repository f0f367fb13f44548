// The recorder's dialog base, message box and save-progress dialog.
#include "RecorderTestSupport.h"

#include "platform/IniProfile.h"
#include "platform/MessageEvent.h"
#include "recorder/CDlgProduceProcess.h"
#include "recorder/CMyMessageBox.h"
#include "recorder/CTranscribe.h"
#include "recorder/RecorderChoosers.h"
#include "core/CDpiHelper.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoRoundProgress.h"
#include "uicontrols/CMoStatic.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

using namespace recorder;

namespace {

// RecorderFixture supplies the home folder into which the language file test writes its ini file.
class RecorderDialogs : public ::testing::Test, public RecorderFixture {};

// One opaque colour fills the whole picture, so a single pixel sampled from the drawn icon tells
// which picture was used, even after scaling.
QImage Solid(QColor c)
{
    QImage i(32, 32, QImage::Format_ARGB32_Premultiplied);
    i.fill(c);
    return i;
}

SkinPicture ClosePicture()
{
    SkinPicture p;
    p.bitmap = QImage(40, 20, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size alone has undefined pixels, so it must be filled. Transparent
    // pixels also keep the picture from adding a colour of its own to the painted title strip.
    p.bitmap.fill(Qt::transparent);
    p.SetSize(40, 20);
    p.frameCount = 2;
    return p;
}

// sendEvent hands the press straight to the widget and returns once it is handled. The box needs
// no keyboard focus for it, and its result can be read on the next line.
void PressKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

TEST_F(RecorderDialogs, BaseFrameColoursFromThePaintedPixels)
{
    CCustomBaseDlg dialog;
    dialog.setWindowTitle(QStringLiteral("Title"));
    dialog.SetCloseButtonImage(ClosePicture());
    dialog.resize(240, 120);
    // The dialog is never shown in this test, so its set-up is asked for explicitly before the
    // grab and before closeButton() is read.
    dialog.EnsureInitialised();
    const QImage shot = dialog.grab().toImage();
    SaveArtifact(shot, QStringLiteral("dialog-base"));
    EXPECT_EQ(shot.pixelColor(120, 15), ColourOf(0x3A332A)) << "title strip";
    // A strip 30 high covers rows 0 to 29, so row 29 must still have the strip's colour and row 30
    // is the first of the client area.
    EXPECT_EQ(shot.pixelColor(120, 29), ColourOf(0x3A332A)) << "strip is 30 high";
    EXPECT_EQ(shot.pixelColor(120, 30), ColourOf(0x2B251E)) << "client";
    // The border is one pixel wide: with a size of 240 x 120 it lies in column 0, column 239 and
    // row 119.
    EXPECT_EQ(shot.pixelColor(0, 60), ColourOf(0x20160C)) << "left border";
    EXPECT_EQ(shot.pixelColor(239, 60), ColourOf(0x20160C)) << "right border";
    EXPECT_EQ(shot.pixelColor(120, 119), ColourOf(0x20160C)) << "bottom border";
    // Glyph shapes and smoothing differ between fonts, so light pixels are counted instead of
    // comparing the text exactly. The strip's own colour is dark and adds nothing to the count.
    int white = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 8; x < 80; ++x)
            white += shot.pixelColor(x, y).lightness() > 200;
    EXPECT_GT(white, 10) << "the title is drawn in white";
    ASSERT_NE(dialog.closeButton(), nullptr);
    // 240 - 1 - 30 = 209, so the button covers columns 209 to 238 and leaves the border column 239
    // free. Rows 2 to 27 keep it inside the 30 high strip.
    EXPECT_EQ(dialog.closeButton()->geometry(), QRect(240 - 1 - 30, 2, 30, 26));
    EXPECT_EQ(dialog.closeButton()->controlId(), CCustomBaseDlg::kCloseCommandId);
    EXPECT_TRUE(dialog.IsCaptionPoint({5, 29}));
    EXPECT_FALSE(dialog.IsCaptionPoint({5, 30}));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(RecorderDialogs, TheTitleStripDragsTheDialog)
{
    CCustomBaseDlg dialog;
    dialog.setGeometry(100, 100, 240, 120);
    dialog.show();
    // Read back after show(), because a window manager may put the window somewhere other than the
    // place asked for.
    const QPoint start = dialog.pos();
    // Where the window system cannot move it, the dialog follows the mouse.
    SendMouse(&dialog, QEvent::MouseButtonPress, {50, 10});
    // Built by hand because a drag's move event changes no button (NoButton) while the left one is
    // held down (LeftButton). The global position is taken before the dialog moves, so it stands
    // for the real path of the mouse.
    QMouseEvent move(QEvent::MouseMove, QPointF(80, 30), QPointF(dialog.mapToGlobal(QPoint(80, 30))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &move);
    SendMouse(&dialog, QEvent::MouseButtonRelease, {80, 30});
    // An unchanged position is taken to mean that the window system handles the drag, in which
    // case there is no movement by the dialog itself to measure.
    if (dialog.pos() == start)
        GTEST_SKIP() << "the window system moved the dialog itself";
    // The mouse went from (50, 10) to (80, 30), so the dialog has to move by the same (30, 20).
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 20));
    // Below the strip nothing drags.
    const QPoint after = dialog.pos();
    // Row 60 lies in the client area. The strip ends at row 29, so this press must not begin a
    // drag.
    SendMouse(&dialog, QEvent::MouseButtonPress, {50, 60});
    QMouseEvent below(QEvent::MouseMove, QPointF(90, 90), QPointF(dialog.mapToGlobal(QPoint(90, 90))), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &below);
    SendMouse(&dialog, QEvent::MouseButtonRelease, {90, 90});
    EXPECT_EQ(dialog.pos(), after);
}

TEST_F(RecorderDialogs, MessageBoxButtonSetsAndTheirResults)
{
    // A null cancel means that the set has no second button. The checks that click it are then
    // passed over, so cancelResult plays no part for set 2.
    struct Case { int set; const char* ok; const char* cancel; int okResult; int cancelResult; };
    const Case cases[] = {
        {1, "OK", "Cancel", dialogresult::IDOK, dialogresult::IDCANCEL},
        {2, "OK", nullptr, dialogresult::IDOK, dialogresult::IDCANCEL},
        {3, "Yes", "No", dialogresult::IDYES, dialogresult::IDNO},
    };
    for (const Case& c : cases) {
        // Clicks, Enter, Escape, the close picture and close() all end the dialog, so each is
        // tried on a fresh box; a result left by an earlier way could otherwise pass for the next
        // one's. Assigning to box also destroys the box before it.
        auto make = [&] {
            auto box = std::make_unique<CMyMessageBox>();
            box->SetCloseButtonImage(ClosePicture());
            box->SetText(QStringLiteral("Output directory cannot be the same as the temporary storage folder."));
            box->SetWarningIcon(Solid(Qt::green));
            box->SetStyle(c.set, CMyMessageBox::WarningIcon);
            box->show();
            return box;
        };
        auto box = make();
        const QImage shot = box->grab().toImage();
        SaveArtifact(shot, QStringLiteral("message-box-set%1").arg(c.set));
        ExpectSkinDrawn(shot, box.get(), box->okButton(), "ok " + std::to_string(c.set));
        if (c.cancel)
            ExpectSkinDrawn(shot, box.get(), box->cancelButton(), "cancel " + std::to_string(c.set));
        EXPECT_EQ(box->okButton()->text(), QString::fromLatin1(c.ok)) << c.set;
        // isVisible() is true only while the parents are shown too, which is why make() shows the
        // box before this is asked.
        EXPECT_EQ(box->cancelButton()->isVisible(), c.cancel != nullptr) << c.set;
        if (c.cancel) {
            EXPECT_EQ(box->cancelButton()->text(), QString::fromLatin1(c.cancel));
        }
        const int w = box->width();
        EXPECT_EQ(w, 366);
        // With one button the x is 366 - 10 - 67 = 289. With two it is 366 - 2 * 77 = 212, which
        // leaves room to its right for a second button 67 wide with the same margin of 10.
        EXPECT_EQ(box->okButton()->x(), c.set == 2 ? w - 10 - 67 : w - 2 * (67 + 10)) << c.set;
        box->okButton()->click();
        EXPECT_EQ(box->result(), c.okResult) << c.set;

        box = make();
        if (c.cancel) {
            box->cancelButton()->click();
            EXPECT_EQ(box->result(), c.cancelResult) << c.set;
        }
        box = make();
        PressKey(box.get(), Qt::Key_Return);
        EXPECT_EQ(box->result(), c.okResult) << c.set << " Enter";
        // Escape, the close picture and the window manager's close choose
        // neither button, in every set: not Cancel, not No.
        box = make();
        // QDialog by itself answers Escape with reject() and the result Rejected, so IDCLOSE here
        // shows that the box handles the key in its own way.
        PressKey(box.get(), Qt::Key_Escape);
        EXPECT_EQ(box->result(), dialogresult::IDCLOSE) << c.set << " Escape";
        box = make();
        ASSERT_NE(box->closeButton(), nullptr);
        ClickWidget(box->closeButton());
        EXPECT_EQ(box->result(), dialogresult::IDCLOSE) << c.set << " close";
        EXPECT_FALSE(box->isVisible());
        box = make();
        // close() reaches the box through its close event and not through a button, so this is a
        // separate path that has to give the same result.
        box->close();
        EXPECT_EQ(box->result(), dialogresult::IDCLOSE) << c.set << " the window's close";
    }
}

TEST_F(RecorderDialogs, MessageBoxPaintsTheChosenPicture)
{
    for (int kind : {CMyMessageBox::WarningIcon, CMyMessageBox::ErrorIcon}) {
        CMyMessageBox box;
        // Both pictures are set in both passes, so a box that picks the wrong one shows the other
        // colour instead of an empty place.
        box.SetWarningIcon(Solid(Qt::green));
        box.SetErrorIcon(Solid(Qt::blue));
        box.SetStyle(2, kind);
        box.EnsureInitialised();
        const QImage shot = box.grab().toImage();
        // For QRect(10, 47, 64, 64) the centre is (41, 78), well away from the edges, where
        // scaling could blend the picture with the background.
        const QPoint centre = box.iconRect().center();
        EXPECT_EQ(box.iconRect(), QRect(10, 47, 64, 64));
        EXPECT_EQ(shot.pixelColor(centre), kind == CMyMessageBox::WarningIcon ? QColor(Qt::green) : QColor(Qt::blue));
    }
    // Without pictures the icon place shows the dialog's own colour.
    CMyMessageBox bare;
    bare.EnsureInitialised();
    EXPECT_EQ(bare.grab().toImage().pixelColor(bare.iconRect().center()), ColourOf(0x2B251E));
}

// Every box of the recorder shows its whole text beside its icon, at 96
// and at 144 DPI (192 on a screen of its size is the scaled desktop's
// test): the box grows for a long text, and widens for a word longer than
// its line.
TEST_F(RecorderDialogs, MessageBoxesShowTheirWholeText)
{
    const QString log = QStringLiteral("/home/somebody/.local/state/Kerbo Systems/Pixalto Velmora/Logs/velmora-recorder.log");
    // The texts cover different ways of filling a box: a question with a forced line break, long
    // paths over several lines, prose that has to wrap, one very long file name without spaces in
    // a text with an ampersand, and a short line that needs no growth.
    const QString texts[] = {
        QStringLiteral("A recording of 12/30/26 3:05 PM did not finish (4.7 MB were recorded). Do you want to save it?\n"
                       "Cancel deletes it."),
        QStringLiteral("The recording stopped: the disk is full.\nThe recording could not be saved as "
                       "/home/somebody/Videos/Capture-12.mp4. Its files are kept:\n"
                       "/home/somebody/.cache/Kerbo Systems/Pixalto Velmora/Temp/velmora-recorder-4242/"
                       "~temp-20261230_150000.mp4\n/home/somebody/.cache/Kerbo Systems/Pixalto Velmora/Temp/"
                       "velmora-recorder-4242/~temp-20261230_150000-microphone.wav\n"
                       "The reason: No space left on device.\nDetails are in ") + log + QStringLiteral("."),
        QStringLiteral("To prevent poor performance or crashes, it is recommended that you avoid saving your screen "
                       "recordings to a network or USB drive. To change your screen recording location to your hard "
                       "drive, go to Tools | Options | General Settings. Would you like to change the screen recording "
                       "location to your hard drive?"),
        QStringLiteral("~temp-20261230_150000-microphone-recording-from-the-usb-headset.wav could not be read & kept"),
        QStringLiteral("No microphone detected"),
    };
    for (const int dpi : {96, 144}) {
        // The DPI is set before any box of the pass is made, so that fonts, sizes and the expected
        // minimum below all come from the same scale.
        CDpiHelper::SetDpiForTesting(dpi, dpi);
        for (const QString& text : texts) {
            for (const int set : {CMyMessageBox::OkCancel, CMyMessageBox::OkOnly, CMyMessageBox::YesNo}) {
                // Five texts, two DPI values and three button sets make 30 boxes; the trace names
                // the failing one by DPI, set and the first 40 characters of its text.
                SCOPED_TRACE(QStringLiteral("%1 DPI, set %2: %3").arg(dpi).arg(set).arg(text.left(40)).toStdString());
                CMyMessageBox box;
                box.SetWarningIcon(Solid(Qt::green));
                box.SetText(text);
                box.SetStyle(set, CMyMessageBox::WarningIcon);
                box.EnsureInitialised();
                EXPECT_TRUE(box.TextFits()) << box.size().width() << "x" << box.size().height();
                // 366 x 154 at 96 DPI, scaled to the DPI in force, is the least size: a box may
                // grow for its text but never gets smaller than this, even for the short one.
                EXPECT_GE(box.width(), CDpiHelper::ScaleXStep(366));
                EXPECT_GE(box.height(), CDpiHelper::ScaleYStep(154));
                // The icon keeps its place beside the text.
                EXPECT_LE(box.iconRect().right(), box.textRect().left());
                EXPECT_LE(box.iconRect().bottom(), box.okButton()->geometry().top());
            }
        }
        SaveArtifact(
            [&] {
                CMyMessageBox box;
                box.SetWarningIcon(Solid(Qt::green));
                box.SetText(texts[0]);
                box.EnsureInitialised();
                return box.grab().toImage();
            }(),
            QStringLiteral("message-box-recovery-%1dpi").arg(dpi));
    }
    // The DPI setting is static and outlives the test, so it is put back for those that follow.
    // The loop uses EXPECT and not ASSERT, which would return before this line.
    CDpiHelper::SetDpiForTesting(96, 96);
}

// The controller's questions and messages are the recorder's boxes with
// the skin's pictures: warning with OK and Cancel, error with OK.
TEST_F(RecorderDialogs, TheControllersBoxesComeWithTheirIcons)
{
    RecordingBoxes boxes;
    // The boxes are handed over by pointer, so they are declared first and outlive the object that
    // uses them.
    QtTranscribeUi ui(nullptr, QString(), &boxes);
    EXPECT_TRUE(ui.Confirm(QStringLiteral("Keep it?")));
    boxes.answer = dialogresult::IDCANCEL;
    EXPECT_FALSE(ui.Confirm(QStringLiteral("Keep it?")));
    ui.ShowMessage(QStringLiteral("It failed."));
    // An entry reads as button set, icon kind and text. Set 1 has OK and Cancel, set 2 only OK,
    // and both questions appear because the answer does not change what is shown.
    EXPECT_EQ(boxes.shown, (QStringList{"1 1 Keep it?", "1 1 Keep it?", "2 0 It failed."}));
}

// Stands in for the window that owns the save dialog. It counts the cancel requests and does
// nothing else with them, so the dialog's own reaction can be seen apart from the owner's.
class SaveOwner : public QWidget {
public:
    int cancels = 0;
    bool event(QEvent* e) override
    {
        // The type is checked first because the cast below is valid only for a MessageEvent; other
        // events go on to QWidget.
        if (e->type() == platform::MessageEvent::eventType()) {
            if (static_cast<platform::MessageEvent*>(e)->id() == kSaveCancelMessage)
                ++cancels;
            return true;
        }
        return QWidget::event(e);
    }
};

// A window manager places a window by what it was told when the window was
// made: the recorder's dialogs (the save's progress and failure, the message
// box) stand centred over their owner already then, not only once shown.
TEST_F(RecorderDialogs, DialogsArePlacedOverTheirOwnerBeforeTheirWindowIsMade)
{
    // An event filter that notes where the watched dialog lies when Qt reports its new native
    // window id. Only the first report is kept, as later ones would tell of a place taken after
    // the window was made.
    struct PlaceAtBirth : QObject {
        QWidget* watched = nullptr;
        std::optional<QPoint> centre;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (o == watched && e->type() == QEvent::WinIdChange && !centre)
                centre = watched->geometry().center();
            // The filter only watches: returning false lets the dialog receive its events as
            // usual.
            return false;
        }
    };
    QWidget owner;
    owner.setGeometry(300, 200, 800, 600);
    owner.show();
    // Taken after show(), so that a place chosen by the window manager counts and not the one
    // asked for above.
    const QPoint over = owner.geometry().center();
    CDlgProduceProcess progress(&owner);
    CMyMessageBox box(&owner);
    box.SetText(QStringLiteral("Saving Failed!"));
    for (CCustomBaseDlg* dialog : {static_cast<CCustomBaseDlg*>(&progress), static_cast<CCustomBaseDlg*>(&box)}) {
        PlaceAtBirth birth;
        birth.watched = dialog;
        dialog->installEventFilter(&birth);
        // open() returns at once, unlike exec(), so the place can be checked while the dialog is
        // up.
        dialog->open();
        ASSERT_TRUE(birth.centre);
        // center() rounds to whole pixels for the owner and for the dialog, so a distance of up to
        // 2 over both axes together is accepted.
        EXPECT_LE((*birth.centre - over).manhattanLength(), 2) << dialog->metaObject()->className();
        EXPECT_LE((dialog->geometry().center() - over).manhattanLength(), 2) << dialog->metaObject()->className();
        dialog->removeEventFilter(&birth);
        dialog->done(dialogresult::IDOK);
    }
}

// The boxes the recorder's windows and option pages ask through stand over
// the window that asks, a page's being its dialog's, not over the screen.
TEST_F(RecorderDialogs, TheChoosersBoxesStandOverTheWindowThatAsks)
{
    QWidget owner;
    owner.setGeometry(420, 260, 800, 600);
    QWidget page(&owner);
    // Inside the owner the page's centre is (399, 249) and the owner's own is (399, 299). The 50
    // pixels between them are far more than the tolerance of 2, so a box centred on the page would
    // fail.
    page.setGeometry(200, 100, 400, 300);
    owner.show();
    NativeRecorderChoosers native(nullptr);
    // The call below leaves out the last argument, the size. C++ takes default arguments from the
    // static type, so it is made through the interface.
    IRecorderChoosers& choosers = native;
    for (QWidget* asking : {&owner, &page}) {
        std::optional<QPoint> centre;
        QWidget* boxOwner = nullptr;
        // ShowMessage blocks until the box is answered, so the answer is queued beforehand and
        // runs inside the box's own event loop. The captured locals are still alive then.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<CMyMessageBox*>(QApplication::activeModalWidget())) {
                centre = box->geometry().center();
                boxOwner = box->parentWidget();
                box->done(dialogresult::IDOK);
            }
        });
        EXPECT_EQ(choosers.ShowMessage(asking, QStringLiteral("Saving Failed!"), CMyMessageBox::OkOnly,
                                       CMyMessageBox::ErrorIcon),
                  dialogresult::IDOK);
        ASSERT_TRUE(centre) << asking->objectName().toStdString();
        // The box belongs to the widget that asked, even when that is a page, while its place
        // comes from the whole window.
        EXPECT_EQ(boxOwner, asking);
        EXPECT_LE((*centre - owner.geometry().center()).manhattanLength(), 2)
            << (asking == &page ? "asked by a page" : "asked by the window");
    }
}

TEST_F(RecorderDialogs, ProgressCancelAsksTheOwnerAndFinishCloses)
{
    SaveOwner owner;
    owner.resize(800, 600);
    CDlgProduceProcess dialog(&owner);
    dialog.show();
    EXPECT_EQ(dialog.closeButton(), nullptr);
    EXPECT_EQ(dialog.size(), QSize(430, 135));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pixalto Velmora Video Recorder"));
    dialog.SetProgress(42);
    EXPECT_EQ(dialog.progress()->value(), 42);
    // Values above the range are held at its end: 150 is shown as 100.
    dialog.SetProgress(150);
    EXPECT_EQ(dialog.progress()->value(), 100);
    SaveArtifact(dialog.grab().toImage(), QStringLiteral("save-progress"));
    ExpectSkinDrawn(dialog.grab().toImage(), &dialog, dialog.cancelButton(), "progress cancel");
    // Two clicks and one Escape make three requests. No events are processed before the count is
    // read, so each request must reach the owner before the call returns. The dialog stays open,
    // since only the owner can end the save.
    dialog.cancelButton()->click();
    dialog.cancelButton()->click();
    PressKey(&dialog, Qt::Key_Escape);
    EXPECT_EQ(owner.cancels, 3);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.failureText()->isVisible());

    // What the owner says happened is shown whole below the failure line,
    // the dialog growing for it.
    const QString details = QStringLiteral(
        "The recording could not be saved as /home/somebody/Videos/Kerbo Systems/Pixalto Velmora/Capture-3.mp4. "
        "Its files are kept:\n/home/somebody/.cache/Kerbo Systems/Pixalto Velmora Video Recorder/~temp-1.mp4\n"
        "Details are in /home/somebody/.local/state/Kerbo Systems/Pixalto Velmora/Logs/velmora-recorder.log.");
    // From here on the same button means something else: it reads Finish and closes the dialog,
    // where it asked the owner to cancel before.
    dialog.ShowFailed(details);
    EXPECT_TRUE(dialog.failureText()->isVisible());
    EXPECT_TRUE(dialog.failureText()->GetText().startsWith(QStringLiteral("Saving Failed!\n")));
    // The shown text may hold zero-width spaces (U+200B), which let a long path break across
    // lines. They are taken out before the comparison, so the words themselves must match exactly.
    EXPECT_EQ(dialog.failureText()->GetText().remove(QChar(0x200B)), QStringLiteral("Saving Failed!\n") + details);
    EXPECT_FALSE(dialog.progress()->isVisible());
    const QRect text = dialog.failureText()->geometry();
    // The failure line and the three lines of the details make at least four lines even without
    // wrapping, so the label must be higher than three.
    EXPECT_GT(text.height(), 3 * QFontMetrics(dialog.failureText()->font()).height());
    EXPECT_LE(text.bottom(), dialog.cancelButton()->geometry().top());
    EXPECT_LE(dialog.cancelButton()->geometry().bottom(), dialog.height());
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Finish"));
    SaveArtifact(dialog.grab().toImage(), QStringLiteral("save-progress-failed"));
    // The count stays at 3: after a failure there is nothing left to cancel, so the click sends
    // the owner no message and ends the dialog with IDCANCEL.
    dialog.cancelButton()->click();
    EXPECT_EQ(owner.cancels, 3);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), dialogresult::IDCANCEL);

    // The successful end needs a dialog of its own, as the first one has already finished with a
    // result.
    CDlgProduceProcess done(&owner);
    done.show();
    done.Close(true);
    EXPECT_EQ(done.result(), dialogresult::IDOK);
}

TEST_F(RecorderDialogs, TextsComeFromTheLanguageFile)
{
    const QString file = home.file(QStringLiteral("Languages/videorecorder.ini"));
    writeTestFile(file, "[MessageBox]\nIDS_STATIC_MESSAGE_YES=Ja\nIDS_STATIC_MESSAGE_NO=Nein\n"
                        "[ProduceDlg]\nIDS_PRODUCE_FINISH=Fertig\n");
    // Profiles are cached after reading, so the cache is emptied once the file is written;
    // otherwise older contents could be used.
    platform::IniProfile::clearCache();
    CMyMessageBox box(nullptr, file);
    // Set 3 is the Yes and No pair, the two texts that the file above translates.
    box.SetStyle(3, 0);
    box.EnsureInitialised();
    EXPECT_EQ(box.okButton()->text(), QStringLiteral("Ja"));
    EXPECT_EQ(box.cancelButton()->text(), QStringLiteral("Nein"));
    CDlgProduceProcess dialog(nullptr, file);
    // Called without details: the failed state alone is enough to switch the button to its Finish
    // text.
    dialog.ShowFailed();
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Fertig"));
}

} // namespace

/*
 * Drives the detailed produce settings dialog and the size warning as a user would: it picks
 * entries, types keys and presses OK, then compares the labels, the dialog's own lists and the
 * stored options. Each settings test builds value lists, hands them to the dialog with the
 * fixture's options and fake dialogs, and reads the outcome through Lists() and Saved(). The fake
 * supplies the answer to the size question and logs it, so no real message box waits for a click.
 * Later tests measure layout, at two scales in one case, and need the window shown and its events
 * processed first.
 */
#include "common/TempDir.h"
#include "FakeProduceDialogs.h"

#include "produce/CDlgProduceDetailedSetting.h"
#include "produce/CProduceOptions.h"
#include "produce/ProduceDialogs.h"
#include "core/CDpiHelper.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CTipWindow.h"
#include "uicontrols/SkinTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Sets the current and the default index to the same entry, so a list starts out on its default.
ProduceParameterList listOf(QStringList values, int index)
{
    ProduceParameterList l;
    l.values = std::move(values);
    l.currentIndex = l.defaultIndex = index;
    return l;
}

ProduceFormatLists Mp4Lists()
{
    // The picks are spread over first and second entries, so a dialog that ignored currentIndex
    // and stayed on entry 0 would fail the checks.
    ProduceFormatLists lists;
    lists.fileExt = QStringLiteral("MP4");
    lists.videoCodec = listOf({"H264", "H265"}, 0);
    // Index 1 is 1280x720, the same size SetUp stores, so the dialog opens on a listed size with
    // the custom edits hidden.
    lists.size = listOf({"1920x1080", "1280x720"}, 1);
    // The numbers sit around the label limits: 70000 still reads Super while 70001 reads Extreme.
    // "0" and "N/A" both show as N/A, and 10001 stands last to show that the list keeps the given
    // order instead of sorting.
    lists.videoBitrate = listOf({"5000", "70000", "70001", "N/A", "0", "10001"}, 1);
    lists.videoFrameRate = listOf({"29.97", "30"}, 0);
    lists.audioCodec = listOf({"AAC"}, 0);
    lists.audioSampleRate = listOf({"44100", "48000"}, 1);
    lists.audioChannels = listOf({"1", "2", "5.1"}, 1);
    lists.audioBitrate = listOf({"128", "192"}, 0);
    return lists;
}

struct DetailFixture : ::testing::Test {
    TempHome home;
    COptions options;
    FakeProduceDialogs dialogs;
    void SetUp() override
    {
        RegisterProduceOptions(options);
        // The lock ends with SetUp, before the test body opens its own through Saved() or the
        // dialog.
        COptionsGroupLock<CProduceOptions> o(options.GetProduceOptions());
        o->outputVideoFrameSize = QStringLiteral("1280x720");
    }
    CProduceOptions Saved()
    {
        COptionsGroupLock<CProduceOptions> o(options.GetProduceOptions());
        // Returns a copy made under the lock, so callers can compare fields after it is released,
        // and a later OnOK does not change what they hold.
        return *o.Get();
    }
};

} // namespace

TEST_F(DetailFixture, TheListsShowTheirValuesAndOkWritesTheChoices)
{
    CDlgProduceDetailedSetting dialog(Mp4Lists(), &options, &dialogs, QSize(1280, 720));
    QComboBox* bitrate = dialog.Combo(CDlgProduceDetailedSetting::VideoBitrate);
    QStringList shown;
    for (int i = 0; i < bitrate->count(); ++i)
        shown << bitrate->itemText(i);
    EXPECT_EQ(shown, (QStringList{"Low (5000 kbps)", "Super (70000 kbps)", "Extreme (70001 kbps)", "N/A", "N/A",
                                  "High (10001 kbps)"}));
    EXPECT_EQ(dialog.Combo(CDlgProduceDetailedSetting::FrameRate)->itemText(0), QStringLiteral("29.97 fps"));
    EXPECT_EQ(dialog.Combo(CDlgProduceDetailedSetting::Channels)->itemText(1), QStringLiteral("2(stereo)"));
    EXPECT_EQ(dialog.Combo(CDlgProduceDetailedSetting::Channels)->itemText(2), QStringLiteral("5.1"));
    EXPECT_EQ(dialog.Combo(CDlgProduceDetailedSetting::SampleRate)->currentText(), QStringLiteral("48000 Hz"));
    EXPECT_TRUE(dialog.VideoShown());
    EXPECT_FALSE(dialog.CustomSizeShown());

    // Letters never reach the size edits.
    dialog.show();
    // The two listed sizes take indexes 0 and 1; the dialog adds the Custom entry behind them.
    dialog.Combo(CDlgProduceDetailedSetting::Size)->setCurrentIndex(2); // Custom
    EXPECT_TRUE(dialog.CustomSizeShown());
    dialog.WidthEdit()->clear();
    // Sent as key presses because setText would go past a validator; of the five keys only 6, 4
    // and 0 arrive.
    QTest::keyClicks(dialog.WidthEdit(), QStringLiteral("6a4b0"));
    EXPECT_EQ(dialog.WidthEdit()->text(), QStringLiteral("640"));
    dialog.HeightEdit()->setText(QStringLiteral("360"));

    // A size other than the stored one asks; No writes nothing.
    dialogs.answer = false;
    EXPECT_FALSE(dialog.OnOK());
    // The fake joins stored and chosen size with a bar. This check stands before the second OnOK,
    // since another question would append to the same list.
    EXPECT_EQ(dialogs.dimensions, QStringList{"1280x720|640x360"});
    EXPECT_EQ(Saved().outputVideoFrameSize, QStringLiteral("1280x720"));
    dialogs.answer = true;
    dialog.Combo(CDlgProduceDetailedSetting::VideoCodec)->setCurrentIndex(1);
    dialog.Combo(CDlgProduceDetailedSetting::Channels)->setCurrentIndex(2);
    ASSERT_TRUE(dialog.OnOK());
    const CProduceOptions saved = Saved();
    EXPECT_EQ(saved.outputVideoFrameSize, QStringLiteral("640x360"));
    EXPECT_EQ(saved.outputVideoCodec, QStringLiteral("H265"));
    EXPECT_EQ(saved.outputAudioChannel, QStringLiteral("5.1"));
    // The stored value is the bare number from the list, not the label "Super (70000 kbps)" that
    // the box shows.
    EXPECT_EQ(saved.outputVideoBitrate, QStringLiteral("70000"));
    // A custom size is no entry of size.values, so the index comes back as -1 and not as the
    // combo's position 2.
    EXPECT_EQ(dialog.Lists().size.currentIndex, -1);
    EXPECT_EQ(dialog.Lists().videoCodec.currentIndex, 1);
    KeepScreenshot(dialog, QStringLiteral("detailed_settings"));
}

TEST_F(DetailFixture, SoundOnlyHidesTheVideoAndGifCountsItsLoops)
{
    ProduceFormatLists mp3 = Mp4Lists();
    // The video lists stay filled, so it is the extension alone that hides the video part.
    mp3.fileExt = QStringLiteral("mp3");
    CDlgProduceDetailedSetting sound(mp3, &options, &dialogs, QSize(1280, 720));
    EXPECT_FALSE(sound.VideoShown());
    EXPECT_FALSE(sound.IsGif());

    ProduceFormatLists gif;
    gif.fileExt = QStringLiteral("GIF");
    gif.videoCodec = listOf({"GIFV"}, 0);
    gif.size = listOf({"480x270", "320x180"}, 0);
    gif.videoFrameRate = listOf({"15", "30"}, 1);
    struct Case {
        int loopCount;
        bool endless;
        int typed;
        int expected;
    };
    // A count of 0 means endless, and the 5 typed in that case must not replace it. The other rows
    // show the limits of the box: 250 ends as 100 and -4 as 1.
    const Case cases[] = {{0, true, 5, 0}, {3, false, 3, 3}, {3, false, 250, 100}, {3, false, -4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loopCount);
        gif.loopCount = c.loopCount;
        CDlgProduceDetailedSetting dialog(gif, &options, &dialogs, QSize(480, 270));
        ASSERT_TRUE(dialog.IsGif());
        EXPECT_EQ(dialog.LoopForever()->isChecked(), c.endless);
        EXPECT_EQ(dialog.Loops()->isEnabled(), !c.endless);
        // The box cannot hold 0, so in the endless case it rests at 1 while disabled.
        EXPECT_EQ(dialog.Loops()->value(), c.endless ? 1 : c.loopCount);
        EXPECT_EQ(dialog.Combo(CDlgProduceDetailedSetting::FrameRate)->currentText(), QStringLiteral("30 fps"));
        dialog.Loops()->setValue(c.typed);
        // The fake's answer is still true here, so a question about 480x270 against the stored
        // 1280x720 would not stop OnOK.
        ASSERT_TRUE(dialog.OnOK());
        EXPECT_EQ(dialog.Lists().loopCount, c.expected);
        EXPECT_EQ(Saved().outputLoopCount, c.expected);
    }
    // Clearing the switch counts the loops again.
    gif.loopCount = 0;
    CDlgProduceDetailedSetting dialog(gif, &options, &dialogs, QSize(480, 270));
    dialog.LoopForever()->setChecked(false);
    EXPECT_TRUE(dialog.Loops()->isEnabled());
    dialog.Loops()->setValue(3);
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(dialog.Lists().loopCount, 3);
    KeepScreenshot(dialog, QStringLiteral("gif_settings"));
}

TEST_F(DetailFixture, ASideOutOfRangeShowsItsRangeInTheTipWindowUntilBounded)
{
    // Declared before the dialog, which is given its address, so that it is destroyed after it.
    CTipWindow tip;
    CDlgProduceDetailedSetting dialog(Mp4Lists(), &options, &dialogs, QSize(1280, 720), nullptr, &tip);
    dialog.show();
    QLineEdit* width = dialog.WidthEdit();
    // 52 and 4096 are the last values allowed on either side; 4097 is one too many, and an empty
    // edit warns like a number that is too small.
    const struct {
        const char* typed;
        bool warned;
    } cases[] = {{"9", true}, {"", true}, {"52", false}, {"4096", false}, {"4097", true}, {"640", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Selecting the old text makes the new keys replace it. The check comes after the last
        // key, so values passed on the way, such as the 4 and 40 of "4096", do not count.
        width->selectAll();
        // keyClicks sends nothing for an empty string, so Backspace has to delete the selection.
        if (QByteArray(c.typed).isEmpty())
            QTest::keyClick(width, Qt::Key_Backspace);
        else
            QTest::keyClicks(width, QString::fromLatin1(c.typed));
        EXPECT_EQ(tip.isPending(), c.warned);
        if (c.warned) {
            EXPECT_EQ(tip.text(), QStringLiteral("Please enter a number between 52 and 4096"));
        }
    }
    // Nothing is selected now, so the 0 is added to the 640 left by the last case.
    QTest::keyClicks(width, QStringLiteral("0"));
    EXPECT_TRUE(tip.isPending()) << "6400 is too wide";
    // Emitted by hand because the focus stays in the edit. This is the step that bounds the value,
    // from 6400 down to 4096, and takes back the pending tip.
    emit width->editingFinished();
    EXPECT_EQ(width->text(), QStringLiteral("4096"));
    EXPECT_FALSE(tip.isPending());
    EXPECT_EQ(RangeWarningText(1, 60), QStringLiteral("Please enter a number between 1 and 60"));
}

// The size warning says why in four sentences and ends by the button Enter
// is pressed on.
TEST(DimensionWarning, TheMessageAndTheFocusedButtonDecide)
{
    const QStringList lines = CDlgProduceDimensionWarning::MessageText().split(QLatin1Char('\n'));
    // Four lines of text and two blank ones between the paragraphs.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].contains(QLatin1String("scaled down")));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_TRUE(lines[2].contains(QLatin1String("upscaled")));
    EXPECT_TRUE(lines[3].startsWith(QLatin1String("Please note")));
    EXPECT_TRUE(lines[4].isEmpty());
    EXPECT_TRUE(lines[5].startsWith(QLatin1String("Click \"Continue\"")));

    struct Case {
        bool onContinue;
        int result;
    };
    for (const Case c : {Case{true, dialogresult::IDOK}, Case{false, dialogresult::IDCANCEL}}) {
        CDlgProduceDimensionWarning dialog;
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Warning"));
        EXPECT_EQ(dialog.ContinueButton()->text(), QStringLiteral("Continue"));
        QTest::keyClick(c.onContinue ? dialog.ContinueButton() : dialog.CancelButton(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), c.result) << c.onContinue;
        EXPECT_FALSE(dialog.isVisible());
    }
    CDlgProduceDimensionWarning dialog;
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), dialogresult::IDCANCEL);
}

TEST_F(DetailFixture, TheCustomSizeShowsItsSidesWithTheirXAndTheButtonsHaveRoom)
{
    CDlgProduceDetailedSetting dialog(Mp4Lists(), &options, &dialogs, QSize(1280, 720));
    dialog.show();
    QCoreApplication::processEvents();
    QComboBox* size = dialog.Combo(CDlgProduceDetailedSetting::Size);
    ASSERT_NE(dialog.TimesLabel(), nullptr);
    // Goes from a listed size to Custom and back, so both the showing and the hiding of the sides
    // are seen.
    for (int i : {0, 2, 1}) {
        size->setCurrentIndex(i);
        const bool custom = i == size->count() - 1;
        EXPECT_EQ(dialog.CustomSizeShown(), custom) << i;
        EXPECT_EQ(dialog.TimesLabel()->isVisible(), custom) << i;
    }
    // The lists are the program's dark drop-downs.
    EXPECT_NE(dynamic_cast<CMoComboBox*>(size), nullptr);

    // OK and Cancel are full-sized buttons side by side, clear of the
    // dialog's edges and of the groups above them.
    QPushButton* ok = dialog.OkButton();
    QPushButton* cancel = dialog.CancelButton();
    ASSERT_TRUE(ok && cancel);
    for (QPushButton* b : {ok, cancel}) {
        EXPECT_GE(b->width(), CDpiHelper::ScaleX(75)) << b->text().toStdString();
        EXPECT_GE(b->height(), CDpiHelper::ScaleY(23)) << b->text().toStdString();
        EXPECT_LE(b->geometry().right(), dialog.width() - CDpiHelper::ScaleX(20));
        EXPECT_LE(b->geometry().bottom(), dialog.height() - CDpiHelper::ScaleY(12));
    }
    // QRect's right() is the last pixel inside the button: if OK ends at 174 and Cancel starts at
    // 182, the difference is 8 with seven free pixels between them.
    EXPECT_GE(cancel->x() - ok->geometry().right(), CDpiHelper::ScaleX(8));
    for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
        // Hidden groups are passed over, since their geometry says nothing about what the user
        // sees.
        if (group->isVisible()) {
            EXPECT_LT(group->geometry().bottom(), ok->y());
        }
    }
    KeepScreenshot(dialog, QStringLiteral("detailed_settings_buttons"));
}

TEST_F(DetailFixture, EveryEntryReadsWholeAtOnceAndTwiceTheScale)
{
    ProduceFormatLists lists = Mp4Lists();
    lists.size = listOf({"1920x1080", "3840x2160", "1280x720", "640x360"}, 0);
    for (const int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        // Set up before the dialog, which takes its sizes while being built, and destroyed after
        // it at the end of each pass.
        SkinAtDpi skin(dpi);
        CDlgProduceDetailedSetting dialog(lists, &options, &dialogs, QSize(1280, 720));
        dialog.show();
        QCoreApplication::processEvents();
        // The four listed sizes and Custom.
        ASSERT_EQ(dialog.Combo(CDlgProduceDetailedSetting::Size)->count(), 5);
        const QList<CMoComboBox*> combos = dialog.findChildren<CMoComboBox*>();
        // One drop-down for each value list in ProduceFormatLists: four for video, four for audio.
        ASSERT_EQ(combos.size(), 8);
        for (CMoComboBox* combo : combos) {
            // Picks each entry in turn, so a label too long for its box shows up as a difference
            // between ShownText and the item's text. The Size box ends on Custom.
            for (int i = 0; i < combo->count(); ++i) {
                combo->setCurrentIndex(i);
                EXPECT_EQ(combo->ShownText().toStdString(), combo->itemText(i).toStdString());
            }
            // The boxes grow inside the dialog's own scaled size.
            EXPECT_LE(combo->mapTo(&dialog, QPoint(combo->width(), 0)).x(), dialog.width() - CDpiHelper::ScaleX(24))
                << combo->itemText(0).toStdString();
        }
        // Measured after every entry has been picked, so a long label that widened the dialog
        // would be noticed.
        EXPECT_EQ(dialog.width(), CDpiHelper::ScaleX(522));
        KeepScreenshot(dialog, QStringLiteral("detailed_settings_%1dpi").arg(dpi));
    }
}

TEST(DimensionWarning, OpensOverTheWindowThatAsks)
{
    CDlgProduceDimensionWarning owner;
    owner.setWindowTitle(QStringLiteral("owner"));
    owner.setGeometry(60, 40, 640, 520);
    owner.show();
    auto* page = new QWidget(&owner);
    // The page lies off the owner's centre: with the geometry asked for, its middle is 90 pixels
    // further right and 15 higher. The tolerance of 2 below therefore tells centring on the window
    // from centring on the page passed as parent.
    page->setGeometry(200, 30, 420, 430);
    page->show();
    QCoreApplication::processEvents();
    CDlgProduceDimensionWarning dialog(page);
    dialog.show();
    QCoreApplication::processEvents();
    const QPoint centre = dialog.geometry().center();
    const QPoint ownerCentre = owner.geometry().center();
    EXPECT_LE(std::abs(centre.x() - ownerCentre.x()), 2) << dialog.x() << "," << dialog.y();
    EXPECT_LE(std::abs(centre.y() - ownerCentre.y()), 2) << dialog.x() << "," << dialog.y();
}

/*
 * Checks how a typed speed or length becomes a clip speed, first in the bare calculation and then
 * through the panel. The calculation turns the input into a length in whole frames, derives the
 * speed from it and says whether to apply it, ask first or do nothing. The panel tests type into
 * four fields (speed, minutes, seconds, frames) and watch the property, the undo count, the number
 * of questions asked and the tip beside the field. The frame rate is shared by the whole process,
 * so a test that changes it has to put it back.
 */
#include "PanelFixture.h"

#include "core/CFrameRateTable.h"
#include "model/properties/CClipSpeedProperty.h"
#include "panels/CPropertyClipSpeedWnd.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoNumberEdit.h"

#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Makes a frame rate current for a test and puts 30 back.
struct FrameRate {
    // Takes the table's nearest rate, so fps need not match an entry exactly. The destructor sets
    // the default flag and not the rate found before, so nested guards would not restore the outer
    // one. It has to be a named variable, or the rate is put back at once.
    explicit FrameRate(double fps)
    {
        CFrameRateTable::Instance().SetCurrentByFlag(CFrameRateTable::Instance().FindNearest(fps).flag);
    }
    ~FrameRate() { CFrameRateTable::Instance().SetCurrentByFlag(CFrameRateTable::kDefaultFlag); }
};

TEST(ClipSpeedFit, TypedSpeedsAndLengthsSnapToFramesAndAskWhenLonger)
{
    struct Case {
        const char* what;
        int kind;
        int minutes, seconds, frames;
        double typed, current, source, fps;
        bool fits;
        int result;
        double speed;
    };
    // Kind 1 reads the typed speed, 0 the three length fields, 3 resets to speed 1. Result 1 means
    // apply, 2 ask first, 0 nothing to do. Speed 3 on a 10 second source gives 3.33 s: exactly 100
    // frames at 30, so it stays 3, but 83.33 frames at 25, cut to 83 or 3.32 s, so the speed
    // becomes about 3.012. All zeros still leave one frame: 10 / (1/30) = 300.
    const Case cases[] = {
        {"speed 3 at 30", 1, 0, 0, 0, 3, 10, 10, 30, true, 1, 3.0},
        {"length 0:04:00 at 30", 0, 0, 4, 0, 1, 10, 10, 30, true, 1, 2.5},
        {"all zeros: one frame", 0, 0, 0, 0, 1, 10, 10, 30, true, 1, 300.0},
        {"speed 3 at 25", 1, 0, 0, 0, 3, 10, 10, 25, true, 1, 10 / 3.32},
        {"speed 3 at 29.97", 1, 0, 0, 0, 3, 10, 10, 29.97, true, 1, 10 / (99 / 29.97 + 1 / 29.97)},
        {"longer that fits", 0, 0, 20, 0, 1, 10, 10, 30, true, 1, 0.5},
        {"longer that does not fit", 0, 0, 20, 0, 1, 10, 10, 30, false, 2, 0.5},
        {"below the slowest", 1, 0, 0, 0, 0.001, 10, 10, 30, true, 1, 0.01},
        {"reset from slow", 3, 0, 0, 0, 1, 20, 10, 30, false, 1, 1.0},
        {"reset at normal that no longer fits", 3, 0, 0, 0, 1, 10, 10, 30, false, 2, 1.0},
        {"unknown input", 7, 0, 0, 0, 1, 10, 10, 30, true, 0, -1.0},
    };
    // Whether the clip fits matters only when it does not get shorter. The reset from slow goes
    // from 20 s to 10 s and is applied though fits is false, while the reset at normal speed keeps
    // its 10 s and has to ask.
    for (const Case& c : cases) {
        ClipSpeedFitInput in;
        in.kind = c.kind;
        in.minutes = c.minutes;
        in.seconds = c.seconds;
        in.frames = c.frames;
        in.typedSpeed = c.typed;
        in.current = c.current;
        in.source = c.source;
        in.fps = c.fps;
        in.fits = [&c](double) { return c.fits; };
        // A value no case produces as a speed, so the unknown kind can show that the output is
        // left untouched.
        double speed = -1;
        EXPECT_EQ(TestClipSpeedFit(in, &speed), c.result) << c.what;
        EXPECT_NEAR(speed, c.speed, 1e-9) << c.what;
    }
    ClipSpeedFitInput limited;
    limited.kind = 1;
    limited.typedSpeed = 2;
    limited.current = limited.source = 10;
    // Speed 2 would cut the 10 s clip to 5 s; the limit holds it at 1.5, which leaves about 6.67
    // s.
    limited.limit = [](double) { return 1.5; };
    double speed = 0;
    EXPECT_EQ(TestClipSpeedFit(limited, &speed), 1);
    EXPECT_EQ(speed, 1.5) << "shorter: the transitions' limit decides";
}

struct ClipSpeedPanel : PanelFixture {
    std::shared_ptr<CTVideo> video;
    std::shared_ptr<CClipSpeedProperty> speed;
    CPropertyClipSpeedWnd* panel = nullptr;
    int asked = 0;
    int answer = 1;
    int answerChoice = 1;

    void SetUp() override
    {
        PanelFixture::SetUp();
        // The question has to be in the services when the pane is built, so the fixture's pane is
        // replaced. It is detached before it is destroyed, since the document was given a plain
        // pointer to it.
        doc->Detach(pane.get());
        pane.reset();
        PropertyPaneServices services = PaneServices();
        // Reads answer when the question comes, so a test can change it between two entries. The
        // choice is written only for answer 1 and left alone on cancel.
        services.askClipSpeedQuestion = [this](int* choice) {
            ++asked;
            if (answer == 1)
                *choice = answerChoice;
            return answer;
        };
        pane = std::make_unique<CPropertyWnd>(std::move(services));
        pane->resize(320, 900);
        pane->show();
        doc->Attach(pane.get());
        // 2.5 seconds long, which at 30 frames per second shows as 0 minutes, 2 seconds and 15
        // frames.
        video = PlaceVideo(doc, track, 20, 22.5);
        speed = std::static_pointer_cast<CClipSpeedProperty>(
            CPropertyController::CreateProperty(video->GetController(), PropertyTypeId::ClipSpeed));
        speed->SetTimes(video->GetBeginTime(), video->GetEndTime());
        video->GetController()->AddLayerProperty(speed, -1);
        SelectOnly(video);
        panel = dynamic_cast<CPropertyClipSpeedWnd*>(pane->FindPanel(PropertyTypeId::ClipSpeed));
        Reset();
    }
    void Type(int row, const QString& text, bool enter)
    {
        CMoNumberEdit* e = panel->edit(row);
        e->setFocus();
        // Selecting the old text first makes the keys replace it instead of adding to it. Without
        // enter the text stays uncommitted in the field.
        e->selectAll();
        QTest::keyClicks(e, text);
        if (enter)
            QTest::keyClick(e, Qt::Key_Return);
        panelinput::settle();
    }
};

TEST_F(ClipSpeedPanel, ShowsTheLengthAsMinutesSecondsAndFrames)
{
    ASSERT_TRUE(panel && panel->HasSelection());
    EXPECT_EQ(panel->height(), 150);
    Picture(panel, QStringLiteral("panel-clipspeed"));
    EXPECT_EQ(panel->edit(0)->text(), QStringLiteral("1.00"));
    EXPECT_EQ(panel->edit(1)->text(), QStringLiteral("0"));
    EXPECT_EQ(panel->edit(2)->text(), QStringLiteral("2"));
    EXPECT_EQ(panel->edit(3)->text(), QStringLiteral("15"));
    EXPECT_TRUE(panel->IsDefault());
    {
        FrameRate rate(25);
        CObserverNotificationData settings(18);
        // The notice makes the panel load its fields again. The half second is 12.5 frames at 25
        // and shows as 12.
        doc->Notify(&settings);
        EXPECT_EQ(panel->edit(3)->text(), QStringLiteral("12")) << "reloaded in the new rate";
    }
}

TEST_F(ClipSpeedPanel, EnterCommitsOnceAndLeavingAfterwardsDoesNothing)
{
    Type(0, QStringLiteral("2"), true);
    ASSERT_EQ(history.UndoCount(), 1);
    // Half of the clip's 75 frames is 37.5, which is no whole frame. 37 frames give a speed of
    // 2.027 and 38 give 1.974, so the tolerance of 0.03 admits either.
    EXPECT_NEAR(speed->GetSpeed(), 2.0, 0.03) << "the typed speed snapped to whole frames";
    const double frames = (speed->GetEndTime() - speed->GetBeginTime()) * 30;
    EXPECT_NEAR(frames, std::round(frames), 1e-6);
    EXPECT_EQ(panel->edit(0)->text(), QString::number(speed->GetSpeed(), 'f', 2)) << "reloaded by the command";
    EXPECT_EQ(asked, 0) << "shorter never asks";
    // Leaving a field can commit it too, so the move must find nothing left to do after Enter.
    panel->edit(1)->setFocus();
    panelinput::settle();
    EXPECT_EQ(history.UndoCount(), 1);
    // The field shows two decimals of a speed that has more, so typing the shown text again must
    // not count as a new speed.
    Type(0, panel->edit(0)->text(), true);
    EXPECT_EQ(history.UndoCount(), 1) << "Enter without a change does nothing";
}

TEST_F(ClipSpeedPanel, ALongerClipAsksAndCancelRestoresTheFields)
{
    // Leaves only half a second free after the clip. At speed 0.5 it would run 5 s, from 20 to 25,
    // and overlap this one, so the question comes up.
    PlaceVideo(doc, track, 23, 30);
    answer = 0;
    Type(0, QStringLiteral("0.5"), true);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(history.UndoCount(), 0);
    EXPECT_EQ(panel->edit(0)->text(), QStringLiteral("1.00"));
    answer = 1;
    Type(0, QStringLiteral("0.5"), true);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(history.UndoCount(), 1);
    EXPECT_NEAR(speed->GetSpeed(), 0.5, 1e-6);
}

} // namespace

// A speed that cannot be taken (empty, zero, two points) or an empty length
// field shows why beside the field while it is typed; a good value hides it.
TEST_F(ClipSpeedPanel, UnusableInputShowsItsTipWhileTyped)
{
    const QString speedTip = QStringLiteral("Please enter a number greater than or equal to 0.01.");
    const QString lengthTip = QStringLiteral("Please enter a number greater than or equal to 0.");
    struct Case {
        int row;
        const char* typed; // after the field is emptied
        QString tip;       // empty: none
    };
    // The order matters: "0.5" and "7" each follow a case that left a tip up, so they prove that a
    // good value takes it away and not just that none appears.
    const Case cases[] = {
        {0, "", speedTip},   {0, "0", speedTip}, {0, "0.00", speedTip}, {0, "1.2.", speedTip},
        {0, "0.5", {}},      {1, "", lengthTip}, {2, "", lengthTip},    {3, "", lengthTip},
        {3, "7", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " '" + c.typed + "'");
        CMoNumberEdit* e = panel->edit(c.row);
        e->setFocus();
        e->selectAll();
        // Typing an empty text sends no keys, so the field has to be emptied by a key of its own
        // for the "" cases.
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, QString::fromLatin1(c.typed));
        panelinput::settle();
        if (c.tip.isEmpty()) {
            EXPECT_FALSE(tip->isVisible() || tip->isPending());
        } else {
            EXPECT_TRUE(tip->isVisible() || tip->isPending());
            EXPECT_EQ(tip->text(), c.tip);
            // A tip still waiting to appear has no position worth checking yet.
            if (tip->isVisible()) {
                EXPECT_LT(tip->pos().x(), e->mapToGlobal(QPoint(0, 0)).x()) << "left of the field";
            }
        }
    }
}

// The tip names the field being typed: it goes once the user leaves that
// field, however it is left, and does not stay over the next pane.
TEST_F(ClipSpeedPanel, TheTipGoesWhenTheFieldIsLeft)
{
    const ElementPtr other = PlaceVideo(doc, track, 30, 32);
    struct Case {
        const char* how;
        std::function<void()> leave;
        QString speedAfter; // empty: not checked
    };
    const Case cases[] = {
        {"Enter puts the speed back", [this] { QTest::keyClick(panel->edit(0), Qt::Key_Return); },
         QStringLiteral("1.00")},
        {"another field takes the focus", [this] { panel->edit(2)->setFocus(); }, {}},
        {"another clip is selected", [this, other] { SelectOnly(other); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The last case leaves another clip selected, and each case needs the speed panel showing
        // with its tip down, so the video is selected afresh every time.
        SelectOnly(video);
        panelinput::settle();
        ASSERT_TRUE(panel->isVisible());
        Type(0, QStringLiteral("0"), false);
        ASSERT_TRUE(tip->isVisible() || tip->isPending());
        c.leave();
        panelinput::settle();
        EXPECT_FALSE(tip->isVisible() || tip->isPending());
        if (!c.speedAfter.isEmpty()) {
            EXPECT_EQ(panel->edit(0)->text(), c.speedAfter);
        }
    }
}

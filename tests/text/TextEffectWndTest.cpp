// The effects dialog and its panels on a real text element: live changes,
// one step on OK, the opening look back on Cancel and Reset.
#include "SliderGround.h"
#include "TextFixture.h"

#include "composition/ElementPicture.h"
#include "core/CDpiHelper.h"
#include "pimage/CDIBFactory.h"
#include "text/CTextEffectPanelWnd.h"
#include "text/CTextEffectWnd.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoAngleControl.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoSelectTreeWnd.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QToolButton>

namespace {

// Binds one four-letter text with no effect on, and each test opens the dialog or a single panel
// on it. The recorder shows what was announced, the history what can be undone, and style() what
// the element holds at that moment.
struct TextEffects : TextBoxFixture {
    SkinLoaded skin;
    void SetUp() override
    {
        TextBoxFixture::SetUp();
        Bind(QStringLiteral("Glow"));
    }
    // Counts effect notifications since the last Reset() and ignores other codes, so a test calls
    // Reset() right before the action it measures.
    int Announced() const
    {
        return int(std::count(recorder.codes.begin(), recorder.codes.end(), int(Notification::TextEffectChanged)));
    }
};

// Opens the dialog twice on the same text, first with no effect on, then with a stored shadow. The
// first dialog is closed and destroyed before the style is changed for the second.
TEST_F(TextEffects, OpensWithDefaultsOrTheStoredEffect)
{
    {
        CTextEffectWnd dialog(text);
        // The dialog is not shown here, so isVisible() would be false for all its children;
        // isVisibleTo() tells whether the panel would appear with it.
        EXPECT_TRUE(dialog.Panel(0)->isVisibleTo(&dialog)) << "no effect on: inner glow first";
        EXPECT_EQ(dialog.Working().innerGlow.thickness, 30);
        EXPECT_EQ(dialog.Working().innerGlow.blendmode, 1);
        EXPECT_EQ(dialog.Working().innerGlow.enabled, 0);
        // The defaults exist in the dialog's working copy alone, so opening it and cancelling
        // cannot alter the element.
        EXPECT_EQ(style().innerGlow.thickness, 0) << "the element is unchanged until the user acts";
        EXPECT_FALSE(dialog.EffectList()->GetNodeState(0));
        dialog.reject();
    }
    // The first value is the on switch and the third the distance, 9, checked below. The shadow is
    // panel 5, so the dialog has to open there instead of on panel 0.
    style().shadow = {1, 7, 9, 50, 120.0f, 0xFF};
    CTextEffectWnd dialog(text);
    EXPECT_TRUE(dialog.Panel(5)->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.Panel(0)->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.EffectList()->GetNodeState(5));
    EXPECT_EQ(dialog.Working().shadow.distance, 9) << "an effect that is on keeps its values";
    dialog.reject();
}

// One dialog stays open through edits on all six panels, a switch-off and the pictures, so the
// single step at the end has to cover the lot.
TEST_F(TextEffects, LiveChangesThenOkRecordOneStep)
{
    CTextEffectWnd dialog(text);
    dialog.show();
    EXPECT_FALSE(dialog.ResetButton()->isVisible());
    // field reads the edited value back from the element's style, which lets one loop check
    // members of different structs and types.
    struct Edit {
        int panel, row;
        float value;
        std::function<float(const CTextStyleData&)> field;
        float expected;
    };
    // Three rows go past their limits and must be cut: 250 to 200, 400 to 359.9 and -5 to 0. The
    // others are within range and must arrive unchanged.
    const Edit edits[] = {
        {0, 2, 250, [](const CTextStyleData& s) { return float(s.innerGlow.thickness); }, 200},
        {1, 2, 400, [](const CTextStyleData& s) { return s.innerShadow.angle; }, 359.9f},
        {2, 0, 55, [](const CTextStyleData& s) { return float(s.bevel.elevation); }, 55},
        {3, 0, float(0x00FF00), [](const CTextStyleData& s) { return float(s.outline.color); }, float(0x00FF00)},
        {4, 0, -5, [](const CTextStyleData& s) { return float(s.blur.strength); }, 0},
        {5, 4, 60, [](const CTextStyleData& s) { return float(s.shadow.opacity); }, 60},
    };
    for (const Edit& e : edits) {
        // Starts the count afresh, so exactly one notification is asked of each edit and not a
        // growing total.
        Reset();
        dialog.Panel(e.panel)->SetRowValue(e.row, e.value);
        EXPECT_FLOAT_EQ(e.field(style()), e.expected) << "panel " << e.panel;
        EXPECT_EQ(Announced(), 1) << "panel " << e.panel;
        EXPECT_TRUE(dialog.EffectList()->GetNodeState(e.panel)) << "a change switches the effect on";
    }
    EXPECT_TRUE(dialog.ResetButton()->isVisible());
    EXPECT_EQ(style().innerGlow.enabled, 1);
    EXPECT_EQ(history.UndoCount(), 0) << "live changes record nothing";

    // Panel 2 is the bevel, set to 55 in the loop. Keeping that number lets the user switch the
    // effect back on without entering it again.
    dialog.SetEffectOn(2, false);
    EXPECT_EQ(style().bevel.enabled, 0);
    EXPECT_EQ(style().bevel.elevation, 55) << "off keeps the values";

    for (int i = 0; i < 6; ++i) {
        // The list's selection and the visible panel are set separately, so both are moved
        // together to make the picture show a state a user would see.
        dialog.EffectList()->ClearSelection();
        dialog.EffectList()->SetNodeSelected(i, true);
        dialog.ShowPanel(i);
        QImage picture(dialog.size(), QImage::Format_ARGB32);
        dialog.render(&picture);
        EXPECT_TRUE(picture.save(ArtifactFolder() + QStringLiteral("/effects-dialog-%1.png").arg(i)));
        // OK and Cancel are the program's dark buttons.
        for (const QPushButton* b : {dialog.OkButton(), dialog.CancelButton()}) {
            // Four pixels in from the left edge at half height is meant to hit the button's face
            // beside its caption, not a letter.
            const QPoint at = b->mapTo(&dialog, QPoint(4, b->height() / 2));
            EXPECT_LT(picture.pixelColor(at).lightness(), 100) << b->text().toStdString();
        }
        // Every row's label shows its whole text on one line, left of its
        // control.
        for (const CMoStatic* label : dialog.Panel(i)->findChildren<CMoStatic*>()) {
            // Labels ending in a colon are the ones that name a row; other texts have no control
            // to collide with.
            if (!label->isVisible() || !label->GetText().endsWith(u':'))
                continue;
            EXPECT_GE(label->width(), label->TextSize().width()) << label->GetText().toStdString();
            for (const QWidget* other : dialog.Panel(i)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // Row mates are found by an equal y, which relies on the panel giving a label and
                // its control the same top.
                if (other != label && other->isVisible() && other->y() == label->y()) {
                    EXPECT_FALSE(other->geometry().intersects(label->geometry()))
                        << label->GetText().toStdString() << " runs under its control";
                }
            }
        }
        // The panel's sliders lie on the panel's own ground.
        const QColor ground = platform::colorFromColorref(CColorScheme::PageBack());
        for (const CPixaltoFancySlider* slider : dialog.Panel(i)->findChildren<CPixaltoFancySlider*>()) {
            // The picture is of the whole dialog, so the slider's corner is mapped into the
            // dialog's coordinates first.
            const SliderGround g = SliderGroundIn(
                picture, QRect(slider->mapTo(&dialog, QPoint(0, 0)), slider->size()), ground);
            EXPECT_GT(g.ground * 2, g.all) << "panel " << i << ": " << g.ground << " of " << g.all;
            EXPECT_LT(g.light * 20, g.all) << "panel " << i << ": " << g.light << " light pixels";
        }
    }

    // Six edits and one switch-off become one step, running from the look at opening to the look
    // now.
    dialog.accept();
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: EDIT_TEXT_STYLE_DATA_TEXT_EFFECT");
    // Undo must return to the opening look, so effects changed early and late in the loop, inner
    // glow and shadow, are both off again.
    history.Undo();
    EXPECT_EQ(style().innerGlow.enabled, 0);
    EXPECT_EQ(style().shadow.enabled, 0);
    history.Redo();
    EXPECT_EQ(style().shadow.opacity, 60);
}

// Reset and Cancel both go back to the style found at opening. An outline that was already on
// separates that from simply clearing the effects.
TEST_F(TextEffects, CancelAndResetPutBackTheOpeningLook)
{
    style().outline = {1, 4, 2, 80, 0xFF};
    {
        CTextEffectWnd dialog(text);
        dialog.Panel(3)->SetRowValue(1, 90);
        // Panel 0 was off at opening, and this change turns it on, so resetting has to switch it
        // off again.
        dialog.Panel(0)->SetRowValue(3, 50);
        EXPECT_EQ(style().outline.thickness, 90);
        // This is the dialog's Reset(); the plain Reset() further down belongs to the fixture and
        // clears the recorder.
        dialog.Reset();
        EXPECT_EQ(style().outline.thickness, 4);
        EXPECT_EQ(style().innerGlow.enabled, 0);
        EXPECT_FALSE(dialog.EffectList()->GetNodeState(0));
        // The outline was on when the dialog opened, so its node stays on while the inner glow's
        // goes off.
        EXPECT_TRUE(dialog.EffectList()->GetNodeState(3));
        EXPECT_FALSE(dialog.ResetButton()->isVisibleTo(&dialog));
        // Changes the opacity after the reset, so that Cancel has something to put back.
        dialog.Panel(3)->SetRowValue(3, 10);
        Reset();
        dialog.reject();
        EXPECT_EQ(style().outline.opacity, 80);
        // Putting the old look back changes the element, so observers must be told, once.
        EXPECT_EQ(Announced(), 1);
    }
    EXPECT_EQ(history.UndoCount(), 0) << "Cancel leaves the history as it was";
}

TEST_F(TextEffects, EyedroppersOfThePanelsReachTheCanvas)
{
    CTextEffectWnd dialog(text);
    std::vector<int> modes;
    dialog.SetColorPickHandler([&](int mode) { modes.push_back(mode); });
    // These four panels have a colour button; the bevel and the blur are left out.
    for (int panel : {0, 1, 3, 5}) {
        auto* button = dialog.Panel(panel)->findChild<CMoColorPickerButton*>();
        ASSERT_TRUE(button) << panel;
        // Emitting the signal stands in for the user's click and shows just the wiring from the
        // panel to the dialog's handler.
        emit button->pickMode(true);
        emit button->pickMode(false);
    }
    // One pair of on and off per panel, in the order of the loop, so no panel reports twice or
    // stays silent.
    EXPECT_EQ(modes, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0}));
    dialog.reject();
}

// Drives a shadow panel without the dialog, since the panel itself applies a change to its list of
// targets.
TEST_F(TextEffects, OneChangeOnSeveralTextsIsOneNotificationNamingThemAll)
{
    // The second text receives its own copy of the style, so a distance of 60 in it can come from
    // the panel alone and not from shared data.
    auto second = std::dynamic_pointer_cast<CTText>(
        CElementFactory::CreateTextElement(doc, f.track, std::make_shared<CTextStyleData>(style())));
    ASSERT_TRUE(second);
    second->SetBeginTime(20);
    second->SetEndTime(30);
    f.track->AddChild(second);
    auto working = std::make_shared<CTextStyleData>();
    CTextEffectShadowWnd panel;
    panel.SetStyle(working);
    panel.SetTargets({text, second});
    // Adding the second element may itself be announced, so the recorder is cleared after the
    // setup.
    Reset();
    panel.SetRowValue(3, 60); // distance
    EXPECT_EQ(Announced(), 1);
    const CObserverNotificationData* record = recorder.Find(Notification::TextEffectChanged);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->elements.size(), 2u);
    EXPECT_EQ(second->GetController()->GetTextProperty()->GetStyle()->shadow.distance, 60);
}

TEST_F(TextEffects, EnterOnCancelCancels)
{
    CTextEffectWnd dialog(text);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Makes a live change first, so that cancelling by mistake with OK would show as a strength
    // left on and a step in the history.
    dialog.Panel(4)->SetRowValue(0, 40);
    // With the focus on Cancel, Return has to press that button and not the one the dialog would
    // otherwise take for Enter.
    dialog.CancelButton()->setFocus();
    QTest::keyClick(dialog.CancelButton(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), dialogresult::IDCANCEL);
    EXPECT_EQ(style().blur.enabled, 0) << "the opening look is back";
    EXPECT_EQ(history.UndoCount(), 0);
}

// A mouse event straight to a control; a move holds the left button.
void mouseAt(QWidget* w, QEvent::Type type, QPoint at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// An effect panel on the element, hosted by the fixture's message parent.
struct EffectPanelHost {
    std::shared_ptr<CTextStyleData> working = std::make_shared<CTextStyleData>();
    // Not deleted here. The callers create the panel with the fixture's parent, and one that makes
    // several deletes each itself.
    CTextEffectPanelWnd* panel;
    CTipWindow tip;
    EffectPanelHost(CTextEffectPanelWnd* made, const std::shared_ptr<CTText>& text) : panel(made)
    {
        // The defaults must be in the style before Load() fills the controls, otherwise the fields
        // would start from an empty style instead of, say, an angle of 45.0.
        WriteDefaultEffects(*working);
        panel->SetStyle(working);
        panel->SetTargets({text});
        panel->SetTipWindow(&tip);
        panel->Load();
        panel->resize(400, 300);
        panel->show();
        QApplication::setActiveWindow(panel->window());
    }
    CMoNumberEdit* field(int row) const { return panel->AngleField(row); }
    // Replaces the whole text the way a user would. Typing no characters would leave the old text
    // selected but present, so an empty text needs the Backspace.
    void retype(int row, const QString& text) const
    {
        field(row)->setFocus();
        field(row)->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field(row), Qt::Key_Backspace);
        else
            QTest::keyClicks(field(row), text);
    }
};

// Follows one field through typing, Enter and loss of focus. The angle last committed is the
// thread: it decides what an empty or unreadable text falls back to.
TEST_F(TextEffects, AngleFieldTypesLiveWarnsOutOfRangeAndCommitsOnEnter)
{
    EffectPanelHost host(new CTextEffectShadowWnd(&parent), text);
    CMoNumberEdit* field = host.field(1);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "45.0");
    EXPECT_FLOAT_EQ(host.panel->AngleDial(1)->GetAngleDegrees(), 45.0f);
    const QString warning = QStringLiteral("Please enter a number between 0.0 and 359.9");

    // Emptied before any commit: the angle 0.0, with the warning.
    Reset();
    // The 45.0 on display was loaded and not committed, so it does not count as a value to fall
    // back on.
    host.retype(1, QString());
    EXPECT_FLOAT_EQ(style().shadow.angle, 0.0f);
    EXPECT_EQ(style().shadow.enabled, 1) << "typing switches the effect on";
    EXPECT_TRUE(host.tip.isPending());
    EXPECT_EQ(host.tip.text(), warning);

    host.retype(1, QStringLiteral("400"));
    EXPECT_EQ(field->text(), "400") << "the text stays as typed";
    EXPECT_FLOAT_EQ(style().shadow.angle, 359.9f) << "while the angle used is the top of the range";
    EXPECT_NEAR(host.panel->AngleDial(1)->GetAngleDegrees(), 359.9f, 1e-3);
    EXPECT_TRUE(host.tip.isPending());
    EXPECT_GT(Announced(), 0);
    EXPECT_GT(parent.count(WM_TEXTEFFECT_SHADOW_CHANGED), 0);

    // Enter commits the limited angle, writes it into the field in place of 400 and withdraws the
    // pending warning. From here on 359.9 is the committed value.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "359.9");
    EXPECT_FALSE(host.tip.isPending());

    // Two decimal points: the committed value comes back on Enter, into
    // the field and the style.
    host.retype(1, QStringLiteral("12.3.4"));
    EXPECT_FLOAT_EQ(style().shadow.angle, 12.3f) << "typing reads the leading number";
    EXPECT_FALSE(host.tip.isPending());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "359.9");
    EXPECT_FLOAT_EQ(style().shadow.angle, 359.9f);

    // Emptied after a commit: the committed angle.
    host.retype(1, QString());
    EXPECT_FLOAT_EQ(style().shadow.angle, 359.9f);
    EXPECT_TRUE(host.tip.isPending());

    // Losing the focus commits once the field has been committed.
    host.retype(1, QStringLiteral("90"));
    // Moves the focus away without Enter. The field is reformatted to "90.0", which shows that the
    // text was committed and not just read live.
    host.panel->setFocus();
    EXPECT_EQ(field->text(), "90.0");
    EXPECT_FLOAT_EQ(style().shadow.angle, 90.0f);
    EXPECT_FALSE(host.tip.isPending());
    EXPECT_EQ(history.UndoCount(), 0) << "the panel records nothing; the dialog does on OK";
}

// Runs the spin buttons of both panels that have an angle, mainly at the ends of the range, where
// typing limits the value but stepping goes round.
TEST_F(TextEffects, AngleSpinStepsATenthAndWrapsRound)
{
    struct Case {
        bool shadow; // else the inner shadow panel
        float start;
        bool up;
        const char* shown;
    };
    // The circle has 3600 steps of a tenth from 0.0 to 359.9. Up from 359.9 would be 360.0 and
    // becomes 0.0, down from 0.0 becomes 359.9, while 359.8 still steps normally to 359.9.
    const Case cases[] = {
        {true, 359.9f, true, "0.0"},    {true, 0.0f, false, "359.9"}, {true, 359.8f, true, "359.9"},
        {true, 45.0f, false, "44.9"},   {false, 359.9f, true, "0.0"}, {false, 0.0f, false, "359.9"},
        {false, 10.0f, true, "10.1"},
    };
    for (const Case& c : cases) {
        // The angle is row 1 in the shadow panel and row 2 in the inner shadow panel.
        const int row = c.shadow ? 1 : 2;
        EffectPanelHost host(c.shadow ? static_cast<CTextEffectPanelWnd*>(new CTextEffectShadowWnd(&parent))
                                      : new CTextEffectInnerShadowWnd(&parent),
                             text);
        host.panel->SetRowValue(row, c.start);
        // Setting the start value is itself a change, so it is dropped from the count before the
        // click.
        Reset();
        host.panel->AngleSpin(row, c.up)->click();
        const float angle = c.shadow ? style().shadow.angle : style().innerShadow.angle;
        const std::string label = std::to_string(c.start) + (c.up ? " up" : " down");
        EXPECT_EQ(host.field(row)->text(), c.shown) << label;
        // The steps are made in floating point, so the angle is compared with the shown number
        // within a small tolerance; the text must match exactly.
        EXPECT_NEAR(angle, QString::fromLatin1(c.shown).toFloat(), 1e-4) << label;
        EXPECT_NEAR(host.panel->AngleDial(row)->GetAngleDegrees(), angle, 1e-3) << label;
        EXPECT_EQ(Announced(), 1) << label;
        // The host object leaves its panel alone, so without this the panels of earlier cases
        // would pile up on the shared parent.
        delete host.panel;
    }
}

// Drives the dial with press, move and release, and checks after each that the style follows, with
// the number field alongside.
TEST_F(TextEffects, AngleDialDragsTheAngleLiveAndHandsTheFieldTheFocus)
{
    EffectPanelHost host(new CTextEffectInnerShadowWnd(&parent), text);
    CMoAngleControl* dial = host.panel->AngleDial(2);
    ASSERT_TRUE(dial);
    const QPoint centre = dial->centre();
    // Straight up from the centre is 90 degrees.
    Reset();
    // Screen y grows downwards, so -8 is above the centre. Angles run counter-clockwise from the
    // right: up is 90, and the move to the left below is 180.
    mouseAt(dial, QEvent::MouseButtonPress, centre + QPoint(0, -8));
    QApplication::processEvents();
    // Half a degree is allowed, since the position is given in whole pixels close to the centre.
    EXPECT_NEAR(style().innerShadow.angle, 90.0f, 0.5f) << "the angle follows the press";
    EXPECT_EQ(host.field(2)->text(), QString::number(double(dial->GetAngleDegrees()), 'f', 1));
    EXPECT_GT(Announced(), 0);
    mouseAt(dial, QEvent::MouseMove, centre + QPoint(-8, 0));
    QApplication::processEvents();
    EXPECT_NEAR(style().innerShadow.angle, 180.0f, 0.5f) << "and every move";
    mouseAt(dial, QEvent::MouseButtonRelease, centre + QPoint(-8, 0));
    QApplication::processEvents();
    EXPECT_EQ(host.field(2)->text(), "180.0");
    // After the drag the focus is in the number field, so the angle can be corrected by typing
    // straight away.
    EXPECT_TRUE(host.field(2)->hasFocus());
}

// One control sets two values: the direction from the centre gives the angle, the distance gives
// the weight.
TEST_F(TextEffects, BevelLightSourceSetsDirectionAndWeight)
{
    style().bevel = {1, 80, 5, 90.0f, 0.3f};
    // A copy of the element's style serves as the working style, so the last check can show that
    // the panel writes to both.
    auto working = std::make_shared<CTextStyleData>(style());
    CTextEffectBevelWnd panel(&parent);
    panel.SetStyle(working);
    panel.SetTargets({text});
    panel.Load();
    panel.resize(400, 300);
    panel.show();
    CMoLightSourceControl* light = panel.LightSource();
    ASSERT_TRUE(light);
    EXPECT_EQ(panel.RowControl(2), light);
    EXPECT_FLOAT_EQ(light->GetLightAngle(), 90.0f) << "loaded from the style";
    EXPECT_FLOAT_EQ(light->GetLightDistance(), 0.3f);
    EXPECT_EQ(light->size(), QSize(CDpiHelper::ScaleXStep(140), CDpiHelper::ScaleYStep(140)));

    Reset();
    const QPoint centre(light->width() / 2, light->height() / 2);
    // A quarter of the smaller side is half the radius, so this offset means a weight of 0.5 and
    // twice the offset a weight of 1.0. For a side of 140 it is 35 pixels of 70.
    const int half = std::min(light->width(), light->height()) / 4;
    mouseAt(light, QEvent::MouseButtonPress, centre + QPoint(half, 0));
    QApplication::processEvents();
    // Straight to the right is reported as 360 and not as 0, so a comparison with 0 would fail.
    EXPECT_FLOAT_EQ(style().bevel.angle, 360.0f) << "straight to the right";
    EXPECT_NEAR(style().bevel.weight, 0.5f, 0.02f);
    EXPECT_EQ(Announced(), 1);
    mouseAt(light, QEvent::MouseMove, centre + QPoint(0, 2 * half));
    mouseAt(light, QEvent::MouseButtonRelease, centre + QPoint(0, 2 * half));
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(style().bevel.angle, 270.0f) << "straight down";
    EXPECT_NEAR(style().bevel.weight, 1.0f, 0.02f);
    // The release counts too, although it is at the same point as the move before it.
    EXPECT_EQ(parent.count(WM_TEXTEFFECT_BEVEL_CHANGED), 3) << "press, move and release";
    EXPECT_EQ(working->bevel.weight, style().bevel.weight);
}

// Enter must be used up by the angle field. If it went on to the dialog it would press a button
// there and close the dialog.
TEST_F(TextEffects, EnterInAnAngleFieldCommitsAndLeavesTheDialogOpen)
{
    CTextEffectWnd dialog(text);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.ShowPanel(5);
    CMoNumberEdit* field = dialog.Panel(5)->AngleField(1);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("30"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(field->text(), "30.0");
    EXPECT_FLOAT_EQ(style().shadow.angle, 30.0f);
    // The field's commit recorded nothing by itself; accepting the dialog is what adds the step.
    dialog.accept();
    EXPECT_EQ(history.UndoCount(), 1) << "one step on OK, as for every other row";
    // The shadow was off at opening, so undo switches it off together with the angle, and redo
    // brings both back.
    history.Undo();
    EXPECT_EQ(style().shadow.enabled, 0);
    history.Redo();
    EXPECT_EQ(style().shadow.enabled, 1);
    EXPECT_FLOAT_EQ(style().shadow.angle, 30.0f);
}

// OpenHelp() goes by the scheme: https is opened, while file, http and a bare path without a
// scheme are refused.
TEST_F(TextEffects, HelpOpensOnlyWebPages)
{
    UrlRecorder urls;
    // Registered handlers receive the address in place of the desktop, so no browser starts. The
    // one for file would also catch an address that slipped through although OpenHelp() returned
    // false.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
    EXPECT_TRUE(CTextEffectWnd::OpenHelp(QStringLiteral("https://help.example.org/text")));
    EXPECT_FALSE(CTextEffectWnd::OpenHelp(QStringLiteral("file:///usr/bin/xterm")));
    EXPECT_FALSE(CTextEffectWnd::OpenHelp(QStringLiteral("/usr/bin/xterm")));
    EXPECT_FALSE(CTextEffectWnd::OpenHelp(QStringLiteral("http://help.example.org/")));
    // The handlers point to a local object, so they are removed before it goes. They are removed
    // ahead of the ASSERT as well, which would otherwise leave the test with them still
    // registered.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0].host(), "help.example.org");
}

// Checks that an effect really reaches the picture, by comparing renderings of the text before,
// during and after a change.
TEST_F(TextEffects, EachPanelsChangeShowsInTheComposedTextAndCancelTakesItAway)
{
    pimage::CreateDIBFactory();
    // Renders the element anew on each call from the style it has at that moment, so the same call
    // serves for all three states.
    auto composed = [&] { return RenderElementPicture(text, QSize(0, 0), ElementPictureSources{}); };
    // Counts pixels that differ. Pictures of different size give one more than the first one's
    // pixel count, a number that equal sizes cannot reach, so they are neither taken as equal nor
    // read outside the image.
    auto differing = [](const QImage& a, const QImage& b) {
        if (a.size() != b.size())
            return a.width() * a.height() + 1;
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    };
    const QImage plain = composed();
    ASSERT_FALSE(plain.isNull());
    struct Change {
        int row;
        float value;
    };
    // Per panel (inner glow .. shadow) the user's changes, coloured where
    // the default colour would not show on white letters.
    const std::vector<std::vector<Change>> panels = {
        {{1, float(0x0000FF)}, {2, 60}},
        {{4, 12}},
        {{0, 90}},
        {{0, float(0x00FF00)}, {1, 20}},
        {{0, 40}},
        {{0, float(0xFF0000)}, {3, 20}},
    };
    for (int panel = 0; panel < int(panels.size()); ++panel) {
        // A new dialog per panel, so its opening look is the plain text and the changes of one
        // panel do not mix with another's.
        CTextEffectWnd dialog(text);
        dialog.show();
        for (const Change& c : panels[size_t(panel)])
            dialog.Panel(panel)->SetRowValue(c.row, c.value);
        const QImage changed = composed();
        // More than 20 pixels are required, so a few stray ones at the letters' edges do not count
        // as an effect.
        EXPECT_GT(differing(plain, changed), 20) << "panel " << panel;
        changed.save(ArtifactFolder() + QStringLiteral("/composed-text-effect-%1.png").arg(panel));
        dialog.reject();
        // Not one pixel may differ after Cancel. The next panel is measured against the same plain
        // picture, so a leftover would also distort its result.
        EXPECT_EQ(differing(plain, composed()), 0) << "panel " << panel;
    }
}

} // namespace

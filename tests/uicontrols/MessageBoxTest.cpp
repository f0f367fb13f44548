#include "SkinTestSupport.h"

#include "common/TempDir.h"
#include "core/CDpiHelper.h"
#include "platform/SettingsStore.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace dialogresult;
using platform::colorFromColorref;

namespace {

void settle() { QCoreApplication::processEvents(); }

class MessageBoxTest : public ::testing::Test {
protected:
    SkinAtDpi skin;
};

TEST_F(MessageBoxTest, LayoutAtDefaultSize)
{
    CCustomMsgBox box;
    box.caption = QStringLiteral("Velmora");
    box.text = QStringLiteral("The project could not be saved.");
    box.icon = &CSkinResources::MsgWarning()->bitmap;
    box.buttonSet = CCustomMsgBox::MsgBoxYesNoCancel;
    box.showAgainCheck = 1;
    box.show();
    settle();
    EXPECT_EQ(box.size(), QSize(450, 180));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Velmora"));
    EXPECT_EQ(box.iconRect(), QRect(20, 45, 64, 64));
    EXPECT_EQ(box.messageStatic()->geometry(), QRect(104, 54, 326, 73));
    EXPECT_EQ(box.button(IDCANCEL)->geometry(), QRect(354, 142, 76, 23));
    EXPECT_EQ(box.button(IDNO)->geometry(), QRect(258, 142, 76, 23));
    EXPECT_EQ(box.button(IDYES)->geometry(), QRect(162, 142, 76, 23));
    ASSERT_NE(box.showAgainBox(), nullptr);
    EXPECT_EQ(box.showAgainBox()->geometry(), QRect(20, 142, 150, 23));
    EXPECT_EQ(box.showAgainBox()->text(), QStringLiteral(" Do not show again."));
    ASSERT_NE(box.closeButton(), nullptr);
    EXPECT_EQ(box.closeButton()->geometry(), QRect(419, 2, 30, 26));

    const QImage shot = renderWidget(box);
    shot.save(testArtifactFolder() + QStringLiteral("/message-box.png"));
    // The picture is blended 1:1 over the dialog's back, the strip is darker.
    const QImage& icon = CSkinResources::MsgWarning()->bitmap;
    EXPECT_TRUE(holdsImage(shot, QPoint(20, 45),
                           frameOver(icon, QRect(0, 0, 64, 64), colorFromColorref(CColorScheme::DialogBack())),
                           QStringLiteral("msgbox-icon")));
    EXPECT_EQ(shot.pixelColor(200, 10), colorFromColorref(CColorScheme::DialogFrameBack()));
    EXPECT_EQ(shot.pixelColor(0, 100), colorFromColorref(CColorScheme::DialogBorder()));
    EXPECT_EQ(shot.pixelColor(445, 100), colorFromColorref(CColorScheme::DialogBack()));
}

TEST_F(MessageBoxTest, ButtonSetsShowTheirButtonsInTheirSlots)
{
    struct Case {
        int set;
        std::vector<std::pair<int, int>> buttons;   // result, slot
    };
    const Case cases[] = {
        {CCustomMsgBox::MsgBoxOk, {{IDOK, 2}}},
        {CCustomMsgBox::MsgBoxOkCancel, {{IDOK, 1}, {IDCANCEL, 2}}},
        {CCustomMsgBox::MsgBoxYesNo, {{IDYES, 1}, {IDNO, 2}}},
        {CCustomMsgBox::MsgBoxYesNoCancel, {{IDYES, 0}, {IDNO, 1}, {IDCANCEL, 2}}},
        {CCustomMsgBox::MsgBoxAbortRetryIgnore, {{IDABORT, 0}, {IDRETRY, 1}, {IDIGNORE, 2}}},
        {CCustomMsgBox::MsgBoxRetryCancel, {{IDRETRY, 1}, {IDCANCEL, 2}}},
        {9, {{IDOK, -1}}},
    };
    const int slotLeft[3] = {162, 258, 354};
    for (const Case& c : cases) {
        for (const auto& [answer, unusedSlot] : c.buttons) {
            CCustomMsgBox box;
            box.buttonSet = c.set;
            box.show();
            settle();
            int visible = 0;
            for (int r = IDOK; r <= IDNO; ++r)
                visible += box.button(r)->isVisible() ? 1 : 0;
            EXPECT_EQ(visible, int(c.buttons.size())) << c.set;
            for (const auto& [result, slot] : c.buttons) {
                EXPECT_TRUE(box.button(result)->isVisible()) << c.set << " " << result;
                if (slot >= 0) {
                    EXPECT_EQ(box.button(result)->x(), slotLeft[slot]) << c.set << " " << result;
                }
            }
            box.button(answer)->click();
            EXPECT_EQ(box.result(), answer) << c.set;
        }
    }
}

TEST_F(MessageBoxTest, EscapeAndCloseCancelWhateverTheSet)
{
    CCustomMsgBox box;
    box.buttonSet = CCustomMsgBox::MsgBoxYesNo;
    box.show();
    settle();
    sendKey(box, Qt::Key_Escape);
    EXPECT_EQ(box.result(), IDCANCEL);

    CCustomMsgBox closed;
    closed.buttonSet = CCustomMsgBox::MsgBoxOk;
    closed.showAgainCheck = 1;
    closed.show();
    settle();
    closed.showAgainBox()->click();
    EXPECT_EQ(closed.dontShowAgain, 1);
    sendPress(*closed.closeButton(), QPoint(5, 5));
    sendRelease(*closed.closeButton(), QPoint(5, 5));
    settle();
    EXPECT_EQ(closed.result(), IDCANCEL);
    EXPECT_EQ(closed.dontShowAgain, 1);
}

TEST_F(MessageBoxTest, EnterAnswersWithTheFocusedButton)
{
    CCustomMsgBox box;
    box.buttonSet = CCustomMsgBox::MsgBoxYesNo;
    box.show();
    settle();
    box.button(IDNO)->setFocus();
    sendKey(*box.button(IDNO), Qt::Key_Return);
    EXPECT_EQ(box.result(), IDNO);
}

TEST_F(MessageBoxTest, SizeOptions)
{
    const std::pair<int, int> cases[] = {{0, 180}, {1, 230}, {2, 270}, {7, 180}};
    for (const auto& [option, h] : cases) {
        CCustomMsgBox box;
        box.sizeOption = option;
        box.show();
        settle();
        EXPECT_EQ(box.size(), QSize(450, h)) << option;
    }
    CCustomMsgBox wizard;
    wizard.sizeOption = 3;
    wizard.width = CDpiHelper::ScaleXStep(500);
    wizard.height = CDpiHelper::ScaleYStep(210);
    wizard.show();
    settle();
    EXPECT_EQ(wizard.size(), QSize(500, 210));
}

TEST_F(MessageBoxTest, SilencedAnswerIsStoredInTheSettings)
{
    TempHome home;
    const QString keyPath = QStringLiteral("Software/Kerbo Systems/Pixalto Velmora");
    const QString name = QStringLiteral("ShowSnapshotMessage");
    auto isShown = [&] {
        auto key = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser, keyPath, false);
        const auto v = key ? key->value(name) : std::nullopt;
        return !v || v->dword != 0;
    };
    auto storeShown = [&](bool shown) {
        auto key = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser, keyPath, true);
        ASSERT_TRUE(key);
        key->setValue(name, platform::SettingsValue::fromDword(shown ? 1 : 0));
        key->flush();
    };

    CCustomMsgBox first;
    QTimer::singleShot(0, &first, [&] {
        first.showAgainBox()->click();
        first.button(IDOK)->click();
    });
    EXPECT_EQ(RunSilenceableMessage(first, isShown, storeShown), IDOK);
    EXPECT_FALSE(isShown());

    // Silenced: the next one is not shown at all.
    CCustomMsgBox second;
    bool shown = false;
    QTimer::singleShot(0, &second, [&] {
        shown = second.isVisible();
        second.reject();
    });
    EXPECT_EQ(RunSilenceableMessage(second, isShown, storeShown), IDOK);
    settle();
    EXPECT_FALSE(shown);
}

} // namespace

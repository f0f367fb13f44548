/*
 * Checks the custom message box: its layout in pixels, its button sets, the answers given by keys
 * and clicks, its growth with long text, and the "do not show again" setting. A test sets the
 * public fields first, then calls show() and settleMessageBox(), and only then reads geometry or
 * sends input. Sizes are taken from the widgets themselves, and rendered images confirm that the
 * text and picture are really drawn. Plain numbers such as 450 by 180 hold at the default scale,
 * while the tests at 192 dpi go through CDpiHelper.
 */
#include "SkinTestSupport.h"

#include "common/TempDir.h"
#include "core/CDpiHelper.h"
#include "platform/SettingsStore.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoScrollControl.h"
#include "uicontrols/CMoScrollingStatic.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

#include <gtest/gtest.h>

using namespace dialogresult;
using platform::colorFromColorref;

namespace {

// Runs the events that are waiting after show() or a click, so that what they change is in place
// before a test reads it. It does not wait for timers that are due later.
void settleMessageBox() { QCoreApplication::processEvents(); }

// The skin is a member, so it exists before the test body makes a box and goes away after the
// boxes local to that body. Tests that need another scale use plain TEST and make their own.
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
    settleMessageBox();
    EXPECT_EQ(box.size(), QSize(450, 180));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Velmora"));
    EXPECT_EQ(box.iconRect(), QRect(20, 45, 64, 64));
    // The columns add up: margin 20, picture 64 and gap 20 put the text at 104, and 450 - 104 - 20
    // leaves it 326 wide.
    EXPECT_EQ(box.messageArea()->geometry(), QRect(104, 54, 326, 73));
    EXPECT_EQ(box.messageStatic()->geometry(), QRect(0, 0, 326, 73));
    EXPECT_FALSE(box.messageArea()->Scrolls());
    // Buttons are placed from the right: 450 - 20 - 76 = 354, and each further one lies 96 to the
    // left, its width of 76 plus a gap of 20.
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
    // Column 445 lies right of the message, which ends at 430, and inside the border, so only the
    // plain back shows there.
    EXPECT_EQ(shot.pixelColor(445, 100), colorFromColorref(CColorScheme::DialogBack()));
}

TEST_F(MessageBoxTest, ButtonSetsShowTheirButtonsInTheirSlots)
{
    // One button set with the buttons it must show. Slots count from the left, 0 to 2, and -1
    // leaves the position unchecked. The set 9 is not a known one and must fall back to a lone OK
    // button.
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
        // Clicking a button ends the box, so each answer gets a fresh box and the layout is
        // checked again with it.
        for (const auto& [answer, unusedSlot] : c.buttons) {
            CCustomMsgBox box;
            box.buttonSet = c.set;
            box.show();
            settleMessageBox();
            int visible = 0;
            // Goes through the results as consecutive numbers from IDOK to IDNO, so button() must
            // give a widget for each of them, hidden or not. Counting the visible ones catches an
            // extra button that the list of expected ones would not reveal.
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
    settleMessageBox();
    sendKey(box, Qt::Key_Escape);
    // The Yes/No set has no Cancel button, yet Escape must still answer IDCANCEL, so callers have
    // to handle that result for any set.
    EXPECT_EQ(box.result(), IDCANCEL);

    CCustomMsgBox closed;
    closed.buttonSet = CCustomMsgBox::MsgBoxOk;
    closed.showAgainCheck = 1;
    closed.show();
    settleMessageBox();
    closed.showAgainBox()->click();
    EXPECT_EQ(closed.dontShowAgain, 1);
    sendPress(*closed.closeButton(), QPoint(5, 5));
    sendRelease(*closed.closeButton(), QPoint(5, 5));
    settleMessageBox();
    EXPECT_EQ(closed.result(), IDCANCEL);
    // Closing the box cancels the answer but keeps the tick: dontShowAgain stays 1.
    EXPECT_EQ(closed.dontShowAgain, 1);
}

TEST_F(MessageBoxTest, EnterAnswersWithTheFocusedButton)
{
    CCustomMsgBox box;
    box.buttonSet = CCustomMsgBox::MsgBoxYesNo;
    box.show();
    settleMessageBox();
    box.button(IDNO)->setFocus();
    // The key goes to the button rather than to the box, as it would with the focus there. No is
    // used because it is not the first button of the set.
    sendKey(*box.button(IDNO), Qt::Key_Return);
    EXPECT_EQ(box.result(), IDNO);
}

// Whether a band of the rendered box holds the message's text colour, as
// the glyphs of a line of text draw it.
bool textShownIn(const QImage& shot, const QRect& band)
{
    const QColor text = colorFromColorref(CColorScheme::DialogText());
    int inked = 0;
    for (int y = std::max(band.top(), 0); y <= std::min(band.bottom(), shot.height() - 1); ++y)
        for (int x = std::max(band.left(), 0); x <= std::min(band.right(), shot.width() - 1); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The three channel differences are added up: 19 in each gives 57 and counts as text,
            // 20 in each gives 60 and does not. This takes in slightly smoothed glyph pixels.
            inked += std::abs(c.red() - text.red()) + std::abs(c.green() - text.green()) +
                             std::abs(c.blue() - text.blue()) < 60
                         ? 1
                         : 0;
        }
    // Three pixels are asked for, so that a stray one of a similar colour does not pass for a line
    // of text.
    return inked >= 3;
}

// Builds a heading paragraph, an empty line, "Missing:" and then one path per line, so a count of
// 10 gives 13 paragraphs. The number stands twice in each path, and one arg() call fills both
// places.
QString namesList(int count)
{
    QString text = QStringLiteral("One or more media files in this project are missing or have been moved. Do you "
                                  "wish to continue?\n\nMissing:");
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("\n/home/user/Videos/holiday %1/clip-%1.mp4").arg(i);
    return text;
}

TEST_F(MessageBoxTest, TheWholeTextIsShownGrowingTheBoxOrScrollingIt)
{
    // A text and what it must do to the box: grow past the height of 180, scroll, or widen past
    // 450. brokenWord marks a text with a word too long for one line.
    struct Case {
        const char* what;
        QString text;
        bool grows;
        bool scrolls;
        bool widens;
        bool brokenWord = false;
    };
    // 67 characters without a space; three of them joined make a single word of 201, which no
    // break at a space can fit into the box.
    const QString path = QStringLiteral("/home/user/Videos/") + QString(40, u'x') + QStringLiteral("/last.mp4");
    const Case cases[] = {
        {"a short text keeps the size", QStringLiteral("The project could not be saved."), false, false, false},
        {"ten names", namesList(10), true, false, true},
        {"a path longer than a line", QStringLiteral("The file cannot be opened:\n") + path + path + path, true, false, true,
         true},
        {"sixty names", namesList(60), true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The owner is never shown; it gives the box a parent and supplies the screen whose free
        // area sets the limits below.
        QWidget owner;
        owner.resize(1600, 1000);
        CCustomMsgBox box(&owner);
        box.text = c.text;
        box.buttonSet = CCustomMsgBox::MsgBoxYesNo;
        box.show();
        settleMessageBox();
        // Long lines widen the box up to two thirds of the screen.
        if (c.widens) {
            EXPECT_GT(box.size().width(), 450);
            EXPECT_LE(box.size().width(), owner.screen()->availableGeometry().width() * 2 / 3);
        } else {
            EXPECT_EQ(box.size().width(), 450);
        }
        // Compares two truths, so a box that grows without need fails just as one that stays too
        // small does.
        EXPECT_EQ(box.size().height() > 180, c.grows) << box.size().height();
        CMoScrollingStatic* area = box.messageArea();
        CMoStatic* label = box.messageStatic();
        EXPECT_EQ(area->Scrolls(), c.scrolls);
        // The buttons stay below the text, inside the box.
        EXPECT_GE(box.button(IDYES)->y(), area->geometry().bottom());
        EXPECT_LE(box.button(IDYES)->geometry().bottom(), box.size().height());
        // The label is as tall as its text, and the text's last line is
        // drawn: at the area's bottom once scrolled to the end.
        const int textHeight = label->TextHeightFor(label->width());
        EXPECT_LE(textHeight, label->height());
        // Taken as the height of one line; the checks on the last line and on the broken path
        // count in it.
        const int line = label->TextSize().height();
        if (c.scrolls) {
            EXPECT_LE(box.size().height(), owner.screen()->availableGeometry().height());
            // Each event is one wheel notch downwards. The limit of 200 ends the loop if the area
            // stops moving, and the check after it then reports the wrong offset.
            for (int i = 0; i < 200 && area->scrollOffset() < textHeight - area->height(); ++i) {
                QWheelEvent wheel(QPointF(10, 10), area->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(area, &wheel);
            }
            // The furthest offset is the part of the text that does not fit: a text 900 high in an
            // area of 600 would stop at 300, neither short of the end nor past it.
            EXPECT_EQ(area->scrollOffset(), textHeight - area->height());
            EXPECT_EQ(area->scrollBar()->GetPos(), area->scrollOffset());
        }
        const QImage shot = renderWidget(box);
        // c is a reference into the array, so its address gives the index of the case; a copy
        // would break this.
        shot.save(testArtifactFolder() + QStringLiteral("/message-box-%1.png").arg(int(&c - cases)));
        const QRect shown = area->geometry();
        // The label moves up by the scroll offset, so the last line starts at the area's top plus
        // the text's height, less the offset and one line. Scrolled to the end, that is one line
        // above the area's bottom.
        const int lastLineTop = shown.top() + textHeight - area->scrollOffset() - line;
        EXPECT_LE(lastLineTop + line, shown.top() + shown.height() + 1) << "the last line is below the text's area";
        EXPECT_TRUE(textShownIn(shot, QRect(shown.left(), lastLineTop, label->width(), line)))
            << "last line at " << lastLineTop;
        // A word longer than a line (a path) is broken over lines, not cut.
        if (c.brokenWord) {
            EXPECT_GE(textHeight, 4 * line) << "a heading line and the path over three or more";
        }
    }
}

// A list of files whose names are longer than the box's first width: each
// stays on a line of its own, the box as wide as the longest needs, and no
// wider than two thirds of the screen.
TEST_F(MessageBoxTest, LongNamesWidenTheBoxInsteadOfBreaking)
{
    QWidget owner;
    owner.resize(1600, 1000);
    const int most = owner.screen()->availableGeometry().width() * 2 / 3;
    const QFontMetrics metrics(CSkinResources::FontArial15());
    QStringList names;
    for (int i = 1; i <= 4; ++i)
        names << QStringLiteral("/home/user/Videos/c1080_summer_at_sea_part_%1_30s.mp4").arg(i);
    // Too long for the first width's 326 pixels, short enough for the widest box.
    const int longest = metrics.horizontalAdvance(names.front());
    ASSERT_GT(longest, 326);
    // Beside the text the default layout needs 104 on the left and 20 on the right, so 150 leaves
    // a little to spare. With a narrower screen or a wider font the names could not fit on one
    // line, and the test stops here.
    ASSERT_LT(longest, most - 150);
    CCustomMsgBox box(&owner);
    box.text = QStringLiteral("These files cannot be imported:\n") + names.join(u'\n');
    box.show();
    settleMessageBox();
    EXPECT_GT(box.size().width(), 450);
    EXPECT_LE(box.size().width(), most);
    CMoStatic* label = box.messageStatic();
    // Five lines, none of them broken: as tall as with no limit on width.
    EXPECT_EQ(label->TextHeightFor(label->width()), label->TextHeightFor(100000));
    EXPECT_GE(label->width(), longest);
}

// At 200 % a refused file's name of a hundred letters is wider than the
// widest box: it breaks after one of its own separators, so that each line
// ends where the name can be read on, and no line ends inside a word.
TEST(MessageBoxAtTwiceTheScale, ANameWiderThanTheWidestBoxBreaksAfterItsSeparators)
{
    // 192 dpi is twice the usual 96. The skin comes first, because fonts and box sizes are taken
    // at its scale.
    SkinAtDpi skin(192);
    QWidget owner;
    owner.resize(1600, 1000);
    const int most = owner.screen()->availableGeometry().width() * 2 / 3;
    const QFontMetrics metrics(CSkinResources::FontArial15());
    QStringList names;
    for (int i = 1; i <= 3; ++i)
        names << QStringLiteral("c1080_holiday_by_the_sea_%1_summer_morning_in_the_old_harbour_town-with.friends_and_"
                                "family_30s.mp4")
                     .arg(i);
    QString text = QStringLiteral("Cannot load one or more media files because of unsupported file type or missing "
                                  "codec.\n");
    for (const QString& name : names)
        text += QStringLiteral("\n") + name + QStringLiteral(": The file is damaged or not a media file.");
    CCustomMsgBox box(&owner);
    box.text = text;
    box.show();
    settleMessageBox();
    // Never narrower than its own width, and no wider than it or the two thirds.
    EXPECT_LE(box.size().width(), std::max(CDpiHelper::ScaleX(450), most));
    CMoStatic* label = box.messageStatic();
    // If a name fitted on one line there would be no break to check, so the test stops.
    ASSERT_LT(label->width(), metrics.horizontalAdvance(names.front()));
    // Wraps the same text with the font and width of the label, because the label itself does not
    // tell where its lines break.
    const QStringList lines = uicontrols::wrappedLines(CSkinResources::FontArial15(), label->width(), text,
                                                       uicontrols::dt::WORDBREAK | uicontrols::dt::EDITCONTROL);
    // The heading and the empty line make 2, and two lines for each of three names make 6, so more
    // than 8 lines are expected.
    ASSERT_GT(lines.size(), 2 + 2 * names.size());
    const QString separators = QStringLiteral("/_-.,;+ ");
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        // A space at which a line breaks stays at its end and may hang over the width, so it is
        // trimmed before measuring.
        EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), label->width());
        // A line ends at a separator, a space or the end of its paragraph.
        const bool atSeparator = !line.isEmpty() && separators.contains(line.back());
        const bool atParagraphEnd = text.contains(line + u'\n') || text.endsWith(line);
        EXPECT_TRUE(atSeparator || atParagraphEnd) << "a line ends inside a word";
    }
    // Nothing is lost or added: the lines are the text.
    QString whole = text;
    whole.remove(u'\n');
    // This holds only if the wrapped lines keep the separators and spaces at their ends, which the
    // check of each line's last character also relies on.
    EXPECT_EQ(lines.join(QString()), whole);
    // The label shows every line.
    EXPECT_GE(label->height(), label->TextHeightFor(label->width()));
}

TEST(MessageBoxAtTwiceTheScale, TheDoNotShowAgainSquareGrowsWithTheText)
{
    for (const int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        // Made anew in each round and before the box, so that the box is built wholly at this
        // scale.
        SkinAtDpi skin(dpi);
        CCustomMsgBox box;
        box.text = QStringLiteral("The project's size differs from the clip's. Change it to the clip's?");
        box.buttonSet = CCustomMsgBox::MsgBoxYesNo;
        box.showAgainCheck = 1;
        box.show();
        settleMessageBox();
        QCheckBox* check = box.showAgainBox();
        ASSERT_NE(check, nullptr);
        // The square is the pixels in its border colour.
        const QImage image = renderWidget(*check);
        const QRgb border = colorFromColorref(0x695A49).rgb();
        // Starts empty and grows by each matching pixel, ending as the bounds of the whole square.
        // A matching pixel elsewhere in the widget would stretch it and fail the size check.
        QRect square;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (channelDistance(image.pixel(x, y), border) <= 2)
                    square |= QRect(x, y, 1, 1);
        // 14 by 14 at 96 dpi and 28 by 28 at 192.
        EXPECT_EQ(square.size(), QSize(CDpiHelper::ScaleX(14), CDpiHelper::ScaleY(14)));
        EXPECT_TRUE(check->rect().contains(square));
    }
}

TEST_F(MessageBoxTest, SizeOptions)
{
    // Options 0 to 2 choose a fixed height; the unknown option 7 falls back to the 180 of option
    // 0. The width stays 450.
    const std::pair<int, int> cases[] = {{0, 180}, {1, 230}, {2, 270}, {7, 180}};
    for (const auto& [option, h] : cases) {
        CCustomMsgBox box;
        box.sizeOption = option;
        box.show();
        settleMessageBox();
        EXPECT_EQ(box.size(), QSize(450, h)) << option;
    }
    CCustomMsgBox wizard;
    // Option 3 takes the size from the width and height fields, which the caller fills with values
    // already scaled.
    wizard.sizeOption = 3;
    wizard.width = CDpiHelper::ScaleXStep(500);
    wizard.height = CDpiHelper::ScaleYStep(210);
    wizard.show();
    settleMessageBox();
    EXPECT_EQ(wizard.size(), QSize(500, 210));
}

TEST_F(MessageBoxTest, SilencedAnswerIsStoredInTheSettings)
{
    TempHome home;
    const QString keyPath = QStringLiteral("Software/Kerbo Systems/Pixalto Velmora");
    const QString name = QStringLiteral("ShowSnapshotMessage");
    // A missing key or value counts as shown, so a message appears until a zero has been stored.
    auto isShown = [&] {
        auto key = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser, keyPath, false);
        const auto v = key ? key->value(name) : std::nullopt;
        return !v || v->dword != 0;
    };
    // ASSERT_TRUE returns from the function it stands in, so this lambda must return nothing, and
    // a failure leaves only the lambda. The write is flushed because isShown opens a key of its
    // own.
    auto storeShown = [&](bool shown) {
        auto key = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser, keyPath, true);
        ASSERT_TRUE(key);
        key->setValue(name, platform::SettingsValue::fromDword(shown ? 1 : 0));
        key->flush();
    };

    CCustomMsgBox first;
    // RunSilenceableMessage returns only once the box is answered, so the clicks are queued
    // beforehand and run while it waits. The tick comes before OK, since OK ends the box.
    QTimer::singleShot(0, &first, [&] {
        first.showAgainBox()->click();
        first.button(IDOK)->click();
    });
    EXPECT_EQ(RunSilenceableMessage(first, isShown, storeShown), IDOK);
    EXPECT_FALSE(isShown());

    // Silenced: the next one is not shown at all.
    CCustomMsgBox second;
    bool shown = false;
    // If the box did appear, this would note it and close it, so that the test fails instead of
    // hanging.
    QTimer::singleShot(0, &second, [&] {
        shown = second.isVisible();
        second.reject();
    });
    // With the message silenced the answer is IDOK although nobody clicked, so callers go on as if
    // OK had been chosen.
    EXPECT_EQ(RunSilenceableMessage(second, isShown, storeShown), IDOK);
    // The silenced call may return before the timer has run; it gets its turn here, so that shown
    // is set before it is checked.
    settleMessageBox();
    EXPECT_FALSE(shown);
}

} // namespace

// Caption edits through the history: the shared caption style, a caption's
// text with its typing runs, and character styles.
#include "CommandFixture.h"

#include "commands/CaptionCommands.h"
#include "commands/TimelineMenus.h"
#include "common/TempDir.h"
#include "model/NotificationCodes.h"

#include <functional>

namespace {

// Provides a 4 s caption and a set of options of its own, so that the shared caption style can be
// changed without touching that of other tests.
struct CaptionCommandFixture : CommandFixture {
    TempHome home;
    COptions options;
    std::shared_ptr<CTCaption> caption;

    void SetUp() override
    {
        CommandFixture::SetUp();
        // The instance is a plain pointer to a member of this fixture, so it has to be cleared in
        // TearDown before the fixture goes away.
        COptions::SetInstance(&options);
        caption = CTCaption::Create(f.track, doc);
        caption->SetBeginTime(0);
        caption->SetEndTime(4);
        f.track->AddChild(caption);
        Reset();
    }
    void TearDown() override
    {
        // The common fixture is taken down while the options are still in place.
        CommandFixture::TearDown();
        COptions::SetInstance(nullptr);
    }
    CCaptionOptions& style()
    {
        // The tests run on the one thread; the lock is taken and left again.
        return *LockOptions<CCaptionOptions>().Get();
    }
    // One step of the caption editor: the caption takes the new text, then
    // the command is run.
    void type(const std::shared_ptr<CTCaption>& target, int kind, const QString& text)
    {
        CCaptionInfo before;
        // Copied before the caption takes the new text, since this is the state undo goes back to.
        before.CopyFrom(*target->GetContent());
        CCaptionInfo after;
        after.SetText(text);
        target->SetCaptionContent(after);
        ASSERT_TRUE(RunCommand(std::make_shared<CCommandEditCaptionInfo>(doc, target, before, after, kind)));
    }
};

// The plain text without paragraph ends: content "a\r\n" reads as "a" here, whereas GetText would
// include the break.
QString textOf(const CTCaption& c)
{
    return c.GetContent()->GetContentText();
}

// Per kind of the shared style: the attribute it changes, two values and
// the code its steps announce.
struct AttributeCase {
    const char* name;
    std::function<CommandPtr(const DocumentPtr&)> make; // from 1 to 2 (colours 0x10 to 0x20)
    // Gives the attribute as an int, colours included, so that one comparison serves the whole
    // table.
    std::function<int(const CCaptionOptions&)> read;
    int oldValue, newValue;
    int code;
};

} // namespace

// The style starts from the defaults, takes the new value and then gets the command. Doing,
// undoing and redoing must each announce exactly one code and mark the document once, which for
// the position is a redraw instead of the attributes code.
TEST_F(CaptionCommandFixture, EachStyleCommandWritesOnlyItsAttribute)
{
    const AttributeCase cases[] = {
        {"alignment", [](const DocumentPtr& d) { return std::make_shared<CCommandEditCaptionAlignment>(d, 1, 3); },
         [](const CCaptionOptions& o) { return o.alignmentPreset; }, 1, 3, Notification::CaptionAttributesChanged},
        {"font size", [](const DocumentPtr& d) { return std::make_shared<CCommandEditCaptionFontSize>(d, 20, 90); },
         [](const CCaptionOptions& o) { return o.fontSize; }, 20, 90, Notification::CaptionAttributesChanged},
        {"opacity", [](const DocumentPtr& d) { return std::make_shared<CCommandEditCaptionOpacity>(d, 100, 40); },
         [](const CCaptionOptions& o) { return o.opacity; }, 100, 40, Notification::CaptionAttributesChanged},
        {"background",
         [](const DocumentPtr& d) { return std::make_shared<CCommandEditCaptionBkColor>(d, 0x10u, 0x20u); },
         [](const CCaptionOptions& o) { return int(o.backgroundColor); }, 0x10, 0x20,
         Notification::CaptionAttributesChanged},
        {"text colour",
         [](const DocumentPtr& d) { return std::make_shared<CCommandEditCaptionTextColor>(d, 0x10u, 0x20u); },
         [](const CCaptionOptions& o) { return int(o.textColor); }, 0x10, 0x20, Notification::CaptionAttributesChanged},
        {"position", [](const DocumentPtr& d) { return std::make_shared<CCommandEditCaptionPosition>(d, 0, 2); },
         [](const CCaptionOptions& o) { return o.position; }, 0, 2, Notification::Redraw},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCaptionOptions& s = style();
        s.SetDefaults();
        // This command goes into the history. The second one made below is run directly to write
        // the new value and is then dropped, so no entry comes from it.
        CommandPtr command = c.make(doc);
        // The popup wrote the new value before building the command.
        c.make(doc)->Redo();
        ASSERT_EQ(c.read(s), c.newValue);
        Reset();

        // Taken after the new value was written, so it differs from the undone style in the
        // attribute under test, which the loop below leaves out.
        CCaptionOptions untouched;
        untouched.CopyValuesFrom(s);
        ASSERT_TRUE(RunCommand(command));
        EXPECT_EQ(recorder.codes, Codes{c.code});
        ExpectMarkedOnce();

        Reset();
        history.Undo();
        EXPECT_EQ(c.read(s), c.oldValue);
        EXPECT_EQ(recorder.codes, Codes{c.code});
        ExpectMarkedOnce();
        // Every other attribute is as it was.
        for (const AttributeCase& other : cases)
            if (&other != &c && other.read(s) != other.read(untouched))
                ADD_FAILURE() << other.name << " changed";

        Reset();
        history.Redo();
        EXPECT_EQ(c.read(s), c.newValue);
        EXPECT_EQ(recorder.codes, Codes{c.code});
        ExpectMarkedOnce();
        // Both lists are emptied so that the next attribute starts with no earlier step.
        history.ClearUndoList();
        history.ClearRedoList();
    }
}

TEST_F(CaptionCommandFixture, FontTypeUndoKeepsTheFontWhenTheOldOneIsGone)
{
    CCaptionOptions& s = style();
    // Undo looks at this list before it sets the old font, so Alpha must be in it for the first
    // undo to succeed.
    s.installedFonts = QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")};
    s.fontName = QStringLiteral("Beta");
    ASSERT_TRUE(RunCommand(std::make_shared<CCommandEditCaptionFontType>(doc, QStringLiteral("Alpha"),
                                                                         QStringLiteral("Beta"))));
    history.Undo();
    EXPECT_EQ(s.fontName, "Alpha");
    history.Redo();
    EXPECT_EQ(s.fontName, "Beta");

    // Alpha was uninstalled meanwhile: the font stays, the captions still hear.
    s.installedFonts = QStringList{QStringLiteral("beta")};
    Reset();
    history.Undo();
    // The step still counts as undone: the font name stays at Beta, but the code is announced and
    // the document marked as for any other undo.
    EXPECT_EQ(s.fontName, "Beta");
    EXPECT_EQ(recorder.codes, Codes{Notification::CaptionAttributesChanged});
    ExpectMarkedOnce();
}

// Each step keeps full copies of the text before and after, and undo and redo put the copies back.
TEST_F(CaptionCommandFixture, TextEditUndoAndRedoRestoreTheSnapshots)
{
    type(caption, 0, QStringLiteral("Hi\r\n"));
    EXPECT_EQ(recorder.codes, Codes{Notification::CaptionTextChanged});
    ASSERT_FALSE(recorder.records.empty());
    ExpectMarkedOnce();
    // This kind does not join the typed step before it, which is why there are two entries to go
    // through.
    type(caption, 6, QStringLiteral("Hi\r\nthere\r\n"));
    ASSERT_EQ(history.UndoCount(), 2);

    Reset();
    history.Undo();
    EXPECT_EQ(caption->GetContent()->GetText(), "Hi\r\n");
    EXPECT_EQ(recorder.codes, Codes{Notification::CaptionTextChanged});
    ExpectMarkedOnce();
    // Editing the caption must not reach the command's snapshots.
    caption->GetContent()->SetText(QStringLiteral("scribble\r\n"));
    // Starts from the scribbled text, not from what undo left. Getting both paragraphs back shows
    // that redo writes its whole copy and does not build on the present content.
    history.Redo();
    EXPECT_EQ(caption->GetContent()->GetText(), "Hi\r\nthere\r\n");
    EXPECT_EQ(caption->GetContent()->GetParagraphCount(), 2);
    history.Undo();
    history.Undo();
    EXPECT_EQ(textOf(*caption), "");
}

// Typed steps fold when the new text carries on at the end of the old one. "a", "ab", "abc" makes
// one entry, while "ab" to "aXb" makes two because the old text is no longer the beginning of the
// new. "ab" to "AB" still folds, so letter case does not count in that comparison.
TEST_F(CaptionCommandFixture, TypingRunsFoldIntoOneStep)
{
    struct Step {
        int kind;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int undoSteps;
    };
    const Case cases[] = {
        {"three characters", {{0, "a"}, {0, "ab"}, {0, "abc"}}, 1},
        // A new paragraph leaves the plain text as it was, so it stays in
        // the run, and so does the character typed after it.
        {"three characters, Enter, one more", {{0, "a"}, {0, "ab"}, {0, "abc"}, {0, "abc\r\n\r\n"}, {0, "abc\r\nd\r\n"}}, 1},
        {"a run begun over a selection", {{5, "x"}, {0, "xy"}}, 1},
        {"a character then Backspace", {{0, "ab"}, {1, "a"}}, 2},
        {"three Backspaces then a character", {{1, "abc"}, {1, "ab"}, {1, "a"}, {0, "ab"}}, 2},
        {"typing at the end then in the middle", {{0, "ab"}, {0, "aXb"}}, 2},
        // Every character typed before the end of the text is a step.
        {"typing on in the middle", {{0, "ac"}, {0, "abc"}, {0, "abxc"}, {0, "abxyc"}}, 4},
        {"typing in the middle of a second paragraph", {{0, "a\r\nc\r\n"}, {0, "a\r\nbc\r\n"}, {0, "a\r\nbxc\r\n"}}, 3},
        {"letter case only", {{0, "ab"}, {0, "AB"}, {0, "ABc"}}, 1},
        {"a cut, a paste, a deletion never merge", {{3, "a"}, {4, "ab"}, {2, "a"}, {6, ""}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history.ClearUndoList();
        // Empties the caption directly, without a command, so that the first step of a case starts
        // from no text and has no entry to fold into.
        caption->GetContent()->CopyFrom(CCaptionInfo());
        for (const Step& s : c.steps) {
            // The texts in the table may leave out the paragraph end, which is added here; those
            // with several paragraphs are used as they stand.
            QString t = QString::fromUtf8(s.text);
            if (!t.contains(QLatin1String("\r\n")))
                t += QStringLiteral("\r\n");
            type(caption, s.kind, t);
        }
        EXPECT_EQ(history.UndoCount(), c.undoSteps);
        // One undo of a folded run goes back to before its first edit.
        if (c.undoSteps == 1) {
            // An undo in one go to the empty caption shows that the folded entry kept the first
            // step's old text; the redo shows that it took over the last step's new text.
            history.Undo();
            EXPECT_EQ(textOf(*caption), "");
            history.Redo();
            EXPECT_EQ(textOf(*caption).toUpper(),
                      QString::fromUtf8(c.steps.back().text).remove(QLatin1String("\r\n")).toUpper());
        }
    }
}

// "ab" would carry on from "a" if the text alone decided. As the steps belong to different
// captions they stay apart, and undoing the second leaves the first caption's text in place.
TEST_F(CaptionCommandFixture, TypingInTwoCaptionsMakesTwoSteps)
{
    auto other = CTCaption::Create(f.track, doc);
    other->SetBeginTime(5);
    other->SetEndTime(8);
    f.track->AddChild(other);
    type(caption, 0, QStringLiteral("a\r\n"));
    // The same text in another caption continues nothing.
    type(other, 0, QStringLiteral("ab\r\n"));
    ASSERT_EQ(history.UndoCount(), 2);
    history.Undo();
    EXPECT_EQ(textOf(*other), "");
    EXPECT_EQ(textOf(*caption), "a");
}

// A style step remembers which characters it changed. The test moves the selection between the
// edit and its undo to show that the selection at the time of the undo plays no part.
TEST_F(CaptionCommandFixture, CharacterStyleUndoChangesTheCharactersItChanged)
{
    CCaptionInfo text;
    text.SetText(QStringLiteral("abcd\r\n"));
    caption->SetCaptionContent(text);
    // These pointers are used to the end of the test, so the checks hold only if undo and redo
    // change the characters in place and do not replace them.
    auto chars = caption->GetContent()->Paragraphs()[0]->Characters();
    ASSERT_EQ(chars.size(), 4u);
    // Ctrl+B over "bc".
    chars[1]->SetSelected(1);
    chars[2]->SetSelected(1);
    caption->GetContent()->SetBold(1);
    // Built while "b" and "c" are selected and already bold, as the command comes after the
    // change. The last argument picks the style; 0 is the bold one.
    auto command = std::make_shared<CCommandEditCharacterInfo>(doc, caption, 1, 0);
    EXPECT_EQ(command->GetName(), "");
    ASSERT_TRUE(RunCommand(command));
    EXPECT_EQ(recorder.codes, Codes{Notification::CaptionTextChanged});
    ExpectMarkedOnce();

    // The selection moves to "d" before the undo.
    caption->GetContent()->SetSelected(0);
    // If undo went by the selection, it would reach "d" and leave "b" and "c" bold.
    chars[3]->SetSelected(1);
    Reset();
    history.Undo();
    EXPECT_EQ(chars[1]->bold, 0);
    EXPECT_EQ(chars[2]->bold, 0);
    EXPECT_EQ(chars[3]->bold, 0);
    // The style for the next typed character goes back along with the characters.
    EXPECT_EQ(caption->GetContent()->typingBold, 0);
    EXPECT_EQ(recorder.codes, Codes{Notification::CaptionTextChanged});
    ExpectMarkedOnce();
    history.Redo();
    EXPECT_EQ(chars[1]->bold, 1);
    EXPECT_EQ(chars[2]->bold, 1);
    EXPECT_EQ(chars[3]->bold, 0);
    EXPECT_EQ(chars[0]->bold, 0);

    // Two style steps stay two; another style only announces.
    ASSERT_TRUE(RunCommand(std::make_shared<CCommandEditCharacterInfo>(doc, caption, 1, 1)));
    ASSERT_TRUE(RunCommand(std::make_shared<CCommandEditCharacterInfo>(doc, caption, 1, 7)));
    // The bold step and the two run here. Unlike typed text, style steps do not fold, even for the
    // same caption.
    EXPECT_EQ(history.UndoCount(), 3);
    Reset();
    history.Undo();
    EXPECT_EQ(recorder.codes, Codes{Notification::CaptionTextChanged});
    EXPECT_EQ(chars[3]->italic, 0);
    history.Undo();
    EXPECT_EQ(chars[3]->italic, 0);
}

// Clearing makes an ordinary text step of kind 1, the one used for Backspace, so it can be undone
// alone or join a run of Backspaces before it.
TEST_F(CaptionCommandFixture, ClearCaptionTextIsABackspaceStep)
{
    type(caption, 0, QStringLiteral("ab\r\ncd\r\n"));
    // Drops the entry of the typing, so that the one counted below is the clear itself.
    history.ClearUndoList();
    ASSERT_TRUE(TimelineMenuCommands::ClearCaptionText(doc, caption));
    EXPECT_EQ(textOf(*caption), "");
    ASSERT_EQ(history.UndoCount(), 1);
    // Gives a null pointer if the last entry is some other kind of command, which the assertion
    // below catches before the edit kind is read.
    auto* step = dynamic_cast<CCommandEditCaptionInfo*>(history.LastUndo().get());
    ASSERT_TRUE(step);
    EXPECT_EQ(step->EditKind(), 1);
    history.Undo();
    EXPECT_EQ(caption->GetContent()->GetText(), "ab\r\ncd\r\n");
    history.Redo();
    EXPECT_EQ(textOf(*caption), "");
    EXPECT_FALSE(TimelineMenuCommands::ClearCaptionText(doc, caption)) << "nothing to clear";
    EXPECT_EQ(history.UndoCount(), 1);

    // After a run of Backspaces the clear folds into it.
    type(caption, 0, QStringLiteral("abcd"));
    // Leaves the typed "abcd" in the caption but not in the history. The run then goes "abc",
    // "ab", empty as one entry, and a single undo has to return to "abcd".
    history.ClearUndoList();
    type(caption, 1, QStringLiteral("abc"));
    type(caption, 1, QStringLiteral("ab"));
    ASSERT_TRUE(TimelineMenuCommands::ClearCaptionText(doc, caption));
    EXPECT_EQ(history.UndoCount(), 1);
    history.Undo();
    EXPECT_EQ(textOf(*caption), "abcd");
}

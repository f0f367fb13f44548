// Text element edits through the history: typing runs, style, layout,
// effects and the batch change, with what each step announces.
#include "CommandFixture.h"

#include "commands/TextCommands.h"
#include "common/TempDir.h"
#include "core/COptions.h"
#include "model/NotificationCodes.h"
#include "model/controllers/CPropertyController.h"

namespace {

// Drives the text edit commands through the shared history and checks, after the run, Undo and
// Redo, both the element's style and the notifications the recorder caught. A command here
// describes a change that the element already shows: the test copies the old state, edits the live
// style, copies the new state and hands both copies to the command. The tests call Reset() between
// steps, so that the recorded codes belong to the step under check. The text element made in SetUp
// lies at 0 to 10 s with empty content, and nearly every expected value after an Undo goes back to
// that start.
struct TextCommandFixture : CommandFixture {
    TempHome home;
    COptions options;
    // Just the addresses count: they travel as the editor pointer and come back in the record's
    // extra. Both values are 0, so comparing the numbers would tell nothing.
    const int editorA = 0, editorB = 0; // stand-ins for two editor windows
    std::shared_ptr<CTText> text;

    void SetUp() override
    {
        CommandFixture::SetUp();
        // The instance pointer is static and refers to a member of this fixture, so TearDown has
        // to set it back to null before the member is destroyed.
        COptions::SetInstance(&options);
        text = addText(QString(), 0, 10);
        // Drops what adding the element recorded; the first check in a test expects the codes of
        // its own step alone.
        Reset();
    }
    void TearDown() override
    {
        // The base is torn down first, while the options instance is still set.
        CommandFixture::TearDown();
        COptions::SetInstance(nullptr);
    }
    std::shared_ptr<CTText> addText(const QString& content, double b, double e)
    {
        auto style = std::make_shared<CTextStyleData>();
        style->content = content;
        style->editFrameWidth = 400;
        style->editFrameHeight = 120;
        auto t = CTText::Create(f.track, doc, style);
        t->SetBeginTime(b);
        t->SetEndTime(e);
        f.track->AddChild(t);
        return t;
    }
    // Hands out the live style, not a copy. Writing through it changes the element at once and
    // adds no step to the history.
    static CTextStyleData& styleOf(const std::shared_ptr<CTText>& t) { return *t->GetTextProperty()->GetStyle(); }
    static QString contentOf(const std::shared_ptr<CTText>& t) { return styleOf(t).content; }
    // One step of the text editor: the element takes the new content live,
    // then the command is run with the caret after the text.
    void type(const std::shared_ptr<CTText>& t, int kind, const QString& content, const void* editor)
    {
        // Has to be copied before the controller takes the new content, or the old content would
        // be lost to the command.
        CTextStyleData before;
        before.CopyFrom(styleOf(t));
        // Start and end are equal, which makes a caret. Going from "ab" to "abc" gives 2,2 before
        // and 3,3 after, counted in QString's UTF-16 units.
        const TextSelection beforeSel{int(before.content.size()), int(before.content.size())};
        CTextStyleData after;
        // Starting from the old style leaves the content as the one difference between the two
        // copies.
        after.CopyFrom(before);
        after.content = content;
        t->GetController()->SetTextContentStyle(after);
        const TextSelection afterSel{int(content.size()), int(content.size())};
        // A failed assertion returns from this helper only; the calling test carries on with its
        // next line.
        ASSERT_TRUE(RunCommand(
            std::make_shared<CCommandEditTextContent>(doc, t, before, beforeSel, after, afterSel, kind, editor)));
    }
};

} // namespace

// The notification carries the selection of the state just reached: 2 after the run, 0 after Undo,
// 2 after Redo. The editor pointer comes with the first run alone, so a listener can tell live
// typing from a step of the history.
TEST_F(TextCommandFixture, ContentStepsAnnounceTheirSelectionAndOnlyExecuteTheEditor)
{
    type(text, 0, QStringLiteral("Hi"), &editorA);
    // Fatal on purpose, since the lines below index the first record.
    ASSERT_EQ(recorder.codes, Codes{Notification::TextContentChanged});
    EXPECT_EQ(recorder.records[0].value2, 2); // selection start
    EXPECT_EQ(recorder.records[0].value1, 2); // selection end
    EXPECT_EQ(recorder.records[0].extra, &editorA);
    ExpectMarkedOnce();

    Reset();
    history.Undo();
    EXPECT_EQ(contentOf(text), "");
    ASSERT_EQ(recorder.codes, Codes{Notification::TextContentChanged});
    EXPECT_EQ(recorder.records[0].value2, 0);
    EXPECT_EQ(recorder.records[0].extra, nullptr);
    ExpectMarkedOnce();

    Reset();
    history.Redo();
    EXPECT_EQ(contentOf(text), "Hi");
    ASSERT_EQ(recorder.codes, Codes{Notification::TextContentChanged});
    EXPECT_EQ(recorder.records[0].value1, 2);
    EXPECT_EQ(recorder.records[0].extra, nullptr);
    ExpectMarkedOnce();
}

TEST_F(TextCommandFixture, TypingRunsFoldIntoOneStep)
{
    struct Step {
        // Matched with the case names, 0 is typing, 1 Backspace, 2 Delete, 3 a paste over a
        // selection and 4 a cut.
        int kind;
        // The whole content after the step, not the characters added by it.
        const char* content;
        int editor = 0; // 0 editor A, 1 editor B
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int undoSteps;
    };
    // A step joins the previous one when kind and editor agree and the text goes on from there.
    // "ab" to "aXb" changes the middle and "a" to "abc" adds two characters at once, so both make
    // a second step. The first step of a run may bring more than one character, as "ab" does in
    // the letter case row. In the last row the editor alone differs from a run that would fold.
    const Case cases[] = {
        {"three characters and Enter", {{0, "a"}, {0, "ab"}, {0, "abc"}, {0, "abc\n"}}, 1},
        {"two Backspaces, the second over a selection", {{1, "abc"}, {1, ""}}, 1},
        {"typing after a Backspace", {{1, "a"}, {0, "ab"}}, 2},
        {"typing at the end, then in the middle", {{0, "ab"}, {0, "aXb"}}, 2},
        {"a paste of two characters", {{0, "a"}, {0, "abc"}}, 2},
        {"letter case only", {{0, "ab"}, {0, "AB"}, {0, "ABc"}}, 1},
        {"a paste over a selection, a cut, a Delete", {{3, "x"}, {4, ""}, {2, ""}, {0, "a"}}, 4},
        {"the same typing from another editor", {{0, "a"}, {0, "ab", 1}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the first step of a case could fold into the last one of the case before,
        // and the count would include old steps.
        history.ClearUndoList();
        history.ClearRedoList();
        CTextStyleData empty;
        empty.CopyFrom(styleOf(text));
        empty.content.clear();
        // Goes through the controller, not a command, so the emptying adds no step.
        text->GetController()->SetTextContentStyle(empty);
        for (const Step& s : c.steps)
            type(text, s.kind, QString::fromUtf8(s.content), s.editor ? &editorB : &editorA);
        EXPECT_EQ(history.UndoCount(), c.undoSteps);
        // A folded step must span the whole run: one Undo returns to the content before the first
        // edit, one Redo gives the content of the last.
        if (c.undoSteps == 1) {
            history.Undo();
            EXPECT_EQ(contentOf(text), "");
            // Leaves the Redo's notification as the only record.
            Reset();
            history.Redo();
            EXPECT_EQ(contentOf(text), QString::fromUtf8(c.steps.back().content));
            // The folded step ends at the last edit's selection.
            ASSERT_EQ(recorder.records.size(), 1u);
            EXPECT_EQ(recorder.records[0].value1, int(QString::fromUtf8(c.steps.back().content).size()));
        }
    }
}

// Kind and editor are the same and "a", "ab" read like one run; the element is what keeps the
// steps apart.
TEST_F(TextCommandFixture, TypingInTwoElementsMakesTwoSteps)
{
    auto other = addText(QString(), 12, 20);
    type(text, 0, QStringLiteral("a"), &editorA);
    type(other, 0, QStringLiteral("ab"), &editorA);
    ASSERT_EQ(history.UndoCount(), 2);
    history.Undo();
    EXPECT_EQ(contentOf(other), "");
    EXPECT_EQ(contentOf(text), "a");
}

TEST_F(TextCommandFixture, StyleAndLayoutStepsAnnounceTheirFlag)
{
    // The reference is held across Undo and Redo, so the checks below rely on the commands writing
    // into this same style object.
    CTextStyleData& s = styleOf(text);
    s.content = QStringLiteral("colours");
    // Colour runs over characters 2..4 of the selection 2..5.
    const std::vector<FontColorRun> before = s.textFontColor;
    std::vector<FontColorRun> after = before;
    after.push_back(FontColorRun{});
    after.back().color = 0x000000FF;
    s.textFontColor = after;
    ASSERT_TRUE(RunCommand(
        std::make_shared<CCommandEditTextStyleColor>(doc, text, before, after, TextSelection{2, 5}, &editorA)));
    ASSERT_EQ(recorder.codes, Codes{Notification::TextStyleChanged});
    EXPECT_EQ(recorder.records[0].flag, 0);
    EXPECT_EQ(recorder.records[0].extra, &editorA);
    ExpectMarkedOnce();
    Reset();
    history.Undo();
    EXPECT_EQ(s.textFontColor, before);
    ASSERT_EQ(recorder.codes, Codes{Notification::TextStyleChanged});
    EXPECT_EQ(recorder.records[0].flag, 0);
    // The selection is the same in both directions here, 2 to 5, because a colour change leaves
    // the text's length alone.
    EXPECT_EQ(recorder.records[0].value2, 2);
    EXPECT_EQ(recorder.records[0].value1, 5);
    EXPECT_EQ(recorder.records[0].extra, nullptr);
    ExpectMarkedOnce();
    history.Redo();
    EXPECT_EQ(s.textFontColor, after);

    // Alignment and position: flag 1, no selection.
    s.alignment = 2;
    // The old value 0 is passed by hand and matches the style the element was created with.
    ASSERT_TRUE(RunCommand(std::make_shared<CCommandEditTextStyleAlignment>(doc, text, 0, 2, &editorA)));
    s.position = 1;
    ASSERT_TRUE(RunCommand(std::make_shared<CCommandEditTextStylePosition>(doc, text, 0, 1, &editorA)));
    // Placed before both Undos so that their two notifications are collected together.
    Reset();
    history.Undo();
    EXPECT_EQ(s.position, 0);
    // The last step is undone first: position is back while alignment still holds the value of the
    // earlier step.
    EXPECT_EQ(s.alignment, 2);
    history.Undo();
    EXPECT_EQ(s.alignment, 0);
    ASSERT_EQ(recorder.codes, (Codes{Notification::TextStyleChanged, Notification::TextStyleChanged}));
    for (const auto& r : recorder.records) {
        EXPECT_EQ(r.flag, 1);
        EXPECT_EQ(r.value1, 0);
        EXPECT_EQ(r.value2, 0);
        EXPECT_EQ(r.extra, nullptr);
    }
    history.Redo();
    history.Redo();
    EXPECT_EQ(s.alignment, 2);
    EXPECT_EQ(s.position, 1);
}

TEST_F(TextCommandFixture, PropertyAndFontSizeStepsRestoreTheWholeProperty)
{
    // Built without a controller, this property serves as a plain holder for the copied values.
    CTextProperty before(nullptr);
    before.CopyFrom(*text->GetTextProperty());
    styleOf(text).content = QStringLiteral("new words");
    CTextProperty after(nullptr);
    after.CopyFrom(*text->GetTextProperty());
    ASSERT_TRUE(RunCommand(
        std::make_shared<CCommandEditTextProperty>(doc, text, before, after, TextSelection{0, 0}, nullptr)));
    history.Undo();
    EXPECT_EQ(contentOf(text), "");
    history.Redo();
    EXPECT_EQ(contentOf(text), "new words");

    // A value set at 3 s comes back at 3 s, wherever the playhead is.
    CTextProperty sizeBefore(nullptr);
    sizeBefore.CopyFrom(*text->GetTextProperty());
    // The command stores the whole property, so any field shows whether it was restored; alignment
    // takes that part here.
    styleOf(text).alignment = 2;
    CTextProperty sizeAfter(nullptr);
    sizeAfter.CopyFrom(*text->GetTextProperty());
    ASSERT_TRUE(RunCommand(std::make_shared<CCommandEditTextStyleFontSize>(doc, text, 3.0, sizeBefore, sizeAfter,
                                                                           TextSelection{0, 0}, nullptr)));
    // Undo and Redo now run with the playhead at 8 s, although the command was given 3 s.
    doc->SetPlayheadTime(8);
    Reset();
    history.Undo();
    EXPECT_EQ(styleOf(text).alignment, 0);
    // The content belongs to the earlier step and is already in the copy taken before this one, so
    // it has to survive the Undo.
    EXPECT_EQ(contentOf(text), "new words");
    EXPECT_EQ(recorder.codes, Codes{Notification::TextStyleChanged});
    ExpectMarkedOnce();
    history.Redo();
    EXPECT_EQ(styleOf(text).alignment, 2);
}

TEST_F(TextCommandFixture, EffectAndBatchStepsListTheirElements)
{
    CTextStyleData before;
    before.CopyFrom(styleOf(text));
    styleOf(text).shadow.enabled = 1;
    styleOf(text).shadow.distance = 7;
    CTextStyleData after;
    after.CopyFrom(styleOf(text));
    ASSERT_TRUE(RunCommand(std::make_shared<CCommandEditTextStyleDataTextEffect>(doc, text, before, after)));
    ASSERT_EQ(recorder.codes, Codes{Notification::TextEffectChanged});
    ExpectMarkedOnce();
    Reset();
    history.Undo();
    EXPECT_EQ(styleOf(text).shadow.enabled, 0);
    EXPECT_EQ(recorder.codes, Codes{Notification::TextEffectChanged});
    ExpectMarkedOnce();
    history.Redo();
    EXPECT_EQ(styleOf(text).shadow.enabled, 1);
    EXPECT_EQ(styleOf(text).shadow.distance, 7);

    // The batch dialog changed two elements' alignment.
    auto second = addText(QStringLiteral("two"), 12, 20);
    // Two lists in the same element order, one with the old properties and one with the new. The
    // notification is expected to list the elements in that order too.
    std::vector<CCommandEditMultiTextProperty::Pair> was, now;
    for (const auto& t : {text, second}) {
        // Each element needs a property object of its own, because the lists hold pointers: a
        // shared one would end up with the last element's values.
        auto p = std::make_shared<CTextProperty>(nullptr);
        p->CopyFrom(*t->GetTextProperty());
        was.emplace_back(t, p);
        // The live change sits between the two copies, so the old list gets alignment 0 and the
        // new one 1.
        styleOf(t).alignment = 1;
        auto q = std::make_shared<CTextProperty>(nullptr);
        q->CopyFrom(*t->GetTextProperty());
        now.emplace_back(t, q);
    }
    ASSERT_TRUE(RunCommand(std::make_shared<CCommandEditMultiTextProperty>(doc, was, now)));
    Reset();
    history.Undo();
    EXPECT_EQ(styleOf(text).alignment, 0);
    EXPECT_EQ(styleOf(second).alignment, 0);
    ASSERT_EQ(recorder.codes, Codes{Notification::TextEffectChanged});
    ASSERT_EQ(recorder.records[0].elements.size(), 2u);
    EXPECT_EQ(recorder.records[0].elements[0], text);
    EXPECT_EQ(recorder.records[0].elements[1], second);
    ExpectMarkedOnce();
    history.Redo();
    EXPECT_EQ(styleOf(second).alignment, 1);
    EXPECT_EQ(styleOf(text).alignment, 1);
}

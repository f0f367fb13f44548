// Runs of small edits that fold into one undo step, and the animation split
// an edit at the playhead records.
#include "CommandFixture.h"

#include "commands/AnimationCommands.h"
#include "commands/ImagePropertyCommands.h"
#include "commands/TypedTextEdit.h"
#include "model/NotificationCodes.h"
#include "model/properties/CAnimationProperty.h"

namespace {

TEST(TypingMerge, CaptionAndTextRules)
{
    // The texts are the plain texts after each edit: a caption's paragraph
    // breaks do not show in them.
    struct Case {
        int lastKind;
        const char* lastText;
        int newKind;
        const char* newText;
        bool caption, text; // merges under each editor's rule
    };
    const Case cases[] = {
        {0, "a", 0, "ab", true, true},      // one more character
        {0, "abc", 0, "ABCd", true, true},  // case does not count
        {0, "abc", 0, "ABC", true, true},
        {0, "abc", 0, "abc", true, true},   // Enter keeps the plain text
        {0, "ab", 0, "abcd", false, false}, // two more: not one typing step
        {0, "ab", 0, "xbc", false, false},
        {0, "ab", 0, "aXb", false, false},  // a character typed in the middle
        {0, "ac", 0, "abc", false, false},
        {0, "a", 0, "", false, false},
        {5, "x", 0, "xy", true, false},     // a caption typing run may begin over a selection
        {5, "x", 0, "x", true, false},
        {5, "x", 5, "xy", false, false},    // but nothing folds in by replacing one
        {0, "ab", 1, "a", false, false},    // Backspace after typing
        {1, "ab", 0, "abc", false, false},  // typing after Backspace
        {1, "abc", 1, "ab", true, true},    // Backspace after Backspace
        {1, "abc", 1, "", true, true},      // whatever the texts
        {6, "ab", 6, "", false, false},     // Backspace over a selection never merges
        {6, "ab", 0, "abc", false, false},
        {0, "ab", 6, "", false, false},
        {2, "a", 2, "a", false, false},     // the text editor's keyboard commands
        {4, "a", 4, "a", false, false},
    };
    for (const Case& c : cases) {
        const QString last = QString::fromUtf8(c.lastText), next = QString::fromUtf8(c.newText);
        EXPECT_EQ(TypingMerge::CaptionEditsMerge(c.lastKind, last, c.newKind, next), c.caption)
            << c.lastKind << " " << c.lastText << " " << c.newKind << " " << c.newText;
        EXPECT_EQ(TypingMerge::TextEditsMerge(c.lastKind, last, c.newKind, next), c.text)
            << c.lastKind << " " << c.lastText << " " << c.newKind << " " << c.newText;
    }
}

// A typing step of an editor over one string: the data the caption and text
// commands carry for the history, nothing more.
struct TypedEdit : CTypedTextEdit {
    TypedEdit(QString* target, QString name, int kind, QString before, QString after)
        : target(target), name(std::move(name)), kind(kind), before(std::move(before)), after(std::move(after))
    {
    }
    bool Execute() override
    {
        *target = after;
        return true;
    }
    void Undo() override { *target = before; }
    void Redo() override { *target = after; }
    QString GetName() const override { return name; }
    int EditKind() const override { return kind; }
    QString AfterText() const override { return after; }
    void TakeAfterState(const CTypedTextEdit& newer) override { after = newer.AfterText(); }

    QString* target;
    QString name;
    int kind;
    QString before, after;
};

struct MergeFixture : CommandFixture {
    std::shared_ptr<TestVideo> clip = AddClip(doc, f.track, 0, 10);
    CPropertyController* c = clip->GetController();

    // One step of a rotation spin button (axis 0 z, 1 y, 2 x; -1 a slider)
    // on an element: the panel changes the property live, then commits.
    void step(const std::shared_ptr<TestVideo>& e, int axis, float degrees, double t = 0)
    {
        CPropertyController* ec = e->GetController();
        const auto before = std::make_shared<CImageProperty>(nullptr);
        before->CopyFrom(*ec->GetImageProperty());
        ImageTransform& tr = ec->GetImageProperty()->transform;
        (axis == 1 ? tr.yRotate : axis == 2 ? tr.xRotate : tr.zRotate) += degrees;
        CCommandUpdateImageProperty::RotationFlags flags{0, 0, 0};
        if (axis >= 0)
            flags[size_t(axis)] = 1;
        ASSERT_TRUE(RunNewCommand<CCommandUpdateImageProperty>(e, t, flags, *before, *ec->GetImageProperty()));
    }
    float z() const { return c->GetImageProperty()->transform.zRotate; }
};

} // namespace

TEST_F(CommandFixture, TypingRunsFoldIntoOneStep)
{
    for (const QString& key : {kMergeKeyCaptionInfo, kMergeKeyTextContent}) {
        const int base = history.UndoCount();
        QString text;
        RunNewCommand<TypedEdit>(&text, key, 0, "", "a");
        RunNewCommand<TypedEdit>(&text, key, 0, "a", "ab");
        RunNewCommand<TypedEdit>(&text, key, 0, "ab", "abc");
        EXPECT_EQ(history.UndoCount(), base + 1) << key.toStdString();
        history.Undo();
        EXPECT_EQ(text, "");
        history.Redo();
        EXPECT_EQ(text, "abc");
        RunNewCommand<TypedEdit>(&text, key, 1, "abc", "ab"); // a Backspace starts a new step
        RunNewCommand<TypedEdit>(&text, key, 1, "ab", "a");
        EXPECT_EQ(history.UndoCount(), base + 2) << key.toStdString();
        history.Undo();
        EXPECT_EQ(text, "abc");
        EXPECT_EQ(history.UndoCount(), base + 1);
    }
    // The two editors' runs never fold into each other.
    QString text;
    RunNewCommand<TypedEdit>(&text, kMergeKeyTextContent, 0, "", "a");
    RunNewCommand<TypedEdit>(&text, kMergeKeyCaptionInfo, 0, "a", "ab");
    EXPECT_EQ(history.UndoCount(), 4);
}

TEST_F(MergeFixture, SpinStepsOfOneAxisAreOneUndoStep)
{
    step(clip, 0, 5);
    step(clip, 0, 5);
    step(clip, 0, 5);
    EXPECT_EQ(history.UndoCount(), 1);
    EXPECT_FLOAT_EQ(z(), 15);
    history.Undo();
    EXPECT_FLOAT_EQ(z(), 0); // from before the first step
    history.Redo();
    EXPECT_FLOAT_EQ(z(), 15); // after the last

    step(clip, 1, 10); // another axis
    EXPECT_EQ(history.UndoCount(), 2);
    step(clip, -1, 1); // a slider: never merges, nor merges anything
    step(clip, -1, 1);
    EXPECT_EQ(history.UndoCount(), 4);
    step(clip, 0, 5);
    auto other = AddClip(doc, f.track, 20, 30);
    step(other, 0, 5); // the same axis of another element
    EXPECT_EQ(history.UndoCount(), 6);
    step(clip, 0, 5, 4); // the same axis at another time
    EXPECT_EQ(history.UndoCount(), 7);
    history.Undo();
    history.Undo();
    EXPECT_FLOAT_EQ(other->GetController()->GetImageProperty()->transform.zRotate, 0);
    EXPECT_FLOAT_EQ(z(), 22) << "the first element's own step stays";
}

TEST_F(MergeFixture, AFullListDropsItsOldestEvenWhenTheNewEditMerges)
{
    struct Filler : CCommand {
        bool Execute() override { return true; }
        void Undo() override {}
        void Redo() override {}
        QString GetName() const override { return QStringLiteral("COMMAND: FILLER"); }
    };
    for (int i = 0; i < 199; ++i)
        RunNewCommand<Filler>();
    step(clip, 0, 5);
    ASSERT_EQ(history.UndoCount(), 200);
    step(clip, 0, 5);
    EXPECT_EQ(history.UndoCount(), 199);
    history.Undo();
    EXPECT_FLOAT_EQ(z(), 0);
}

TEST_F(MergeFixture, UndoRefitsTheValueToTheCanvasAndKeepsTheUsersTransform)
{
    project->canvasWidth = 1280;
    project->canvasHeight = 720;
    CImageProperty before(nullptr), after(nullptr);
    before.CopyFrom(*c->GetImageProperty());
    before.matrixWidth = 100;
    before.matrixHeight = 50;
    before.internalScaleX = 2;
    before.internalScaleY = 2;
    before.transform.xOffset = 33;
    after.CopyFrom(before);
    after.transform.xOffset = 44;
    ASSERT_TRUE(RunNewCommand<CCommandUpdateImageProperty>(clip, 0.0, CCommandUpdateImageProperty::RotationFlags{},
                                                           before, after));
    history.Undo();
    const ImagePropertyPtr& now = c->GetImageProperty();
    EXPECT_FLOAT_EQ(now->transform.xOffset, 33);
    EXPECT_EQ(now->internalOffsetX, (1280 - 200) / 2); // the same 200 x 100 pixels, centred
    EXPECT_EQ(now->internalOffsetY, (720 - 100) / 2);
    EXPECT_EQ(now->fitCanvasWidth, 1280);
    EXPECT_EQ(recorder.Find(Notification::ImagePropertyChanged) != nullptr, true);
}

TEST_F(MergeFixture, AnEditInsideAnAnimationRecordsItsSplit)
{
    auto animation = std::static_pointer_cast<CAnimationProperty>(
        CPropertyController::CreateProperty(c, PropertyTypeId::ImageAnimation, 0));
    animation->SetTimes(2, 5);
    CAnimationPropertyController* animations = c->GetAnimationController();
    animations->AddAnimation(animation);
    QString scratch;
    RunNewCommand<TypedEdit>(&scratch, kMergeKeyCaptionInfo, 0, "", "x"); // something to redo
    history.Undo();
    Reset();

    CImageProperty value(nullptr);
    value.transform.xOffset = 40;
    c->SetImagePropertyAt(3, &value, RecordAnimationSplit);
    c->SetImagePropertyAt(3, &value, RecordAnimationSplit); // the same drag goes on
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: SPLIT_ANIMATION");
    EXPECT_EQ(history.RedoCount(), 0);
    ASSERT_FALSE(recorder.codes.empty());
    EXPECT_EQ(recorder.codes.front(), Notification::ImagePropertyReset);
    ExpectMarkedOnce();
    ASSERT_EQ(animations->GetAnimations().size(), 2u);
    const std::vector<AnimationPtr> parts = animations->GetAnimations();

    history.Undo();
    EXPECT_EQ(animations->GetAnimations(), (std::vector<AnimationPtr>{animation}));
    EXPECT_DOUBLE_EQ(animation->GetEndTime(), 5);
    history.Redo();
    EXPECT_EQ(animations->GetAnimations(), parts);
}

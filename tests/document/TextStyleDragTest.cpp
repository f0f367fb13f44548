#include "DocumentTestFixtures.h"

#include "common/TempDir.h"
#include "document/LibraryDragPreviews.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "model/properties/CTextStylePresetManager.h"

#include <QDir>
#include <gtest/gtest.h>

namespace LD = LibraryDragPreviews;

namespace {

// Two presets in the default folder of a private data folder; the shown
// list sorts them by name.
struct TextStyleDrag : DocumentTest {
    TempHome home;
    void SetUp() override
    {
        DocumentTest::SetUp();
        CTextStylePresetManager& m = CTextStylePresetManager::Instance();
        m.Clear();
        const QDir folder(CTextStylePresetManager::GetFolder(TextStyleKind::Default));
        ASSERT_TRUE(writeTestFile(folder.filePath(QStringLiteral("a.json")),
                                  R"({"textStyleName": "Alpha", "textStyleDefault": 1, "textStyleContent": "First",
                                      "textStyleEditFrameWidth": 300, "textStyleEditFrameHeight": 90})"));
        ASSERT_TRUE(writeTestFile(folder.filePath(QStringLiteral("b.json")),
                                  R"({"textStyleName": "Beta", "textStyleDefault": 1, "textStyleContent": "Second"})"));
        m.LoadAll();
        ASSERT_EQ(m.GetShownCount(), 2);
    }
    void TearDown() override { CTextStylePresetManager::Instance().Clear(); }
};

} // namespace

TEST_F(TextStyleDrag, BuildsOneSelectedTextInThePresetsStyle)
{
    CTextStylePresetManager& m = CTextStylePresetManager::Instance();
    LD::BuildDragTextElement(*doc, 1);
    ASSERT_EQ(doc->DragPreviewElements().size(), 1u);
    auto text = std::dynamic_pointer_cast<CTText>(doc->DragPreviewElements().front());
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->IsSelected());
    const TextStylePtr style = text->GetTextProperty()->GetStyle();
    EXPECT_EQ(style->content, m.GetShown(1)->style->content);
    EXPECT_EQ(style->content, QStringLiteral("Second"));
    // The element has a style of its own: editing it leaves the preset be.
    EXPECT_NE(style, m.GetShown(1)->style);
    style->content = QStringLiteral("Changed");
    EXPECT_EQ(m.GetShown(1)->style->content, QStringLiteral("Second"));

    // A second drag-enter while previews exist builds nothing.
    LD::BuildDragTextElement(*doc, 0);
    EXPECT_EQ(doc->DragPreviewElements().size(), 1u);

    // Over a track it takes the text's default length at the pointer.
    LD::PositionDragElements(*doc, LD::NoSnapping, track, 100);
    EXPECT_NEAR(text->GetBeginTime(), 1.0, 1e-6);
    EXPECT_NEAR(text->GetEndTime(), 6.0, 1e-6);
    EXPECT_EQ(LD::GetMarkedTrack(*doc), track);
}

TEST_F(TextStyleDrag, IndexesOutsideTheShownListBuildNothing)
{
    for (int index : {-1, 2, 100}) {
        LD::BuildDragTextElement(*doc, index);
        EXPECT_TRUE(doc->DragPreviewElements().empty()) << index;
    }
    // The index counts in the current category's list.
    CTextStylePresetManager::Instance().SetCategory(TextStyleKind::Custom);
    LD::BuildDragTextElement(*doc, 0);
    EXPECT_TRUE(doc->DragPreviewElements().empty());
}

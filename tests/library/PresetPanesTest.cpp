/*
 * Four preset panes are built with real widgets and driven by simulated mouse input, to check
 * their item names, drag payloads, layout and hover behaviour. PaneFixture makes a pane of the
 * wanted type and gives it a startDrag callback that only records, so a press and a move end as an
 * entry in drags that the test can read. The last test builds the panes while a language file is
 * in force and compares their names with the file's entries.
 */
#include "LibraryTestSupport.h"

#include "core/CMultiLanguage.h"
#include "library/CLibraryItemGrid.h"
#include "library/CPresetGridPane.h"
#include "model/DragImageInfo.h"
#include "timeline/LibraryDragData.h"
#include "uicontrols/CTipWindow.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct PresetDrag {
    int kind;
    std::vector<int> ids;
};

template <typename Pane>
struct PaneFixture {
    PaneFixture()
    {
        // The services are filled in before the pane is made from them. The callback holds this,
        // so a fixture has to stay at its address while its pane lives.
        services.tip = &tip;
        services.startDrag = [this](QWidget*, int kind, const std::vector<int>& ids, const QRect&,
                                    const IDragDropRender*) { drags.push_back({kind, ids}); };
        pane = std::make_unique<Pane>(services, QStringLiteral("Pane"));
        pane->resize(296, 700);
        pane->show();
        QApplication::processEvents();
    }
    std::vector<QString> names() const
    {
        std::vector<QString> out;
        for (const auto& item : pane->Items())
            out.push_back(item->displayName);
        return out;
    }
    // Presses, moves one pixel and releases on the item at this position, which must exist. It
    // suits panes that start a drag after a single pixel; the filter test sends its own mouse
    // events because that pane waits longer.
    PresetDrag dragOf(int position)
    {
        drags.clear();
        const QPoint at = pane->Items()[size_t(position)]->itemRect.center();
        QTest::mousePress(pane->Grid(), Qt::LeftButton, {}, at);
        QTest::mouseMove(pane->Grid(), at + QPoint(1, 0));
        QTest::mouseRelease(pane->Grid(), Qt::LeftButton, {}, at);
        // An empty id list tells the caller that no drag began.
        return drags.empty() ? PresetDrag{0, {}} : drags.front();
    }

    // Members are destroyed in reverse order, so the pane goes first, while the tip and the drag
    // list that its services refer to still exist. Keep the pane last.
    LibraryFixture fixture;
    CTipWindow tip;
    LibraryServices services;
    std::vector<PresetDrag> drags;
    std::unique_ptr<Pane> pane;
};

} // namespace

TEST(AnimationLibrary, NinePresetsBelowTheHeaderDraggedByType)
{
    PaneFixture<CAnimationLibraryWnd> f;
    EXPECT_EQ(f.names(), (std::vector<QString>{"Custom", "Restore", "No Opacity", "Full Opacity", "Tilt Left",
                                                "Tilt Right", "Scale Up", "Scale Down", "Scale to Fit"}));
    EXPECT_EQ(f.pane->Grid()->geometry().top(), 34);
    // Counted from 0, position 4 is "Tilt Left", and the payload is the same number.
    const PresetDrag tilt = f.dragOf(4);
    EXPECT_EQ(tilt.kind, LibraryDrag::Animation);
    EXPECT_EQ(tilt.ids, std::vector<int>{4});
    for (const auto& item : f.pane->Items()) {
        EXPECT_TRUE(item->previewPath.endsWith(QStringLiteral("/Animation/") +
                                               QString::fromLatin1(item->def.preview)));
        EXPECT_FALSE(item->thumbnail.isNull()) << item->def.thumbnail;
    }
    SavePicture(*f.pane, QStringLiteral("AnimationLibrary"));
}

TEST(AdvanceLibrary, ToolsCarryTheirPayloadsAndOnlyClipsPreview)
{
    PaneFixture<CAdvanceLibraryWnd> f;
    EXPECT_EQ(f.names(),
              (std::vector<QString>{"Remove Color", "Color LUTs", "Clip Speed", "Mosaic", "Color Pass"}));
    EXPECT_EQ(f.pane->Grid()->geometry().top(), 40);
    struct Case {
        int position, kind, id;
    };
    // Here the payload is not the position, and the kind changes from tool to tool: position 0
    // drags as filter 24, while position 3 drags as annotation 6.
    const Case cases[] = {{0, LibraryDrag::Filter, 24}, {1, LibraryDrag::Filter, 23}, {2, LibraryDrag::ClipSpeed, 0},
                          {3, LibraryDrag::Annotation, 6}, {4, LibraryDrag::Filter, 29}};
    for (const Case& c : cases) {
        const PresetDrag d = f.dragOf(c.position);
        EXPECT_EQ(d.kind, c.kind) << c.position;
        EXPECT_EQ(d.ids, std::vector<int>{c.id}) << c.position;
    }
    // Color LUTs and Mosaic show their tip but play nothing.
    for (int position : {1, 3}) {
        const QPoint at = f.pane->Items()[size_t(position)]->itemRect.center();
        f.pane->Grid()->OnMouseHover(at);
        EXPECT_EQ(f.tip.text(), f.pane->Items()[size_t(position)]->displayName);
        EXPECT_FALSE(f.pane->Items()[size_t(position)]->previewing.load());
    }
    // The counterpart to the loop above: the same call on Remove Color does start a preview, so
    // the false results there come from the items and not from the way they are hovered.
    f.pane->Grid()->OnMouseHover(f.pane->Items()[0]->itemRect.center());
    EXPECT_TRUE(f.pane->Items()[0]->previewing.load());
    SavePicture(*f.pane, QStringLiteral("AdvanceLibrary"));
}

TEST(FilterLibrary, TwentyThreeFiltersDraggedAfterThreePixelsWithoutTips)
{
    PaneFixture<CImageFilterLibraryWnd> f;
    const auto names = f.names();
    ASSERT_EQ(names.size(), 23u);
    EXPECT_EQ(names[0], QStringLiteral("Black & White"));
    // The trade mark sign is appended by its code point, which keeps the source in plain ASCII.
    EXPECT_EQ(names[5], QStringLiteral("Tonvari") + QChar(0x2122));
    EXPECT_EQ(names[19], QStringLiteral("Four Seasons"));
    // 23 items in 2 columns at this width: 12 rows of content.
    EXPECT_EQ(f.pane->Grid()->Geometry().rows, 12);

    CLibraryItemGrid* grid = f.pane->Grid();
    const QPoint at = f.pane->Items()[19]->itemRect.center();
    f.drags.clear();
    QTest::mousePress(grid, Qt::LeftButton, {}, at);
    // The distance counts per axis: 3 across and 3 down start nothing, although the diagonal is
    // about 4.2 pixels, while 4 across with 0 down does.
    QTest::mouseMove(grid, at + QPoint(3, 3));
    EXPECT_TRUE(f.drags.empty());
    QTest::mouseMove(grid, at + QPoint(4, 0));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, at + QPoint(4, 0));
    ASSERT_EQ(f.drags.size(), 1u);
    EXPECT_EQ(f.drags[0].kind, LibraryDrag::Filter);
    // Filters travel by id, not by position: position 19 carries 22, and position 22 below carries
    // 28.
    EXPECT_EQ(f.drags[0].ids, std::vector<int>{22});

    grid->Scroll(GridScroll::Bottom);
    // The rectangle is read after scrolling, so that the point lies on the item where it is now
    // shown.
    const QPoint last = f.pane->Items()[22]->itemRect.center();
    f.drags.clear();
    QTest::mousePress(grid, Qt::LeftButton, {}, last);
    // Vertical travel starts a drag too.
    QTest::mouseMove(grid, last + QPoint(0, 5));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, last);
    ASSERT_EQ(f.drags.size(), 1u);
    EXPECT_EQ(f.drags[0].ids, std::vector<int>{28});

    // The grid is still at the bottom, so the point is still on the last filter; neither a tip nor
    // a delayed hover may be waiting.
    grid->OnMouseHover(last);
    EXPECT_FALSE(f.tip.isPending());
    EXPECT_FALSE(grid->HoverPending());
    grid->Scroll(GridScroll::Top);
    SavePicture(*f.pane, QStringLiteral("FilterLibrary"));
}

TEST(AudioEffectLibrary, FadesDragByIndexAndFitWithoutScrolling)
{
    PaneFixture<CAudioEffectLibraryWnd> f;
    EXPECT_EQ(f.names(), (std::vector<QString>{"Fade In", "Fade Out"}));
    const PresetDrag out = f.dragOf(1);
    EXPECT_EQ(out.kind, LibraryDrag::AudioEffect);
    EXPECT_EQ(out.ids, std::vector<int>{1});
    // One column between 120 and 240 pixels; both items fit in 200.
    f.pane->resize(200, 34 + 200);
    // Of the 234 pixels of height, 34 belong to the header, which leaves the grid 200. Processing
    // events delivers the resize before the geometry is read.
    QApplication::processEvents();
    EXPECT_EQ(f.pane->Grid()->Geometry().columns, 1);
    EXPECT_FALSE(f.pane->Grid()->Geometry().scrollShown);
    EXPECT_FALSE(f.pane->Items()[0]->thumbnail.isNull());
    // The tip shows the name, once per entry into the item.
    f.pane->Grid()->OnMouseHover(f.pane->Items()[0]->itemRect.center());
    EXPECT_EQ(f.tip.text(), QStringLiteral("Fade In"));
}

TEST(PresetPanes, ItemNamesComeFromTheLanguageFileAndOthersKeepTheirEnglish)
{
    // Held by pointer so that the test can end the translation before it compares. The entry for
    // Mosaic stands under LibraryAnnotation although the item is in the advance pane, in line with
    // its annotation payload.
    auto language = std::make_unique<ScopedLanguageFile>(
        "[LibraryAnimation]\nIDS_LIBRARY_ANIMATION_RESTORE=Wiederherstellen\n"
        "[LibraryAdvance]\nIDS_ADVANCE_CLIP_SPEED=Tempo\n"
        "[LibraryAnnotation]\nIDS_ANNOTATION_BLUR_HIGHLIGHT_MOSAIC=Mosaik\n"
        "[LibraryFilter]\nIDS_FILTER_RGB=RVB\n"
        "[LibraryAudioEffect]\nIDS_LIBRARY_AUDIO_EFFECT_FADE_IN=Einblenden\n");
    ASSERT_TRUE(language->ok());
    struct Case {
        const char* pane;
        std::vector<QString> names;
        size_t position;
        const char* expected;
    };
    // Each row builds a pane of its own while the language file is in force and keeps the names as
    // strings, so they outlive the pane. The rows that expect English ("Custom", "Remove Color",
    // "Black & White") are items the file has no entry for.
    const Case cases[] = {
        {"animation", PaneFixture<CAnimationLibraryWnd>().names(), 1, "Wiederherstellen"},
        {"animation", PaneFixture<CAnimationLibraryWnd>().names(), 0, "Custom"},
        {"advance", PaneFixture<CAdvanceLibraryWnd>().names(), 2, "Tempo"},
        {"advance", PaneFixture<CAdvanceLibraryWnd>().names(), 3, "Mosaik"},
        {"advance", PaneFixture<CAdvanceLibraryWnd>().names(), 0, "Remove Color"},
        {"filter", PaneFixture<CImageFilterLibraryWnd>().names(), 1, "RVB"},
        {"filter", PaneFixture<CImageFilterLibraryWnd>().names(), 0, "Black & White"},
        {"audio effect", PaneFixture<CAudioEffectLibraryWnd>().names(), 0, "Einblenden"},
    };
    language.reset();
    for (const Case& c : cases) {
        // Stops before the index below could run past a list that came out too short.
        ASSERT_LT(c.position, c.names.size()) << c.pane;
        EXPECT_EQ(c.names[c.position], QString::fromUtf8(c.expected)) << c.pane;
    }
}

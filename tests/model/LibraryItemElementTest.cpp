#include "ModelFixtures.h"

#include "common/TempDir.h"
#include "model/CAdvanceItemManager.h"
#include "model/TimelineSkin.h"
#include "model/elements/CTAnnotationBasic.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTOverlay.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

constexpr int kLibraryShift = 0x4;

class DragViewer : public FakeViewer {
public:
    bool IsInDrag() const override { return inDrag; }
    void ShowSelectionContextMenu() override { menu = "selection"; }
    void ShowElementContextMenu() override { menu = "element"; }
    bool inDrag = false;
    std::string menu;
};

// An annotation, an overlay and a caption side by side on one track, laid
// out in a window that can be told it is dragging.
struct LibraryItems : ::testing::Test {
    TempHome home;
    DocumentFixture f{skinned()};
    DragViewer viewer;
    std::shared_ptr<CTAnnotationBasic> annotation;
    std::shared_ptr<CTOverlay> overlay;
    std::shared_ptr<CTCaption> caption;
    OverlayItemPtr item = std::make_shared<COverlayItem>();

    static DocumentServices skinned()
    {
        auto skin = std::make_shared<TimelineSkin>();
        skin->overlayThumbnail = QImage(160, 90, QImage::Format_ARGB32_Premultiplied);
        skin->overlayThumbnail.fill(Qt::red);
        DocumentServices services;
        services.skin = skin;
        return services;
    }
    void SetUp() override
    {
        f.doc->SetViewer(&viewer);
        item->id = 5;
        item->caption = QStringLiteral("Sparks");
        item->elementVideo = home.file(QStringLiteral("sparks.mp4"));
        ASSERT_TRUE(writeTestFile(item->elementVideo, "not really a video"));
        annotation = CTAnnotationBasic::Create(
            f.track, f.doc, CAdvanceItemManager::Instance().FindAnnotationItem(CAdvanceItemManager::Mosaic));
        overlay = CTOverlay::Create(f.track, f.doc, item);
        caption = CTCaption::Create(f.track, f.doc);
        ASSERT_TRUE(annotation && overlay && caption);
        place(annotation, 0, 4);
        place(overlay, 4, 8);
        place(caption, 8, 12);
        f.doc->Layout(viewer.client);
    }
    void place(const ElementPtr& e, double b, double end)
    {
        e->SetBeginTime(b);
        e->SetEndTime(end);
        e->Select(0);
        f.track->AddChild(e);
    }
    static QPoint middle(const CTElement& e)
    {
        const TRect r = e.GetBodyRect();
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

} // namespace

// Overlays and annotations take the mouse like a caption, except that the
// release selects even while the window is dragging.
TEST_F(LibraryItems, ButtonsSelectLikeACaptionButReleaseIgnoresTheDrag)
{
    for (CTElement* e : {static_cast<CTElement*>(annotation.get()), static_cast<CTElement*>(overlay.get())}) {
        SCOPED_TRACE(e->GetTypeCode());
        CTElement* other = e == annotation.get() ? static_cast<CTElement*>(overlay.get()) : annotation.get();
        other->Select(1);
        EXPECT_TRUE(e->OnLButtonDown(0, middle(*e)));
        EXPECT_TRUE(e->IsSelected());
        EXPECT_FALSE(other->IsSelected()) << "a plain click makes it the only selection";

        other->Select(1);
        viewer.inDrag = true;
        EXPECT_TRUE(e->OnLButtonUp(0, middle(*e)));
        EXPECT_FALSE(other->IsSelected());
        viewer.inDrag = false;

        // Shift on a selected element deselects it at the release.
        EXPECT_TRUE(e->OnLButtonDown(kLibraryShift, middle(*e)));
        EXPECT_TRUE(e->OnLButtonUp(kLibraryShift, middle(*e)));
        EXPECT_FALSE(e->IsSelected());

        // Right button: nothing on a selected element; with shift an
        // unselected one joins the selection, without it becomes the only one.
        e->Select(1);
        EXPECT_FALSE(e->OnRButtonDown(0, middle(*e)));
        e->Select(0);
        other->Select(1);
        EXPECT_TRUE(e->OnRButtonDown(kLibraryShift, middle(*e)));
        EXPECT_TRUE(e->IsSelected() && other->IsSelected());
        e->Select(0);
        EXPECT_TRUE(e->OnRButtonDown(0, middle(*e)));
        EXPECT_TRUE(e->IsSelected());
        EXPECT_FALSE(other->IsSelected());
        viewer.menu.clear();
        EXPECT_TRUE(e->OnRButtonUp(0, middle(*e)));
        EXPECT_EQ(viewer.menu, "element");

        e->SetLocked(1);
        EXPECT_FALSE(e->OnLButtonDown(0, middle(*e)));
        EXPECT_FALSE(e->OnRButtonDown(0, middle(*e)));
        e->SetLocked(0);
        e->Select(0);
    }

    // The caption waits for the drag to end.
    caption->Select(1);
    annotation->Select(1);
    viewer.inDrag = true;
    EXPECT_FALSE(caption->OnLButtonUp(0, middle(*caption)));
    EXPECT_TRUE(annotation->IsSelected());
    viewer.inDrag = false;

    // The caption's right button takes the modifiers the other way round and
    // answers true on a selected caption too.
    caption->Select(1);
    annotation->Select(1);
    EXPECT_TRUE(caption->OnRButtonDown(0, middle(*caption)));
    EXPECT_TRUE(caption->IsSelected() && annotation->IsSelected()) << "a plain right click joins the selection";
    EXPECT_TRUE(caption->OnRButtonDown(kLibraryShift, middle(*caption)));
    EXPECT_TRUE(caption->IsSelected());
    EXPECT_FALSE(annotation->IsSelected()) << "with shift the caption becomes the only selection";
}

// The video file is looked at once, not on every layout, until the check
// is forgotten; a new path is always looked at.
TEST_F(LibraryItems, OverlayLayoutReusesItsFileCheck)
{
    EXPECT_EQ(item->fileState.load(), COverlayItem::FileReady);
    EXPECT_FALSE(overlay->GetThumbnailRect().IsEmpty());

    ASSERT_TRUE(QFile::remove(item->elementVideo));
    f.doc->Layout(viewer.client);
    EXPECT_EQ(item->fileState.load(), COverlayItem::FileReady) << "the answer of the first layout holds";
    EXPECT_FALSE(overlay->GetThumbnailRect().IsEmpty());

    overlay->ForgetFileCheck();
    f.doc->Layout(viewer.client);
    EXPECT_EQ(item->fileState.load(), COverlayItem::FileMissing);
    EXPECT_TRUE(overlay->GetThumbnailRect().IsEmpty());

    item->elementVideo = home.file(QStringLiteral("other.mp4"));
    ASSERT_TRUE(writeTestFile(item->elementVideo, "x"));
    f.doc->Layout(viewer.client);
    EXPECT_EQ(item->fileState.load(), COverlayItem::FileReady);
    EXPECT_FALSE(overlay->GetThumbnailRect().IsEmpty());
}

/*
 * Checks the pane that turns the document's selection into a column of panels, from the routing of
 * notification codes to titles, stacking and scrolling. A test usually puts filters on the
 * fixture's picture, sizes the pane and calls SelectOnly, whose notification makes the pane choose
 * and place its panels; the test then reads back type ids, titles and rectangles. The panels exist
 * from the start and are hidden while unused, so FindPanel also finds one that is not shown. Pixel
 * figures hold at the fixture's 96 DPI, except in the parameterised suite, which builds a pane for
 * each DPI.
 */
#include "PanelFixture.h"

#include "panels/CPropertyBehaviorWnd.h"
#include "model/NotificationCodes.h"
#include "panels/PanelCatalogue.h"
#include "panels/SliderSettingsPanels.h"
#include "uicontrols/CMoScrollControl.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"

#include <QFontMetrics>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

TEST(PropertyPaneRouting, EachCodeReachesItsPanelsInOrder)
{
    // The order within a row counts, since vectors compare element by element: {34, 35} would not
    // match {35, 34}. An empty list means the code reaches no panel.
    struct Row {
        int code;
        std::vector<int> panels;
    };
    const Row rows[] = {
        {1, {}},        {2, {}},        {3, {}},       {4, {1, 40}},   {5, {39}},      {6, {40}},
        {7, {40}},      {8, {}},        {9, {-1}},     {10, {-1}},     {11, {1, 40}},  {12, {33}},
        {13, {34, 35}}, {14, {36}},     {15, {2, 33}}, {16, {12}},     {17, {1, 40}},  {18, {33}},
        {19, {}},       {21, {}},       {81, {36}},     {84, {}},
    };
    // The second argument matters for code 16, which yields that very type: 12 here gives {12},
    // and 31 below gives {31}.
    for (const Row& r : rows)
        EXPECT_EQ(RoutedPanelTypes(r.code, 12), r.panels) << "code " << r.code;
    EXPECT_EQ(RoutedPanelTypes(16, 31), std::vector<int>{31}) << "16 goes to the type it names";
}

struct PropertyPane : PanelFixture {
    std::vector<int> shownTypes() const
    {
        std::vector<int> out;
        for (CPropertySubWnd* p : pane->shownPanels())
            out.push_back(p->GetTypeId());
        return out;
    }
    // Qt counts 120 units to a wheel notch, so -240 is two notches. A negative delta moves the
    // content up and raises the scroll position.
    void wheel(int delta)
    {
        const QPointF at(10, 10);
        QWheelEvent e(at, pane->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(pane.get(), &e);
    }
};

TEST_F(PropertyPane, StartsEmptyWithItsHint)
{
    EXPECT_TRUE(pane->shownPanels().empty());
    EXPECT_FALSE(pane->hint()->isHidden());
    EXPECT_TRUE(pane->scrollBar()->isHidden());
    // Hidden panels still count in panels(), which is why its size can be compared with the number
    // of recipes while nothing is shown.
    for (CPropertySubWnd* p : pane->panels())
        EXPECT_TRUE(p->isHidden()) << p->GetTypeId();
    EXPECT_EQ(pane->panels().size(), PanelRecipes().size());
}

TEST_F(PropertyPane, TheHintWrapsInsideThePaneInsteadOfBeingCut)
{
    pane->resize(300, 600);
    pane->show();
    const QImage shot = pane->hint()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The corner pixel stands for the background, and any pixel that differs from it counts as
    // ink. The start values top = height and bottom = -1 survive if nothing is drawn, which the
    // assertion on bottom catches before the height is computed.
    const QRgb back = shot.pixel(0, 0);
    int top = shot.height(), bottom = -1;
    bool edgeInk = false;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != back) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                // Ink in the first or last column or in the last row means that text was cut
                // there. The top row is not tested.
                edgeInk |= x == 0 || x == shot.width() - 1 || y == shot.height() - 1;
            }
    ASSERT_GE(bottom, 0) << "no text drawn";
    EXPECT_FALSE(edgeInk) << "the text runs into the hint's edges";
    // More than one line of the hint's font.
    EXPECT_GT(bottom - top + 1, QFontMetrics(CSkinResources::FontTahoma16()).height());
}

TEST_F(PropertyPane, AClipsPanelIsTitledWithItsFileNameNotItsPath)
{
    SelectOnly(picture);
    ASSERT_TRUE(pane->FindPanel(1));
    ASSERT_FALSE(pane->FindPanel(1)->isHidden());
    EXPECT_EQ(picture->GetName(), QStringLiteral("/media/p0.png")); // what the engine opens
    EXPECT_EQ(pane->FindPanel(1)->GetTitle(), QStringLiteral("p0.png"));
}

TEST_F(PropertyPane, RunsOfOneTypeShareAPanelTitledWithTheirCount)
{
    // Two runs of type 9 come before the single one of type 5, so the panels follow in the order
    // 1, 9, 5, and the panel for 9 holds both runs as its selection.
    AddFilter(picture, 9, 0, 2);
    AddFilter(picture, 9, 3, 5);
    AddFilter(picture, 5, 0, 10);
    pane->resize(320, 1000);
    SelectOnly(picture);
    EXPECT_EQ(shownTypes(), (std::vector<int>{1, 9, 5}));
    EXPECT_EQ(pane->FindPanel(9)->GetTitle(), QStringLiteral("Blur (2)"));
    EXPECT_EQ(pane->FindPanel(9)->GetSelection().size(), 2u);
    EXPECT_EQ(pane->FindPanel(5)->GetTitle(), QStringLiteral("Exposure"));
    EXPECT_TRUE(pane->hint()->isHidden());
    // Each panel starts where the one above ends: 0 + 393 = 393, then 393 + 142 = 535. The column
    // ends at 643, inside the 1000 pixels of the pane, so no scroll bar narrows the 319 pixels
    // left beside the one-pixel left margin.
    EXPECT_EQ(pane->FindPanel(1)->geometry(), QRect(1, 0, 319, 393));
    EXPECT_EQ(pane->FindPanel(9)->geometry(), QRect(1, 393, 319, 142));
    EXPECT_EQ(pane->FindPanel(5)->geometry(), QRect(1, 535, 319, 108));
    EXPECT_TRUE(pane->FindPanel(4)->isHidden());
    EXPECT_FALSE(pane->FindPanel(4)->HasSelection());
}

TEST_F(PropertyPane, SameIdsKeepThePanesStateUnlessTheFlagIsSet)
{
    // The runs cover 0-1, 2-3, 4-5 and 6-7. They share one panel, so it is the low pane set below,
    // 200 pixels, that makes the content overflow.
    for (int i = 0; i < 4; ++i)
        AddFilter(picture, 12, i * 2.0, i * 2.0 + 1);
    AddFilter(picture, 4, 0, 10);
    pane->resize(320, 200);
    SelectOnly(picture);
    ASSERT_FALSE(pane->scrollBar()->isHidden());
    // Two notches give 40, so a notch is worth 20 pixels. The position then serves as a marker: it
    // survives if the pane ignores a notification and falls to 0 if the panels are assigned again.
    wheel(-240);
    ASSERT_EQ(pane->scrollPosition(), 40);
    SelectOnly(picture, 0);
    EXPECT_EQ(pane->scrollPosition(), 40) << "same properties, flag clear: nothing happens";
    SelectOnly(picture, 1);
    EXPECT_EQ(pane->scrollPosition(), 0) << "with the flag the panels are assigned again";
}

TEST_F(PropertyPane, EmptySelectionsClearOrLeaveThePane)
{
    AddFilter(picture, 12, 0, 10);
    SelectOnly(picture);
    ASSERT_EQ(shownTypes(), (std::vector<int>{1, 12}));
    SelectOnly(nullptr);
    EXPECT_TRUE(shownTypes().empty());
    EXPECT_FALSE(pane->hint()->isHidden());
    EXPECT_TRUE(pane->FindPanel(12)->isHidden());
    // Clearing does more than hide a panel: its title is emptied too, so no old caption is left
    // behind.
    EXPECT_EQ(pane->FindPanel(12)->GetTitle(), QString());

    ElementPtr second = PlaceImage(doc, track, 12, 20);
    AddFilter(second, 14, 12, 20);
    // Both elements are selected by hand because SelectOnly would deselect one of them. One
    // notification follows when both are set, so the pane judges the final selection.
    picture->Select(1);
    second->Select(1);
    doc->NotifySelectedPropertiesChanged(0);
    EXPECT_TRUE(shownTypes().empty()) << "two elements: the hint";
    EXPECT_FALSE(pane->hint()->isHidden());
}

TEST_F(PropertyPane, ASelectedFilterBarAloneShowsItsPanel)
{
    AddFilter(picture, 12, 0, 10);
    FilterPropertyPtr vignette = AddFilter(picture, 14, 0, 10);
    // The picture is deselected first; otherwise its own panel, type 1, would be listed as well.
    SelectOnly(nullptr);
    vignette->Select(1);
    doc->NotifySelectedPropertiesChanged(0);
    EXPECT_EQ(shownTypes(), std::vector<int>{14});
}

TEST_F(PropertyPane, ShowsTheListTheNotificationCarries)
{
    FilterPropertyPtr vignette = AddFilter(picture, 14, 0, 10);
    SelectOnly(nullptr);
    ASSERT_TRUE(shownTypes().empty());
    // Nothing is selected, so a list the pane made itself would be empty.
    CObserverNotificationData carried(Notification::SelectedPropertiesChanged);
    carried.properties = PropertyList{vignette};
    // The pane is called directly, not through the document, so the record arrives with exactly
    // the fields set here.
    pane->OnDocumentNotify(carried);
    EXPECT_EQ(shownTypes(), std::vector<int>{14});
    EXPECT_EQ(pane->selection(), PropertyList{vignette});

    // A record without a list: the pane asks the selection itself.
    CObserverNotificationData bare(Notification::SelectedPropertiesChanged);
    pane->OnDocumentNotify(bare);
    EXPECT_TRUE(shownTypes().empty());
    picture->Select(1);
    bare.element = picture.get();
    pane->OnDocumentNotify(bare);
    EXPECT_EQ(shownTypes(), (std::vector<int>{1, 14}));
}

TEST_F(PropertyPane, ScrollBarAppearsOnePixelPastTheClientAndClamps)
{
    // The heights add up to 393 + 166 + 108 = 667, the exact pane height at which no bar is
    // needed. At 666 the bar takes 17 pixels: the panels shrink from 319 to 302 and the bar starts
    // at 1 + 302 = 303.
    AddFilter(picture, 12, 0, 10); // 166, under the picture's 393
    AddFilter(picture, 5, 0, 10);  // 108
    pane->resize(320, 667);
    SelectOnly(picture);
    EXPECT_TRUE(pane->scrollBar()->isHidden()) << "content exactly as tall as the client";
    EXPECT_EQ(pane->FindPanel(12)->width(), 319);
    pane->resize(320, 666);
    EXPECT_FALSE(pane->scrollBar()->isHidden());
    EXPECT_EQ(pane->FindPanel(12)->width(), 302);
    EXPECT_EQ(pane->scrollBar()->geometry(), QRect(303, 0, 17, 666));

    wheel(100);
    EXPECT_EQ(pane->scrollPosition(), 0) << "less than one notch does nothing";
    // Three notches would move 60 pixels, but the range ends at 667 - 666 = 1. The panels move
    // with the position, so the first one lands at y = -1.
    wheel(-360);
    EXPECT_EQ(pane->scrollPosition(), 1) << "clamped to maximum minus page";
    EXPECT_EQ(pane->FindPanel(1)->y(), -1);
    wheel(240);
    EXPECT_EQ(pane->scrollPosition(), 0) << "clamped to the start";
    pane->OnVScroll(CXeScrollBarBase::SB_BOTTOM, 0);
    EXPECT_EQ(pane->scrollPosition(), 1);
    pane->resize(320, 800);
    EXPECT_TRUE(pane->scrollBar()->isHidden());
    EXPECT_EQ(pane->scrollPosition(), 0) << "the position resets when the bar hides";
}

TEST_F(PropertyPane, ReloadingBehaviourListsWithoutPresetsLeavesOnlyNone)
{
    pane->ReloadBehaviorStyleLists();
    auto* behavior = dynamic_cast<CPropertyBehaviorWnd*>(pane->FindPanel(PropertyTypeId::Behavior));
    ASSERT_TRUE(behavior);
    // Each page must hold the single id 0, so the check also fails if a page loses that entry or
    // lists it twice.
    for (CPropertyBehaviorPage* page :
         std::initializer_list<CPropertyBehaviorPage*>{behavior->inPage(), behavior->duringPage(), behavior->outPage()})
        EXPECT_EQ(page->styleIds(), std::vector<int>{0});
}

// Expected figures for one DPI: the panel's width without and with the scroll bar, and the height
// of the type 12 panel.
struct DpiCase {
    int dpi;
    int panelWidth, narrowWidth, panelHeight;
};
// Names the case in test listings instead of its bytes.
void PrintTo(const DpiCase& c, std::ostream* out)
{
    *out << c.dpi << " dpi";
}

class PropertyPaneAtDpi : public PanelFixture, public ::testing::WithParamInterface<DpiCase> {};

TEST_P(PropertyPaneAtDpi, LaysOutScaledWithAndWithoutTheScrollBar)
{
    const DpiCase c = GetParam();
    // The fixture's skin is at 96: the pane is made again at the case's DPI.
    doc->Detach(pane.get());
    pane.reset();
    // This skin must be set before the pane is built, so that the panels are created and measured
    // at the case's DPI.
    PanelSkin scaled(c.dpi);
    pane = std::make_unique<CPropertyWnd>(PaneServices());
    doc->Attach(pane.get());
    AddFilter(picture, 12, 0, 10);
    pane->resize(CDpiHelper::ScaleX(320), 4000);
    pane->show();
    SelectOnly(picture);
    CPropertySubWnd* sharpen = pane->FindPanel(12);
    EXPECT_EQ(sharpen->width(), c.panelWidth);
    EXPECT_EQ(sharpen->height(), c.panelHeight);
    // The pane is first made as tall as both panels, where the full width must hold, then one
    // pixel shorter, where the bar must appear and narrow the panel.
    const int content = sharpen->height() + pane->FindPanel(1)->height();
    pane->resize(CDpiHelper::ScaleX(320), content);
    EXPECT_EQ(sharpen->width(), c.panelWidth);
    pane->resize(CDpiHelper::ScaleX(320), content - 1);
    EXPECT_EQ(sharpen->width(), c.narrowWidth);
    // The pane goes before `scaled` does: the skin's destructor resets the resources and the DPI
    // at the end of this scope, and the pane, a member, would outlive it.
    doc->Detach(pane.get());
    pane.reset();
}

// The height of 166 scales exactly, to 249 at 144 DPI and 332 at 192. The bar costs 17, 25 and 34
// pixels, the difference between the two widths of each case.
INSTANTIATE_TEST_SUITE_P(Dpi, PropertyPaneAtDpi,
                         ::testing::Values(DpiCase{96, 319, 302, 166}, DpiCase{144, 479, 454, 249},
                                           DpiCase{192, 638, 604, 332}));

} // namespace

namespace {

TEST_F(PropertyPane, ATextElementsTransformIsNotOfferedInTheImagePanel)
{
    ElementPtr text = CElementFactory::CreateTextElement(doc, track, nullptr);
    ASSERT_TRUE(text);
    text->SetBeginTime(30);
    text->SetEndTime(35);
    track->AddChild(text);
    AddFilter(text, 12, 30, 35);
    SelectOnly(text);
    // The element's own list still begins with an image property, which shows that the pane leaves
    // it out and that the element does not lack it.
    PropertyList all;
    text->GetController()->CollectPanelProperties(all);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front()->GetPropertyType(), PropertyTypeId::Image) << "the element does carry one";
    // The text panel edits it instead, above the filter's panel.
    ASSERT_EQ(pane->shownPanels().size(), 2u);
    EXPECT_EQ(pane->shownPanels()[0]->GetTypeId(), PropertyTypeId::Text);
    for (CPropertySubWnd* p : pane->shownPanels())
        EXPECT_NE(p->GetTypeId(), PropertyTypeId::Image);
}

} // namespace

/*
 * Builds text, caption and picture elements for a small timeline document and checks their default
 * length, edit mode, cloning, cutting, trimming and painting. Helpers create an element, give it a
 * span in seconds and add it to the fixture's track; others count pixels of a painted image by
 * colour or brightness. Tests of the default length install a local options object as the global
 * one and take it out again at the end. Painting the whole document needs a Layout call first, and
 * the rectangles examined afterwards come from the elements.
 */
#include "ModelFixtures.h"

#include "core/COptions.h"
#include "core/CTimingOptions.h"
#include "common/TempDir.h"
#include "model/TimelineInvariants.h"
#include "model/TimelineSkin.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTImage.h"
#include "model/elements/CTText.h"
#include "model/elements/CTimelineMarkerItem.h"
#include "model/properties/CFilterProperty.h"
#include "model/properties/CTextAnimationProperty.h"
#include "model/properties/CTextProperty.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QString artifacts()
{
    // Neither the result of mkpath nor that of the later image saves is checked, so an unwritable
    // folder costs the pictures and fails no test.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/model");
    QDir().mkpath(folder);
    return folder;
}

std::shared_ptr<CTText> addText(DocumentFixture& f, const QString& content, double b, double e)
{
    auto style = std::make_shared<CTextStyleData>();
    style->content = content;
    style->editFrameWidth = 400;
    style->editFrameHeight = 120;
    auto t = CTText::Create(f.track, f.doc, style);
    t->SetBeginTime(b);
    t->SetEndTime(e);
    f.track->AddChild(t);
    return t;
}

std::shared_ptr<CTCaption> addCaption(DocumentFixture& f, const QString& text, double b, double e)
{
    auto c = CTCaption::Create(f.track, f.doc);
    c->GetContent()->SetText(text);
    c->SetBeginTime(b);
    c->SetEndTime(e);
    f.track->AddChild(c);
    return c;
}

// Pixels of a colour inside a rectangle.
int countColour(const QImage& image, const QRect& r, const QColor& c)
{
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence the <= tests.
    // Clipping to the image keeps pixelColor away from invalid coordinates, and an empty rectangle
    // counts 0.
    for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), image.height() - 1); ++y)
        for (int x = std::max(r.left(), 0); x <= std::min(r.right(), image.width() - 1); ++x)
            n += image.pixelColor(x, y) == c;
    return n;
}

// Pixels of drawn text (anti-aliased, so by brightness) inside a rectangle.
int countBright(const QImage& image, const QRect& r)
{
    int n = 0;
    // Lightness is the mean of the largest and smallest channel, 0 to 255. White gives 255 and the
    // grey 0xC8C8C8 gives 200, so both count; pure red gives about 127 and does not.
    for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), image.height() - 1); ++y)
        for (int x = std::max(r.left(), 0); x <= std::min(r.right(), image.width() - 1); ++x)
            n += image.pixelColor(x, y).lightness() > 140;
    return n;
}

} // namespace

TEST(TextElement, TextCaptionAndPictureEndOnTheFrameNearestTheirDefault)
{
    TempHome home;
    COptions options;
    COptions::SetInstance(&options);
    struct Case {
        double fps, stored, frames; // the nearest whole frame count, at least one
    };
    // Frames are seconds times rate, rounded: 5 s at 29.97 is 149.85, so 150 frames, and 2 s at
    // 23.97 is 47.94, so 48. The 0.004 s at 59.94 makes 0.24, which would round to nothing and is
    // raised to 1.
    const Case cases[] = {
        {30, 5.0, 150}, {29.97, 5.0, 150}, {23.97, 2.0, 48}, {59.94, 0.004, 1}, {25, 3.0, 75},
    };
    for (const Case& c : cases) {
        {
            // The inner block destroys the group lock before the elements are built and
            // ApplyDefaultDuration needs the durations.
            COptionsGroupLock<CTimingOptions> timing(options.GetTimingOptions());
            timing->textDuration = timing->imageDuration = timing->captionDuration = c.stored;
        }
        DocumentFixture f;
        f.viewer.fps = c.fps;
        auto text = addText(f, QStringLiteral("Hi"), 0, 10);
        auto caption = addCaption(f, QStringLiteral("Hi"), 0, 10);
        auto picture = CTImage::Create(f.track, f.doc, MakeMedia("/m/a.png", 0, MediaKind::Image));
        for (const ElementPtr& e : {ElementPtr(text), ElementPtr(caption), ElementPtr(picture)}) {
            e->ApplyDefaultDuration();
            EXPECT_DOUBLE_EQ(e->GetBeginTime(), 0);
            EXPECT_NEAR(e->GetEndTime(), c.frames / c.fps, 1e-9) << e->GetTypeCode() << " " << c.stored << " at " << c.fps;
        }
        EXPECT_DOUBLE_EQ(text->GetEndTime(), picture->GetEndTime());
    }
    // The global pointer aims at a local object, so it must be cleared before returning. The
    // checks above are EXPECTs, which carry on after a failure; a failed ASSERT would return early
    // and skip this line.
    COptions::SetInstance(nullptr);
}

TEST(TextElement, EditModeCapabilitiesAndDefaultLength)
{
    TempHome home;
    COptions options;
    COptions::SetInstance(&options);
    DocumentFixture f;
    f.viewer.fps = 29.97;
    auto t = addText(f, QStringLiteral("Hi"), 0, 10);
    EXPECT_TRUE(t->IsInEditMode()) << "a new text opens for typing";
    EXPECT_FALSE(t->IsSelected());
    // A new text is not selected, so it is selected first to make Select(0) a real deselection.
    t->Select(1);
    t->Select(0);
    EXPECT_FALSE(t->IsInEditMode()) << "deselection ends editing";
    t->OnLButtonDblClk(0, QPoint());
    EXPECT_TRUE(t->IsInEditMode());
    t->SetLocked(1);
    EXPECT_FALSE(t->IsInEditMode());
    EXPECT_FALSE(t->CanTakeFilters());
    t->SetLocked(0);
    // Locking ended editing, so edit mode is switched on again; otherwise the check after
    // SetEnabled(0) could pass without disabling having done anything.
    t->SetEditMode(1);
    t->SetEnabled(0);
    EXPECT_FALSE(t->IsInEditMode());
    t->SetEnabled(1);
    EXPECT_TRUE(t->CanAcceptTransition());
    EXPECT_TRUE(t->CanAcceptFilter(1));
    EXPECT_TRUE(t->CanAcceptFilter(0)) << "the test a selected text passes for a dragged filter";
    EXPECT_FALSE(t->HasAudio());
    EXPECT_FALSE(t->CanAcceptClipSpeed());
    EXPECT_FALSE(t->CanFreezeFrame());

    // Text duration 5 s at 29.97: 150 frames, end at 150 / 29.97.
    t->ApplyDefaultDuration();
    EXPECT_DOUBLE_EQ(t->GetBeginTime(), 0);
    EXPECT_NEAR(t->GetEndTime(), 150 / 29.97, 1e-9);
    // An element as long as the animation length takes an animation.
    t->SetEndTime(30 / 29.97);
    EXPECT_TRUE(t->CanAcceptAnimation()) << "exactly the animation length (30 frames)";
    // One frame less, about 0.968 s against 1.001 s, is refused, so the limit itself is the
    // shortest length accepted.
    t->SetEndTime(29 / 29.97);
    EXPECT_FALSE(t->CanAcceptAnimation());
    COptions::SetInstance(nullptr);
}

TEST(TextElement, CloneSizesAndCanvasBoundsFollowTheText)
{
    DocumentFixture f;
    auto t = addText(f, QStringLiteral("Title"), 1, 5);
    t->SetName(QStringLiteral("Named"));
    t->GetController()->blendMode = 4;
    auto filter = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(t->GetController(), 3, 1));
    filter->SetTimes(1, 5);
    t->GetController()->AddLayerProperty(filter);
    auto a = std::make_shared<CTextAnimationProperty>(t->GetController(), AnimationType::Custom);
    a->SetTimes(2, 3);
    // Both ends begin as the text's own property; only the end state is then stretched to twice
    // the width.
    a->SetStartProperty(t->GetController()->GetTextProperty());
    a->SetEndProperty(t->GetController()->GetTextProperty());
    a->EndState()->GetTransform()->transform.xScale = 2;
    t->GetController()->GetAnimationController()->AddAnimation(a);

    auto copy = std::dynamic_pointer_cast<CTText>(t->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetName(), "Named");
    EXPECT_EQ(copy->GetTextProperty()->GetStyle()->content, "Title");
    EXPECT_NE(copy->GetTextProperty()->GetStyle().get(), t->GetTextProperty()->GetStyle().get()) << "a deep copy";
    EXPECT_EQ(copy->GetController()->blendMode, 4);
    EXPECT_EQ(copy->GetController()->GetLayers().size(), 1u);
    EXPECT_EQ(copy->GetController()->GetAnimationController()->GetAnimations().size(), 1u);
    EXPECT_TRUE(copy->IsInEditMode());
    EXPECT_FALSE(copy->IsSelected());

    EXPECT_EQ(t->GetContentSize(), QSize(400, 120));
    f.doc->GetPlayheadItem()->time = 1.5;
    EXPECT_EQ(t->GetCanvasBounds(), QSize(400, 120));
    f.doc->GetPlayheadItem()->time = 4;
    // The animation ended at 3 s but its end state still holds at 4 s, so the width is 400 times
    // the xScale of 2 and the height is unchanged.
    EXPECT_EQ(t->GetCanvasBounds(), QSize(800, 120)) << "the animated text at the playhead";
    EXPECT_EQ(t->GetContentSize(), QSize(400, 120)) << "the element's own text does not follow";

    // Split: two texts, each with its own style.
    ElementList pieces;
    t->SplitAt(pieces, 3.5);
    // The split point lies inside the span of 1 to 5 s, so there is a piece on either side. ASSERT
    // stops the test before pieces[1] could be read from a shorter list.
    ASSERT_EQ(pieces.size(), 2u);
    auto right = std::dynamic_pointer_cast<CTText>(pieces[1]);
    ASSERT_TRUE(right);
    EXPECT_DOUBLE_EQ(right->GetBeginTime(), 3.5);
    EXPECT_EQ(right->GetTextProperty()->GetStyle()->content, "Title");
    EXPECT_TRUE(CheckTimelineInvariants(*f.doc).isEmpty());
}

TEST(TextElement, DrawsBodyPictureLabelAndFilterStrip)
{
    DocumentFixture f;
    f.viewer.pixelsPerSecond = 100;
    auto t = addText(f, QStringLiteral("Opening title"), 0, 5);
    auto filter = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(t->GetController(), 3, 1));
    filter->SetTimes(1, 3);
    t->GetController()->AddLayerProperty(filter);
    t->ShowPropertyRows(1);
    t->Select(1);
    f.doc->Layout(f.viewer.client);
    QImage image(1000, 500, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        // The block ends the painter before the image is saved and its pixels are read.
        QPainter dc(&image);
        f.doc->Draw(dc, QPoint(0, 0));
    }
    image.save(artifacts() + QStringLiteral("/text-element.png"));
    const TRect view = t->GetViewRect();
    const QRect thumb = t->ToViewRect(t->GetThumbnailRect()).ToQRect();
    ASSERT_FALSE(thumb.isEmpty());
    EXPECT_NEAR(thumb.width(), thumb.height() * 16 / 9, 2) << "a 16:9 picture box";
    EXPECT_GT(countColour(image, thumb, ColorFromColorRef(0xC8C8C8)), 20) << "the T card";
    const QRect label = t->ToViewRect(t->GetLabelRect()).ToQRect();
    EXPECT_GT(countBright(image, label), 10) << "the label text";
    EXPECT_GT(countColour(image, view.ToQRect(), TimelineSkin::Of(t.get()).filterBar), 50) << "the filter row";

    // An empty text draws no label, the picture all the same.
    t->GetTextProperty()->GetStyle()->content.clear();
    // Filling with black again removes the first drawing, so bright pixels found now come from the
    // second. Layout is not repeated, so the rectangles taken above still apply.
    image.fill(Qt::black);
    {
        QPainter dc(&image);
        f.doc->Draw(dc, QPoint(0, 0));
    }
    EXPECT_EQ(countBright(image, label.adjusted(0, 0, -0, 0)), 0);
    EXPECT_GT(countColour(image, thumb, ColorFromColorRef(0xC8C8C8)), 20);
}

TEST(CaptionElement, StartsSelectedEditsOnlyWhenEnabledAndClones)
{
    DocumentFixture f;
    auto c = addCaption(f, QStringLiteral("ab\r\ncd\r\n"), 1, 3);
    EXPECT_TRUE(c->IsSelected()) << "ready for typing";
    EXPECT_TRUE(c->IsInEditMode());
    EXPECT_EQ(c->GetName(), "Blank Caption");
    // A text leaves edit mode when it is deselected; a caption does not, and is taken out of it
    // here by disabling.
    c->Select(0);
    EXPECT_TRUE(c->IsInEditMode()) << "deselection keeps edit mode";
    c->SetEnabled(0);
    EXPECT_FALSE(c->IsInEditMode());
    c->SetEditMode(1);
    EXPECT_FALSE(c->IsInEditMode()) << "a disabled caption does not edit";
    c->SetEnabled(1);
    c->GetContent()->ApplyAttributeRun(0, 2, 3);
    // A text's clone keeps a changed name, but a caption's clone starts again with the
    // constructor's, so this one must not appear on the copy.
    c->SetName(QStringLiteral("kept?"));
    auto copy = std::dynamic_pointer_cast<CTCaption>(c->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetContent()->GetText(), "ab\r\ncd\r\n");
    std::vector<int> bold;
    copy->GetContent()->GetBoldPositions(bold);
    EXPECT_EQ(bold, (std::vector<int>{2, 3}));
    EXPECT_EQ(copy->GetName(), "Blank Caption") << "the name is the constructor's";
    copy->GetContent()->SetText(QStringLiteral("x\r\n"));
    EXPECT_EQ(c->GetContent()->GetText(), "ab\r\ncd\r\n") << "a deep copy";
    EXPECT_FALSE(c->CanAcceptAnimation());
    EXPECT_FALSE(c->ShowsDragGhost());
}

TEST(CaptionElement, CutPiecesAndTrimLimits)
{
    DocumentFixture f;
    auto c = addCaption(f, QStringLiteral("a\r\n"), 1, 5);
    // A new caption is selected, so it is deselected first. That tells the two cuts apart:
    // CutRange returns selected pieces, CutRangeKeepSelection passes on the unselected state.
    c->Select(0);
    ElementList pieces;
    // Cutting 2 to 3 s out of 1 to 5 s leaves 1 to 2 and 3 to 5; CutRange then moves the second
    // piece left by the removed second, to 2 to 4. The caption itself keeps its span, so the next
    // calls cut the same 1 to 5 s again.
    c->CutRange(TimeRange{2, 3}, pieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_DOUBLE_EQ(pieces[0]->GetEndTime(), 2);
    EXPECT_DOUBLE_EQ(pieces[1]->GetBeginTime(), 2) << "the later piece closes the gap";
    EXPECT_DOUBLE_EQ(pieces[1]->GetEndTime(), 4);
    EXPECT_TRUE(pieces[0]->IsSelected() && pieces[1]->IsSelected()) << "fresh clones";
    pieces.clear();
    c->CutRangeKeepSelection(TimeRange{2, 3, 0, 0}, pieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_FALSE(pieces[0]->IsSelected());
    EXPECT_FALSE(pieces[1]->IsSelected());
    EXPECT_DOUBLE_EQ(pieces[1]->GetBeginTime(), 3) << "left in place";
    pieces.clear();
    c->CutRange(TimeRange{0, 9}, pieces);
    EXPECT_TRUE(pieces.empty());

    // Trimming: the last element of a track stops at 100 hours; a one-frame
    // caption stays one frame.
    f.doc->Layout(f.viewer.client);
    c->HitTrimHandle(QPoint(c->GetRect().right - 1, c->GetRect().top + 5));
    // The press lands one pixel inside the right edge. The end limit concerns the right handle, so
    // the drag is tried only when the left one was not taken.
    if (c->IsLeftHandleGrabbed() == 0) {
        // A drag of 100 million pixels goes far past the limit, so the end stops at 100 * 3600 =
        // 360000 s.
        EXPECT_TRUE(c->DragTrimHandle(QPoint(c->GetRect().right + 100000000, 0)));
        EXPECT_DOUBLE_EQ(c->GetEndTime(), 360000.0);
    }
}

TEST(CaptionElement, LabelPlaceholderListRowAndTimeCode)
{
    // 3725.5 s is 1 h, 2 min and 5.5 s; the half second at 30 frames per second is frame 15.
    EXPECT_EQ(CaptionListTimeCode(3725.5, 30), "01:02:05;15");
    EXPECT_EQ(CaptionListTimeCode(0, 30), "00:00:00;00");

    DocumentFixture f;
    auto blank = addCaption(f, QStringLiteral("\r\n"), 0, 3);
    auto twoEmpty = addCaption(f, QStringLiteral("\r\n\r\n"), 3, 6);
    auto words = addCaption(f, QStringLiteral("Hello\r\n"), 6, 9);
    EXPECT_TRUE(blank->ShowsBlankPlaceholder());
    EXPECT_FALSE(twoEmpty->ShowsBlankPlaceholder()) << "two empty paragraphs show an empty label";
    EXPECT_FALSE(words->ShowsBlankPlaceholder());
    words->Select(0);
    // Deselecting alone leaves a caption in edit mode, so both calls are needed before it is drawn
    // without the edit colour. The other two stay in edit mode, as the check on blank's background
    // expects.
    words->SetEditMode(0);
    f.doc->Layout(f.viewer.client);
    QImage image(1000, 500, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter dc(&image);
        f.doc->Draw(dc, QPoint(0, 0));
    }
    image.save(artifacts() + QStringLiteral("/caption-elements.png"));
    const TimelineSkin& skin = TimelineSkin::Of(words.get());
    EXPECT_GT(countColour(image, blank->GetViewRect().ToQRect(), skin.captionEditBack), 100) << "edit mode colour";
    EXPECT_GT(countColour(image, words->GetViewRect().ToQRect(), skin.elementBorder), 100);
    EXPECT_GT(countBright(image, blank->GetViewRect().ToQRect()), 5) << "\"Blank Caption\"";
    EXPECT_EQ(countBright(image, twoEmpty->GetViewRect().ToQRect()), 0);
    EXPECT_GT(countBright(image, words->GetViewRect().ToQRect()), 5);

    QImage row(300, 60, QImage::Format_ARGB32);
    row.fill(Qt::black);
    words->timeCellRect = TRect(0, 10, 100, 50);
    words->textCellRect = TRect(100, 10, 300, 50);
    words->listTime = 3725.5;
    // The offset moves the cells up: a row placed at 10 to 50 is drawn at 0 to 40, so the checks
    // look for text down to 40 and for nothing from 41 on.
    words->listScrollOffset = 10;
    {
        QPainter dc(&row);
        words->DrawListRow(dc);
    }
    row.save(artifacts() + QStringLiteral("/caption-list-row.png"));
    EXPECT_GT(countBright(row, QRect(0, 0, 100, 40)), 5) << "the time code, scrolled up";
    EXPECT_EQ(countColour(row, QRect(0, 41, 300, 19), skin.rowBack), 0) << "nothing below the scrolled row";
}

// The caption list's rows in the caption list's colours: the time code
// white on its band (the current caption's band in the captions' accent),
// greyed on a locked caption; the text on the list's own ground.
TEST(CaptionElement, TheListRowsTimeCodeIsReadableInEveryState)
{
    struct RowCase {
        const char* what;
        bool highlighted, locked;
        std::uint32_t timeBack, timeText, textBack;
    };
    const RowCase cases[] = {
        {"plain", false, false, 0x433B30, 0xFFFFFF, 0x2B251E},
        {"edited", true, false, 0xCBA61D, 0xFFFFFF, 0x2B251E},
        {"locked", false, true, 0x383127, 0x69655F, 0x2F291F},
    };
    DocumentFixture f;
    auto words = addCaption(f, QStringLiteral("Hello\r\n"), 6, 9);
    words->timeCellRect = TRect(0, 0, 100, 40);
    words->textCellRect = TRect(100, 0, 300, 40);
    words->listTime = 10.7;
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        // One caption serves all the cases, so selection, edit mode and lock are set on or off
        // each time and nothing carries over from the case before.
        words->Select(c.highlighted ? 1 : 0);
        words->SetEditMode(c.highlighted ? 1 : 0);
        words->SetLocked(c.locked ? 1 : 0);
        QImage row(300, 40, QImage::Format_ARGB32);
        row.fill(Qt::black);
        {
            QPainter dc(&row);
            words->DrawListRow(dc);
        }
        row.save(artifacts() + QStringLiteral("/caption-list-row-%1.png").arg(QLatin1String(c.what)));
        // The text area leaves out a one-pixel edge of its cell. Most of its 198 * 38 = 7524
        // pixels must be ground, and more than half of the time cell's 4000 pixels must be band.
        const QRect time(0, 0, 100, 40), text(101, 1, 198, 38);
        EXPECT_GT(countColour(row, time, ColorFromColorRef(c.timeBack)), 2000) << "the time code's band";
        EXPECT_GT(countColour(row, time, ColorFromColorRef(c.timeText)), 10) << "the time code";
        EXPECT_GT(countColour(row, text, ColorFromColorRef(c.textBack)), 5000) << "the text's ground";
    }
}

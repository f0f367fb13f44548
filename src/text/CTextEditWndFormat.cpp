// The restyles of the text box: the selected characters, or the layout of
// the whole text, each recorded as one command.
#include "text/CTextEditWnd.h"

#include "commands/CommandRunHelpers.h"
#include "commands/EditOperations.h"
#include "document/DocumentNotifications.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTText.h"
#include "model/properties/TextFrameFit.h"
#include "text/TextEditMessages.h"

#include <QTextLayout>
#include <algorithm>
#include <cmath>

// Both snapshots share one start and end pair, so they go together. The colour and size restyles
// call this before looking for a snapshot: live changes over one selection keep their first
// snapshot, and a moved selection starts a new one.
void CTextEditWnd::dropStaleSnapshots()
{
    // A snapshot belongs to the characters it was taken over: a command
    // from it over other characters would undo the wrong ones.
    if ((colorSnapshot_ || sizeOriginal_) && (snapshotStart_ != SelectionStart() || snapshotEnd_ != SelectionEnd())) {
        colorSnapshot_.reset();
        sizeOriginal_.reset();
    }
}

// Edits the controller's own property in place, so a caller that records a command copies the old
// state first. The measured size is divided by the element's scale and rounded up, so that the
// text is not cut: a width of 301 at an xScale of 1.5 gives 200.67, stored as 201.
void CTextEditWnd::FitTextFrame()
{
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    if (!c || !c->GetTextProperty())
        return;
    CTextProperty& base = *c->GetTextProperty();
    const QSize frame = base.MeasureTextFrame();
    CImageProperty& t = *base.GetTransform();
    CTextStyleData& style = *base.GetStyle();
    // A scale of 0 (a damaged project) divides nothing: the frame stays.
    const int w = t.transform.xScale != 0 ? int(std::ceil(float(frame.width()) / t.transform.xScale))
                                          : style.editFrameWidth;
    const int h = t.transform.yScale != 0 ? int(std::ceil(float(frame.height()) / t.transform.yScale))
                                          : style.editFrameHeight;
    style.editFrameWidth = w;
    style.editFrameHeight = h;
    CentreTextFrame(t, w, h);
}

// Unlike FitTextFrame, this works on the property passed in, takes the measured size undivided and
// sets the scale to 1. The style is synced last, when frame and scale are both final.
void CTextEditWnd::sizeFit(CTextProperty& p) const
{
    const QSize frame = p.MeasureTextFrame();
    CTextStyleData& style = *p.GetStyle();
    style.editFrameWidth = frame.width();
    style.editFrameHeight = frame.height();
    CImageProperty& t = *p.GetTransform();
    CentreTextFrame(t, frame.width(), frame.height());
    t.transform.xScale = t.transform.yScale = 1;
    p.SyncStyleTransform();
}

// Makes each run's present size its largest and default size too: a run of 48 with a largest size
// of 60 becomes 48 in all three. It runs before new sizes are written, so that no old scale
// applies to them.
void CTextEditWnd::sizeReset(CTextStyleData& style) const
{
    for (FontSizeRun& run : style.textFontSize) {
        run.fontMaxSize = run.fontSize;
        run.fontDefaultSize = run.fontSize;
    }
    style.SetFontMaxSizeScale(1);
    style.SetFontSizeScale(1);
}

// Shared by the four style flags; list picks the range list to change. The current flag is set
// before any check, so it takes effect with nothing selected too.
void CTextEditWnd::setFlag(TextRangeList CTextStyleData::*list, int* current, int flag)
{
    *current = flag ? 1 : 0;
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    const auto doc = element_ ? element_->GetDocument() : nullptr;
    if (!HasSelection() || !c || !c->GetTextProperty() || !doc)
        return;
    // The ranges are changed in place, so the copy for the command has to come first.
    const auto old = copyForController(*c->GetTextProperty());
    CTextStyleData& style = *c->GetTextProperty()->GetStyle();
    // SelectionEnd is one past the last selected character while a TextRange includes its last: a
    // selection from 2 to 5 becomes the range 2 to 4.
    const TextRange r{SelectionStart(), SelectionEnd() - 1};
    TextRangeList& ranges = style.*list;
    if (flag)
        AddRange(r, ranges);
    else
        RemoveRange(r, ranges);
    SortRanges(ranges);
    MergeAdjacentRanges(ranges);
    FitTextFrame();
    c->SyncTextAnimations();
    RunEditTextPropertyCommand(doc, element_, *old, *c->GetTextProperty(),
                               TextSelection{SelectionStart(), SelectionEnd()}, this);
    rebuildLayout(baseContent());
    update();
}

void CTextEditWnd::SetSelectionBold(int flag)
{
    setFlag(&CTextStyleData::textBold, &currentBold_, flag);
}

void CTextEditWnd::SetSelectionItalic(int flag)
{
    setFlag(&CTextStyleData::textItalic, &currentItalic_, flag);
}

void CTextEditWnd::SetSelectionUnderline(int flag)
{
    setFlag(&CTextStyleData::textUnderline, &currentUnderline_, flag);
}

void CTextEditWnd::SetSelectionStrikethrough(int flag)
{
    setFlag(&CTextStyleData::textStrikethrough, &currentStrikethrough_, flag);
}

void CTextEditWnd::SetSelectionFontName(const QString& family)
{
    // No family chosen (the style's font is not installed): the characters
    // keep theirs rather than take an empty name.
    if (family.isEmpty())
        return;
    currentFontName_ = family;
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    const auto doc = element_ ? element_->GetDocument() : nullptr;
    if (!HasSelection() || !c || !c->GetTextProperty() || !doc)
        return;
    const auto old = copyForController(*c->GetTextProperty());
    c->GetTextProperty()->GetStyle()->SetFontNameRange({family, {{SelectionStart(), SelectionEnd() - 1}}});
    FitTextFrame();
    c->SyncTextAnimations();
    RunEditTextPropertyCommand(doc, element_, *old, *c->GetTextProperty(),
                               TextSelection{SelectionStart(), SelectionEnd()}, this);
    update();
}

// Live calls colour the element and only notify; the final call writes no colour itself. It
// records the step from the snapshot's runs to those the last live call left, so a drag through
// red and green to blue becomes one command from the original colours to blue.
void CTextEditWnd::SetSelectionColor(std::uint32_t color, int final)
{
    if (!HasSelection()) {
        currentColor_ = color;
        return;
    }
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    const auto doc = element_ ? element_->GetDocument() : nullptr;
    const auto base = GetBaseStyle();
    if (!c || !doc || !base)
        return;
    dropStaleSnapshots();
    if (!colorSnapshot_) {
        colorSnapshot_ = std::make_shared<CTextStyleData>();
        colorSnapshot_->CopyFrom(*base);
        snapshotStart_ = SelectionStart();
        snapshotEnd_ = SelectionEnd();
    }
    if (!final) {
        currentColor_ = color;
        base->SetFontColorRange({color, {{SelectionStart(), SelectionEnd() - 1}}});
        c->SyncTextAnimations();
        NotifyTextStyleChanged(*doc, element_, 0, SelectionStart(), SelectionEnd(), this);
        return;
    }
    std::vector<FontColorRun> before = colorSnapshot_->textFontColor;
    std::vector<FontColorRun> now = base->textFontColor;
    c->SyncTextAnimations();
    RunEditTextStyleColorCommand(doc, element_, std::move(before), std::move(now),
                                 TextSelection{SelectionStart(), SelectionEnd()}, this);
    colorSnapshot_.reset();
}

// The change is built on a copy of the property at the playhead. The time is read once, so that
// the write and the read-back for the command address the same moment.
void CTextEditWnd::SetSelectionFontSize(int size, int final)
{
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    const auto doc = element_ ? element_->GetDocument() : nullptr;
    const auto at = propertyAtPlayhead();
    if (!c || !doc || !at)
        return;
    const double t = playheadTime();
    const auto p = copyForController(*at);
    currentFontSize_ = size;
    if (!HasSelection())
        return;
    dropStaleSnapshots();
    // Taken before sizeReset, so the snapshot still holds the old scales, frame and largest sizes.
    if (!sizeOriginal_) {
        sizeOriginal_ = copyForController(*p);
        snapshotStart_ = SelectionStart();
        snapshotEnd_ = SelectionEnd();
    }
    CTextStyleData& style = *p->GetStyle();
    sizeReset(style);
    style.SetFontSizeRange({size, size, size, {{SelectionStart(), SelectionEnd() - 1}}});
    sizeFit(*p);
    // A true result means a split was made and went on the history through the recorder. The new
    // state then becomes the snapshot, so that the final command does not cover that step again.
    if (c->SetTextPropertyAt(t, p.get(), MakeTextFontSizeSplitRecorder(copyForController(*sizeOriginal_))))
        sizeOriginal_ = copyForController(*p);
    if (!final) {
        NotifyTextStyleChanged(*doc, element_, 0, SelectionStart(), SelectionEnd(), this);
        return;
    }
    EditOperations::SetTextFontSize(*doc, element_, t, *sizeOriginal_, *c->GetTextPropertyAt(t), SelectionStart(),
                                    SelectionEnd(), this);
    sizeOriginal_.reset();
}

// Works out each size by itself, so mixed sizes stay mixed: with a delta of 5, characters of 40
// and 498 become 45 and 500. Both ends are included and cut to the text. A snapshot left by a live
// size change of the same selection stays the starting point.
void CTextEditWnd::StepSelectionFontSize(int first, int last, int delta)
{
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    const auto doc = element_ ? element_->GetDocument() : nullptr;
    const auto at = propertyAtPlayhead();
    if (!c || !doc || !at)
        return;
    const double t = playheadTime();
    const auto p = copyForController(*at);
    dropStaleSnapshots();
    if (!sizeOriginal_)
        sizeOriginal_ = copyForController(*p);
    CTextStyleData& style = *p->GetStyle();
    sizeReset(style);
    const int n = int(style.content.size());
    for (int a = std::max(first, 0); a <= std::min(last, n - 1); ++a) {
        const int s = std::clamp(delta + style.GetFontSizeAt(a), 1, 500);
        style.SetFontSizeRange({s, s, s, {{a, a}}});
    }
    sizeFit(*p);
    const bool split = c->SetTextPropertyAt(t, p.get(), MakeTextFontSizeSplitRecorder(copyForController(*sizeOriginal_)));
    RefreshCurrentFormat(style);
    sendFormatChanged();
    if (!split)
        EditOperations::SetTextFontSize(*doc, element_, t, *sizeOriginal_, *c->GetTextPropertyAt(t), SelectionStart(),
                                        SelectionEnd(), this);
    else
        c->splitRecorded = 0; // the split went on the history as its own step
    sizeOriginal_.reset();
    update();
}

// Choosing the alignment already in force returns early and leaves no step on the history.
void CTextEditWnd::SetAlignment(int alignment)
{
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    const auto doc = element_ ? element_->GetDocument() : nullptr;
    const auto base = GetBaseStyle();
    if (!c || !doc || !base || base->alignment == alignment)
        return;
    const int old = base->alignment;
    base->alignment = alignment;
    c->SyncTextAnimations();
    RunEditTextStyleAlignmentCommand(doc, element_, old, alignment, this);
}

void CTextEditWnd::SetPosition(int position)
{
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    const auto doc = element_ ? element_->GetDocument() : nullptr;
    const auto base = GetBaseStyle();
    if (!c || !doc || !base)
        return;
    const int old = base->position;
    base->position = position;
    c->SyncTextAnimations();
    RunEditTextStylePositionCommand(doc, element_, old, position, this);
}

// Applies to the whole element, so the command gets an empty selection. The frame is refitted
// because text that runs the other way measures differently.
void CTextEditWnd::SetDirection(int horizontal)
{
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    const auto doc = element_ ? element_->GetDocument() : nullptr;
    if (!c || !doc || !c->GetTextProperty())
        return;
    const auto old = copyForController(*c->GetTextProperty());
    c->GetTextProperty()->GetStyle()->horizontal = horizontal ? 1 : 0;
    FitTextFrame();
    c->SyncTextAnimations();
    RunEditTextPropertyCommand(doc, element_, *old, *c->GetTextProperty(), TextSelection{0, 0}, this);
}

// Reads the first selected character, or else the one before the caret: a caret at 3 reads
// character 2, and a caret at 0 reads character 0. Empty text has no character to ask, so the
// typing format answers.
int CTextEditWnd::GetDisplayFontSize() const
{
    const auto s = GetStyleAtPlayhead();
    if (!s || s->content.isEmpty())
        return currentFontSize_;
    return s->GetFontSizeAt(HasSelection() ? SelectionStart() : std::max(caretIndex_ - 1, 0));
}

/*
 * Builds the timeline's toolbar from a table of buttons and a zoom slider, and carries out its
 * commands. A click arrives in OnCommand with the button's id and ends in a signal, a service
 * callback or a direct change to the document or its scroll position. Zoom steps move the slider
 * and emit the wanted level; SetZoomPosition is the way back, by which the applied level is shown.
 * UpdateButtons works out which editing buttons are enabled, and the toolbar asks for it through
 * the updateLater service after undo, redo and copy.
 */
#include "timeline/CEditToolbarWnd.h"

#include "commands/CCommandHistory.h"
#include "core/CDpiHelper.h"
#include "core/CGenericOptions.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "document/DocumentNotifications.h"
#include "document/DocumentQueries.h"
#include "model/CTDocument.h"
#include "model/IViewer.h"
#include "model/NotificationCodes.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoSlider.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"

#include <QPainter>

namespace {

// The picture is held as a function, so it is fetched when a toolbar is built and not when the
// static table is set up. The caption serves as both object name and window title of the button.
struct ButtonDef {
    int id;
    const char* caption;
    SkinPicture* (*picture)();
    const char* tipKey;
    const char* tipDefault;
};

// In toolbar order; the slider sits between the first two.
const ButtonDef kButtons[CEditToolbarWnd::kButtonCount] = {
    {CEditToolbarWnd::IdZoomOut, "Zoom out", &CSkinResources::TrackZoomout, "IDS_EDIT_TOOLBAR_ZOOMOUT",
     "Zoom out (Ctrl+Shift+-)"},
    {CEditToolbarWnd::IdZoomIn, "Zoom in", &CSkinResources::TrackZoomin, "IDS_EDIT_TOOLBAR_ZOOMIN",
     "Zoom in (Ctrl+Shift+=)"},
    {CEditToolbarWnd::IdZoomToFit, "Zoom to Fit Timeline", &CSkinResources::TrackZoomtoFit,
     "IDS_EDIT_TOOLBAR_ZOOMTOFIT", "Zoom to Fit Timeline (Ctrl+Shift+F)"},
    {CEditToolbarWnd::IdUndo, "Undo", &CSkinResources::TrackUndo, "IDS_EDIT_TOOLBAR_UNDO", "Undo (Ctrl+Z)"},
    {CEditToolbarWnd::IdRedo, "Redo", &CSkinResources::TrackRedo, "IDS_EDIT_TOOLBAR_REDO", "Redo (Ctrl+Y)"},
    {CEditToolbarWnd::IdSplit, "Split", &CSkinResources::TrackSplit, "IDS_EDIT_TOOLBAR_SPLIT", "Split (Ctrl+Shift+S)"},
    {CEditToolbarWnd::IdCut, "Cut", &CSkinResources::TrackCut, "IDS_EDIT_TOOLBAR_CUT", "Cut (Ctrl+X)"},
    {CEditToolbarWnd::IdCopy, "Copy", &CSkinResources::TrackCopy, "IDS_EDIT_TOOLBAR_COPY", "Copy (Ctrl+C)"},
    {CEditToolbarWnd::IdPaste, "Paste", &CSkinResources::TrackPaste, "IDS_EDIT_TOOLBAR_PASTE", "Paste (Ctrl+V)"},
    {CEditToolbarWnd::IdSeekStart, "Seek to left selection slider", &CSkinResources::TrackSeekLeft,
     "IDS_EDIT_TOOLBAR_SELSTARTSLIDER", "Seek to left selection slider"},
    {CEditToolbarWnd::IdSeekEnd, "Seek to right selection slider", &CSkinResources::TrackSeekRight,
     "IDS_EDIT_TOOLBAR_SELENDSLIDER", "Seek to right selection slider"},
    {CEditToolbarWnd::IdSeekPlayhead, "Seek to Playhead", &CSkinResources::TrackSeekPlayhead,
     "IDS_EDIT_TOOLBAR_SELPLAYSLIDER", "Seek to Playhead"},
    {CEditToolbarWnd::IdHome, "Move playhead to the start of the timeline", &CSkinResources::TrackFrameHome,
     "IDS_EDIT_TOOLBAR_FRAME_HOME", "Move playhead to the start of the timeline (Page Up)"},
    {CEditToolbarWnd::IdEnd, "Move playhead to the end of the timeline", &CSkinResources::TrackFrameEnd,
     "IDS_EDIT_TOOLBAR_FRAME_END", "Move playhead to the end of the timeline (Page Down)"},
};

int editToolbarSx(int v)
{
    return CDpiHelper::ScaleXStep(v);
}

int editToolbarSy(int v)
{
    return CDpiHelper::ScaleYStep(v);
}

QColor entry(int e)
{
    return platform::colorFromColorref(CColorScheme::Entry(e));
}

} // namespace

CEditToolbarWnd::CEditToolbarWnd(std::shared_ptr<CTDocument> document, EditToolbarServices services, QWidget* parent)
    : QWidget(parent), document_(std::move(document)), services_(std::move(services))
{
    setObjectName(QStringLiteral("EditToolbar"));
    const platform::COLORREF back = CColorScheme::Entry(26);

    slider_ = new CMoSlider(this);
    slider_->setObjectName(QStringLiteral("zoomSlider"));
    {
        const SkinPicture* thumb = CSkinResources::TrackSliderButton();
        const SkinPicture* left = CSkinResources::TrackSliderChannelLeft();
        const SkinPicture* right = CSkinResources::TrackSliderChannelRight();
        const QSize thumbSize = thumb ? thumb->GetSize() : QSize();
        // The channel pictures are short strips stretched along the channel.
        const QSize channel(editToolbarSx(110) - thumbSize.width(), left ? left->height : 0);
        // A missing or empty picture gives a null image. A missing left picture also makes the
        // channel 0 high, and then neither side is scaled.
        auto stretch = [&](const SkinPicture* p) {
            return p && !p->bitmap.isNull() && !channel.isEmpty() ? p->bitmap.scaled(channel) : QImage();
        };
        slider_->SetSkin(back, stretch(left), stretch(right), thumb ? thumb->bitmap : QImage(), thumbSize, channel, true);
    }
    slider_->setGeometry(0, 0, editToolbarSx(110), editToolbarSx(24));
    slider_->setRange(0, 99);
    // The level used when there are no options to read.
    int level = 60;
    if (services_.options) {
        COptionsGroupLock<CGenericOptions> generic(services_.options->GetGenericOptions());
        if (CGenericOptions* g = generic.Get()) {
            // Read as unsigned, so a negative value is out of range too.
            if (unsigned(g->timelineZoomFactor) > 99u)
                g->timelineZoomFactor = 99;
            // An out-of-range value has been corrected in the options themselves by now: a stored
            // -5 becomes 99 there as well as on the slider.
            level = g->timelineZoomFactor;
        }
    }
    // Set before the connection below, so the starting level cannot go out as a zoom request.
    slider_->SetPos(level);
    connect(slider_, &CMoSlider::sliderPosChanged, this, [this](int position) { emit zoomLevelRequested(position); });

    for (int i = 0; i < kButtonCount; ++i) {
        const ButtonDef& d = kButtons[i];
        auto* b = new CMoButton(this, d.id);
        b->setObjectName(QString::fromLatin1(d.caption));
        b->setWindowTitle(QString::fromLatin1(d.caption));
        const SkinPicture* picture = d.picture();
        b->SetSkin(picture ? picture->strip() : SkinStrip{}, back, CColorScheme::Entry(49), CColorScheme::Entry(50),
                   CColorScheme::Entry(51), CColorScheme::Entry(52),
                   LoadLangString(QStringLiteral("EditToolbar"), QString::fromLatin1(d.tipKey),
                                  QString::fromLatin1(d.tipDefault)));
        connect(b, &CMoButton::clicked, this, [this](int id) { OnCommand(id); });
        connect(b, &CMoButton::pictureButtonHover, this, [this](CMoButton* button) {
            if (services_.tip)
                OnShowButtonTooltip(services_.tip, button, button->GetText());
        });
        connect(b, &CMoButton::pictureButtonLeave, this, [this] {
            if (services_.tip)
                OnHideButtonTooltip(services_.tip);
        });
        // Kept in table order; LayoutControls relies on the first entry being a real button when
        // it measures the row.
        buttons_[std::size_t(i)] = b;
    }
}

// Gives null for an id that has no button, such as IdSlider. LayoutControls uses the result
// without a test, so each id it places must stay in kButtons.
CMoButton* CEditToolbarWnd::Button(int id) const
{
    for (CMoButton* b : buttons_)
        if (b && b->controlId() == id)
            return b;
    return nullptr;
}

// Touches the button only when its state differs, so frequent updates do not set the same state
// again.
void CEditToolbarWnd::setActive(int id, bool active)
{
    CMoButton* b = Button(id);
    if (b && b->IsEnabledState() != active)
        b->SetEnabledState(active);
}

// A selection range takes precedence over selected elements. Copy needs something to copy, while
// Cut needs just the range: a range over an empty stretch leaves Cut enabled and Copy disabled.
// Undo and Redo follow the one shared command history, not this document.
void CEditToolbarWnd::UpdateButtons()
{
    if (!document_)
        return;
    const bool range = DocumentQueries::HasSelectionRange(*document_) != 0;
    ElementList selected;
    document_->CollectSelected(selected);
    ElementList copyList;
    if (range)
        DocumentQueries::CollectElementsInRange(*document_, copyList);
    else
        copyList = selected;
    setActive(IdCopy, !copyList.empty());
    setActive(IdCut, range || !selected.empty());
    setActive(IdSplit, DocumentQueries::CanSplitAtPlayhead(*document_));
    // Either clipboard is enough here; OnCommand picks between them when Paste is clicked.
    const bool paste = (services_.hasCopiedAnimations && services_.hasCopiedAnimations()) ||
                       (services_.clipboardHasElements && services_.clipboardHasElements());
    setActive(IdPaste, paste);
    setActive(IdUndo, CCommandHistory::GetInstance().CanUndo());
    setActive(IdRedo, CCommandHistory::GetInstance().CanRedo());
}

void CEditToolbarWnd::SetZoomPosition(int level)
{
    slider_->SetPos(level);
}

// At the lowest position nothing happens and no signal goes out: from 0 the step would give -1,
// below the minimum. From 60 it moves to 59 and requests that level.
void CEditToolbarWnd::ZoomOut()
{
    const int position = slider_->value() - 1;
    if (position < slider_->minimum())
        return;
    slider_->SetPos(position);
    emit zoomLevelRequested(position);
}

// The mirror of ZoomOut: from 99 the step would give 100, above the maximum, and is dropped.
void CEditToolbarWnd::ZoomIn()
{
    const int position = slider_->value() + 1;
    if (position > slider_->maximum())
        return;
    slider_->SetPos(position);
    emit zoomLevelRequested(position);
}

void CEditToolbarWnd::OnSliderScroll(int code)
{
    if (code == 0)
        ZoomIn();
    else if (code == 1)
        ZoomOut();
}

// Scrolls to newScroll only when the item is out of view. Both edges count as in view: with a
// scroll of 100 and a width of 800, an item at 900 leaves the view alone and one at 901 scrolls
// it. itemX is in document coordinates, like the scroll position.
void CEditToolbarWnd::seekTo(int itemX, int newScroll)
{
    if (!document_)
        return;
    IViewer* viewer = document_->GetViewer();
    if (!viewer)
        return;
    const int scroll = document_->GetScrollX();
    const int width = viewer->GetClientArea().Width();
    if (itemX >= scroll && itemX <= scroll + width)
        return;
    if (services_.scrollTo)
        services_.scrollTo(newScroll);
    viewer->Invalidate(TRect(), true);
}

void CEditToolbarWnd::SeekSelectionStart()
{
    if (document_ && document_->GetLeftMarker()) {
        // Puts the marker 20 scaled pixels in from the left edge. Near the start the target is
        // negative, such as -10 for a marker at 10, and scrollTo has to clamp it.
        const int p = document_->GetLeftMarker()->x;
        seekTo(p, p - CDpiHelper::ScaleX(20));
    }
}

void CEditToolbarWnd::SeekSelectionEnd()
{
    if (document_ && document_->GetRightMarker() && document_->GetViewer()) {
        // Puts the marker 20 scaled pixels in from the right edge: at a scale of 1, a marker at
        // 2000 in a view 800 wide gives a scroll of 1220, which shows it at 780.
        const int p = document_->GetRightMarker()->x;
        seekTo(p, p + CDpiHelper::ScaleX(20) - document_->GetViewer()->GetClientArea().Width());
    }
}

void CEditToolbarWnd::SeekPlayhead()
{
    if (document_ && document_->GetPlayheadItem() && document_->GetViewer()) {
        // Centres the playhead: at 2000 in a view 800 wide the scroll becomes 1600, which shows it
        // at 400.
        const int p = document_->GetPlayheadItem()->x;
        seekTo(p, p - document_->GetViewer()->GetClientArea().Width() / 2);
    }
}

// The time is set and the alignments are rebuilt before any notice goes out, so listeners already
// find the new position.
void CEditToolbarWnd::MovePlayheadHome()
{
    if (!document_)
        return;
    document_->SetPlayheadTime(0.0);
    document_->RebuildAlignments();
    Notification::send(*document_, Notification::Payload::PlayheadToStart{});
    Notification::send(*document_, Notification::Payload::PlayheadToStartSecond{});
    NotifyPlayheadMoved(*document_);
}

// Keeps the same order as MovePlayheadHome, with the document's end time as the target.
void CEditToolbarWnd::MovePlayheadEnd()
{
    if (!document_)
        return;
    document_->SetPlayheadTime(document_->GetEndTime());
    document_->RebuildAlignments();
    Notification::send(*document_, Notification::Payload::PlayheadToEnd{});
    Notification::send(*document_, Notification::Payload::PlayheadToEndSecond{});
    NotifyPlayheadMoved(*document_);
}

void CEditToolbarWnd::OnCommand(int id)
{
    // Lets a command whose service was left empty do nothing, since calling an empty std::function
    // would throw.
    auto run = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    // Having no document counts as having no range. Cut and Copy go to the animation bars only
    // when there is no range and an animation is selected; in every other case they work on
    // elements.
    const bool emptyRange = !document_ || DocumentQueries::HasSelectionRange(*document_) == 0;
    const bool animationSelected = document_ && DocumentQueries::HasSelectedAnimation(*document_);
    switch (id) {
    case IdZoomOut: ZoomOut(); break;
    case IdZoomIn: ZoomIn(); break;
    case IdZoomToFit: emit zoomToFitRequested(); break;
    case IdUndo:
        emit undoRequested();
        // Asked for after the signal, because the edit changes what can be undone and redone.
        run(services_.updateLater);
        break;
    case IdRedo:
        emit redoRequested();
        run(services_.updateLater);
        break;
    case IdSplit: run(services_.split); break;
    case IdCut: run(emptyRange && animationSelected ? services_.cutAnimations : services_.cutSelection); break;
    case IdCopy:
        run(emptyRange && animationSelected ? services_.copyAnimations : services_.copyToClipboard);
        run(services_.updateLater);
        break;
    case IdPaste:
        // Copied animation bars win over elements on the clipboard when both are there.
        run(services_.hasCopiedAnimations && services_.hasCopiedAnimations() ? services_.pasteAnimations
                                                                              : services_.pasteAtPlayhead);
        break;
    case IdSeekStart: SeekSelectionStart(); break;
    case IdSeekEnd: SeekSelectionEnd(); break;
    case IdSeekPlayhead: SeekPlayhead(); break;
    case IdHome: MovePlayheadHome(); break;
    case IdEnd: MovePlayheadEnd(); break;
    default: break;
    }
}

// Places the controls from left to right with one running x, so the order of the calls below is
// the order on screen. Each button is a square with a side of its frame height plus 6 scaled
// pixels on both sides.
void CEditToolbarWnd::LayoutControls()
{
    CMoButton* first = buttons_[0];
    const int e0 = first->GetFrameHeight() + 2 * editToolbarSx(6);
    // Centres the row by the first button's size: at a scale of 1, a frame height of 20 gives a
    // side of 32 and a y of (38 - 32) / 2 = 3.
    const int y = (editToolbarSy(kHeight) - e0) / 2;
    int x = editToolbarSx(16);
    auto place = [&](CMoButton* b, int gapAfter) {
        const int e = b->GetFrameHeight() + 2 * editToolbarSx(6);
        b->setGeometry(x, y, e, e);
        x += e + gapAfter;
    };
    int separator = 0;
    auto separate = [&] {
        // A QRect made from two points includes both, hence the -1 terms: at a scale of 1 the line
        // is 1 wide and runs from y = 4 to 33. The array holds four lines, so a fifth separate()
        // call would write past its end.
        separators_[std::size_t(separator++)] = QRect(QPoint(x, editToolbarSx(4)), QPoint(x + editToolbarSx(1) - 1, editToolbarSy(kHeight) - editToolbarSx(4) - 1));
        x += editToolbarSx(1) + editToolbarSx(16);
    };
    place(Button(IdZoomOut), 0);
    slider_->move(x, y);
    x += slider_->width();
    place(Button(IdZoomIn), editToolbarSx(16));
    place(Button(IdZoomToFit), editToolbarSx(16));
    separate();
    place(Button(IdUndo), editToolbarSx(8));
    place(Button(IdRedo), editToolbarSx(16));
    separate();
    place(Button(IdSplit), editToolbarSx(8));
    place(Button(IdCut), editToolbarSx(8));
    place(Button(IdCopy), editToolbarSx(8));
    place(Button(IdPaste), editToolbarSx(16));
    separate();
    place(Button(IdSeekStart), editToolbarSx(8));
    place(Button(IdSeekEnd), editToolbarSx(8));
    place(Button(IdSeekPlayhead), editToolbarSx(16));
    separate();
    place(Button(IdHome), editToolbarSx(8));
    place(Button(IdEnd), 0);
}

void CEditToolbarWnd::resizeEvent(QResizeEvent*)
{
    LayoutControls();
    update();
}

// The separators are drawn where LayoutControls last put them; before the first layout they are
// empty rectangles and paint nothing.
void CEditToolbarWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), entry(26));
    p.fillRect(0, 0, width(), editToolbarSy(1), entry(27));
    p.fillRect(0, height() - editToolbarSy(1), width(), editToolbarSy(1), entry(27));
    for (const QRect& r : separators_)
        p.fillRect(r, entry(53));
}

// A press on the bare background, between the controls, takes the keyboard focus.
void CEditToolbarWnd::mousePressEvent(QMouseEvent*)
{
    setFocus();
}

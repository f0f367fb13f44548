/*
 * Paints the column of track headers and turns mouse input and drops on it into document
 * operations. A press stores a mode and a track, moves either drag that track's height or update
 * the hover marks, and the release runs a button's action if the pointer is still on it. Drawing
 * and hit testing both work on the shared document, so the headers follow its scroll position.
 * Drops arrive through four callbacks that tell plain files from library items and hand them to
 * the owner's services. Each service may be missing and is tested before use.
 */
#include "timeline/CTrackTitleWnd.h"

#include "commands/DocumentOperations.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/DocumentQueries.h"
#include "model/CTDocument.h"
#include "model/IViewer.h"
#include "timeline/CDropTargetEx.h"
#include "timeline/LibraryDragState.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CTipWindow.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

QString TrackTitleLang(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("TrackViewer"), QString::fromLatin1(key), QString::fromLatin1(english));
}

} // namespace

CTrackTitleWnd::CTrackTitleWnd(std::shared_ptr<CTDocument> document, TrackTitleServices services, QWidget* parent)
    : QWidget(parent), document_(std::move(document)), services_(std::move(services))
{
    setObjectName(QStringLiteral("PixaltoMoTrackTitle"));
    // paintEvent covers the whole widget, so Qt need not erase the background first. A paint path
    // that left pixels untouched would show stale content.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends move events only while a button is down, and the hover marks,
    // tips and resize cursor would stop working.
    setMouseTracking(true);
    dropTarget_ = new CDropTargetEx(this);
    // The callbacks are set before Register, so the target is complete by the time a drag can
    // reach it. They capture this and must not be called after the widget is gone.
    dropTarget_->onEnter = [this](QDragEnterEvent* e) { return OnDragEnter(e); };
    dropTarget_->onOver = [this](QDragMoveEvent* e) { return OnDragOver(e); };
    dropTarget_->onDrop = [this](QDropEvent* e) { return OnDrop(e); };
    dropTarget_->onLeave = [this] { OnDragLeave(); };
    dropTarget_->Register(this);
}

CTrackTitleWnd::~CTrackTitleWnd() = default;

void CTrackTitleWnd::InvalidateArea(const QRect& rect)
{
    // repaint() paints before it returns, unlike update(), so this must not be called from inside
    // paintEvent.
    if (rect.isEmpty())
        repaint();
    else
        repaint(rect);
}

bool CTrackTitleWnd::IsHeaderDropKind(int kind)
{
    // Enter, over and drop all test this list, so a kind added here must also be understood by the
    // preview and commit services.
    return kind == LibraryDrag::MediaTiles || kind == LibraryDrag::MediaList || kind == LibraryDrag::Overlay ||
           kind == LibraryDrag::Annotation || kind == LibraryDrag::TextStyle;
}

void CTrackTitleWnd::paintEvent(QPaintEvent*)
{
    QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
    buffer.fill(themeColor(CColorScheme::TrackTitleBack()));
    {
        // The inner scope ends this painter before the image is copied to the screen; an image
        // should not be read while a painter is still active on it.
        QPainter p(&buffer);
        if (document_) {
            const int scrollY = document_->GetScrollY();
            for (int i = 0; i < document_->GetChildCount(); ++i) {
                auto track = std::dynamic_pointer_cast<CTTrack>(document_->GetChild(i));
                // Children that are not tracks give a null cast and are skipped, as are tracks
                // without a title.
                if (track && track->GetTitle())
                    track->GetTitle()->Draw(p, scrollY, track->isVirtual != 0, track->GetName());
            }
        }
        // The separator is drawn after the titles so that none of them can cover it at the right
        // edge.
        const int line = CDpiHelper::ScaleX(1);
        p.fillRect(QRect(width() - line, 0, line, height()), themeColor(CColorScheme::PaneSeparator()));
    }
    QPainter screen(this);
    screen.drawImage(0, 0, buffer);
}

void CTrackTitleWnd::UpdateCursor(QPoint local)
{
    const bool edge = document_ && document_->IsOverTrackResizeEdge(local);
    setCursor(edge ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

void CTrackTitleWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !document_)
        return;
    const QPoint p = event->position().toPoint();
    // Set for every left press, even on an empty part of a header. Until the release it keeps
    // mouseMoveEvent from showing button tips.
    captured_ = true;
    if (services_.tip)
        services_.tip->HideTipWindow();
    TrackPtr enableTrack, lockTrack;
    const bool onEnable = document_->HitTrackEnableButton(&enableTrack, p);
    const bool onLock = document_->HitTrackLockButton(&lockTrack, p);
    resizeTrack_ = document_->TrackResizeTargetAt(p);
    if (onEnable) {
        pressedTrack_ = enableTrack;
        mode_ = EnablePressed;
    } else if (onLock) {
        pressedTrack_ = lockTrack;
        mode_ = LockPressed;
    }
    // The resize edge is applied last, so where it overlaps a button the height drag wins.
    if (resizeTrack_) {
        const int r = CDpiHelper::ScaleYStep(46);
        // The rectangle is stored once, at the press. Its bottom is the fixed end of the drag, so
        // every later height is measured from the same line even while the track's own rectangle
        // changes.
        resizeRect_ = resizeTrack_->GetViewRect().Offset(0, -r);
        pressedTrack_ = resizeTrack_;
        mode_ = HeightDrag;
    }
}

void CTrackTitleWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (!document_)
        return;
    const QPoint p = event->position().toPoint();
    if (captured_ && mode_ == HeightDrag) {
        if (resizeTrack_) {
            // The height is the distance from the fixed bottom up to the pointer: with the bottom
            // at 300 and the pointer at 220 it is 80, then clamped to the track limits. Moving up
            // makes the track taller.
            const int h = std::clamp(resizeRect_.bottom - p.y(), CTTrack::MinimumHeight(), CTTrack::MaximumHeight());
            DocumentOperations::SetTrackHeight(resizeTrack_, h);
            repaint();
        }
        // Hover marks and the cursor stay as they are while a height is being dragged.
        return;
    }
    UpdateCursor(p);
    TrackPtr track;
    if (document_->HitTrackEnableButton(&track, p)) {
        // The hot flag lets only the first move onto the button repaint and show the tip; later
        // moves over it do nothing.
        if (!track->enableIconHot) {
            track->enableIconHot = 1;
            update();
            if (!captured_)
                ShowButtonTip(track, false);
        }
    } else if (document_->HitTrackLockButton(&track, p)) {
        if (!track->lockIconHot) {
            track->lockIconHot = 1;
            update();
            if (!captured_)
                ShowButtonTip(track, true);
        }
    } else {
        ClearHover();
    }
}

void CTrackTitleWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // A right release only opens the menu and leaves the state of a left press untouched.
        if (event->button() == Qt::RightButton && services_.popupTrackMenu)
            services_.popupTrackMenu(event->position().toPoint());
        return;
    }
    if (services_.tip)
        services_.tip->HideTipWindow();
    resizeTrack_.reset();
    resizeRect_ = TRect();
    if (captured_ && document_) {
        captured_ = false;
        const QPoint p = event->position().toPoint();
        TrackPtr track;
        // The action needs the release to hit the same button of the same track as the press, so
        // sliding off cancels it. A height drag needs nothing here because each move has already
        // set the height.
        if (mode_ == EnablePressed && document_->HitTrackEnableButton(&track, p) && track == pressedTrack_)
            DocumentOperations::SetTrackEnabled(track, track->IsEnabled() ? 0 : 1);
        else if (mode_ == LockPressed && document_->HitTrackLockButton(&track, p) && track == pressedTrack_)
            DocumentOperations::SetTrackLocked(track, track->IsLocked() ? 0 : 1);
    }
    // The press state is reset even without a document, so that the next press starts from None.
    captured_ = false;
    pressedTrack_.reset();
    mode_ = None;
    update();
}

void CTrackTitleWnd::leaveEvent(QEvent*)
{
    ClearHover();
}

void CTrackTitleWnd::ClearHover()
{
    if (document_) {
        // Nothing records which button is hot, so the flags of every track are cleared.
        for (int i = 0; i < document_->GetChildCount(); ++i)
            if (auto t = std::dynamic_pointer_cast<CTTrack>(document_->GetChild(i))) {
                t->enableIconHot = 0;
                t->lockIconHot = 0;
            }
    }
    if (services_.tip)
        services_.tip->HideTipWindow();
    update();
}

// Needs a document for the scroll position; mouseMoveEvent, which calls this, has already returned
// when there is none. The text names what a click would do, so an enabled track gets the "Disable
// track" tip.
void CTrackTitleWnd::ShowButtonTip(const TrackPtr& track, bool lockButton)
{
    if (!services_.tip || !track || !track->GetTitle())
        return;
    QString title, text;
    if (!lockButton) {
        const QString output = TrackTitleLang("IDS_TRACK_VIEWER_MEDIA_OUTPUT", "in the final output or preview.");
        if (track->IsEnabled()) {
            title = TrackTitleLang("IDS_TRACK_VIEWER_DISABLE_TRACK", "Disable track");
            text = TrackTitleLang("IDS_TRACK_VIEWER_MEDIA_LOCK", "Media on this track will be locked and will not show up") +
                   QLatin1Char('\n') + output;
        } else {
            title = TrackTitleLang("IDS_TRACK_VIEWER_ENABLE_TRACK", "Enable track");
            text = TrackTitleLang("IDS_TRACK_VIEWER_MEDIA_EDITABLE", "Media on this track will be editable and will show up") +
                   QLatin1Char('\n') + output;
        }
    } else if (track->IsLocked()) {
        title = TrackTitleLang("IDS_TRACK_VIEWER_UNLOCK_TRACK", "Unlock track");
        text = TrackTitleLang("IDS_TRACK_VIEWER_UNLOCK_TRACK_FOR_EDITING", "Media on this track will be unlocked for editing.");
    } else {
        title = TrackTitleLang("IDS_TRACK_VIEWER_LOCK_TRACK", "Lock track");
        text = TrackTitleLang("IDS_TRACK_VIEWER_LOCK_TRACK_FOR_EDITING", "Media on this track will be locked for editing.");
    }
    // Icon rectangles are in document coordinates. An icon bottom at 340 with a scroll of 100
    // gives 240 in the widget, which mapToGlobal then turns into a screen position.
    const TRect r = (lockButton ? track->GetTitle()->lockIcon : track->GetTitle()->enableIcon)
                        .Offset(0, -document_->GetScrollY());
    services_.tip->SetTipText(title, text);
    services_.tip->ShowTipWindow(mapToGlobal(QPoint(r.right, r.bottom)), 0, 1000, 5000);
}

QPoint CTrackTitleWnd::DocumentPointOf(QPoint local, bool atScrollLeft) const
{
    const int sx = document_ ? document_->GetScrollX() : 0;
    const int sy = document_ ? document_->GetScrollY() : 0;
    // The pointer's x is ignored because this column has no time axis. Only y follows the pointer:
    // a local y of 50 with a scroll of 200 becomes 250.
    return QPoint(atScrollLeft ? sx : 0, local.y() + sy);
}

Qt::DropAction CTrackTitleWnd::OnDragEnter(QDragEnterEvent* event)
{
    if (document_)
        document_->dragPreviewFlag = 1;
    HideDragImage();
    const QMimeData* data = event->mimeData();
    // A drag with the library format counts as a library item even if it also carries URLs. Only
    // URLs without that format are treated as files.
    if (data && data->hasUrls() && !data->hasFormat(QString::fromLatin1(LibraryDrag::kMimeType))) {
        QStringList files = LibraryDrag::LocalFiles(data);
        if (services_.collectMediaFiles)
            files = services_.collectMediaFiles(files);
        return files.isEmpty() ? Qt::IgnoreAction : Qt::CopyAction;
    }
    const auto payload = LibraryDrag::FromDropEvent(event);
    if (!payload || !IsHeaderDropKind(payload->kind))
        return Qt::IgnoreAction;
    // A drag-enter event is also a drag-move event, so the preview is made on entry without
    // waiting for the first move.
    return OnDragOver(event);
}

Qt::DropAction CTrackTitleWnd::OnDragOver(QDragMoveEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data && data->hasUrls() && !data->hasFormat(QString::fromLatin1(LibraryDrag::kMimeType))) {
        QStringList files = LibraryDrag::LocalFiles(data);
        if (services_.collectMediaFiles)
            files = services_.collectMediaFiles(files);
        return files.isEmpty() ? Qt::IgnoreAction : Qt::CopyAction;
    }
    const auto payload = LibraryDrag::FromDropEvent(event);
    if (!payload || !IsHeaderDropKind(payload->kind) || !services_.previewLibraryDrop)
        return Qt::IgnoreAction;
    // Library items go to the left edge of the visible timeline.
    const QPoint at = DocumentPointOf(event->position().toPoint(), true);
    if (!services_.previewLibraryDrop(*payload, at))
        return Qt::IgnoreAction;
    // A refused preview has already returned, so observers hear only of positions the preview
    // accepted.
    if (document_)
        document_->NotifyTimelineChanged();
    return Qt::CopyAction;
}

Qt::DropAction CTrackTitleWnd::OnDrop(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data) {
        if (document_)
            document_->dragPreviewFlag = 0;
        return Qt::CopyAction;
    }
    if (data->hasUrls() && !data->hasFormat(QString::fromLatin1(LibraryDrag::kMimeType))) {
        QStringList files = LibraryDrag::LocalFiles(data);
        if (services_.collectMediaFiles)
            files = services_.collectMediaFiles(files);
        if (files.isEmpty() || !services_.importFiles)
            return Qt::IgnoreAction;
        // Dropped files go to time 0 of the track under the pointer.
        return services_.importFiles(files, DocumentPointOf(event->position().toPoint(), false)) ? Qt::CopyAction
                                                                                                  : Qt::IgnoreAction;
    }
    const auto payload = LibraryDrag::FromDropEvent(event);
    if (!payload)
        return Qt::IgnoreAction;
    // The commit gets no point, because the position was given in the earlier preview calls. Track
    // marks are cleared only once the commit has succeeded.
    if (IsHeaderDropKind(payload->kind) && services_.commitLibraryDrop && services_.commitLibraryDrop(*payload)) {
        if (document_)
            DocumentQueries::ClearTrackMarks(*document_);
    }
    if (document_)
        document_->dragPreviewFlag = 0;
    return Qt::CopyAction;
}

void CTrackTitleWnd::OnDragLeave()
{
    // Moving on into the timeline keeps the preview: its own target takes over.
    if (services_.viewer) {
        // The headers and the timeline are separate widgets, so the test is made in screen
        // coordinates.
        const QRect area(services_.viewer->mapToGlobal(QPoint(0, 0)), services_.viewer->size());
        if (area.contains(QCursor::pos()))
            return;
    }
    // The preview is cleared before the notice below goes out, so that observers no longer lay it
    // out.
    if (services_.clearLibraryDrop)
        services_.clearLibraryDrop();
    if (!document_)
        return;
    DocumentQueries::ClearTrackMarks(*document_);
    document_->dragPreviewFlag = 0;
    document_->NotifyTimelineChanged();
    if (IViewer* v = document_->GetViewer())
        v->Invalidate(TRect(), true);
    update();
}

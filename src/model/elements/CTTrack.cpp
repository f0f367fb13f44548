/*
 * Implements a timeline track: an ordered row of clips, its painting, its neighbour searches, its
 * reading and writing in project files, and the header at its left. Adding, inserting or removing
 * a clip sorts the children by begin time again. The three JSON readers share one routine that
 * makes each element through the document's factory, lets it read its own entry and only then adds
 * it. Painting is limited to the area being refreshed, and clips outside it are mostly skipped.
 * Left clicks and cursor queries are passed to the document, and the header uses rectangles from
 * its own Layout, which the track's Layout calls.
 */
#include "model/elements/CTTrack.h"
#include "model/ProjectFileKeys.h"

#include "core/CDpiHelper.h"
#include "core/StringHelpers.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/CTDocument.h"
#include "model/TimeCompare.h"
#include "model/TimelineSkin.h"

#include <QDir>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <json/value.h>

namespace K = ProjectFileKeys;

namespace {
// An item for a file the media bin does not have, carrying what the
// element's entry says of it so that it is written back unchanged.
MediaInfoPtr missingMediaFor(const QString& path, int typeCode, const Json::Value& file)
{
    auto media = std::make_shared<CMediaInfo>();
    media->fullPath = path;
    media->fileName = FileNamePart(path);
    // Any type other than image or audio is taken as video. The caller has already narrowed the
    // type to these three.
    media->kind = typeCode == ElementTypeCode::Image ? MediaKind::Image
        : typeCode == ElementTypeCode::Audio         ? MediaKind::Audio
                                                     : MediaKind::Video;
    media->state = MediaState::Missing;
    // Size and date are taken only when the entry holds them in the expected form; otherwise the
    // new item keeps its defaults.
    if (file[K::kSize].isUInt64())
        media->fileSize = file[K::kSize].asUInt64();
    if (file[K::kLastModification].isString())
        media->modificationTime = QDateTime::fromString(QString::fromStdString(file[K::kLastModification].asString()),
                                                        QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return media;
}

QImage trackFrameOf(const QImage& picture, int frame)
{
    if (picture.isNull())
        return picture;
    // A picture at least twice as wide as it is high is read as two frames side by side. A 32 by
    // 16 picture gives two frames of 16, and frame 1 starts at x = 16; a 16 by 16 picture is one
    // frame, returned whatever frame is asked for.
    const int frames = picture.width() >= 2 * picture.height() ? 2 : 1;
    const int w = picture.width() / frames;
    return picture.copy(std::min(frame, frames - 1) * w, 0, w, picture.height());
}

// The part of the painter's own coordinates that reaches its device: the
// device taken back through the painter's transform and narrowed to its
// clip. A window paints only what changed into a picture of that size,
// shifted to the changed part, so the device's size from (0, 0) is not
// what is shown.
QRect paintedArea(const QPainter& dc)
{
    const QPaintDevice* device = dc.device();
    if (!device)
        return QRect();
    // Device sizes are in physical pixels but the painter works in logical ones. A 400 by 200
    // device at ratio 2 is 200 by 100; with the painter shifted left by 300, the area found is 200
    // by 100 starting at x = 300.
    const qreal ratio = device->devicePixelRatioF() > 0 ? device->devicePixelRatioF() : 1.0;
    const QSizeF size(device->width() / ratio, device->height() / ratio);
    QRectF area = dc.worldTransform().inverted().mapRect(QRectF(QPointF(0, 0), size));
    if (dc.hasClipping())
        area &= dc.clipBoundingRect();
    // Rounds outwards to whole pixels, so a partly covered pixel at the edge is still painted.
    return area.toAlignedRect();
}
} // namespace

int CTTrack::MinimumHeight()
{
    return CDpiHelper::ScaleXStep(55);
}

int CTTrack::MaximumHeight()
{
    // The minimum plus thirty steps of five units: 55 + 150 = 205 at a scale of 1.
    return CDpiHelper::ScaleXStep(55) + 30 * CDpiHelper::ScaleYStep(5);
}

CTTrack::CTTrack(const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document)
    : CTContainer(parent, document), title_(std::make_unique<CTTrackTitle>(this))
{
    SetTypeCode(ElementTypeCode::Track);
}

CTTrack::~CTTrack() = default;

void CTTrack::SetEnabled(int flag)
{
    CTContainer::SetEnabled(flag);
    // A disabled track closes the property rows of its clips. Enabling it again does not reopen
    // them, and SetLocked treats locking the same way.
    if (!flag)
        for (const ElementPtr& c : children_)
            c->ShowPropertyRows(0);
}

void CTTrack::SetLocked(int flag)
{
    CTContainer::SetLocked(flag);
    if (flag)
        for (const ElementPtr& c : children_)
            c->ShowPropertyRows(0);
}

void CTTrack::Layout(const TRect& r)
{
    x_ = r.left;
    y_ = r.top;
    width_ = r.Width();
    height_ = r.Height();
    title_->Layout(r);
    // Each clip gets the whole track rectangle, not a part of it.
    for (const ElementPtr& c : children_)
        c->Layout(r);
    auto document = GetDocument();
    // Clips being dragged over this track are not among its children, so they are laid out
    // separately, and Draw paints them separately too.
    if (document && document->dragPreviewFlag && dragPreviewTrack)
        for (const ElementPtr& e : document->DragPreviewElements())
            e->Layout(r);
}

ElementPtr CTTrack::Clone() const
{
    // Makes a new track in the same document. Only the document is handed on: none of this track's
    // clips, name or flags are copied here.
    return CTDocument::CreateTrack(GetDocument(), false);
}

void CTTrack::Draw(QPainter& dc, QPoint origin)
{
    const QRect painted = paintedArea(dc);
    // The painted area is moved into the coordinates that GetViewRect uses. With an origin of 100
    // and a painted area 200 wide from 50, it runs from 150 to 350; subtracting the origin leads
    // back to the painter's coordinates.
    const TRect c(origin.x() + painted.left(), origin.y() + painted.top(), origin.x() + painted.left() + painted.width(),
                  origin.y() + painted.top() + painted.height());
    const TimelineSkin& skin = TimelineSkin::Of(this);
    auto document = GetDocument();
    const TRect view = GetViewRect();
    const TRect i = view.Intersected(c);
    if (i.IsEmpty()) {
        // Out of view, only a clip of this track with its property rows open
        // can reach into it; the other tracks' clips are not looked at, so a
        // paint stays in proportion to the clips it shows.
        const bool reaches = std::any_of(children_.begin(), children_.end(), [&c](const ElementPtr& child) {
            const CPropertyController* controller = child->GetController();
            return controller && controller->rowsShown && child->GetViewRect().Intersects(c);
        });
        if (!reaches)
            return;
    }
    const QRect local = i.Offset(-origin.x(), -origin.y()).ToQRect();
    dc.fillRect(local, enabled_ ? skin.rowBack : skin.trackDisabledBack);
    // A clip wholly left or right of the painted area draws nothing in it,
    // beyond a margin for its grips and marks; one with open property rows
    // or transitions is always drawn.  A paint then costs what it shows,
    // however long the track.
    const int margin = CDpiHelper::ScaleX(64);
    for (const ElementPtr& child : children_) {
        const TRect r = child->GetViewRect();
        // With a painted range of 150 to 350 and a margin of 64, a clip is passed over when it
        // ends before 86 or begins after 414.
        if (r.right + margin < c.left || r.left - margin > c.right) {
            const CPropertyController* controller = child->GetController();
            const CTransitionPropertyController* transitions = controller ? controller->GetTransitionController() : nullptr;
            const bool transitionShown = transitions && (transitions->GetTransition(0) || transitions->GetTransition(1) ||
                                                         transitions->GetPreview(0) || transitions->GetPreview(1));
            if (!(controller && controller->rowsShown) && !transitionShown)
                continue;
        }
        child->Draw(dc, origin);
    }
    // Drag previews are painted after the track's own clips, so they lie on top of them, but below
    // the veil and the lock pattern.
    if (document && document->dragPreviewFlag && dragPreviewTrack)
        for (const ElementPtr& e : document->DragPreviewElements())
            e->Draw(dc, origin);
    if (!enabled_) {
        QColor veil = skin.trackDisabledBack;
        // The veil is partly transparent, 160 of 255, so the clips of a disabled track stay
        // visible but dimmed.
        veil.setAlpha(160);
        dc.fillRect(local, veil);
    }
    if (locked_ && !skin.trackLockEffect.isNull() && !local.isEmpty()) {
        const int pw = skin.trackLockEffect.width();
        // Ties the pattern to the timeline and not to the painted part, so that it scrolls with
        // the clips and partial repaints join up sideways. The second modulo keeps the phase from
        // going negative: with a 20 pixel pattern and a position of -7, the first gives -7 and the
        // result is 13.
        const int phase = ((i.left + (document ? document->GetScrollX() : 0)) % pw + pw) % pw;
        QBrush brush(skin.trackLockEffect);
        brush.setTransform(QTransform::fromTranslate(local.left() - phase, local.top()));
        dc.save();
        dc.setOpacity(120 / 255.0);
        dc.fillRect(local, brush);
        dc.restore();
    }
    const int line = CDpiHelper::ScaleY(1);
    // The separator is painted after the clips, veil and pattern so that none of them covers it,
    // and only when the refreshed area reaches it.
    const TRect bottomLine(view.left, view.bottom - line, view.right, view.bottom);
    if (bottomLine.Intersects(c))
        dc.fillRect(QRect(local.left(), bottomLine.top - origin.y(), local.width(), line), skin.trackSeparator);
    // A virtual track gets a line along its top edge as well.
    if (isVirtual)
        dc.fillRect(QRect(local.left(), view.top - origin.y(), local.width(), line), skin.trackSeparator);
}

bool CTTrack::OnLButtonDown(int keys, QPoint point)
{
    auto document = GetDocument();
    // The document decides what a click on the track means. Without one, the click is reported as
    // not handled.
    return document ? document->OnLButtonDown(keys, point) : false;
}

bool CTTrack::OnLButtonUp(int keys, QPoint point)
{
    auto document = GetDocument();
    return document ? document->OnLButtonUp(keys, point) : false;
}

bool CTTrack::OnRButtonUp(int keys, QPoint point)
{
    // Either the selection-range menu or, when that does not apply, the
    // track's own menu: the window shows the one the element answers for.
    CTElement::OnRButtonUp(keys, point);
    return true;
}

void CTTrack::GetCursorHit(QPoint point, CursorHitInfo& hit)
{
    if (auto document = GetDocument())
        document->GetCursorHit(point, hit);
}

ElementPtr CTTrack::FindById(std::int32_t id) const
{
    // Looks only at the track's direct children and returns null when none has the id.
    for (const ElementPtr& c : children_)
        if (c->GetId() == id)
            return c;
    return nullptr;
}

void CTTrack::CollectElements(ElementList& list) const
{
    list.insert(list.end(), children_.begin(), children_.end());
}

void CTTrack::CollectWithTransitionPreview(ElementList& list) const
{
    // A preview at either end is enough, and a clip is listed once even if it has both. Elements
    // without a transition controller are passed over.
    for (const ElementPtr& e : children_)
        if (const CTransitionPropertyController* c = CTransitionPropertyController::Of(e.get()))
            if (c->GetPreview(0) || c->GetPreview(1))
                list.push_back(e);
}

void CTTrack::CollectWithTransitions(ElementList&) const
{
    // Elements that take transitions arrive with their kinds.
}

void CTTrack::CollectSplittableSelected(ElementList& list, double t, double m) const
{
    // A locked, disabled or virtual track adds nothing to the list, whatever is selected on it.
    if (!locked_ && enabled_ && !isVirtual)
        CTContainer::CollectSplittableSelected(list, t, m);
}

void CTTrack::SortChildren()
{
    // The stable sort leaves clips with equal begin times in the order they had, so sorting again
    // never swaps them.
    std::stable_sort(children_.begin(), children_.end(), [](const ElementPtr& a, const ElementPtr& b) {
        return IsStrictlyBefore(a->GetBeginTime(), b->GetBeginTime());
    });
}

bool CTTrack::AddChild(const ElementPtr& child)
{
    if (!CTContainer::AddChild(child))
        return false;
    // Sorting uses the begin time, so a clip should have its times before it is added.
    SortChildren();
    child->IsInAppDocument();
    return true;
}

bool CTTrack::InsertChild(const ElementPtr& child, int index)
{
    if (!CTContainer::InsertChild(child, index))
        return false;
    // The index only matters between clips that begin at the same time, because sorting follows. A
    // clip beginning at 8 s inserted at index 0 before clips at 2 and 5 s ends up last.
    SortChildren();
    return true;
}

bool CTTrack::RemoveChildAt(int index)
{
    if (!CTContainer::RemoveChildAt(index))
        return false;
    // Removal alone keeps the order, but begin times may have changed since the last sort:
    // CTText::SetBeginTime, for one, tells its controller and not the track.
    SortChildren();
    return true;
}

bool CTTrack::RemoveChild(const ElementPtr& child)
{
    if (!CTContainer::RemoveChild(child))
        return false;
    SortChildren();
    return true;
}

ElementPtr CTTrack::GetPreviousChild(const CTElement& e) const
{
    ElementPtr best;
    for (const ElementPtr& c : children_) {
        // Only clips that end no later than this one begins are considered, so an overlapping clip
        // is not a neighbour but one that just touches is. For a clip beginning at 5 s, with
        // others at 0 to 2 and 3 to 5 s, the second is found. The latest begin wins, and null
        // means there is nothing before.
        if (c.get() == &e || IsStrictlyAfter(c->GetEndTime(), e.GetBeginTime()))
            continue;
        if (!best || !IsStrictlyBefore(c->GetBeginTime(), best->GetBeginTime()))
            best = c;
    }
    return best;
}

ElementPtr CTTrack::GetNextChild(const CTElement& e) const
{
    constexpr double kLatestEnd = 360000.0; // 100 hours
    ElementPtr best;
    for (const ElementPtr& c : children_) {
        // Candidates begin at or after this clip's end, so touching clips count here too.
        if (c.get() == &e || IsStrictlyBefore(c->GetBeginTime(), e.GetEndTime()))
            continue;
        if (IsStrictlyAfter(c->GetEndTime(), kLatestEnd))
            continue;
        // The earliest end wins, not the earliest begin. On a track without overlaps both give the
        // same clip, but with clips at 5 to 9 and 7 to 8 s after this one, the second is returned.
        // On equal ends the one later in the list is taken.
        if (!best || !IsStrictlyAfter(c->GetEndTime(), best->GetEndTime()))
            best = c;
    }
    return best;
}

// Project file

void CTTrack::WriteJson(Json::Value& object, bool flag) const
{
    auto parent = GetParent();
    object[K::kCount] = int(children_.size());
    // The position among the parent's children is written, or 0 when the track has no parent.
    object[K::kIndex] = parent ? parent->IndexOfChild(this) : 0;
    object[K::kName] = name_.toStdString();
    object[K::kDefaultName] = defaultName.toStdString();
    object[K::kIsLock] = locked_;
    // The file holds the opposite of the member: 1 means disabled. readTrack turns it round again.
    object[K::kIsDisable] = enabled_ ? 0 : 1;
    object[K::kIsVirtual] = isVirtual;
    // The height is stored without the display scale, so a project opened on a screen with another
    // scale keeps its proportions; readTrack scales it back for current files.
    object[K::kHeight] = CDpiHelper::UnscaleYStep(height_);
    Json::Value list(Json::arrayValue);
    // The base class fills a separate array with the clips, which then becomes one member of the
    // track's object.
    CTContainer::WriteJson(list, flag);
    object[K::kElements] = std::move(list);
}

QString CTTrack::ResolveMediaPath(const QString& fileName, bool zipped, const QString& projectFolder)
{
    if (!zipped)
        return fileName;
    // A zipped project's media lie beside its file: only the file-name
    // component counts, whatever folders, drive or ".." the name carries.
    QString name = fileName;
    // Both kinds of separator are treated alike, so a path written on Windows is also cut
    // correctly elsewhere: "D:\clips\a.mp4" leaves "a.mp4", which is then looked for in the
    // project folder.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    // A name ending in a separator leaves nothing here. The empty result makes MakeElementFor drop
    // the entry.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
        return QString();
    return QDir(projectFolder).filePath(name);
}

ElementPtr CTTrack::MakeElementFor(const Json::Value& entry, int version)
{
    auto document = GetDocument();
    auto self = std::static_pointer_cast<CTTrack>(selfAsContainer());
    // Without a factory (a document made with no services) nothing is read.
    const DocumentServices::ElementFactory factory = document ? document->Services().elementFactory : nullptr;
    if (!entry.isObject() || !factory)
        return nullptr;
    // A missing type becomes an empty string, which matches no kind below, so no element is made
    // for it.
    const QString type = QString::fromStdString(entry.get(K::kElementType, "").asString());
    int code = 0;
    // These kinds need no media file. Each is accepted only from the file generation that has it:
    // overlays and blurs from 4 on, text in 5 alone, captions in all.
    if (type == QLatin1String("CAPTION"))
        code = ElementTypeCode::Caption;
    else if (type == QLatin1String("OVERLAY") && version >= 4)
        code = ElementTypeCode::Overlay;
    else if (type == QLatin1String("BLUR") && version >= 4)
        code = ElementTypeCode::Annotation;
    else if (type == QLatin1String("TEXT") && version == 5)
        code = ElementTypeCode::Text;
    // The factory gets a null media item here, and this track as the new element's parent.
    if (code)
        return factory(document, self, code, nullptr, entry);

    const Json::Value& file = entry[K::kMediaFile];
    if (!file.isObject())
        return nullptr;
    const QString name = QString::fromStdString(file.get(K::kFileName, "").asString());
    const QString path = ResolveMediaPath(name, document && document->IsZippedProject(),
                                          document ? document->GetProjectFolder() : QString());
    if (path.isEmpty())
        return nullptr;
    MediaInfoPtr media;
    // The document's own media list is asked first, and the shared one only for current files.
    // Adding the file to the document's list is the last resort, so a file already known is not
    // added a second time.
    if (document && document->GetMediaManager())
        media = document->GetMediaManager()->FindByPath(path);
    if (!media && version == 5 && CMediaInfoManager::Instance())
        media = CMediaInfoManager::Instance()->FindByPath(path);
    // A file the project's list does not hold (an entry left out as damaged,
    // or none at all) is still found where the element names it.
    if (!media && document && document->GetMediaManager())
        media = document->GetMediaManager()->AddForElements(path);
    if (type == QLatin1String("IMAGE"))
        code = ElementTypeCode::Image;
    else if (type == QLatin1String("VIDEO"))
        code = ElementTypeCode::Video;
    else if (type == QLatin1String("AUDIO"))
        code = ElementTypeCode::Audio;
    else
        return nullptr;
    // A file that is gone or not decoded still has its element: it shows
    // as missing media and is written back, so a save loses nothing.
    if (!media)
        media = missingMediaFor(path, code, file);
    return factory(document, self, code, media, entry);
}

void CTTrack::readTrack(const Json::Value& o, int version)
{
    const bool enabled = !o.get(K::kIsDisable, false).asBool();
    const bool locked = o.get(K::kIsLock, false).asBool();
    // Only the older generations are held to the heights a track can be
    // dragged to; a current file's height is taken as written (bounded
    // against overflow only).
    if (version == 5)
        height_ = CDpiHelper::ScaleYStep(std::clamp(o.get(K::kHeight, 0).asInt(), 0, 1000));
    else
        height_ = std::clamp(o.get(K::kHeight, 0).asInt(), MinimumHeight(), MaximumHeight());
    name_ = QString::fromStdString(o.get(K::kName, "").asString());
    defaultName = QString::fromStdString(o.get(K::kDefaultName, "").asString());
    const int count = o.get(K::kCount, 0).asInt();
    const Json::Value& list = o[K::kElements];
    // "count" is only trusted as far as the array goes.
    const int available = list.isArray() ? int(list.size()) : 0;
    // The smaller of the two numbers is the limit: a count of 5 with 3 entries reads 3, a count of
    // 2 with 3 entries reads 2, and a negative count reads none.
    for (int i = 0; i < std::min(count, available); ++i) {
        const Json::Value& entry = list[Json::ArrayIndex(i)];
        ElementPtr element = MakeElementFor(entry, version);
        // An entry that yields no element is left out and reading goes on, so one unusable clip
        // does not cost the rest of the track.
        if (!element)
            continue;
        if (version == 5)
            element->ReadJson(entry);
        else if (version == 4)
            element->ReadJsonV4(entry);
        else
            element->ReadJsonV3(entry);
        // Added only after the element has read its entry, because AddChild sorts by the begin
        // time that was just read.
        AddChild(element);
    }
    // Lock and disable come last, when the clips are in place, because both setters go through the
    // children to close their property rows.
    SetLocked(locked);
    SetEnabled(enabled);
}

void CTTrack::ReadJson(const Json::Value& o)
{
    readTrack(o, 5);
}

void CTTrack::ReadJsonV4(const Json::Value& o)
{
    readTrack(o, 4);
}

void CTTrack::ReadJsonV3(const Json::Value& o)
{
    readTrack(o, 3);
}

// Header

void CTTrackTitle::Layout(const TRect& r)
{
    const TimelineSkin& skin = TimelineSkin::Of(track_);
    const QImage enable = trackFrameOf(skin.trackEnable, 0);
    // The enable picture sets the size of both icons. Without it, 16 units are used, so the
    // rectangles exist even when the skin has no picture.
    const int fw = enable.isNull() ? CDpiHelper::ScaleXStep(16) : enable.width();
    const int fh = enable.isNull() ? CDpiHelper::ScaleYStep(16) : enable.height();
    header = TRect(0, r.top, CDpiHelper::ScaleXStep(105), r.bottom);
    nameRect = TRect(header.left + CDpiHelper::ScaleXStep(8), header.top + CDpiHelper::ScaleYStep(10),
                     header.Width() - CDpiHelper::ScaleXStep(30), header.bottom - CDpiHelper::ScaleYStep(10));
    // The icons are centred in a column 30 units wide at the right of the 105 unit header. At a
    // scale of 1 with a 16 pixel icon, right is 105 - 7 = 98 and left is 82.
    const int right = CDpiHelper::ScaleXStep(105) - (CDpiHelper::ScaleXStep(30) - fw) / 2;
    const int left = right - fw;
    // The icons sit four units above and below the middle. On a track 55 high starting at 0 the
    // middle is 27, so enable spans 7 to 23 and lock 31 to 47.
    const int m = r.top + (r.bottom - r.top) / 2;
    enableIcon = TRect(left, m - fh - CDpiHelper::ScaleYStep(4), right, m - CDpiHelper::ScaleYStep(4));
    lockIcon = TRect(left, m + CDpiHelper::ScaleYStep(4), right, m + fh + CDpiHelper::ScaleYStep(4));
    topBand = TRect(header.left, header.top, header.right, header.top + CDpiHelper::ScaleYStep(6));
    bottomBand = TRect(header.left, header.bottom - CDpiHelper::ScaleYStep(6), header.right, header.bottom);
}

void CTTrackTitle::Draw(QPainter& dc, int scrollY, bool isVirtual, const QString& name) const
{
    const TimelineSkin& skin = TimelineSkin::Of(track_);
    // A virtual track without a name is drawn as an empty placeholder: another background, an
    // extra line at the top and no icons.
    const bool placeholder = isVirtual && name.isEmpty();
    // Layout leaves the rectangles unscrolled, so each one is moved up by the scroll position when
    // it is drawn.
    const TRect h = header.Offset(0, -scrollY);
    dc.fillRect(h.ToQRect(), placeholder ? skin.trackTitleBack : skin.trackTitleActiveBack);
    const int line = CDpiHelper::ScaleY(1);
    dc.fillRect(QRect(h.left, h.bottom - line, h.Width(), line), skin.paneSeparator);
    if (placeholder)
        dc.fillRect(QRect(h.left, h.top, h.Width(), line), skin.paneSeparator);
    if (!name.isEmpty()) {
        dc.save();
        dc.setFont(skin.labelFont);
        dc.setPen(Qt::white);
        const QRect nr = nameRect.Offset(0, -scrollY).ToQRect();
        // The name is shortened with the metrics of the font set just above, so the font has to be
        // set before the text is measured.
        dc.drawText(nr, Qt::AlignCenter | Qt::TextSingleLine, dc.fontMetrics().elidedText(name, Qt::ElideRight, nr.width()));
        dc.restore();
    }
    if (placeholder || !track_)
        return;
    // The icon shows the present state, and the hot value selects the frame. A picture with a
    // single frame looks the same either way, since trackFrameOf limits the index.
    const QImage enable = trackFrameOf(track_->IsEnabled() ? skin.trackEnable : skin.trackDisable, track_->enableIconHot);
    const QImage lock = trackFrameOf(track_->IsLocked() ? skin.trackLock : skin.trackUnlock, track_->lockIconHot);
    if (!enable.isNull())
        dc.drawImage(enableIcon.Offset(0, -scrollY).ToQRect(), enable);
    if (!lock.isNull())
        dc.drawImage(lockIcon.Offset(0, -scrollY).ToQRect(), lock);
}

/*
 * Shows the text style presets as a grid of cells under a category selector, and puts the selected
 * one on the timeline, starts its drag or deletes it. The preset manager holds the chosen category
 * and the list it yields; rebuildCells turns that list into shown_, and selection and dragging
 * speak in positions of shown_. The grid gets only raw pointers to those cells, so it has to be
 * emptied before they are freed. It handles mouse and keys itself and calls back into the pane
 * through onApply and onDelete. Cell pictures go through one cache in the pane, whether a paint or
 * the timer chain asks for them first.
 */
#include "library/CTextLibraryWnd.h"

#include "commands/LibraryDrops.h"
#include "composition/ElementPicture.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/CElementFactory.h"
#include "document/DocumentNotifications.h"
#include "document/DocumentQueries.h"
#include "library/CBehaviorLibraryWnd.h"
#include "library/CContentPackManager.h"
#include "library/CMoCategorySelectWnd.h"
#include "library/LibraryColors.h"
#include "library/LibraryDragOrigin.h"
#include "model/CTDocument.h"
#include "model/properties/CTextProperty.h"
#include "pimage/CDIBFactory.h"
#include "timeline/LibraryDragData.h"
#include "uicontrols/CCustomBaseDlg.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"
#include "platform/Trace.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <set>

namespace {

// Fixes the language section for this pane, so that callers give only the key and the English
// wording.
QString textOf(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("LibraryText"), QString::fromLatin1(key), QString::fromUtf8(english));
}

QFont labelFont()
{
    return CSkinResources::FontTahoma15();
}

// The picture at its own size, centred in the picture rectangle.
void drawCentred(QPainter& p, const QImage& picture, const QRect& box)
{
    // A preset without a picture keeps the plain black box that the caller has already filled.
    if (picture.isNull())
        return;
    // The size is bounded by the box, so a smaller picture is not enlarged: one of 60 x 40 in a
    // box of 120 x 70 is drawn 30 pixels in from the left and 15 down.
    const QSize size = picture.size().boundedTo(box.size());
    const QRect target(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
                       size.width(), size.height());
    p.drawImage(target, picture.size() == size ? picture : picture.scaled(size, Qt::KeepAspectRatio,
                                                                          Qt::SmoothTransformation));
}

} // namespace

QImage TextPresetPicture(const CTextStyleData& style)
{
    // A picture file that is missing or does not load is no error: both cases fall through to
    // drawing the style.
    if (!style.imagePath.isEmpty() && QFileInfo::exists(style.imagePath))
        if (QImage own = LoadLibraryThumbnail(style.imagePath); !own.isNull())
            return own;
    // The null image returned here is skipped by drawCentred.
    if (!CanLayOutTextHere())
        return {};
    // Composed as the canvas composes the text, its effects included.
    pimage::CreateDIBFactory();
    // The document and its track are local to this call; they exist only because the factory makes
    // an element for a document and a track.
    const DocumentPtr scratch = CTDocument::CreateLight();
    const TrackPtr track = CTDocument::CreateTrack(scratch, false);
    // The element copies the style; it is only lent here.
    const std::shared_ptr<const CTextStyleData> lent(std::shared_ptr<const CTextStyleData>(), &style);
    // The pointer lent owns nothing, so dropping it does not delete the style; equally, it keeps
    // nothing alive, and must not be held beyond the life of the caller's style.
    const ElementPtr element = CElementFactory::CreateTextElement(scratch, track, lent);
    // Shown for a moment of its own, from which its picture is taken.
    element->SetEndTime(element->GetBeginTime() + 1);
    // The size the picture has to fit. A render that came back as 121 x 70 would be scaled once
    // more, to 120 x 69.
    const QSize cell(120, 70);
    QImage drawn = RenderElementPicture(element, cell, ElementPictureSources{});
    // The fit rounds up; the picture box is never exceeded.
    if (drawn.width() > cell.width() || drawn.height() > cell.height())
        drawn = drawn.scaled(cell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return drawn;
}

// The base gets -1 where the transition cells pass their preview accent. The picture maker is only
// stored here, so building a pane full of cells draws nothing.
CTextGridItem::CTextGridItem(int i, TextItemPtr item, std::function<QImage(const TextItemPtr&)> makePicture)
    : CMoMiniVideoPreviewCtrl(i, -1), preset(std::move(item)), makePicture_(std::move(makePicture))
{
    // The parameter item has been moved from by now, so the name is read through the member.
    displayName = preset ? preset->GetDisplayName() : QString();
}

// Makes the picture on the first call and returns the stored one afterwards. Draw is const and may
// be that first caller, which is why the picture and its flag are mutable.
const QImage& CTextGridItem::Picture() const
{
    if (!made_) {
        // Set before the maker runs and whatever it returns, so a preset that yields no picture is
        // not tried again at each paint.
        made_ = true;
        if (makePicture_ && preset)
            picture_ = makePicture_(preset);
    }
    return picture_;
}

void CTextGridItem::Draw(QPainter& p) const
{
    p.fillRect(itemRect, themeColor(CColorScheme::MediaItemBack()));
    p.fillRect(thumbRect, Qt::black);
    drawCentred(p, Picture(), thumbRect);
    // The accent band fills the gap between picture and caption. QRect::bottom() is the last row
    // inside the rectangle, hence the ones: with the picture ending at row 79 and the caption
    // starting at 82, the band is 82 - 79 - 1 = 2 rows high, rows 80 and 81.
    const QRect band(thumbRect.left(), thumbRect.bottom() + 1, thumbRect.width(),
                     std::max(0, captionRect.top() - thumbRect.bottom() - 1));
    p.fillRect(band, themeColor(CColorScheme::LibraryTextAccent()));
    // Selection wins over hover: a cell that is both gets the opaque frame, one that is only hot
    // gets the same colour at alpha 100 of 255.
    if (selected || hot) {
        QColor frame = themeColor(CColorScheme::ItemAccentText());
        if (!selected)
            frame.setAlpha(100);
        QPen pen(frame, std::max(1, CDpiHelper::ScaleXStep(2)));
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A pen straddles the line it draws, so the frame is inset by one pixel; at a width of 2
        // it then reaches exactly to the cell's edge and not into its neighbour.
        p.drawRect(QRectF(itemRect).adjusted(1, 1, -1, -1));
    }
    if (!displayName.isEmpty()) {
        p.setFont(labelFont());
        p.setPen(themeColor(CColorScheme::LibraryItemText()));
        p.drawText(captionRect, Qt::AlignCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(displayName, Qt::ElideRight, captionRect.width()));
    }
}

// Paints the cell again with its corner at the origin, as the drag picture has a surface of its
// own. The layout flag and the count are ignored, since a drag from this pane carries a single
// preset.
void CTextGridItem::DrawDragImage(QPainter& p, bool, int) const
{
    const QRect cell(QPoint(0, 0), itemRect.size());
    // The picture keeps its offset within the cell: a cell at (100, 50) with its picture at (110,
    // 55) gives a box at (10, 5).
    const QRect box(thumbRect.topLeft() - itemRect.topLeft(), thumbRect.size());
    p.fillRect(cell, themeColor(CColorScheme::LibraryItemHoverBack()));
    p.fillRect(box, Qt::black);
    drawCentred(p, Picture(), box);
    const int band = std::max(1, CDpiHelper::ScaleYStep(2));
    p.fillRect(QRect(box.left(), box.bottom() + 1, box.width(), band), themeColor(CColorScheme::LibraryTextAccent()));
    // The label takes the rows left under the band. In a cell 100 high, with the box ending at row
    // 69 and a band of 2, it starts at row 72 and is 28 high; the lower bound of 0 covers a cell
    // too short for any label.
    const QRect label(0, box.bottom() + 1 + band, cell.width(), std::max(0, cell.height() - box.bottom() - 1 - band));
    p.setFont(labelFont());
    p.setPen(themeColor(CColorScheme::LibraryItemText()));
    // The drag shows the preset's own name, not its translation.
    const QString name = preset && preset->style ? preset->style->name : QString();
    p.drawText(label, Qt::AlignCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(name, Qt::ElideRight, label.width()));
    p.setPen(QPen(themeColor(CColorScheme::ItemAccentText()), 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline of a QRect covers one column and one row more than the rectangle, so it
    // is drawn in by one to keep the right and bottom lines visible.
    p.drawRect(cell.adjusted(0, 0, -1, -1));
}

// The grid ------------------------------------------------------------------

CTextLibrarySubWnd::CTextLibrarySubWnd(CTipWindow* tip, QWidget* parent)
    : CLibraryItemGrid(nullptr, tip, parent), tipWindow_(tip)
{
    setObjectName(QStringLiteral("CTextLibrarySubWnd"));
    // exec blocks until the menu closes and returns null when it is dismissed, which
    // mouseReleaseEvent takes as no choice.
    runMenu_ = [](QMenu& menu, QPoint at) { return menu.exec(at); };
}

// Clears the marks in the cells and also in the presets, which are shared with the manager and
// outlive the cells. It walks the grid's items, so it must run while those cells still exist.
void CTextLibrarySubWnd::ClearSelection()
{
    selected_ = -1;
    for (CMoMiniVideoPreviewCtrl* item : Items()) {
        // The cast holds because rebuildCells, the one place here that fills this grid, gives it
        // only CTextGridItem cells.
        static_cast<CTextGridItem*>(item)->selected = false;
        item->hot = false;
        if (const auto& preset = static_cast<CTextGridItem*>(item)->preset) {
            preset->selected = 0;
            preset->hover = 0;
        }
    }
    update();
}

// Makes the cell at the position the only selected one; a position outside the list, such as -1,
// leaves none selected.
void CTextLibrarySubWnd::select(int position)
{
    const auto& items = Items();
    if (position >= 0 && position < int(items.size())) {
        auto* cell = static_cast<CTextGridItem*>(items[size_t(position)]);
        if (cell->selected)
            return;
        // Clearing has to come first, as it resets selected_ and the marks that the next lines
        // set.
        ClearSelection();
        selected_ = position;
        cell->selected = true;
        if (cell->preset)
            cell->preset->selected = 1;
    } else {
        ClearSelection();
    }
}

// The actions belong to the returned menu, so apply_ and delete_ are valid only as long as the
// caller keeps it. With no selection, or a preset that is not Custom, delete_ stays null.
std::unique_ptr<QMenu> CTextLibrarySubWnd::BuildContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    // Qt shows the text after the tab in the shortcut column but binds no key to it; keyPressEvent
    // answers the keys.
    apply_ = menu->addAction(textOf("IDS_TEXT_POPMENU_APPLY", "Apply") + QStringLiteral("\tAlt+A"));
    delete_ = nullptr;
    const auto& items = Items();
    if (selected_ < 0 || selected_ >= int(items.size()))
        return menu;
    const auto& preset = static_cast<CTextGridItem*>(items[size_t(selected_)])->preset;
    if (preset && preset->folderKind == TextStyleKind::Custom) {
        menu->addSeparator();
        delete_ = menu->addAction(textOf("IDS_TEXT_POPMENU_DELETE", "Delete") + QStringLiteral("\tDel"));
    }
    return menu;
}

void CTextLibrarySubWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    const int hit = HitTest(event->position().toPoint());
    // Either button selects before anything else happens, so the menu and the drag both act on the
    // cell under the pointer. A press beside the cells clears the selection.
    select(hit);
    HideTooltipWindow(tipWindow_);
    // Only a left press goes on to the base class. A right press has to take the focus itself, so
    // that the keys reach the grid after it.
    if (event->button() == Qt::LeftButton)
        CLibraryItemGrid::mousePressEvent(event);
    else
        setFocus(Qt::MouseFocusReason);
    update();
}

void CTextLibrarySubWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        CLibraryItemGrid::mouseReleaseEvent(event);
        return;
    }
    // A right press on empty ground has cleared the selection, so no menu opens there.
    if (event->button() != Qt::RightButton || selected_ < 0 || selected_ >= int(Items().size()))
        return;
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    QAction* chosen = runMenu_ ? runMenu_(*menu, event->globalPosition().toPoint()) : nullptr;
    // The null test on chosen matters: delete_ is null for a preset that cannot be deleted, and a
    // dismissed menu would otherwise compare equal to it and run the deletion.
    if (chosen && chosen == apply_ && onApply)
        onApply();
    else if (chosen && chosen == delete_ && onDelete)
        onDelete();
    // The menu is destroyed at the end of this function and its actions with it, so the pointers
    // must not outlast it.
    apply_ = delete_ = nullptr;
}

// Passes the keys on without looking at the selection; ApplySelected and DeleteSelected refuse by
// themselves when nothing suitable is selected.
void CTextLibrarySubWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::AltModifier)) {
        if (onApply)
            onApply();
        event->accept();
    } else if (event->key() == Qt::Key_Delete) {
        if (onDelete)
            onDelete();
        event->accept();
    } else {
        CLibraryItemGrid::keyPressEvent(event);
    }
}

// The pane ------------------------------------------------------------------

QString CTextLibraryWnd::CategoryName(int kind)
{
    switch (kind) {
    case TextStyleKind::All: return textOf("IDC_TEXT_ALL", "All");
    case TextStyleKind::Default: return textOf("IDC_TEXT_DEFAULT", "Default");
    case TextStyleKind::Install: return textOf("IDC_TEXT_INSTALL", "Installed");
    case TextStyleKind::Custom: return textOf("IDC_TEXT_CUSTOM", "Custom");
    // Kinds above Custom stand for content packs and take the pack's title; any other unknown kind
    // has an empty name.
    default: return kind > TextStyleKind::Custom ? CContentPackManager::Instance().Title(kind) : QString();
    }
}

CTextLibraryWnd::CTextLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent)
    : CTabPageItemBaseWnd(name, parent), services_(services)
{
    grid_ = new CTextLibrarySubWnd(services_.tip, this);
    grid_->SetDragHandler([this](int position) { startDrag(position); });
    grid_->onApply = [this] { ApplySelected(); };
    // The document is told only when the preset has really left the lists, and only if one is
    // open.
    grid_->onDelete = [this] {
        if (DeleteSelected())
            if (CTDocument* doc = services_.document ? services_.document() : nullptr)
                NotifyTextLibraryChanged(*doc);
    };
    selector_ = new CMoCategorySelectWnd(this);
    connect(selector_, &CMoCategorySelectWnd::categoryChanged, this, &CTextLibraryWnd::ShowCategory);
    // The manager is shared and may still hold another category, so All is set outright instead of
    // being assumed.
    ShowCategory(TextStyleKind::All);
    FillCategories();
}

CTextLibraryWnd::~CTextLibraryWnd()
{
    // Deleted here and not left to the QWidget base, whose destructor runs after shown_ is gone:
    // the grid would then hold pointers to freed cells.
    delete grid_;
    grid_ = nullptr;
}

void CTextLibraryWnd::FillCategories()
{
    const CTextStylePresetManager& m = CTextStylePresetManager::Instance();
    // The set sorts the kinds and drops duplicates, and All is put in first so that it is listed
    // even without a single preset.
    std::set<int> kinds{TextStyleKind::All};
    for (const TextItemPtr& item : m.GetAll())
        kinds.insert(item->style->textStyleDefault);
    selector_->Clear();
    for (int kind : kinds)
        if (kind >= 0)
            selector_->AddCategory({kind, CategoryName(kind), m.CountByKind(kind), kind > TextStyleKind::Custom ? 1 : 2});
}

QImage CTextLibraryWnd::pictureOf(const TextItemPtr& preset)
{
    // Entries are keyed by address, and a new preset may get the address of a deleted one. Expired
    // entries are therefore swept before the lookup, so that a hit always belongs to a living
    // preset.
    for (auto it = pictures_.begin(); it != pictures_.end();)
        it = it->second.first.expired() ? pictures_.erase(it) : std::next(it);
    auto found = pictures_.find(preset.get());
    if (found != pictures_.end())
        return found->second.second;
    QImage picture = TextPresetPicture(*preset->style);
    // The cache keeps a weak pointer, so it never holds a deleted preset alive.
    pictures_[preset.get()] = {preset, picture};
    return picture;
}

namespace {
constexpr int kPicturesAheadDelayMs = 5000;
}

// Replaces the cells with the manager's current list. The order is fixed: the selection is cleared
// while the cells exist, the grid lets go of its pointers, and only then are the cells freed.
void CTextLibraryWnd::rebuildCells()
{
    grid_->ClearSelection();
    grid_->SetItems({});
    shown_.clear();
    const CTextStylePresetManager& m = CTextStylePresetManager::Instance();
    // A preset without a style gets no cell, because making its picture dereferences the style.
    for (int i = 0; i < m.GetShownCount(); ++i)
        if (TextItemPtr preset = m.GetShown(i); preset && preset->style)
            shown_.push_back(std::make_unique<CTextGridItem>(
                i, preset, [this](const TextItemPtr& p) { return pictureOf(p); }));
    std::vector<CMoMiniVideoPreviewCtrl*> cells;
    for (const auto& cell : shown_)
        cells.push_back(cell.get());
    grid_->SetItems(cells);
    // Made on first draw only, the pictures of a whole pane would be made
    // when the pane is first opened, holding up the click or drag that
    // opened it; made here at once, they would hold up the program's start
    // and the project it opens. So they are made a few seconds on, one a
    // turn of the event loop.
    nextPicture_ = 0;
    // Each rebuild takes a new number. If a chain started as 3 is still waiting when the counter
    // goes to 4, its next turn sees the difference and stops, so only one chain moves nextPicture_
    // on.
    const unsigned generation = ++cellsGeneration_;
    // Passing this as the context drops the call if the pane is destroyed before the delay is
    // over.
    QTimer::singleShot(kPicturesAheadDelayMs, this, [this, generation] { makeNextPicture(generation); });
}

void CTextLibraryWnd::makeNextPicture(unsigned generation)
{
    if (generation != cellsGeneration_ || nextPicture_ >= shown_.size())
        return;
    // Costs next to nothing for a cell that has already been painted, as Picture then returns what
    // it has.
    shown_[nextPicture_++]->Picture();
    QTimer::singleShot(0, this, [this, generation] { makeNextPicture(generation); });
}

// The category is kept in the manager, not in the pane, so it has to be set before the cells are
// rebuilt from the shown list.
void CTextLibraryWnd::ShowCategory(int id)
{
    CTextStylePresetManager::Instance().SetCategory(id);
    rebuildCells();
}

// Goes back to All, unlike Reload. The selector is filled first, so that the row to select exists.
void CTextLibraryWnd::Refresh()
{
    FillCategories();
    selector_->SelectCategory(TextStyleKind::All, false);
    ShowCategory(TextStyleKind::All);
}

void CTextLibraryWnd::Reload()
{
    // Read before FillCategories clears the selector, and selected again once the rows are back.
    const int category = selector_->GetSelectedCategory();
    rebuildCells();
    FillCategories();
    selector_->SelectCategory(category, false);
}

void CTextLibraryWnd::Layout(const QRect& rect)
{
    const int h = HeaderHeight(), row = CDpiHelper::ScaleYStep(40);
    selector_->setGeometry(rect.left(), h, rect.width(), row);
    // The grid gets what the header and the selector leave: of a height of 300 with a header of 30
    // and a row of 40 it starts at 70 and is 230 high. A pane shorter than both gives it a height
    // of 0, not a negative one.
    grid_->setGeometry(rect.left(), h + row, rect.width(), std::max(0, rect.height() - h - row));
}

TextItemPtr CTextLibraryWnd::selectedPreset() const
{
    // Grid positions and shown_ match because the grid was filled from shown_ in the same order.
    const int i = grid_->SelectedIndex();
    return i >= 0 && i < int(shown_.size()) ? shown_[size_t(i)]->preset : nullptr;
}

bool CTextLibraryWnd::ApplySelected()
{
    const TextItemPtr preset = selectedPreset();
    CTDocument* doc = services_.document ? services_.document() : nullptr;
    // A document without tracks is refused here, as the index of the last track, the count less
    // one, would be -1.
    if (!preset || !doc || doc->GetChildCount() == 0)
        return false;
    // The factory takes a shared pointer, so the document must itself be owned by one for
    // shared_from_this to work.
    const auto document = std::static_pointer_cast<CTDocument>(doc->shared_from_this());
    const TrackPtr track = doc->GetTrack(doc->GetChildCount() - 1);
    const ElementPtr element = CElementFactory::CreateTextElement(document, track, preset->style);
    if (!track || !element)
        return false;
    // Without a playhead item the text goes to the start of the timeline.
    double t = doc->GetPlayheadItem() ? doc->GetPlayheadItem()->time : 0.0;
    return LibraryDrops::AddNewElements(*doc, {element}, track, t);
}

bool CTextLibraryWnd::DeleteSelected()
{
    const TextItemPtr preset = selectedPreset();
    if (!preset || preset->folderKind != TextStyleKind::Custom)
        return false;
    const CTDocument* doc = services_.document ? services_.document() : nullptr;
    // Use is looked up by the style's name. With no document open there is nothing to look through
    // and the deletion goes on.
    if (doc && DocumentQueries::IsTextStyleInUse(*doc, preset->style->name)) {
        if (services_.showWarning)
            services_.showWarning(textOf("IDC_TEXT_REMOVE_ERROR_MSG",
                                         "Text Style presets cannot be deleted while in use on the Timeline. Remove "
                                         "the Text Style preset from the Timeline, then try again."));
        return false;
    }
    // Refused before the user is asked: a preset lacking either path is not one that can be
    // removed from disk.
    if (preset->style->filePath.isEmpty() || preset->style->imagePath.isEmpty())
        return false;
    const QString question = textOf("IDC_TEXT_REMOVE_CHECK_MSG", "Are you sure you want to delete this preset?");
    // Only an explicit Yes goes on. No, Cancel and a missing question callback all leave the
    // preset alone.
    if (!services_.askQuestion || services_.askQuestion(question, CCustomMsgBox::MsgBoxYesNoCancel) != dialogresult::IDYES)
        return false;
    CTextStylePresetManager& m = CTextStylePresetManager::Instance();
    QString error;
    if (!m.DeleteCustom(preset, &error)) {
        platform::traceWarning(
            QStringLiteral("The text style preset %1 was not deleted: %2").arg(preset->style->name, error));
        if (services_.showWarning)
            services_.showWarning(LoadLangString(QStringLiteral("Menu"),
                                                 QStringLiteral("IDS_TEXT_DELETE_FILE_ERROR_MSG"),
                                                 QStringLiteral("Unable to delete file.")));
    }
    // Runs after a failure too, since the lists may have changed all the same. The local pointer
    // keeps the preset alive when its cell is freed, so it can still be searched for below.
    rebuildCells();
    // A file that could not be deleted still leaves the lists.
    return std::find(m.GetAll().begin(), m.GetAll().end(), preset) == m.GetAll().end();
}

void CTextLibraryWnd::startDrag(int position)
{
    if (position < 0 || position >= int(shown_.size()))
        return;
    const CTextGridItem& cell = *shown_[size_t(position)];
    const QRect rect(grid_->mapToGlobal(cell.itemRect.topLeft()), cell.itemRect.size());
    // The origin is a scoped object declared ahead of the drag, so it stays in place for the whole
    // of RunLibraryDrag and ends with this function.
    const LibraryDragOrigin::Scope origin(LibraryDrag::TextStyle, position);
    RunLibraryDrag(services_, grid_, LibraryDrag::TextStyle, {position}, rect, &cell);
    grid_->update();
}

/*
 * Builds library panes from fixed tables: each row becomes one grid item with a name, a thumbnail
 * and possibly a preview clip. The base pane does all the work in its constructor, and the four
 * derived panes only choose a table, a preview folder, an accent and a grid top, then adjust the
 * finished grid. The pane owns the items and the preview worker, while the grid works with raw
 * pointers to the items. When a drag starts, the position reported by the grid is turned into the
 * drag kind and id of that row.
 */
#include "library/CPresetGridPane.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/FilterKinds.h"
#include "library/CHoverPreviewWorker.h"
#include "library/CLibraryItemGrid.h"
#include "library/LibraryColors.h"
#include "timeline/LibraryDragData.h"
#include "uicontrols/CSkinResources.h"

#include <algorithm>

namespace {

// The order of the rows is the order in the grid. The last number is what a drag carries, so it
// must stay with its preset when rows are moved.
const std::vector<LibraryItemDef> kAnimations = {
    {0, "IDS_LIBRARY_ANIMATION_CUSTOM", "Custom", "LibraryAnimation", "Animation_Custom.mp4",
     "Animations/Animation_Custom.jpg", LibraryDrag::Animation, 0},
    {1, "IDS_LIBRARY_ANIMATION_RESTORE", "Restore", "LibraryAnimation", "Animation_Restore.mp4",
     "Animations/Animation_Restore.jpg", LibraryDrag::Animation, 1},
    {2, "IDS_LIBRARY_ANIMATION_NO_OPACITY", "No Opacity", "LibraryAnimation", "Animation_NoOpacity.mp4",
     "Animations/Animation_NoOpacity.jpg", LibraryDrag::Animation, 2},
    {3, "IDS_LIBRARY_ANIMATION_FULL_OPACITY", "Full Opacity", "LibraryAnimation", "Animation_FullOpacity.mp4",
     "Animations/Animation_FullOpacity.jpg", LibraryDrag::Animation, 3},
    {4, "IDS_LIBRARY_ANIMATION_TILE_LEFT", "Tilt Left", "LibraryAnimation", "Animation_TiltLeft.mp4",
     "Animations/Animation_TiltLeft.jpg", LibraryDrag::Animation, 4},
    {5, "IDS_LIBRARY_ANIMATION_TILE_RIGHT", "Tilt Right", "LibraryAnimation", "Animation_TiltRight.mp4",
     "Animations/Animation_TiltRight.jpg", LibraryDrag::Animation, 5},
    {6, "IDS_LIBRARY_ANIMATION_SCALE_UP", "Scale Up", "LibraryAnimation", "Animation_ScaleUp.mp4",
     "Animations/Animation_ScaleUp.jpg", LibraryDrag::Animation, 6},
    {7, "IDS_LIBRARY_ANIMATION_SCALE_DOWN", "Scale Down", "LibraryAnimation", "Animation_ScaleDown.mp4",
     "Animations/Animation_ScaleDown.jpg", LibraryDrag::Animation, 7},
    {8, "IDS_LIBRARY_ANIMATION_SCALE_TO_FIT", "Scale to Fit", "LibraryAnimation", "Animation_ScaleToFit.mp4",
     "Animations/Animation_ScaleToFit.jpg", LibraryDrag::Animation, 8},
};

// A filter's item: its kind's name, picture and preview; a drag carries the
// kind's filter index, the filter-property factory's key.
LibraryItemDef filterItem(const filterkinds::Kind& kind)
{
    // A kind without a clip gets an empty string instead of null, because the pane's constructor
    // reads the first character of preview.
    return {.type = kind.libraryType,
            .key = kind.nameKey,
            .text = kind.englishName,
            .section = kind.nameSection,
            .preview = kind.previewClip ? kind.previewClip : "",
            .thumbnail = kind.picture,
            .dragKind = LibraryDrag::Filter,
            .dragId = kind.FilterIndex()};
}

// Rows appear in this order, not by type. Clip Speed and Mosaic are written out because their
// drags carry kinds other than Filter; Mosaic also takes its name from the annotation section and
// has no clip.
const std::vector<LibraryItemDef> kAdvance = {
    filterItem(filterkinds::kRemoveColor),
    filterItem(filterkinds::kColorLUT),
    {.type = 2,
     .key = "IDS_ADVANCE_CLIP_SPEED",
     .text = "Clip Speed",
     .section = "LibraryAdvance",
     .preview = "Advance_ClipSpeed.mp4",
     .thumbnail = "Advance/Advance_ClipSpeed.jpg",
     .dragKind = LibraryDrag::ClipSpeed,
     .dragId = 0},
    {.type = 6,
     .key = "IDS_ANNOTATION_BLUR_HIGHLIGHT_MOSAIC",
     .text = "Mosaic",
     .section = "LibraryAnnotation",
     .preview = "",
     .thumbnail = "Advance/Advance_Mosaic.jpg",
     .dragKind = LibraryDrag::Annotation,
     .dragId = 6},
    filterItem(filterkinds::kColorPass),
};

// The filter library's items, in the order of their types.
const std::vector<LibraryItemDef> kFilters = [] {
    // Pointers are collected and sorted first, and the items are built afterwards in the final
    // order. The sort is not stable, so two kinds with the same libraryType would come out in no
    // fixed order.
    std::vector<const filterkinds::Kind*> kinds;
    for (const filterkinds::Kind* k : filterkinds::kAll)
        if (k->InFilterLibrary())
            kinds.push_back(k);
    std::sort(kinds.begin(), kinds.end(),
              [](const filterkinds::Kind* a, const filterkinds::Kind* b) { return a->libraryType < b->libraryType; });
    std::vector<LibraryItemDef> items;
    for (const filterkinds::Kind* k : kinds)
        items.push_back(filterItem(*k));
    return items;
}();
// Its name carries the trademark sign.
constexpr int kTrademarkedFilter = filterkinds::kTonvari.FilterIndex();

// The empty preview strings leave these two without a clip.
const std::vector<LibraryItemDef> kAudioEffects = {
    {0, "IDS_LIBRARY_AUDIO_EFFECT_FADE_IN", "Fade In", "LibraryAudioEffect", "", "AudioEffect_Fade_In.png",
     LibraryDrag::AudioEffect, 0},
    {1, "IDS_LIBRARY_AUDIO_EFFECT_FADE_OUT", "Fade Out", "LibraryAudioEffect", "", "AudioEffect_Fade_Out.png",
     LibraryDrag::AudioEffect, 1},
};

} // namespace

// Searches the skin's pictures one by one for an exact file name. An entry whose picture is null
// is passed over and the search goes on; without any match the result is a null image, which
// DrawDragImage, for one, checks for.
QImage LibrarySkinPicture(const QString& relative)
{
    for (int i = 0; i < CSkinResources::PictureCount(); ++i)
        if (CSkinResources::PictureFile(i) == relative)
            if (const SkinPicture* picture = CSkinResources::PictureAt(i))
                return picture->bitmap;
    return {};
}

CPresetGridPane::CPresetGridPane(const LibraryServices& services, const QString& name,
                                 const std::vector<LibraryItemDef>& table, const QString& previewFolder,
                                 int accentKind, int gridTop, QWidget* parent)
    : CTabPageItemBaseWnd(name, parent), services_(services), worker_(std::make_unique<CHoverPreviewWorker>()),
      gridTop_(gridTop)
{
    for (size_t i = 0; i < table.size(); ++i) {
        const LibraryItemDef& def = table[i];
        auto item = std::make_unique<CPresetGridItem>(int(i), accentKind, def);
        // Only the text is read as UTF-8; the section and key are plain Latin-1 identifiers.
        item->displayName = LoadLangString(QString::fromLatin1(def.section), QString::fromLatin1(def.key),
                                           QString::fromUtf8(def.text));
        // Tests for an empty string, so preview must not be null. Without a clip, previewPath
        // stays empty and previewDuration stays 0.
        if (*def.preview) {
            item->previewPath = previewFolder + QLatin1Char('/') + QString::fromLatin1(def.preview);
            // A fixed value for all clips; the files are not asked for their length.
            item->previewDuration = 2.4;
        }
        item->thumbnail = LibrarySkinPicture(QString::fromLatin1(def.thumbnail));
        // The items are allocated one by one, so the pointers given to the grid stay valid when
        // the vector grows.
        items_.push_back(std::move(item));
    }
    grid_ = new CLibraryItemGrid(worker_.get(), services_.tip, this);
    std::vector<CMoMiniVideoPreviewCtrl*> shown;
    for (const auto& item : items_)
        shown.push_back(item.get());
    grid_->SetItems(shown);
    grid_->SetDragHandler([this](int position) { startDrag(position); });
}

CPresetGridPane::~CPresetGridPane()
{
    // The grid is a child widget and would otherwise outlive the items and the worker it points
    // to, since members are destroyed before the QWidget base deletes its children.
    delete grid_;
    grid_ = nullptr;
}

// The table never changes, so a repaint is enough; names and thumbnails remain as loaded in the
// constructor.
void CPresetGridPane::Refresh()
{
    grid_->update();
}

void CPresetGridPane::Layout(const QRect& rect)
{
    // gridTop_ is kept unscaled and scaled at each layout. Unscaled, a top of 40 in a pane 300
    // high leaves 260 for the grid, and a lower pane than that top gives 0 instead of a negative
    // height.
    const int top = CDpiHelper::ScaleYStep(gridTop_);
    grid_->setGeometry(rect.left(), top, rect.width(), std::max(0, rect.height() - top));
}

void CPresetGridPane::startDrag(int position)
{
    if (position < 0 || position >= int(items_.size()))
        return;
    const CPresetGridItem& item = *items_[size_t(position)];
    const QRect rect(grid_->mapToGlobal(item.itemRect.topLeft()), item.itemRect.size());
    // The row decides what is carried: in the advanced pane position 2 sends ClipSpeed with id 0,
    // and position 3 sends Annotation with id 6.
    RunLibraryDrag(services_, grid_, item.def.dragKind, {item.def.dragId}, rect, &item);
}

// The folder is joined with the clip name of each row, so "Animation_TiltLeft.mp4" is looked up in
// the Animation folder of the theme.
CAnimationLibraryWnd::CAnimationLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent)
    : CPresetGridPane(services, name, kAnimations, CSkinResources::ThemeFolder() + QStringLiteral("/Animation"),
                      LibraryColors::PreviewAccent::Animation, kHeaderHeight, parent)
{
    Grid()->setObjectName(QStringLiteral("CAnimationLibrarySubWnd"));
}

// Its grid starts at 40 unscaled pixels, not at kHeaderHeight as in the other three panes.
CAdvanceLibraryWnd::CAdvanceLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent)
    : CPresetGridPane(services, name, kAdvance, CSkinResources::ThemeFolder() + QStringLiteral("/Advance"),
                      LibraryColors::PreviewAccent::Advance, 40, parent)
{
    Grid()->setObjectName(QStringLiteral("CAdvanceLibrarySubWnd"));
}

CImageFilterLibraryWnd::CImageFilterLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent)
    : CPresetGridPane(services, name, kFilters, QString(), LibraryColors::PreviewAccent::Filter, kHeaderHeight, parent)
{
    Grid()->setObjectName(QStringLiteral("CImageFilterLibrarySubWnd"));
    Grid()->SetDragThreshold(3);
    Grid()->SetHoverEnabled(false);
    // The grid already holds these items, but Draw reads displayName when it paints, so the
    // appended sign still shows. The match goes by drag id, which does not depend on the sorted
    // position.
    for (const auto& item : Items())
        if (item->def.dragId == kTrademarkedFilter)
            item->displayName += QChar(0x2122);
}

CAudioEffectLibraryWnd::CAudioEffectLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent)
    : CPresetGridPane(services, name, kAudioEffects, QString(), LibraryColors::PreviewAccent::AudioEffect,
                      kHeaderHeight, parent)
{
    Grid()->setObjectName(QStringLiteral("CAudioEffectLibrarySubWnd"));
    // Starts from the scaled defaults, so that only the scroll width differs from the other grids.
    LibraryGridMetrics metrics = LibraryGridMetrics::Scaled();
    metrics.scrollWidth = 0; // two items: nothing to scroll
    Grid()->SetMetrics(metrics);
}

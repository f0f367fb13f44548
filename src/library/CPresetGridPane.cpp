#include "library/CPresetGridPane.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "library/CHoverPreviewWorker.h"
#include "library/CLibraryItemGrid.h"
#include "library/LibraryColors.h"
#include "timeline/LibraryDragData.h"
#include "uicontrols/CSkinResources.h"

namespace {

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

// The filter keys of the colour tools are those of the filter-property factory.
const std::vector<LibraryItemDef> kAdvance = {
    {1, "IDS_ADVANCE_REMOVE_COLOR", "Remove Color", "LibraryAdvance", "Advance_RemoveColor.mp4",
     "Advance/Advance_RemoveColor.jpg", LibraryDrag::Filter, 24},
    {3, "IDS_ADVANCE_COLOR_LUT", "Color LUTs", "LibraryAdvance", "", "Advance/Advance_ColorLUT.jpg",
     LibraryDrag::Filter, 23},
    {2, "IDS_ADVANCE_CLIP_SPEED", "Clip Speed", "LibraryAdvance", "Advance_ClipSpeed.mp4",
     "Advance/Advance_ClipSpeed.jpg", LibraryDrag::ClipSpeed, 0},
    {6, "IDS_ANNOTATION_BLUR_HIGHLIGHT_MOSAIC", "Mosaic", "LibraryAnnotation", "", "Advance/Advance_Mosaic.jpg",
     LibraryDrag::Annotation, 6},
    {4, "IDS_ADVANCE_COLOR_PASS", "Color Pass", "LibraryAdvance", "Advance_ColorPass.mp4",
     "Advance/Advance_ColorPass.jpg", LibraryDrag::Filter, 29},
};

// The ids are the filter-property factory's keys.
const std::vector<LibraryItemDef> kFilters = {
    {0, "IDS_FILTER_BLACK_WHITE", "Black & White", "LibraryFilter", "", "Filters/ImageFilter_BlackWhite.jpg", LibraryDrag::Filter, 1},
    {1, "IDS_FILTER_RGB", "RGB", "LibraryFilter", "", "Filters/ImageFilter_RGB.jpg", LibraryDrag::Filter, 3},
    {2, "IDS_FILTER_EXPOSURE", "Exposure", "LibraryFilter", "", "Filters/ImageFilter_Exposure.jpg", LibraryDrag::Filter, 2},
    {3, "IDS_FILTER_PHOTO_EFFECT", "Photo Effect", "LibraryFilter", "", "Filters/ImageFilter_PhotoEffect.jpg", LibraryDrag::Filter, 4},
    {4, "IDS_FILTER_BLUR", "Blur", "LibraryFilter", "", "Filters/ImageFilter_Blur.jpg", LibraryDrag::Filter, 6},
    {5, "IDS_FILTER_TONVARI", "Tonvari", "LibraryFilter", "", "Filters/ImageFilter_Tonvari.jpg", LibraryDrag::Filter, 8},
    {6, "IDS_FILTER_SHARPEN", "Sharpen", "LibraryFilter", "", "Filters/ImageFilter_Sharpen.jpg", LibraryDrag::Filter, 9},
    {7, "IDS_FILTER_VIBRANCE", "Vibrance", "LibraryFilter", "", "Filters/ImageFilter_Vibrance.jpg", LibraryDrag::Filter, 10},
    {8, "IDS_FILTER_VIGNETTE", "Vignette", "LibraryFilter", "", "Filters/ImageFilter_Vignette.jpg", LibraryDrag::Filter, 11},
    {9, "IDS_FILTER_WHITEBALANCE", "White Balance", "LibraryFilter", "", "Filters/ImageFilter_WhiteBalance.jpg", LibraryDrag::Filter, 12},
    {10, "IDS_FILTER_REFLECTION", "Reflection", "LibraryFilter", "", "Filters/ImageFilter_Reflection.jpg", LibraryDrag::Filter, 13},
    {11, "IDS_FILTER_TV_WALL", "TV Wall", "LibraryFilter", "", "Filters/ImageFilter_TVWall.jpg", LibraryDrag::Filter, 14},
    {12, "IDS_FILTER_VERTICAL_DIVIDE", "Vertical Divide", "LibraryFilter", "", "Filters/ImageFilter_VerticalDivide.jpg", LibraryDrag::Filter, 15},
    {13, "IDS_FILTER_PARTIAL_MOSAIC", "Partial Mosaic", "LibraryFilter", "", "Filters/ImageFilter_PartialMosaic.jpg", LibraryDrag::Filter, 16},
    {14, "IDS_FILTER_EMBOSS", "Emboss", "LibraryFilter", "", "Filters/ImageFilter_Emboss.jpg", LibraryDrag::Filter, 17},
    {15, "IDS_FILTER_HUE_SHIFT", "Hue Shift", "LibraryFilter", "", "Filters/ImageFilter_HueShift.jpg", LibraryDrag::Filter, 18},
    {16, "IDS_FILTER_MORPHOLOGY", "Morphology", "LibraryFilter", "", "Filters/ImageFilter_Morphology.jpg", LibraryDrag::Filter, 19},
    {17, "IDS_FILTER_MIRROR", "Mirror", "LibraryFilter", "", "Filters/ImageFilter_Mirror.jpg", LibraryDrag::Filter, 20},
    {18, "IDS_FILTER_COLOR_FENCE", "Color Fence", "LibraryFilter", "", "Filters/ImageFilter_ColorFence.jpg", LibraryDrag::Filter, 21},
    {19, "IDS_FILTER_SEASON", "Four Seasons", "LibraryFilter", "", "Filters/ImageFilter_Season.jpg", LibraryDrag::Filter, 22},
    {20, "IDS_FILTER_SHAKE", "Shake", "LibraryFilter", "", "Filters/ImageFilter_Shake.jpg", LibraryDrag::Filter, 26},
    {21, "IDS_FILTER_PANE", "Pane", "LibraryFilter", "", "Filters/ImageFilter_Pane.jpg", LibraryDrag::Filter, 27},
    {22, "IDS_FILTER_BLURR", "Blur Background", "LibraryFilter", "", "Filters/ImageFilter_Blurr.jpg", LibraryDrag::Filter, 28},
};
constexpr int kTrademarkedFilter = 8;

const std::vector<LibraryItemDef> kAudioEffects = {
    {0, "IDS_LIBRARY_AUDIO_EFFECT_FADE_IN", "Fade In", "LibraryAudioEffect", "", "AudioEffect_Fade_In.png",
     LibraryDrag::AudioEffect, 0},
    {1, "IDS_LIBRARY_AUDIO_EFFECT_FADE_OUT", "Fade Out", "LibraryAudioEffect", "", "AudioEffect_Fade_Out.png",
     LibraryDrag::AudioEffect, 1},
};

} // namespace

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
        item->displayName = LoadLangString(QString::fromLatin1(def.section), QString::fromLatin1(def.key),
                                           QString::fromUtf8(def.text));
        if (*def.preview) {
            item->previewPath = previewFolder + QLatin1Char('/') + QString::fromLatin1(def.preview);
            item->previewDuration = 2.4;
        }
        item->thumbnail = LibrarySkinPicture(QString::fromLatin1(def.thumbnail));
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
    delete grid_;
    grid_ = nullptr;
}

void CPresetGridPane::Refresh()
{
    grid_->update();
}

void CPresetGridPane::Layout(const QRect& rect)
{
    const int top = CDpiHelper::ScaleYStep(gridTop_);
    grid_->setGeometry(rect.left(), top, rect.width(), std::max(0, rect.height() - top));
}

void CPresetGridPane::startDrag(int position)
{
    if (position < 0 || position >= int(items_.size()))
        return;
    const CPresetGridItem& item = *items_[size_t(position)];
    const QRect rect(grid_->mapToGlobal(item.itemRect.topLeft()), item.itemRect.size());
    RunLibraryDrag(services_, grid_, item.def.dragKind, {item.def.dragId}, rect, &item);
}

CAnimationLibraryWnd::CAnimationLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent)
    : CPresetGridPane(services, name, kAnimations, CSkinResources::ThemeFolder() + QStringLiteral("/Animation"),
                      LibraryColors::PreviewAccent::Animation, kHeaderHeight, parent)
{
    Grid()->setObjectName(QStringLiteral("CAnimationLibrarySubWnd"));
}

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
    for (const auto& item : Items())
        if (item->def.dragId == kTrademarkedFilter)
            item->displayName += QChar(0x2122);
}

CAudioEffectLibraryWnd::CAudioEffectLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent)
    : CPresetGridPane(services, name, kAudioEffects, QString(), LibraryColors::PreviewAccent::AudioEffect,
                      kHeaderHeight, parent)
{
    Grid()->setObjectName(QStringLiteral("CAudioEffectLibrarySubWnd"));
    LibraryGridMetrics metrics = LibraryGridMetrics::Scaled();
    metrics.scrollWidth = 0; // two items: nothing to scroll
    Grid()->SetMetrics(metrics);
}

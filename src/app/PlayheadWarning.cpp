/*
 * Replaces the caller's warning callout with a new one, filled in completely before it pops up and
 * then handed to the caller's pointer, which owns it.
 */
#include "app/PlayheadWarning.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "uicontrols/CCustomTooltipWnd.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/SkinPicture.h"

#include <QRect>
#include <QWidget>

void ShowPlayheadWarning(std::unique_ptr<CCustomTooltipWnd>& callout, QWidget* timeline, int playheadX,
                         const QString& text, int width, int height)
{
    if (callout)
        callout->Hide();
    callout.reset();
    // Without a timeline the earlier callout is still gone and the pointer stays empty.
    if (!timeline)
        return;
    const int arrowOffset = CDpiHelper::ScaleXStep(7), arrowWidth = CDpiHelper::ScaleXStep(16);
    auto made = std::make_unique<CCustomTooltipWnd>(timeline->window());
    made->shaped = true;
    made->arrowVertical = true; // on the bottom edge, pointing down at the playhead
    made->arrowOffset = arrowOffset;
    made->arrowSizeX = arrowWidth;
    made->arrowSizeY = CDpiHelper::ScaleYStep(11);
    if (const SkinPicture* icon = CSkinResources::CustomTooltipWarning(); icon && !icon->bitmap.isNull()) {
        made->icon = &icon->bitmap;
        made->iconWidth = icon->width;
        made->iconHeight = icon->height;
    }
    made->title = LoadLangString(QStringLiteral("CustomTooltipWnd"), QStringLiteral("IDS_CUSTOM_TOOLTIP_WARING"),
                                 QStringLiteral("Warning"));
    made->text = text;
    // Puts the arrow's middle on the playhead. Unscaled, playheadX 100 gives left 100 - 8 - 7 =
    // 85, and the arrow spans 92 to 108. With height 60 the top is -55, so the callout overlaps
    // the timeline's upper 5 rows.
    const int left = playheadX - arrowWidth / 2 - arrowOffset, bottom = CDpiHelper::ScaleYStep(5);
    const QRect local(QPoint(left, bottom - height), QPoint(left + width - 1, bottom - 1));
    made->Popup(QRect(timeline->mapToGlobal(local.topLeft()), local.size()));
    callout = std::move(made);
}

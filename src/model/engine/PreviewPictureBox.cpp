#include "model/engine/PreviewPictureBox.h"

#include "model/CTDocument.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTMedia.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CPropertyLayer.h"

#include <algorithm>
#include <cmath>

namespace {

bool hasFilters(const CPropertyController& c)
{
    for (const auto& row : c.GetLayers())
        if (row && PropertyTypeId::IsFilter(row->GetLayerType()) && !row->GetProperties().empty())
            return true;
    return false;
}

} // namespace

QSize PreviewPictureBox(const CTElement& element, const ProjectCanvasValues& canvas)
{
    const auto* media = dynamic_cast<const CTMedia*>(&element);
    const CPropertyController* c = element.GetController();
    const int type = element.GetTypeCode();
    if (!media || !c || (type != ElementTypeCode::Image && type != ElementTypeCode::Video))
        return {};
    // A video turned sideways by its file is drawn turned, and decoded
    // turned at that size: its box is the turned picture's.
    const bool turned = type == ElementTypeCode::Video && media->GetDisplaySize() != media->GetMediaSize();
    const QSize stored = media->GetPreviewSize(canvas.previewScale);
    const QSize p = turned ? stored.transposed() : stored;
    if (p.width() <= 0 || p.height() <= 0 || hasFilters(*c))
        return {};
    if (const CBehaviorPropertyController* b = c->GetBehaviorController(); b && b->GetBehavior())
        return {};
    float fitX = 1, fitY = 1;
    QPoint offset;
    QSize frame, fitCanvas;
    if (!c->ComputeDefaultFit(canvas, &fitX, &fitY, &offset, &frame, &fitCanvas))
        return {};
    // The factor from the proxy picture to the frame: the default fit, or a
    // stored internal fit (kept for the picture size it was made for) where
    // that draws larger.
    // The default fit is of the picture at the project's proxy: asked at
    // another scale (a produce at full size), it is the same drawn size.
    if (turned) {
        // The default fit is of the picture as stored; the canvas fits the
        // turned one into the frame (a picture smaller than the frame keeps
        // its size).
        const QSize m = media->GetDisplaySize();
        const bool smaller = m.width() < canvas.width && m.height() < canvas.height;
        const QSize target = smaller ? m : QSize(canvas.width, canvas.height);
        fitX = fitY = std::min(float(target.width()) / float(p.width()), float(target.height()) / float(p.height()));
    } else if (frame.width() > 0 && frame.height() > 0 && frame != p) {
        fitX *= float(frame.width()) / float(p.width());
        fitY *= float(frame.height()) / float(p.height());
    }
    float largest = 0;
    bool flat = true;
    const auto look = [&](const CImageProperty* state) {
        if (!state)
            return;
        float fit = std::max(fitX, fitY);
        // A turned video's stored internal fit is the stored picture's,
        // which the canvas does not draw it by.
        if (state->matrixWidth > 0 && state->matrixHeight > 0 && !turned)
            fit = std::max({fit, state->internalScaleX * float(state->matrixWidth) / float(p.width()),
                            state->internalScaleY * float(state->matrixHeight) / float(p.height())});
        const ImageTransform& t = state->transform;
        largest = std::max(largest, fit * std::max(std::fabs(t.xScale), std::fabs(t.yScale)));
        flat = flat && t.xRotate == 0 && t.yRotate == 0;
    };
    look(c->GetImageProperty().get());
    if (const CAnimationPropertyController* a = c->GetAnimationController())
        for (const AnimationPtr& animation : a->GetAnimations())
            if (animation) {
                look(dynamic_cast<const CImageProperty*>(animation->GetStartProperty().get()));
                look(dynamic_cast<const CImageProperty*>(animation->GetEndProperty().get()));
            }
    if (!flat || !std::isfinite(largest) || !(largest > 0) || !(largest < 1))
        return {};
    // Up to the whole pixel, past the float's rounding of an exact fit.
    const auto side = [largest](int n) { return int(std::ceil(double(n) * double(largest) - 1e-3)); };
    const QSize box(side(p.width()), side(p.height()));
    // A picture as large as its proxy in either direction gains nothing
    // (and the placement tells a resized picture by both sides).
    if (box.width() >= p.width() || box.height() >= p.height() || box.isEmpty())
        return {};
    return box;
}

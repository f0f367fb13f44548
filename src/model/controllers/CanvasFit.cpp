// How images, videos and texts sit in the project canvas: the internal fit
// of their image property, renewed when the canvas or a text frame changes.
#include "model/controllers/CPropertyController.h"

#include "model/CTDocument.h"
#include "model/elements/CTElement.h"
#include "model/elements/CTMedia.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CTextAnimationProperty.h"
#include "model/properties/CTextProperty.h"

#include <algorithm>
#include <cmath>

namespace {

// Null is no picture, so callers can pass owner_ unchecked.
bool isPicture(const CTElement* e)
{
    return e && (e->GetTypeCode() == ElementTypeCode::Image || e->GetTypeCode() == ElementTypeCode::Video);
}
bool isText(const CTElement* e)
{
    return e && e->GetTypeCode() == ElementTypeCode::Text;
}

// A frame (w, h) centred in the canvas, which becomes the fit's canvas.
void centreFrame(CImageProperty& t, int w, int h, int W, int H)
{
    // A frame larger than the canvas gets a negative offset: w 2000 on W 1920 gives -40.
    t.internalOffsetX = (W - w) / 2;
    t.internalOffsetY = (H - h) / 2;
    t.fitCanvasWidth = W;
    t.fitCanvasHeight = H;
    // A frame with a side of 0 leaves the previous matrix size in place, although the offset and
    // the fit canvas have already been renewed.
    if (w != 0 && h != 0) {
        t.matrixWidth = w;
        t.matrixHeight = h;
    }
}

// a / b, or 1 when there is nothing to divide by.
float canvasFitRatioOr1(float a, float b)
{
    // The second test catches quotients that overflow or are not a number, so a caller can
    // multiply by the result without spreading them.
    const float r = b != 0 ? a / b : 1.0f;
    return std::isfinite(r) ? r : 1.0f;
}

// Calls each on the text animations only; other kinds are passed over, and a null controller means
// there is nothing to visit.
template <typename Each>
void forTextAnimations(CAnimationPropertyController* c, Each each)
{
    if (!c)
        return;
    for (const AnimationPtr& a : c->GetAnimations())
        if (auto* text = dynamic_cast<CTextAnimationProperty*>(a.get()))
            each(*text);
}

} // namespace

// Fits against the project's present canvas; the overload below takes a canvas from the caller.
bool CPropertyController::ComputeDefaultFit(float* scaleX, float* scaleY, QPoint* offset, QSize* frame,
                                            QSize* canvas) const
{
    return ComputeDefaultFit(CTDocument::GetProjectCanvasValues(), scaleX, scaleY, offset, frame, canvas);
}

// On true all five outputs are written, on false none is, so a caller must not read them unless it
// set them beforehand. Text is not scaled: its edit frame is centred at scale 1. For a picture the
// frame is the unscaled preview size, and the scale is returned beside it.
bool CPropertyController::ComputeDefaultFit(const ProjectCanvasValues& c, float* scaleX, float* scaleY, QPoint* offset,
                                            QSize* frame, QSize* canvas) const
{
    const int W = c.width, H = c.height;
    if (isText(owner_) && textProperty_ && textProperty_->GetStyle()) {
        const CTextStyleData& s = *textProperty_->GetStyle();
        *scaleX = *scaleY = 1;
        *frame = QSize(s.editFrameWidth, s.editFrameHeight);
        *offset = QPoint((W - s.editFrameWidth) / 2, (H - s.editFrameHeight) / 2);
        *canvas = QSize(W, H);
        return true;
    }
    const auto* media = dynamic_cast<const CTMedia*>(owner_);
    if (!isPicture(owner_) || !media)
        return false;
    const QSize p = media->GetPreviewSize(c.previewScale);
    const QSize m = media->GetMediaSize();
    float scale = 1;
    // A size of 0 (media not decoded yet) gives nothing to scale by.
    if (p.width() > 0 && p.height() > 0) {
        // Media smaller than the canvas on both sides is shown at its own size, so only a reduced
        // preview is enlarged. With a canvas of 1920x1080, media of 1280x720 and a preview of
        // 640x360, the scale is 2 and the offset (320, 180). Media that reaches the canvas on
        // either side is fitted to the canvas instead: a 960x540 preview of 3840x2160 media also
        // gets scale 2, but offset (0, 0).
        if (m.width() < W && m.height() < H) {
            if (p.width() < m.width() || p.height() < m.height())
                scale = std::min(float(m.width()) / float(p.width()), float(m.height()) / float(p.height()));
        } else {
            scale = std::min(float(W) / float(p.width()), float(H) / float(p.height()));
        }
    }
    *scaleX = *scaleY = scale;
    *offset = QPoint((W - int(float(p.width()) * scale)) / 2, (H - int(float(p.height()) * scale)) / 2);
    *frame = p;
    *canvas = QSize(W, H);
    return true;
}

// Renews the offset alone and keeps the present size and scale, unlike RefitAnimatedToCanvas,
// which computes the scale again.
void CPropertyController::CenterOnCanvas()
{
    const ProjectCanvasValues c = CTDocument::GetProjectCanvasValues();
    if (isText(owner_) && textProperty_ && textProperty_->GetTransform()) {
        CImageProperty& t = *textProperty_->GetTransform();
        t.internalOffsetX = (c.width - t.matrixWidth) / 2;
        t.internalOffsetY = (c.height - t.matrixHeight) / 2;
        return;
    }
    if (!isPicture(owner_) || !imageProperty_)
        return;
    CImageProperty& t = *imageProperty_;
    // The size is cut to whole pixels before halving, as in ComputeDefaultFit, so both reach the
    // same offset for the same frame and scale.
    t.internalOffsetX = (c.width - int(float(t.matrixWidth) * t.internalScaleX)) / 2;
    t.internalOffsetY = (c.height - int(float(t.matrixHeight) * t.internalScaleY)) / 2;
    t.fitCanvasWidth = t.fitCanvasHeight = 0;
    if (animationController_)
        for (const AnimationPtr& a : animationController_->GetAnimations())
            a->SetInternalOffset(t.internalOffsetX, t.internalOffsetY, c.width, c.height);
}

void CPropertyController::RefitAnimatedToCanvas()
{
    if (!isPicture(owner_) || !imageProperty_ || !isAnimated())
        return;
    CImageProperty& t = *imageProperty_;
    // The size shown so far has to be read here, before the new scale and matrix size overwrite
    // the values it comes from.
    const int oldW = int(float(t.matrixWidth) * t.internalScaleX);
    const int oldH = int(float(t.matrixHeight) * t.internalScaleY);
    float sx = 1, sy = 1;
    QPoint offset;
    QSize frame, canvas;
    if (!ComputeDefaultFit(&sx, &sy, &offset, &frame, &canvas))
        return;
    const int newW = int(float(frame.width()) * sx);
    const int newH = int(float(frame.height()) * sy);
    // The element keeps its width on the canvas; without a new width there
    // is nothing to keep it by.
    if ((oldW != newW || oldH != newH) && newW != 0) {
        // The scale is reduced or enlarged by old width over new width, and the offset moves by
        // half the difference. If the default fit fills a 1920x1080 canvas at scale 1 and the
        // picture was 960x540, the scale becomes 0.5 and the offset (480, 270). Both axes take the
        // one factor derived from the width.
        sx = sy = float(oldW) * sx / float(newW);
        offset += QPoint((newW - oldW) / 2, (newH - oldH) / 2);
    }
    t.internalOffsetX = offset.x();
    t.internalOffsetY = offset.y();
    t.fitCanvasWidth = canvas.width();
    t.fitCanvasHeight = canvas.height();
    t.internalScaleX = sx;
    t.internalScaleY = sy;
    if (frame.width() != 0 && frame.height() != 0) {
        t.matrixWidth = frame.width();
        t.matrixHeight = frame.height();
    }
    // The animations get the same fit as the image property above, so animated and plain states
    // agree on the canvas.
    for (const AnimationPtr& a : animationController_->GetAnimations())
        a->SetInternalScale(sx, sy, frame.width(), frame.height());
    for (const AnimationPtr& a : animationController_->GetAnimations())
        a->SetInternalOffset(offset.x(), offset.y(), canvas.width(), canvas.height());
}

// The frame size is held in the transform, the style and each text animation; all of them are
// updated here and have to stay equal.
void CPropertyController::SetTextFrameSize(int w, int h)
{
    if (!isText(owner_) || !textProperty_)
        return;
    const ProjectCanvasValues c = CTDocument::GetProjectCanvasValues();
    centreFrame(*textProperty_->GetTransform(), w, h, c.width, c.height);
    textProperty_->GetStyle()->editFrameWidth = w;
    textProperty_->GetStyle()->editFrameHeight = h;
    forTextAnimations(animationController_.get(), [&](CTextAnimationProperty& a) { a.SetTextFrameSize(w, h); });
}

void CPropertyController::ApplyTextStyleKeepingSize(const CTextProperty& value)
{
    if (!isText(owner_) || !textProperty_ || !value.GetStyle())
        return;
    CImageProperty& I = *textProperty_->GetTransform();
    CTextStyleData& S = *textProperty_->GetStyle();
    // The old frame, scales and font scales are taken by value because CopyFrom and centreFrame
    // below replace what they are read from.
    const int w0 = S.editFrameWidth, h0 = S.editFrameHeight;
    const float bx = I.transform.xScale, by = I.transform.yScale, d = std::min(bx, by);
    const float m = S.fontMaxSizeScale, f = S.fontSizeScale;
    S.CopyFrom(*value.GetStyle());
    const int w1 = S.editFrameWidth, h1 = S.editFrameHeight;
    // The transform absorbs the change of frame: a width going from 400 to 800 at scale 1 ends at
    // scale 0.5, which still covers 400 pixels.
    const ProjectCanvasValues c = CTDocument::GetProjectCanvasValues();
    centreFrame(I, w1, h1, c.width, c.height);
    // A new side of 0 has no scale that keeps the size: that scale stays.
    if (w1 != 0)
        I.transform.xScale = float(w0) * bx / float(w1);
    if (h1 != 0)
        I.transform.yScale = float(h0) * by / float(h1);
    textProperty_->SyncStyleTransform();
    // Font scales follow the smaller transform scale. If that goes from 1 to 0.5, r is 0.5 and the
    // element's earlier font scales are halved; those of the incoming style are not used. An old
    // scale of 0 gives r 1 and keeps them.
    const float r = canvasFitRatioOr1(std::min(I.transform.xScale, I.transform.yScale), d);
    S.SetFontMaxSizeScale(m * r);
    S.SetFontSizeScale(f * r);
    // Written again at the end so that the style finishes with the new frame, whatever the calls
    // since CopyFrom did to it.
    S.editFrameWidth = w1;
    S.editFrameHeight = h1;
}

// Takes over the style with its frame and, unlike ApplyTextStyleKeepingSize, lets the size on the
// canvas change: the transform scale is altered only where ClampScaleToFrame alters it.
void CPropertyController::SetTextContentStyle(const CTextStyleData& style)
{
    if (!isText(owner_) || !textProperty_)
        return;
    CImageProperty& I = *textProperty_->GetTransform();
    CTextStyleData& S = *textProperty_->GetStyle();
    const int w = style.editFrameWidth, h = style.editFrameHeight;
    const ProjectCanvasValues c = CTDocument::GetProjectCanvasValues();
    centreFrame(I, w, h, c.width, c.height);
    const float m = S.fontMaxSizeScale, f = S.fontSizeScale;
    S.CopyFrom(style);
    const float bx = I.transform.xScale, by = I.transform.yScale;
    I.transform.xScale = ClampScaleToFrame(bx, w);
    I.transform.yScale = ClampScaleToFrame(by, h);
    // The axis that was reduced most decides: x going from 2 to 1 with y unchanged gives ratios
    // 0.5 and 1, so r is 0.5. When neither scale changed, r is 1 and the earlier font scales are
    // restored over the copied style.
    const float r = std::min(canvasFitRatioOr1(I.transform.xScale, bx), canvasFitRatioOr1(I.transform.yScale, by));
    S.SetFontMaxSizeScale(r * m);
    S.SetFontSizeScale(r * f);
    textProperty_->SyncStyleTransform();
    forTextAnimations(animationController_.get(),
                      [&](CTextAnimationProperty& a) { a.ApplyTextStyleWithTransform(style); });
}

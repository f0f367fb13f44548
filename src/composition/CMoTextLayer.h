#pragma once

#include "composition/CMoLayer.h"

class CTextProperty;

// The layer of a text element: its styled text laid out with Qt on a
// transparent picture, top-down, the size of the text's ink box, placed by
// the text's transform.  Laid out on the thread that renders, so produce
// and preview draw text off the UI thread.  The style's effects (glow,
// shadow, bevel, outline, blur) are not drawn yet: the layer reports none.
class CMoTextLayer : public CMoLayer {
public:
    int IsTextLayer() const override { return 1; }
    gfx::BitmapPtr Render(const LayerDrawContext& context, float factor) override;
    float GetOpacityAt(double time) const override;
    // The text's placement in a frame of the size: in project pixels for
    // the project's size; on a larger canvas, reduced by the factor and
    // centred on the canvas as the project is.
    LayerTransformState GetTransformState(QSize size, double time, float factor) const override;
    // A text takes transitions at its ends as the picture kinds do.
    std::shared_ptr<CTransitionProperty> GetInTransition() const override;
    std::shared_ptr<CTransitionProperty> GetOutTransition() const override;

private:
    CTextProperty* textProperty() const;

    // Of the last picture; set and read under the layer stack's lock.
    QSize picture_;
    QSize project_;
};

#pragma once

#include "model/properties/CImageProperty.h"
#include "model/properties/CTextStyleData.h"

#include <QRectF>
#include <QSize>
#include <memory>

class QTextLayout;

// The side a scaled text frame may reach on the canvas.
constexpr int kMaxTextFrameSide = 4096;

// s when int(n * s + 0.5) fits the frame limit, else the largest scale that
// does; a side of 0 or less limits nothing.
float ClampScaleToFrame(float s, int n);

// The untimed look of a text element (type id 40): where and how large the
// rendered text sits on the canvas, and what the text is and how it is
// styled.  Text animations hold two as their states.
class CTextProperty : public CPropertyBase {
public:
    explicit CTextProperty(CPropertyController* owner);

    int GetPropertyType() const override { return PropertyTypeId::Text; }
    QString GetDisplayName() const override;
    // "blendmode", the transform's keys and "textstyledata".
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value&) override {}
    void ReadJsonV3(const Json::Value&) override {}
    void CopyFrom(const CPropertyBase& other) override;

    const ImagePropertyPtr& GetTransform() const { return transform_; }
    const TextStylePtr& GetStyle() const { return style_; }

    // Takes a copy of the style; the transform takes its opacity, rotations,
    // scales and crop, and keeps its own offsets.
    void SetTextStyleData(const CTextStyleData& style);
    void ApplyTransform(const CImageProperty* value);
    void ApplyTransformClamped(const CImageProperty* value);
    void EnsureTransformAndApply(const CImageProperty* value);
    // Opacity and placement, scales clamped to the frame, both font scales
    // set from the smaller scale.
    void SetTransform(const CImageProperty* value);
    void SetTextEffects(const CTextStyleData& style);
    // The style's copy of the transform takes the transform's values.
    void SyncStyleTransform();

    // The layout of the style, or null when none can be made (no style, no
    // usable fonts on this thread).  Each size run is laid out at its size
    // times sizeFactor, cut to a whole pixel size.
    std::unique_ptr<QTextLayout> CreateTextLayout(float sizeFactor = 1.0f) const;
    // The text frame in whole pixels.  Without a layout, the style's frame
    // at the transform's scale, at least 1 x 1.
    QSize MeasureTextFrame();

private:
    // The style's frame size at the transform's scale, at least 1 x 1.
    QSize fallbackFrame() const;

    ImagePropertyPtr transform_;
    TextStylePtr style_;
};
using TextPropertyPtr = std::shared_ptr<CTextProperty>;

// The ink of a layout's glyphs, from each glyph's metric box.
QRectF GlyphInkRect(const QTextLayout& layout);

// Whether text can be laid out on the calling thread.
bool CanLayOutTextHere();

#pragma once

#include "model/properties/CFilterProperty.h"

// The portion mosaic filter (type id 28): a mosaic over a rectangle of the
// frame given in fractions of it.  Annotation elements use one over their
// whole frame.  Its bar has no caption and grips drawn as plain lines.
class CPortionMosaicProperty final : public CFilterPropertyKind {
public:
    explicit CPortionMosaicProperty(CPropertyController* owner);

    bool Draw(QPainter& dc, QPoint origin) override;
    void CopyFrom(const CPropertyBase& other) override;

    // Written by the compositor before each use; never saved, never copied.
    float renderScale = 1.0f;
};

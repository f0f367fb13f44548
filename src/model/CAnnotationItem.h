#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

// One annotation of the advance library (the library offers one, "Mosaic",
// item type 6).  Shared by the library and the elements made from it; the
// annotation type and style an element shows are the element's own, and
// the item's are only where a new element starts.
class CAnnotationItem {
public:
    explicit CAnnotationItem(std::int32_t itemType) : itemType(itemType), annotationType(std::uint32_t(itemType)) {}

    const std::int32_t itemType;
    std::uint32_t annotationType;
    std::uint32_t annotationStyle = 0;
    QString name;      // localized
    QImage picture;    // the element's thumbnail; set for the mosaic only
};
using AnnotationItemPtr = std::shared_ptr<CAnnotationItem>;

#pragma once

#include "model/CAnnotationItem.h"

#include <vector>

// The advance library's items by type: 1 Remove Color, 2 Clip Speed,
// 3 Color LUTs, 4 Color Pass (tools dropped onto clips) and 6 Mosaic (the
// annotation element's item).  Made on first use, for the life of the
// program.
class CAdvanceItemManager {
public:
    enum ItemType : std::int32_t { RemoveColor = 1, ClipSpeed = 2, ColorLut = 3, ColorPass = 4, Mosaic = 6 };

    static CAdvanceItemManager& Instance();

    // The name of the item of that type, empty without one.
    QString GetName(std::int32_t type) const;
    // The annotation item of an annotation type (5..8), or null.
    AnnotationItemPtr FindAnnotationItem(std::int32_t type) const;
    // The thumbnail annotation elements of that type draw; the skin lives
    // above the model, so the application hands it over at start-up,
    // before any element is made.
    void SetAnnotationPicture(std::int32_t type, const QImage& picture);

private:
    CAdvanceItemManager();

    struct Item {
        std::int32_t type;
        QString name;
        AnnotationItemPtr annotation; // for the annotation types
    };
    std::vector<Item> items_;
};

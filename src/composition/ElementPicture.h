#pragma once

#include "pimage/CDIB.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class CPlugInManager;
class CTElement;

// What drawing one element alone needs beside the element.
struct ElementPictureSources {
    QSize project{1920, 1080};
    // The decoded picture of an image or video element; none for the kinds
    // that draw themselves (text, caption).
    std::function<pimage::CDIBRef(const CTElement& element)> picture;
    CPlugInManager* plugins = nullptr; // null: the program's
};

// The element composed alone at the start of its time, as the compositor
// draws it (placement, opacity, effects), cut to what it covers and fitted
// into size keeping its aspect (each side rounded, at least 1); a size of
// 0 x 0 keeps its own.  Upright, straight alpha.  Null when it draws
// nothing.
QImage RenderElementPicture(const std::shared_ptr<CTElement>& element, QSize size,
                            const ElementPictureSources& sources);
// The same written to the path in the format of its extension (".png",
// ".jpg", ".jpeg"): 1 when written, 0 otherwise (nothing is written).
int SaveElementPicture(const std::shared_ptr<CTElement>& element, const QString& path, QSize size,
                       const ElementPictureSources& sources);
